#pragma once

// The program's start: make the service objects, clear out work folders that earlier runs
// left behind, and show the main window.

#include <functional>

namespace quob {

// InitShellObjects, CleanStaleWorkFolders under TempFolderBase(), then showMainWindow, whose
// load runs MainWindowCommands::Form_Load. Safe while other instances run: their work
// folders are locked and kept.
void Main(const std::function<void()>& showMainWindow);

}  // namespace quob
