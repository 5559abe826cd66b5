/*
 * Copies argv after the program's name, converting nothing.
 */
#include "platform/console.h"

namespace quob {

std::vector<std::string> ToolArguments(int argc, char** argv) {
    // With argc 0 the range is empty.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace quob
