#include "actions/drive_ops.hpp"

#include "actions/abort.hpp"
#include "console/console.hpp"
#include "dos/paths.hpp"
#include "host/dos.hpp"
#include "host/drive_calls.hpp"
#include "ui/screen.hpp"

namespace fi::actions {

void CountDrives(script::Context& context) { context.run.driveCount = host::CountDrives(context.dos); }

namespace {

// Whether a directory of that name is there (DOS answers error 5 both for a
// directory that exists and for one it may not make).
bool DirectoryThere(host::Dos& dos, const std::string& name) {
  host::FindData data;
  for (auto e = dos.FindFirst(name, host::kAttrDirectory, data); e == host::kOk; e = dos.FindNext(data)) {
    if ((data.attribute & host::kAttrDirectory) != 0) return true;
  }
  return false;
}

}  // namespace

void MakeDirectory(script::Context& context, const std::string& name) {
  const auto error = context.dos.MakeDirectory(name);
  context.screen.console().WriteLn("Erzeuge Verzeichnis " + name);
  // One that exists already is fine, as on DOS; one that is neither there
  // nor can be made would send every later copy elsewhere.
  if (error != host::kOk && !DirectoryThere(context.dos, name))
    AbortInstallation(context.screen, CannotMakeDirectoryText(name));
}

void MakePath(script::Context& context, const std::string& path) {
  host::ChangeDir(context.dos, "\\");
  for (const auto& component : dos::Path::ParseBackslashes(path).components) {
    if (!host::ChangeDir(context.dos, component)) {
      MakeDirectory(context, component);
      host::ChangeDir(context.dos, component);
    }
  }
}

}  // namespace fi::actions
