#pragma once

// "quob rle encode|decode INPUT OUTPUT": the bare run-length stream. Either path may be "-".

#include <string>

namespace quob::cli {

// Writes the stream of input to output; refuses standard output on a terminal, as binary
// there would only garble it. Throws quob::Error; output is then not created.
void RunRleEncode(const std::string& input, const std::string& output);

// Writes the decoding of the stream in input to output. Nothing is written to output (neither
// the file nor standard output) unless the whole input is a consistent stream; throws
// quob::Error otherwise.
void RunRleDecode(const std::string& input, const std::string& output);

}  // namespace quob::cli
