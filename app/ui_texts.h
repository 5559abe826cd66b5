/*
 * Gathers the titles, prompts, filters and default names of the dialogs as inline constants, so
 * that several source files can include them without duplicate definitions.
 */
#pragma once

// The Russian texts of the editing commands, as the person sees them.

namespace quob::texts {

inline constexpr const char* kChooseArchiveTitle = "Выберите архив...";
// The bar separates description from pattern; as the description already ends in the pattern in
// brackets, FileDialogNameFilters keeps it.
inline constexpr const char* kChooseArchiveFilter = "Архивы Quorvane QUOB (*.quob)|*.quob";
inline constexpr const char* kAddFileTitle = "Добавить файл...";
inline constexpr const char* kAddFileFilter = "Любой файлик|*.*";
inline constexpr const char* kRenamePrompt = "Введите новое имя файла:";
inline constexpr const char* kRenameTitle = "Переименовывание";
inline constexpr const char* kExtractPrompt = "Введите папку для распаковки:";
inline constexpr const char* kExtractTitle = "РасQUOBовка";
inline constexpr const char* kExtractDefaultFolderName = "Архив Quorvane Quob";
inline constexpr const char* kExtractDone = "Файлы успешно распакованы!";
inline constexpr const char* kNewArchiveFileName = "Новый архив.quob";

}  // namespace quob::texts
