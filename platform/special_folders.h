#pragma once

#include <string>

namespace quob {

// The person's desktop folder (XDG_DESKTOP_DIR, usually ~/Desktop), whether or not it exists.
std::string DesktopFolder();

}  // namespace quob
