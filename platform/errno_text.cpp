/*
 * Turns an errno value into a Russian sentence about one path and throws the two together as an
 * Error. The number comes in as an argument, so building the strings cannot disturb it even if
 * they change errno.
 */
#include "platform/errno_text.h"

#include <cerrno>

#include "base/error.h"
#include "platform/shown_text.h"

namespace quob {

std::string DescribeErrno(int errorNumber, const std::string& path) {
    const std::string quoted = "«" + ShownText(path) + "»";
    // Labels must differ in value: adding both EAGAIN and EWOULDBLOCK, equal on Linux, would not
    // compile.
    switch (errorNumber) {
        case ENOENT:
            return "Файл или папка " + quoted + " не найдены.";
        case EACCES:
        case EPERM:
            return "Нет доступа к файлу " + quoted + ".";
        case EEXIST:
            return "Файл " + quoted + " уже существует.";
        case ENOTEMPTY:
            return "Папка " + quoted + " не пуста.";
        case EISDIR:
            return quoted + " является папкой, а не файлом.";
        case ENOTDIR:
            return "Путь " + quoted + " проходит не через папку.";
        case ENOSPC:
#ifdef EDQUOT  // no disk quotas in the C runtime of Windows
        // An exhausted quota reads as a full disk, since either way no more can be written.
        case EDQUOT:
#endif
            return "Недостаточно места на диске для " + quoted + ".";
        case EROFS:
            return "Диск с " + quoted + " доступен только для чтения.";
        case ENAMETOOLONG:
            return "Слишком длинное имя: " + quoted + ".";
        case ELOOP:
            return "Слишком много символических ссылок в пути " + quoted + ".";
        case EBUSY:
        case ETXTBSY:
            return "Файл " + quoted + " занят другой программой.";
        case EFBIG:
            return "Файл " + quoted + " слишком велик.";
        // EMFILE is the process's own limit and ENFILE the whole system's; the sentence fits both.
        case EMFILE:
        case ENFILE:
            return "Слишком много открытых файлов, не удалось открыть " + quoted + ".";
        case ENOMEM:
            return "Недостаточно памяти для работы с " + quoted + ".";
        case EIO:
            return "Ошибка ввода-вывода при работе с " + quoted + ".";
        // A rename cannot cross file systems, which is when EXDEV comes back.
        case EXDEV:
            return "Нельзя переместить " + quoted + " на другой диск.";
        default:
            // The number is kept for lookup: EINVAL, 22 on Linux, ends the sentence with "(код
            // 22)".
            return "Ошибка при работе с " + quoted + " (код " + std::to_string(errorNumber) + ").";
    }
}

void ThrowErrno(int errorNumber, const std::string& path) {
    throw Error(errorNumber, DescribeErrno(errorNumber, path));
}

}  // namespace quob
