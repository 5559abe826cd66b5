#pragma once

// What assistive technology is told about the program's own windows and the member list: a
// window, named by its title, or, for the progress window, which has none, by the phase it shows;
// the list as MemberListAccessible.

namespace quob {

// Installs the interfaces for frm_prog, progress and MemberList; later calls do nothing.
void InstallWindowAccessibility();

}  // namespace quob
