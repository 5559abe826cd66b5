#pragma once

#include <QString>
#include <vector>

#include "controls/property_bag.h"

namespace quob {

// The stored properties of one button of a window, as the window's definition file keeps them.
struct StoredButton {
    QString array;  // the control array's name, e.g. "cmd"
    int index;      // the element's index, or -1 for a control outside an array
    PropertyBag properties;
};

// Parses a definition text. Blocks start with "[name(index)]" or "[name]"; each further line is
// "key = value" with a value "text in quotes" (\" and \\ escape), True or False, or a whole
// number. Blank lines and lines starting with "#" are skipped. Returns the blocks in file order.
// Throws quob::Error naming the line when the text does not follow this form.
std::vector<StoredButton> ParseStoredButtons(const QString& text);

// Reads a UTF-8 definition file (a Qt resource path works) and parses it as above.
// Throws quob::Error when the file cannot be read or does not parse.
std::vector<StoredButton> LoadStoredButtons(const QString& path);

}  // namespace quob
