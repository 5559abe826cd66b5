/*
 * Keeps one folder-copy object and one special-folder object for the whole program, with free
 * functions that forward to them and create them when needed.
 */
#include "app/shell_objects.h"

#include <memory>

#include "platform/folder_copy.h"
#include "platform/special_folders.h"

namespace quob {
namespace {

std::unique_ptr<Fso> g_fso;
std::unique_ptr<WshShell> g_wshShell;

}  // namespace

void Fso::CopyFolder(const std::string& source, const std::string& destination,
                     const std::string& keepIntact) const {
    CopyFolderTree(source, destination, keepIntact);
}

std::string WshShell::SpecialFolders(const std::string& key) const {
    return key == "4" ? DesktopFolder() : std::string();
}

void InitShellObjects() {
    // Assigning destroys the earlier object, so no pointer to it may be kept across this call.
    g_fso = std::make_unique<Fso>();
    g_wshShell = std::make_unique<WshShell>();
}

void FsoCopyFolder(const std::string& source, const std::string& destination,
                   const std::string& keepIntact) {
    // A first use here fills both pointers, so ShellSpecialFolder then finds its object already
    // made.
    if (!g_fso) {
        InitShellObjects();
    }
    g_fso->CopyFolder(source, destination, keepIntact);
}

std::string ShellSpecialFolder(const std::string& key) {
    if (!g_wshShell) {
        InitShellObjects();
    }
    return g_wshShell->SpecialFolders(key);
}

}  // namespace quob
