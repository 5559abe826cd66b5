/*
 * Keeps a control's stored values in a vector searched from the front: reading, writing and the
 * membership test share one lookup, whose end iterator means the name is absent.
 */
#include "controls/property_bag.h"

#include <algorithm>

namespace quob {

std::vector<PropertyBag::Entry>::const_iterator PropertyBag::Find(const QString& name) const {
    return std::find_if(entries_.begin(), entries_.end(), [&name](const Entry& entry) {
        return entry.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

QVariant PropertyBag::ReadProperty(const QString& name, const QVariant& defaultValue) const {
    const auto found = Find(name);
    return found == entries_.end() ? defaultValue : found->second;
}

void PropertyBag::WriteProperty(const QString& name, const QVariant& value,
                                const QVariant& defaultValue) {
    // Find returns a const iterator, so its distance from the start is added to begin() to get one
    // that can modify the entry; a missing name gives end().
    const auto found = entries_.begin() + (Find(name) - entries_.cbegin());
    if (value == defaultValue) {
        if (found != entries_.end()) {
            entries_.erase(found);
        }
        return;
    }
    if (found != entries_.end()) {
        found->second = value;
    } else {
        entries_.emplace_back(name, value);
    }
}

bool PropertyBag::Contains(const QString& name) const {
    return Find(name) != entries_.end();
}

}  // namespace quob
