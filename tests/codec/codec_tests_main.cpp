/*
 * Runs the linked tests unless the forced codec path is missing.
 */
#include <gtest/gtest.h>

#include "tests/codec/codec_path_skip.h"

int main(int argc, char** argv) {
    quob::test::EndWhenForcedCodecPathIsMissing();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
