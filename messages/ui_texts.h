#pragma once

// The Russian texts of the editing commands and of quob-gui's help, as the person sees them.
// "%1" and "%2" stand for what the command fills in (a quoted name, a number).

namespace quob::texts {

inline constexpr const char* kChooseArchiveTitle = "Выберите архив...";
inline constexpr const char* kChooseArchiveFilter = "Архивы Quorvane QUOB (*.quob)|*.quob";
inline constexpr const char* kAddFileTitle = "Добавить файл...";
inline constexpr const char* kAddFileFilter = "Любой файлик|*.*";
inline constexpr const char* kAddingFile = "Добавление файла...";
inline constexpr const char* kRenamePrompt = "Введите новое имя файла:";
inline constexpr const char* kRenameTitle = "Переименовывание";
inline constexpr const char* kExtractPrompt = "Введите папку для распаковки:";
inline constexpr const char* kExtractTitle = "РасQUOBовка";
inline constexpr const char* kExtractDefaultFolderName = "Архив Quorvane Quob";
inline constexpr const char* kExtractDone = "Файлы успешно распакованы!";
inline constexpr const char* kNewArchiveFileName = "Новый архив.quob";
// Asked when the person presses Escape or closes the window while the progress window is up.
inline constexpr const char* kStopQuestion = "Прервать текущую операцию?";
// The person said Yes to the stop when the archive was already taking its name.
inline constexpr const char* kStopTooLate = "Архив уже сохранён: остановить было поздно.";
// Before a save puts the list's members in place of another file.
inline constexpr const char* kReplaceQuestion = "Файл %1 уже существует. Заменить его?";
// Before closing or opening another archive would drop edits not saved yet.
inline constexpr const char* kSaveChangesQuestion = "Сохранить изменения в архиве %1?";
// The name of the progress window's bar, for assistive technology.
inline constexpr const char* kProgressBarName = "Ход работы";

// What the commands tell the person besides the core's failures (messages/error_texts.h).
inline constexpr const char* kHiddenName =
    "Имя файла %1 начинается с точки: такой файл скрыт и не попадёт в архив.";
inline constexpr const char* kNameTooLong = "Слишком длинное имя: %1 (больше %2 байт).";
inline constexpr const char* kKeptAsStored =
    "Архив открыт, но эти файлы в нём не являются правильными сжатыми потоками и взяты без "
    "распаковки, как записаны в архиве: %1.";
inline constexpr const char* kHiddenMembers =
    "В архиве есть файлы, имена которых начинаются с точки: %1. Здесь такие файлы скрыты: их нет "
    "в списке, и при сохранении они не попадут в архив.";
// True whether no application takes files of this type or the desktop has no way to start one.
inline constexpr const char* kNoApplication =
    "Не удалось открыть файл %1: его не открыла ни одна программа.";
inline constexpr const char* kFileNotFound = "Файл %1 не найден.";
// After a failure of the system's own (no access, a full disk), what did not happen.
inline constexpr const char* kArchiveNotSaved = "Архив не сохранён.";
inline constexpr const char* kFilesNotExtracted = "Файлы не распакованы.";
inline constexpr const char* kNotAllExtracted = "Распакованы не все файлы.";
inline constexpr const char* kNameTaken = "Файл %1 уже есть в архиве: выберите другое имя.";
inline constexpr const char* kNoArchivePath = "Не указан путь к файлу архива.";

// quob-gui --help.
inline constexpr const char* kWindowProgramDescription =
    "quob-gui — окно архиватора Quorvane Quob: архивы .quob, их файлы, сжатие RLE.";
inline constexpr const char* kWindowArchiveArgument = "архив";
inline constexpr const char* kWindowArchiveArgumentHelp =
    "Архив, который открыть при запуске. Всё, что стоит после программы (кроме параметров "
    "самого Qt), считается одним путём: слова соединяются пробелами, кавычки не снимаются.";
inline constexpr const char* kWindowHelpOptionHelp = "Показать эту справку и выйти.";
inline constexpr const char* kWindowVersionOptionHelp = "Показать версию программы и выйти.";

}  // namespace quob::texts
