// Seeds of the IMD, TD0 and ZIP set targets, made by scripts/fuzz.sh from
// a raw image: the image as ImageDisk and Teledisk files, plain and packed,
// with a bad sector.
//   container_seeds RAW.img SEEDS_DIR
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fat/writers/container_writers.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 64;
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::filesystem::path seeds = argv[2];
  fi::fat::writers::ContainerOptions o;
  o.layout = fi::fat::writers::LayoutOfSize(raw.size());
  if (std::uint64_t{o.layout.cylinders} * o.layout.heads * o.layout.sectorsPerTrack * o.layout.sectorSize !=
      raw.size())
    return 1;
  o.badSectors = {3};
  const auto put = [&](const char* target, const char* name, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(seeds / target);
    std::ofstream(seeds / target / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  o.compress = true;
  put("imd", "fill.imd", fi::fat::writers::WriteImd(raw, o));
  put("td0", "advanced.td0", fi::fat::writers::WriteTd0(raw, o));
  o.compress = false;
  put("td0", "normal.td0", fi::fat::writers::WriteTd0(raw, o));
  return 0;
}
