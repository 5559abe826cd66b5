/*
 * Compares QuotedName with a table of names and the text a terminal should get for each, from
 * plain names left bare to broken UTF-8 written as escapes.
 */
#include "cli/terminal_names.h"

#include <gtest/gtest.h>

namespace quob::cli {
namespace {

using namespace std::string_literals;

TEST(QuotedNameTest, QuotesLikeLsOnATerminal) {
    // Bytes without a short escape appear in octal: 0x7f is 177, 0xd0 is 320, and U+0098, stored
    // as c2 98, is 302 230.
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"plain-name_1.txt", "plain-name_1.txt"},
        {"Ёжик в тумане.txt", "'Ёжик в тумане.txt'"},
        {"Ёжик.txt", "Ёжик.txt"},
        {"a b", "'a b'"},
        {"it's", "'it'\\''s'"},
        {"$HOME", "'$HOME'"},
        {"~home", "'~home'"},
        {"a~#", "a~#"},
        {"", "''"},
        {"line\nbreak", "'line'$'\\n''break'"},
        {"\ttab", "$'\\t''tab'"},
        {"end\x01", "'end'$'\\001'"},
        {"del\x7f", "'del'$'\\177'"},
        {"c1\xc2\x98", "'c1'$'\\302\\230'"},  // U+0098, a control character
        {"bad\xff\xfe", "'bad'$'\\377\\376'"},
        {"short\xd0", "'short'$'\\320'"},
        {"\xe2\x82", "$'\\342\\202'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuotedName(c.name), c.shown) << c.name;
    }
}

}  // namespace
}  // namespace quob::cli
