/*
 * Builds random temporary names, recognises their shape, and remembers for the whole process which
 * folders have been asked about.
 */
#include "platform/temporary_names.h"

#include <mutex>
#include <random>
#include <set>

#include "platform/files.h"

namespace quob {

std::string RandomTemporaryName(const std::string& folder) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    // Both bounds are inclusive and sizeof counts the closing null: 63 - 2 = 61, the index of the
    // last character.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
    std::string name(kTemporaryPrefix);
    for (std::size_t i = 0; i < kTemporaryRandomLength; ++i) {
        name += kLetters[pick(generator)];
    }
    return JoinPath(folder, name);
}

bool HasTemporaryShape(std::string_view name) {
    // The six characters after the prefix are not looked at.
    return name.size() == kTemporaryPrefix.size() + kTemporaryRandomLength &&
           name.substr(0, kTemporaryPrefix.size()) == kTemporaryPrefix;
}

bool FirstCleanupOf(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> cleaned;
    const std::lock_guard<std::mutex> guard(mutex);
    // Folders are compared as strings, so "a" and "a/" count as two.
    return cleaned.insert(folder).second;
}

}  // namespace quob
