#pragma once
// --save-answers FILE: the choices of a run, written as an answer file once
// the summary is confirmed. FILE is checked before the screen starts, and
// left as it was until there is something to write: a run that ends in the
// menus must not empty the answer file of an earlier one. The file is then
// written whole, beside itself under a temporary name and renamed over it,
// so it is never half an answer file.
#include <optional>
#include <string>

namespace fi::unattended {

// Why FILE cannot take the answers (a directory, a FIFO, a folder that
// cannot be written), or nullopt. Touches nothing.
std::optional<std::string> SaveAnswersProblem(const std::string& path);

// Writes text as FILE; the reason when it could not be written, else empty.
std::string SaveAnswers(const std::string& path, const std::string& text);

}  // namespace fi::unattended
