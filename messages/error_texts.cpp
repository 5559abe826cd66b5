/*
 * Builds the sentence for a failure from its number and facts. DescribeFailure sorts an exception
 * by type and hands an Error to DescribeError, which passes system error numbers on to
 * DescribeErrno and words the program's own numbers itself. PathWords carries the choice of naming
 * the path through all of these. The fields of the facts change meaning with the number: detail
 * may be a line number, a method code, a byte count or a second file name, so the place that
 * throws and the case that reads must agree. No state is kept between calls.
 */
#include "messages/error_texts.h"

#include <cerrno>
#include <cstdint>
#include <new>

#include "archive/format.h"
#include "base/error_numbers.h"
#include "platform/files.h"
#include "platform/shown_text.h"

namespace quob {

namespace {

std::string Quoted(const std::string& text) {
    return "«" + text + "»";
}

// How a text names the failure's path: with its own words in a window's message, or not at all
// where the edge has named the path before the text ("quob: FILE: text").
class PathWords {
  public:
    // Keeps its own copy of the quoted path, so a temporary may be passed in.
    PathWords(const std::string& quotedPath, PathMention mention)
        : quotedPath_(quotedPath), inText_(mention == PathMention::kInText) {}

    // before and the quoted path, e.g. Mention(" в ") gives " в «/tmp»", or "" when named before.
    std::string Mention(const std::string& before) const {
        return inText_ ? before + quotedPath_ : std::string();
    }
    // For a sentence that has to be built differently without the path.
    std::string Either(const std::string& inText, const std::string& without) const {
        // Both variants are built by the caller before one is picked. That does no harm where
        // inText itself calls Mention, which then just gives "".
        return inText_ ? inText : without;
    }

