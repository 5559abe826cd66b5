#pragma once

#include <QString>

// Paths of the pictures and definitions that quob_resources compiles into the program.
// Linking quob_resources makes them readable through QFile and QImage.
namespace quob::resources {

// Skin picture `entry` of the skinned button (entries 0, 1, 2, 3, 9 and 10 exist).
QString ButtonSkinPath(int entry);

// The 5 x 3 arrow glyph of the drop-down kinds of button.
QString ArrowGlyphPath();

// The stored properties of the main window's nine buttons.
QString MainWindowButtonsPath();

}  // namespace quob::resources
