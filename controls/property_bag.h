#pragma once

#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace quob {

// Named values that a host keeps for one stored control. Names are matched without regard
// to case, so "mode" and "Mode" are the same entry. Entries keep the order of their first write.
class PropertyBag {
  public:
    using Entry = std::pair<QString, QVariant>;

    // The stored value of `name`, or `defaultValue` when the bag holds no such entry.
    QVariant ReadProperty(const QString& name, const QVariant& defaultValue) const;

    // Stores `value` under `name`. A value equal to `defaultValue` is not stored: an existing
    // entry of that name is removed instead, so the bag holds only what differs from the default.
    void WriteProperty(const QString& name, const QVariant& value, const QVariant& defaultValue);

    bool Contains(const QString& name) const;
    const std::vector<Entry>& Entries() const { return entries_; }

  private:
    std::vector<Entry>::const_iterator Find(const QString& name) const;

    std::vector<Entry> entries_;
};

}  // namespace quob
