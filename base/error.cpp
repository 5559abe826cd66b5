/*
 * Builds an error's summary once, in the constructor, so that what() only hands out a pointer.
 */
#include "base/error.h"

#include <utility>

namespace quob {

Error::Error(int number, ErrorFacts facts) : number_(number), facts_(std::move(facts)) {
    summary_ = "error " + std::to_string(number_);
    // Empty facts are skipped: number 53 with only the path "a" gives "error 53 «a»".
    for (const std::string* fact : {&facts_.path, &facts_.name, &facts_.detail, &facts_.more}) {
        if (!fact->empty()) {
            summary_ += " «" + *fact + "»";
        }
    }
    if (facts_.reason != 0) {
        summary_ += " reason " + std::to_string(facts_.reason);
    }
}

}  // namespace quob
