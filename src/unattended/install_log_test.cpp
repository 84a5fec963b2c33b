#include "unattended/install_log.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "dos/cp437.hpp"

namespace fi::unattended {
namespace {

// The panel's lines and the host's deeds in the order the installer does
// them, and the log they make.
TEST(InstallLogTest, EachDeedUnderTheLineItBelongsTo) {
  std::ostringstream out;
  bool inLine = false;
  InstallLog log(out, [&inLine] { return inLine; });
  auto place = [](std::vector<std::string> components) {
    std::string host = "/c";
    for (const auto& c : components) host += "/" + c;
    return host::DosPlace{2, std::move(components), host};
  };
  log.Deed("made", place({"SPIEL"}), 0);  // made, then its line
  log.Line("Erzeuge Verzeichnis SPIEL");
  log.Line("Kopiere:    A.TXT");  // its line, then copied
  log.Deed("written", place({"SPIEL", "A.TXT"}), 5);
  inLine = true;  // "Entpacke:   B.DAT " is being written
  log.Deed("written", place({"SPIEL", "B.DAT"}), 1);
  inLine = false;
  log.Line("Entpacke:   B.DAT CRC OK");
  inLine = true;  // "Erzeuge Batch Datei", no line end yet
  log.Deed("written", place({"SPIEL", "SPIEL.BAT"}), 7);
  inLine = false;
  log.Line("Erzeuge Batch Datei");
  log.Line(cp437::FromUtf8("Lösche:     A.TXT"));
  log.Line("Schreibe Konfigurationsparameter");
  log.Deed("written", place({"SPIEL", "CONFIG.DAT"}), 8);
  log.Finish();
  EXPECT_EQ(out.str(),
            "Erzeuge Verzeichnis SPIEL\n"
            "    made /c/SPIEL\n"
            "Kopiere:    A.TXT\n"
            "    written /c/SPIEL/A.TXT, 5 bytes\n"
            "Entpacke:   B.DAT CRC OK\n"
            "    written /c/SPIEL/B.DAT, 1 byte\n"
            "Erzeuge Batch Datei\n"
            "    written /c/SPIEL/SPIEL.BAT, 7 bytes\n"
            "Lösche:     A.TXT\n"
            "Schreibe Konfigurationsparameter\n"
            "    written /c/SPIEL/CONFIG.DAT, 8 bytes\n");
}

}  // namespace
}  // namespace fi::unattended