  private:
    std::string quotedPath_;
    bool inText_;
};

// The argument what must bring its own full stop, as nothing is added after it.
std::string Damaged(const PathWords& path, const std::string& what) {
    return "Архив" + path.Mention(" ") + " повреждён: " + what;
}

std::string NameRefusalOf(const ErrorFacts& facts) {
    // The facts carry the refusal in plain fields: reason is the NameProblem as a number, and the
    // first byte of detail is the offending character. An empty detail gives '\0', since front()
    // must not be called on an empty string.
    NameRefusal refusal{static_cast<NameProblem>(facts.reason)};
    refusal.character = facts.detail.empty() ? '\0' : facts.detail.front();
    return DescribeNameProblem(facts.name, refusal);
}

std::string NotDone(const ErrorFacts& facts) {
    switch (facts.reason) {
        case kReasonArchiveNotSaved:
            return "Архив не сохранён.";
        case kReasonNothingWritten:
            return "Ничего не записано.";
        // Any other reason, including one that was not set, gets the sentence about a single file.
        default:
            return "Файл не записан.";
    }
}

std::string Purpose(const ErrorFacts& facts) {
    // Only kReasonCopyingFolder selects copying; every other reason reads as unpacking. The words
    // stand in the genitive to follow "для" in the texts about space and file counts.
    return (facts.reason == kReasonCopyingFolder ? "копирования папки " : "распаковки архива ") +
           Quoted(facts.name);
}

// "1048576 байт (1 МиБ)" for a number of bytes given as text.
std::string SizeText(const std::string& bytesText) {
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    // The text has to start with a decimal number, because stoull throws on anything else, and
    // that exception would replace the failure being described.
    const std::uint64_t bytes = std::stoull(bytesText);
    std::string text = bytesText + " байт";
    if (bytes >= kMiB) {
        // Adding half a MiB rounds to the nearest whole one: 1572864 bytes are 1.5 MiB, and
        // (1572864 + 524288) / 1048576 gives 2. Below 1 MiB the bracket is left out.
        text += " (" + std::to_string((bytes + kMiB / 2) / kMiB) + " МиБ)";
    }
    return text;
}

std::string FileNameRefusalText(int reason) {
    switch (static_cast<FileNameRefusal>(reason)) {
        case FileNameRefusal::kDeviceName:
            return "в Windows это имя устройства, а не файла";
        case FileNameRefusal::kTooLong:
            return "в Windows имя файла не может быть длиннее 255 знаков";
        // kSameFileAsAnother would land here as well; DescribeError words it before calling this
        // function, since that sentence needs both names.
        default:
            return "в Windows имя файла не может кончаться точкой или пробелом";
    }
}

// Whether path names a folder, for a text that calls it what it is.
bool NamesFolder(const std::string& path) {
    // The check touches the disk and may fail itself. An Error from it is swallowed, so that the
    // failure being described is still told, with the wording for a file.
    try {
        return !path.empty() && FolderExists(path);
    } catch (const Error&) {
        return false;
    }
}

// verb is an infinitive that fits both sentences, e.g. "сохранить".
std::string StopFailure(const ErrorFacts& facts, const PathWords& path, const char* verb) {
    if (facts.reason == kReasonOutOfMemory) {
        return std::string("Недостаточно памяти, чтобы ") + verb + " архив" + path.Mention(" ") +
               ".";
    }
    // No full stop is added here: detail is expected to be a finished sentence. The text for lack
    // of memory ends with its own.
    return std::string("Не удалось ") + verb + " архив" + path.Mention(" ") + ": " + facts.detail;
}

}  // namespace

std::string PhaseText(ArchivePhase phase) {
    switch (phase) {
        case ArchivePhase::kCompress:
            return "Сжатие файлов...";
        case ArchivePhase::kPack:
            return "Запаковка файлов...";
        case ArchivePhase::kUnpack:
            return "Распаковка файлов...";
        case ArchivePhase::kDecompress:
            return "Декомпрессия...";
    }
    // The switch has no default, so a compiler can warn about a phase added without a text. A
    // value outside the enum gives an empty string.
    return std::string();
}

namespace {

// Why a name that is neither empty nor of unknown bytes cannot be a member, e.g. "в нём есть
// знак «:»".
std::string NameRefusalReason(const NameRefusal& refusal) {
    switch (refusal.problem) {
        case NameProblem::kNotAName:
            return "это не имя файла";
        case NameProblem::kForbiddenCharacter:
            // The one reason that shows refusal.character; for the other problems its value does
            // not matter.
            return std::string("в нём есть знак «") + refusal.character + "»";
        case NameProblem::kControlCharacter:
            return "в нём есть управляющий символ";
        case NameProblem::kOutsideCodePage:
            return "в нём есть символы, которых нет в кодировке Windows-1251";
        // Both callers word these two problems themselves, so "?" is not reached through them.
        // They are listed to keep the switch complete.
        case NameProblem::kEmpty:
        case NameProblem::kUnknownByte:
            break;
    }
    return "?";
}

// The bad name of a damaged archive's member, as the end of "Архив «…» повреждён: …".
std::string DamagedName(const ErrorFacts& facts) {
    // Decodes the same fields as NameRefusalOf, but the result is a clause that continues
    // Damaged's sentence, so it starts with a small letter. For the name "a:b" refused for its
    // colon it ends "имя файла «a:b» недопустимо (в нём есть знак «:»)."
    NameRefusal refusal{static_cast<NameProblem>(facts.reason)};
    refusal.character = facts.detail.empty() ? '\0' : facts.detail.front();
    switch (refusal.problem) {
        case NameProblem::kEmpty:
            return "в нём есть файл с пустым именем.";
        case NameProblem::kUnknownByte:
            return "в имени файла " + Quoted(facts.name) + " есть неизвестный знак.";
        default:
            return "имя файла " + Quoted(facts.name) + " недопустимо (" +
                   NameRefusalReason(refusal) + ").";
    }
}

}  // namespace

// Gives a whole sentence with its full stop, so callers can append a further sentence after a
// space.
std::string DescribeNameProblem(const std::string& utf8Name, const NameRefusal& refusal) {
    switch (refusal.problem) {
        case NameProblem::kEmpty:
            return "Пустое имя файла недопустимо в архиве.";
        case NameProblem::kUnknownByte:
            return "В имени файла " + Quoted(utf8Name) + " есть неизвестный знак.";
        default:
            return "Имя файла " + Quoted(utf8Name) +
                   " недопустимо в архиве: " + NameRefusalReason(refusal) + ".";
    }
}

std::string DescribeError(const Error& failure, PathMention mention) {
    const ErrorFacts& facts = failure.facts();
    const PathWords path(Quoted(facts.path), mention);
    const std::string name = Quoted(facts.name);
    // Positive numbers are errno values and take the system texts. The two button numbers are
    // excepted, so they reach their cases below whatever their sign.
    if (failure.number() > 0 && failure.number() != kErrorButtonsUnreadable &&
        failure.number() != kErrorButtonsMalformed) {
        return DescribeErrno(failure.number(), facts.path, mention);
    }
    switch (failure.number()) {
        case kErrorButtonsUnreadable:
            // The path goes in without the « » marks here, because this text is in English; that
            // is why it uses facts.path rather than Mention.
            return "Cannot read button definitions" + path.Either(" " + facts.path, std::string()) +
                   ": " + facts.detail;
        case kErrorButtonsMalformed:
            // detail is the line number and name the complaint, as the parser of the definitions
            // fills them.
            return "Button definitions, line " + facts.detail + ": " + facts.name;
        case kErrorNoCatalog:
            return kTextNoCatalog;
        case kErrorNotAnArchive:
            return kTextNotAnArchive;
        case kErrorUnknownMethod:
            return "Архив" + path.Mention(" ") + " сжат неизвестным методом (код " + facts.detail +
                   ").";
        case kErrorCatalogUnfinished:
            return Damaged(path, "файл кончается внутри каталога файлов.");
        case kErrorBadEntry:
            // Only an overlong entry is told without its text; for any other reason the entry
            // itself is quoted from name.
            if (facts.reason == static_cast<int>(EntryProblem::kTooLong)) {
                return Damaged(path, "запись каталога слишком длинная.");
            }
            return Damaged(path,
                           "запись каталога " + name + " не задаёт имя, начало и конец файла.");
        case kErrorBadName:
            return Damaged(path, DamagedName(facts));
        case kErrorDuplicateName:
            return Damaged(path, "файл " + name + " записан в нём дважды.");
        case kErrorMemberOutsideData:
            return Damaged(path, "данные файла " + name + " лежат за пределами архива.");
        case kErrorBadMemberStream:
            return Damaged(path, "файл " + name + " не является правильным сжатым потоком.");
        // The limit is 2 to the power of 31 bytes, so the largest archive allowed has 2147483647.
        // detail is the size that was reached, in bytes.
        case kErrorArchiveTooLarge:
            return "Архив" + path.Mention(" ") + " получился бы размером " + facts.detail +
                   " байт, а архив должен быть меньше 2147483648 байт (2 ГиБ). Архив не сохранён.";
        case kErrorChangedWhileSaving:
            if (facts.reason == kReasonFolder) {
                return "Файлы папки" + path.Mention(" ") +
                       " изменились во время сохранения архива. Архив не сохранён.";
            }
            return "Файл" + path.Mention(" ") +
                   " изменился во время сохранения архива. Архив не сохранён.";
        // path is the folder being written to, and name is the folder in it that stands in the
        // way.
        case kErrorMemberIsFolder:
            return "В папке" + path.Mention(" ") + " уже есть папка с именем " + name +
                   ": файл из архива нельзя записать на её место.";
        case kErrorCompressionFailed:
            if (facts.reason == kReasonOutOfMemory) {
                return "Недостаточно памяти, чтобы сжать файл" + path.Mention(" ") +
                       ". Архив не сохранён.";
            }
            return "Не удалось сжать файл" + path.Mention(" ") + ": " + facts.detail +
                   ". Архив не сохранён.";
        case kErrorUnstorableName:
            return NameRefusalOf(facts) + " Архив не сохранён.";
        case kErrorUnknownMethodCode:
            return "Неизвестный метод сжатия " + facts.detail + ".";
        case kErrorUnknownSaveMethod:
            return "Неизвестный метод сжатия " + facts.detail + ": архив" + path.Mention(" ") +
                   " не сохранён.";
        case kErrorSaveFailed:
            return StopFailure(facts, path, "сохранить");
        case kErrorExtractFailed:
            return StopFailure(facts, path, "распаковать");
        case kErrorNameNotForFileSystem:
            // Here detail is not a reason but the other member's name, e.g. "A.txt" beside
            // "a.txt". This test must come before FileNameRefusalText, which would word the clash
            // as a name ending in a point or space.
            if (facts.reason == static_cast<int>(FileNameRefusal::kSameFileAsAnother)) {
                return "Файлы " + Quoted(facts.detail) + " и " + name + " из архива" +
                       path.Mention(" ") +
                       " нельзя записать в одну папку: в Windows их имена различаются только "
                       "регистром букв. Ничего не распаковано.";
            }
            return "Файл " + name + " из архива" + path.Mention(" ") +
                   " нельзя записать под этим именем: " + FileNameRefusalText(facts.reason) +
                   ". Ничего не распаковано.";
        case kErrorMemberIsTheArchive:
            return "Файл " + name + " из архива" + path.Mention(" ") +
                   " нельзя записать на место архива: это сам архив. Ничего не распаковано.";
        case kErrorFileShrank:
            return "Файл" + path.Mention(" ") +
                   " изменился во время работы: он короче, чем ожидалось.";
        case kErrorFileChangedWhileRead:
            return "Файл" + path.Mention(" ") +
                   " изменился во время работы: сжатый поток не получился.";
        case kErrorNotAFile:
            // Mention("") puts the quoted path at the start of the sentence. Without it the next
            // word opens the sentence, so Either also switches to the capital letter: "«/tmp/p» не
            // является..." or "Не является...".
            return path.Mention("") + path.Either(" не является", "Не является") +
                   " обычным файлом (это канал, устройство или сокет).";
        case kErrorNoCodePage:
            return "Нет преобразования кодировки WINDOWS-1251 в UTF-8.";
        case kErrorWorkFolderMissing:
            return "Рабочая папка не создана: проверьте временную папку" + path.Mention(" ") +
                   " и перезапустите программу.";
        case kErrorWorkFolderNotCreated:
            return "Не удалось создать рабочую папку" + path.Mention(" в ") +
                   ": нет доступа или папки не существует.";
        case kErrorNoFreeWorkFolderName:
            return "Не удалось подобрать свободное имя для рабочей папки" + path.Mention(" в ") +
                   ".";
        case kErrorCopyIntoItself:
            return "Нельзя скопировать папку" + path.Mention(" ") + " в " + name +
                   ": это она сама или папка внутри неё.";
        case kErrorArchiveToTerminal:
            return "Архив не выводится на терминал: направьте стандартный вывод в файл или канал.";
        case kErrorMembersToTerminal:
            return "Файлы архива не выводятся на терминал: направьте стандартный вывод в файл "
                   "или канал.";
        case kErrorStreamToTerminal:
            return "Поток RLE не выводится на терминал: направьте стандартный вывод в файл или "
                   "канал.";
        case kErrorArchiveFromTerminal:
            return "Архив не читается с терминала: направьте в стандартный ввод файл или канал.";
        case kErrorNotInArchive:
            return "Файла " + name + " нет в архиве" + path.Mention(" ") + ".";
        case kErrorOldFileKept:
            return "Файл" + path.Mention(" ") + " уже есть и не заменён.";
        case kErrorArchiveIntoItself:
            return path.Either("Файл" + path.Mention(" ") + " — это", "Это") +
                   " сам архив: в себя он не добавляется.";
        case kErrorSameMemberTwice:
            // path and detail are the two files, name the member name they share: «/a/x.txt» and
            // «/b/x.txt» would both become «x.txt».
            return path.Either("Файл" + path.Mention(" ") + " и файл ", "Этот файл и файл ") +
                   Quoted(facts.detail) + " попали бы в архив под одним именем " + name + ".";
        case kErrorNotAStream:
            return path.Either("Файл" + path.Mention(" ") + " не является", "Не является") +
                   " потоком RLE Quorvane QUOB.";
        case kErrorForeignLink:
            // name is the shared folder that holds the link, while path is the link itself.
            return path.Either(path.Mention("") + " — символическая", "Символическая") +
                   " ссылка другого пользователя в общей папке " + name +
                   ": запись через неё запрещена. " + NotDone(facts);
        case kErrorReadOnlyTarget:
            return "Файл" + path.Mention(" ") + " защищён от записи (только для чтения). " +
                   NotDone(facts);
        case kErrorTargetNotAFile:
            return path.Mention("") + path.Either(" не является", "Не является") +
                   " обычным файлом. " + NotDone(facts);
        case kErrorNoSpace:
            // detail is the number of bytes needed and more the number free, both as decimal text
            // for SizeText.
            return "Недостаточно места" + path.Mention(" в ") + ": для " + Purpose(facts) +
                   " нужно " + SizeText(facts.detail) + ", свободно " + SizeText(facts.more) +
                   ". Ничего не записано.";
        case kErrorTooManyFiles:
            // The same two fields hold counts of files in this case, so they are shown as they are
            // and not through SizeText.
            return path.Either("В" + path.Mention(" ") + " нельзя", "Нельзя") +
                   " создать столько файлов: для " + Purpose(facts) + " нужно " + facts.detail +
                   ", можно " + facts.more + ". Ничего не записано.";
        case kErrorAbandoned:
            return "Работа прервана: программа закрывается.";
        case kErrorStopped:
            return "Работа прервана.";
        case kErrorOutOfMemory:
            return "Недостаточно памяти.";
        default:
            // An empty path would still be quoted as «», so emptiness is tested on the facts and
            // the mention is left out. The number stays in the text, which lets an unworded
            // failure be told apart.
            return "Ошибка " + std::to_string(failure.number()) +
                   (facts.path.empty() ? std::string(".") : path.Mention(" при работе с ") + ".");
    }
}

std::string DescribeFailure(const std::exception& failure, PathMention mention) {
    // Casting a pointer gives null for a different type, where casting a reference would throw.
    if (const auto* error = dynamic_cast<const Error*>(&failure)) {
        return DescribeError(*error, mention);
    }
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) {
        // Wrapped in an Error so that the sentence has one home. It names no path, so mention need
        // not be passed on.
        return DescribeError(Error(kErrorOutOfMemory));
    }
    // Other exceptions keep their own words, whatever language those are in.
    return failure.what();
}

