// snapshot-svg: draws one snapshot of a --snapshots file as an SVG picture of
// the 80×25 colour text screen, for the README.
// usage: snapshot-svg SNAPSHOTS N OUT.svg   (N counts from 1; 0 = the last)
#include <fstream>
#include <iostream>
#include <string>

#include "console/snapshot.hpp"
#include "tools/snapshot_svg.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: snapshot-svg SNAPSHOTS N OUT.svg\n";
    return 64;
  }
  const auto parsed = fi::console::ReadSnapshotFile(argv[1]);
  if (!parsed.ok() || parsed.snapshots.empty()) {
    std::cerr << "snapshot-svg: cannot read " << argv[1] << ": " << parsed.error << "\n";
    return 1;
  }
  const int n = std::stoi(argv[2]);
  if (n < 0 || n > static_cast<int>(parsed.snapshots.size())) {
    std::cerr << "snapshot-svg: no snapshot " << n << "\n";
    return 1;
  }
  const auto& s = parsed.snapshots[static_cast<std::size_t>(n == 0 ? parsed.snapshots.size() - 1 : n - 1)];
  std::ofstream out(argv[3]);
  out << fi::tools::SnapshotSvg(s);
  out.close();
  if (!out) {
    std::cerr << "snapshot-svg: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
