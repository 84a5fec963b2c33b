#include "actions/drive_ops.hpp"

#include "platform/console.hpp"
#include "platform/dos.hpp"
#include "platform/drive_calls.hpp"
#include "ui/screen.hpp"

namespace fi::actions {

void CountDrives(script::Context& context) { context.run.driveCount = platform::CountDrives(context.dos); }

void MakeDirectory(platform::Dos& dos, platform::Console& console, const std::string& name) {
  dos.MakeDirectory(name);
  console.WriteLn("Erzeuge Verzeichnis " + name);
}

void MakeDirectory(script::Context& context, const std::string& name) {
  MakeDirectory(context.dos, context.screen.console(), name);
}

void MakePath(platform::Dos& dos, platform::Console& console, const std::string& path) {
  platform::ChangeDir(dos, "\\");
  std::string rest = path.empty() ? std::string{} : path.substr(1);
  while (!rest.empty()) {
    const auto slash = rest.find('\\');
    const std::string component = rest.substr(0, slash);
    if (!platform::ChangeDir(dos, component)) {
      MakeDirectory(dos, console, component);
      platform::ChangeDir(dos, component);
    }
    rest = slash == std::string::npos ? std::string{} : rest.substr(slash + 1);
  }
}

void MakePath(script::Context& context, const std::string& path) {
  MakePath(context.dos, context.screen.console(), path);
}

}  // namespace fi::actions
