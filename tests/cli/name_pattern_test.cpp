#include "cli/name_pattern.h"

#include <gtest/gtest.h>

namespace quob::cli {
namespace {

TEST(NamePatternTest, MatchesAsTheShellMatchesFileNames) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.tmp", "a.tmp", true},
        {"*.tmp", "a.tmp.bak", false},
        {"*.tmp", ".tmp", true},  // a leading dot is no exception
        {"*", "", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"?", "ё", true},  // one character, two bytes
        {"??", "ё", false},
        {"отчёт?.doc", "отчёт1.doc", true},
        {"[abc]x", "bx", true},
        {"[abc]x", "dx", false},
        {"[!abc]x", "dx", true},
        {"[^abc]x", "ax", false},
        {"[а-я]*", "ёж", false},  // ё lies outside а-я in the code table, as for the shell
        {"[а-яё]*", "ёж", true},
        {"[]]", "]", true},
        {"[a-]", "-", true},
        {"[ab", "[ab", true},  // no closing bracket: the bracket stands for itself
        {"\\*", "*", true},
        {"\\*", "a", false},
        {"a\\?", "a?", true},
        {"exact", "exact", true},
        {"exact", "Exact", false},  // letter case matters, as in tar
        {"*~", "notes.txt~", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameMatches(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
    }
}

}  // namespace
}  // namespace quob::cli
