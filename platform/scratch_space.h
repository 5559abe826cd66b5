#pragma once

// Scratch space for the codec: anonymous files under the temporary folder.

#include "base/byte_stream.h"

namespace quob {

class TemporaryScratchSpace final : public ScratchSpace {
  public:
    // Each file is one CreateAnonymousFile(); nullptr when that fails.
    std::unique_ptr<ScratchFile> Create() override;
};

}  // namespace quob
