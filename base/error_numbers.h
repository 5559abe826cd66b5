#pragma once

// The numbers that quob::Error carries for the system's own failures, each named once; each
// has its text in messages/error_texts.cpp. A failed system call carries its errno value instead
// (positive), with the path in the facts; the system's own numbers are negative, but for the two
// of the stored button definitions, which keep the numbers of the platform they come from.

namespace quob {

enum ErrorNumber : int {
    // The stored button definitions of a window cannot be read (path, detail: why), or a line of
    // them is malformed (detail: the line number, name: what is wrong).
    kErrorButtonsUnreadable = 53,
    kErrorButtonsMalformed = 380,

    // Reading an archive; path: the archive.
    kErrorNoCatalog = -1234006,
    kErrorNotAnArchive = -1234007,
    kErrorUnknownMethod = -1234008,  // detail: the code
    kErrorCatalogUnfinished = -1234009,
    kErrorBadEntry = -1234010,           // name: the entry text; reason: EntryProblem
    kErrorBadName = -1234011,            // name, reason: NameProblem, detail: the character
    kErrorDuplicateName = -1234012,      // name
    kErrorMemberOutsideData = -1234013,  // name
    kErrorBadMemberStream = -1234014,    // name
    // Writing an archive.
    kErrorArchiveTooLarge = -1234015,     // path: the archive, detail: its size
    kErrorChangedWhileSaving = -1234016,  // path: a file, or with kReasonFolder the folder
    kErrorMemberIsFolder = -1234017,      // path: the destination folder, name
    kErrorCompressionFailed = -1234018,   // path: the file, detail: why, or kReasonOutOfMemory
    kErrorUnstorableName = -1234019,      // name, reason: NameProblem, detail: the character
    kErrorUnknownMethodCode = -1234021,   // detail: the code
    kErrorUnknownSaveMethod = -1234022,   // path: the archive, detail: the code
    // A save or an extraction ended by a failure that is no quob::Error; path: the archive,
    // detail: its own text, or kReasonOutOfMemory.
    kErrorSaveFailed = -1234023,
    kErrorExtractFailed = -1234024,
    // A member's name that the file system would not keep as it is; path: the archive, name,
    // reason: FileNameRefusal, detail: the other name for a name the file system takes for the
    // same. Nothing is extracted.
    kErrorNameNotForFileSystem = -1234025,
    // A member that would take the place of the archive it comes from; path: the archive, name.
    // Nothing is extracted.
    kErrorMemberIsTheArchive = -1234026,

    // The file layer.
    kErrorFileShrank = -1234030,  // path: a file that turned out shorter than measured
    kErrorNotAFile = -1234031,    // path: not a regular file
    kErrorNoCodePage = -1234032,  // the system cannot convert Windows-1251
    // path: a file whose bytes changed while it was encoded, so that the stream came out wrong
    kErrorFileChangedWhileRead = -1234038,
    // Publishing a file refused; path: the target, reason: what was not done
    // (kReasonFileNotWritten, kReasonArchiveNotSaved, kReasonNothingWritten).
    kErrorForeignLink = -1234033,     // path: another user's link, name: the shared folder
    kErrorReadOnlyTarget = -1234034,  // the target is read-only
    kErrorTargetNotAFile = -1234035,  // the target is a device, FIFO or socket
    // Not enough room; path: the folder, name: what the room is for, reason: kReasonExtracting or
    // kReasonCopyingFolder, detail: what is needed, more: what is free (bytes, or files).
    kErrorNoSpace = -1234036,
    kErrorTooManyFiles = -1234037,

    // The work folder and the commands; path: the temporary folder.
    kErrorWorkFolderMissing = -1234040,
    kErrorWorkFolderNotCreated = -1234041,
    kErrorNoFreeWorkFolderName = -1234042,
    kErrorCopyIntoItself = -1234043,  // path: the folder, name: the destination
    kErrorAbandoned = -1234044,       // the program is closing while a command works
    kErrorStopped = -1234045,         // the person stopped the work; never shown

    // The tool's bare run-length stream commands; path: the input, "-" for standard input.
    kErrorNotAStream = -1234101,
    // pack to "-" while standard output is a terminal.
    kErrorArchiveToTerminal = -1234102,
    // unpack -O, and rle encode to "-", while standard output is a terminal.
    kErrorMembersToTerminal = -1234103,
    kErrorStreamToTerminal = -1234104,
    // An archive to be read from "-" while standard input is a terminal.
    kErrorArchiveFromTerminal = -1234105,
    // A member named on the command line that the archive does not hold; path: the archive,
    // name: the name as given.
    kErrorNotInArchive = -1234106,
    // unpack -k: a file of a member's name is in the folder and stays; path: that file.
    kErrorOldFileKept = -1234107,
    // Two files that would be stored under one name; path: the first, name: the member's name,
    // detail: the second.
    kErrorSameMemberTwice = -1234108,
    // add: a file to add is the archive itself; path: the file.
    kErrorArchiveIntoItself = -1234109,

    // Memory ran out where no more particular text applies.
    kErrorOutOfMemory = -1234200,
};

// Values of ErrorFacts::reason shared by several numbers.
inline constexpr int kReasonOutOfMemory = 1;
inline constexpr int kReasonFolder = 2;
inline constexpr int kReasonFileNotWritten = 3;
inline constexpr int kReasonArchiveNotSaved = 4;
inline constexpr int kReasonExtracting = 5;
inline constexpr int kReasonCopyingFolder = 6;
inline constexpr int kReasonNothingWritten = 7;

}  // namespace quob
