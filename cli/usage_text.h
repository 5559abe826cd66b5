/*
 * Holds the tool's help texts and picks the one to print. HelpText maps the parsed request to the
 * general text or to that of one command, and leaves the printing to its caller. Each text is a
 * run of adjacent literals that the compiler joins, so every line carries its own newline and is
 * wrapped by hand. The texts state defaults, options and exit codes that other code carries out,
 * so a change there has to be made here too.
 */
#pragma once

#include "cli/command_line.h"

namespace quob::cli {

// The full list of exit codes stands in this text only; the one for test repeats just the 0.
inline constexpr const char* kHelpText =
    "quob — архиватор Quorvane Quob для командной строки.\n"
    "\n"
    "Использование:\n"
    "  quob pack [-q | -v] [--method none|rle] ПАПКА АРХИВ\n"
    "      Упаковать все обычные файлы папки (не скрытые, без подпапок и ссылок) в архив.\n"
    "  quob unpack [-q | -v] [-k] АРХИВ ПАПКА\n"
    "      Распаковать все файлы архива в папку.\n"
    "  quob list [-l] АРХИВ\n"
    "      Вывести файлы архива.\n"
    "  quob test АРХИВ\n"
    "      Проверить архив и все его файлы, ничего не записывая.\n"
    "  quob rle encode ВХОД ВЫХОД\n"
    "  quob rle decode ВХОД ВЫХОД\n"
    "      Сжать или распаковать поток RLE.\n"
    "\n"
    "«-» вместо архива: стандартный вывод у pack, стандартный ввод у остальных команд.\n"
    "Подробнее о команде: quob КОМАНДА --help.\n"
    "\n"
    "  -h, --help  эта справка\n"
    "  --version   версия программы\n"
    "\n"
    "Коды завершения: 0 — успех, 1 — ошибка, 2 — неверные аргументы.\n";

// The default method is spelled out here, so a new default has to be entered in this text as well.
inline constexpr const char* kPackHelpText =
    "Использование: quob pack [параметры] ПАПКА АРХИВ\n"
    "\n"
    "Упаковать все обычные файлы ПАПКИ в АРХИВ. Подпапки, скрытые файлы (имя с точки)\n"
    "и ссылки в архив не входят; сколько их, говорится в стандартном потоке ошибок.\n"
    "Архив пишется рядом под временным именем и заменяет прежний только целиком.\n"
    "АРХИВ «-»: стандартный вывод.\n"
    "\n"
    "  --method none|rle  метод сжатия: rle (по умолчанию) или none — без сжатия\n"
    "  -q, --quiet        не показывать ни хода работы, ни итога, ни пропущенных файлов\n"
    "  -v, --verbose      называть каждый файл, когда он упакован\n"
    "  -h, --help         эта справка\n"
    "\n"
    "На терминале ход работы показывается строкой в стандартном потоке ошибок,\n"
    "а в конце — итог: файлы, байты до и после, доля.\n";

// Tells the user that the whole archive is checked before anything is written, so unpacking has to
// keep that order for the text to stay true.
inline constexpr const char* kUnpackHelpText =
    "Использование: quob unpack [параметры] АРХИВ ПАПКА\n"
    "\n"
    "Распаковать все файлы АРХИВА в ПАПКУ (она создаётся при необходимости).\n"
    "Файлы с теми же именами заменяются, если не задан -k. Архив проверяется\n"
    "целиком до того, как что-либо записано. АРХИВ «-»: стандартный ввод.\n"
    "\n"
    "  -k, --keep-old-files  не трогать файлы, которые уже есть в папке, и назвать их\n"
    "  -q, --quiet           не показывать хода работы\n"
    "  -v, --verbose         называть каждый файл, когда он распакован\n"
    "  -h, --help            эта справка\n";

// In the plain form the size comes first and the name last, so a script can split at the first tab
// even when the name itself holds one.
inline constexpr const char* kListHelpText =
    "Использование: quob list [-l] АРХИВ\n"
    "\n"
    "Вывести файлы АРХИВА по порядку, по строке на файл: размер в архиве,\n"
    "табуляция, имя. АРХИВ «-»: стандартный ввод. На терминале имена с пробелами\n"
    "и особыми знаками показаны в кавычках, как у ls; в канал и в файл — как есть.\n"
    "\n"
    "  -l, --long  таблица: исходный размер, размер в архиве, метод, доля, имя;\n"
    "              в конце строка итога\n"
    "  -h, --help  эта справка\n";

inline constexpr const char* kTestHelpText =
    "Использование: quob test АРХИВ\n"
    "\n"
    "Проверить архив и все его файлы, ничего не записывая: код 0, когда всё\n"
    "распакуется как было. АРХИВ «-»: стандартный ввод.\n"
    "\n"
    "  -h, --help  эта справка\n";

// One text serves both directions. Its last promise holds for a file because AtomicOutput puts
// nothing at the path without Commit().
inline constexpr const char* kRleHelpText =
    "Использование: quob rle encode ВХОД ВЫХОД\n"
    "               quob rle decode ВХОД ВЫХОД\n"
    "\n"
    "Сжать или распаковать один поток RLE; «-» означает стандартный ввод или вывод.\n"
    "При ошибке распаковки ВЫХОД не создаётся.\n"
    "\n"
    "  -h, --help  эта справка\n";

// Returns a pointer to a static literal, which the caller must not free. An empty helpFor gives
// the general text, and so does a command without a case, so a new command needs one to show its
// own text.
inline const char* HelpText(const CliRequest& request) {
    if (!request.helpFor) {
        return kHelpText;
    }
    switch (*request.helpFor) {
        case Command::Pack:
            return kPackHelpText;
        case Command::Unpack:
            return kUnpackHelpText;
        case Command::List:
            return kListHelpText;
        case Command::Test:
            return kTestHelpText;
        case Command::RleEncode:
        case Command::RleDecode:
            return kRleHelpText;
        default:
            return kHelpText;
    }
}

// Unlike the help texts, this one has no newline at its end, so whoever prints it has to end the
// line.
inline constexpr const char* kHelpHint = "Справка: quob --help";

}  // namespace quob::cli
