#pragma once

namespace quob::cli {

inline constexpr const char* kVersionText = "quob 1.1\n";

inline constexpr const char* kHelpText =
    "quob — архиватор Quorvane Quob 1.1 для командной строки.\n"
    "\n"
    "Использование:\n"
    "  quob pack ПАПКА АРХИВ [--method none|rle]\n"
    "      Упаковать все обычные файлы папки (не скрытые, без подпапок) в архив.\n"
    "      Метод по умолчанию: rle; none — без сжатия.\n"
    "  quob unpack АРХИВ ПАПКА\n"
    "      Распаковать все файлы архива в папку (она создаётся при необходимости;\n"
    "      файлы с теми же именами заменяются).\n"
    "  quob list АРХИВ\n"
    "      Вывести файлы архива по порядку: <размер в архиве><табуляция><имя>.\n"
    "  quob test АРХИВ\n"
    "      Проверить архив и все его файлы, ничего не записывая.\n"
    "  quob rle encode ВХОД ВЫХОД\n"
    "  quob rle decode ВХОД ВЫХОД\n"
    "      Сжать или распаковать поток RLE; «-» означает стандартный ввод или вывод.\n"
    "      При ошибке распаковки ВЫХОД не создаётся.\n"
    "\n"
    "  --help      эта справка\n"
    "  --version   версия программы\n"
    "\n"
    "Коды завершения: 0 — успех, 1 — ошибка, 2 — неверные аргументы.\n";

inline constexpr const char* kHelpHint = "Справка: quob --help";

}  // namespace quob::cli
