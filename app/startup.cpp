/*
 * Clears stale work folders before showing the window, whose load makes a new one.
 */
#include "app/startup.h"

#include "app/shell_objects.h"
#include "app/work_folder.h"
#include "platform/temp_base.h"

namespace quob {

void Main(const std::function<void()>& showMainWindow) {
    InitShellObjects();
    CleanStaleWorkFolders(TempFolderBase());
    showMainWindow();
}

}  // namespace quob
