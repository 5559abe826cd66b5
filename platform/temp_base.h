#pragma once

#include <string>

namespace quob {

// The folder under which temporary folders are made (work folders, extraction folders): the value
// of TMP (or tmp), else of TMPDIR, else /tmp; an unset or empty variable, or one naming the root,
// counts as absent. Trailing "/" are dropped. Never "/" or empty.
std::string TempFolderBase();

}  // namespace quob
