#include "platform/pipe_pages.h"

namespace quob {

// Windows has no way to give a pipe pages by reference: writes copy.
std::unique_ptr<PipePages> PipePages::For(int) {
    return nullptr;
}

}  // namespace quob
