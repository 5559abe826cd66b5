/*
 * Builds Qt resource paths, whose leading colon selects compiled-in data; entry 10 gives
 * ":/skins/stl1_10.png", with no range check.
 */
#include "resources/resource_paths.h"

namespace quob::resources {

QString ButtonSkinPath(int entry) {
    return QStringLiteral(":/skins/stl1_%1.png").arg(entry);
}

QString ArrowGlyphPath() {
    return QStringLiteral(":/skins/down_ico.png");
}

QString MainWindowButtonsPath() {
    return QStringLiteral(":/frm_prog_buttons.def");
}

}  // namespace quob::resources
