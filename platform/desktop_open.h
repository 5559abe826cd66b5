#pragma once

#include <string>

namespace quob {

// Asks the desktop to open the file at path (UTF-8) with the application it associates with
// the file's type, without waiting. Returns false when nothing took it. Needs a
// QGuiApplication.
bool OpenWithDesktop(const std::string& path);

}  // namespace quob
