#include "platform/locale_numbers.h"

#include <langinfo.h>
#include <locale.h>

namespace quob {

std::string LocaleDecimalPoint() {
    // A locale of its own: the process's global one stays "C", which every parser relies on.
    const locale_t numbers = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (numbers == static_cast<locale_t>(nullptr)) {
        return ".";
    }
    std::string point = ::nl_langinfo_l(RADIXCHAR, numbers);
    ::freelocale(numbers);
    return point.empty() ? "." : point;
}

}  // namespace quob
