#pragma once

// Each system's own converter behind the code-page tables (codepage.cpp).

#include <array>
#include <string>

namespace quob {

// The UTF-8 text of each Windows-1251 byte as the system's converter gives it; empty for a byte
// it has no character for. Throws quob::Error when the system has no such converter.
std::array<std::string, 256> SystemWindows1251Decodings();

}  // namespace quob