std::string DescribeErrno(int errorNumber, const std::string& path, PathMention mention) {
    // Only the path in the sentence goes through ShownText. NamesFolder below gets the path as it
    // came, because the file system knows it by that name.
    const PathWords shown(Quoted(ShownText(path)), mention);
    const std::string named = shown.Mention(" ");
    switch (errorNumber) {
        case ENOENT:
            return "Файл или папка" + named + " не найдены.";
        case EACCES:
        case EPERM:
            // The same errno values arise for files and folders, so the disk is asked which noun
            // fits. A path that is empty or cannot be checked counts as a file.
            return (NamesFolder(path) ? "Нет доступа к папке" : "Нет доступа к файлу") + named +
                   ".";
        case EEXIST:
            return "Файл" + named + " уже существует.";
        case ENOTEMPTY:
            return "Папка" + named + " не пуста.";
        case EISDIR:
            // The path is the subject of this sentence, so leaving it out takes another sentence
            // and not just a gap.
            return shown.Either(shown.Mention("") + " является папкой, а не файлом.",
                                "Это папка, а не файл.");
        case ENOTDIR:
            return "Путь" + named + " проходит не через папку.";
        case ENOSPC:
#ifdef EDQUOT  // no disk quotas in the C runtime of Windows
        // Shares the text of a full disk: to the person a used-up quota has the same effect.
        case EDQUOT:
#endif
            return "Недостаточно места на диске" + shown.Mention(" для ") + ".";
        case EROFS:
            return "Диск" + shown.Mention(" с ") + " доступен только для чтения.";
        case ENAMETOOLONG:
            return "Слишком длинное имя" + shown.Mention(": ") + ".";
        case ELOOP:
            return "Слишком много символических ссылок в пути" + named + ".";
        case EBUSY:
        case ETXTBSY:
            return "Файл" + named + " занят другой программой.";
        case EFBIG:
            return "Файл" + named + " слишком велик.";
        case EMFILE:
        case ENFILE:
            return "Слишком много открытых файлов" + shown.Mention(", не удалось открыть ") + ".";
        case ENOMEM:
            return "Недостаточно памяти" + shown.Mention(" для работы с ") + ".";
        case EIO:
            return "Ошибка ввода-вывода" + shown.Mention(" при работе с ") + ".";
        case EXDEV:
            return "Нельзя переместить" + named + " на другой диск.";
        default:
            // The number is kept for values without a text: 110 gives "Ошибка при работе с «p»
            // (код 110)."
            return "Ошибка" + shown.Mention(" при работе с ") + " (код " +
                   std::to_string(errorNumber) + ").";
    }
}

}  // namespace quob
