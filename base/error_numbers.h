#pragma once

// The numbers that quob::Error carries for the system's own failures, each named once. A failed
// system call carries its errno value instead (always positive); these never collide with one.

namespace quob {

enum ErrorNumber : int {
    // The stored button definitions of a window cannot be read, or a line of them is malformed.
    kErrorButtonsUnreadable = 53,
    kErrorButtonsMalformed = 380,

    // Reading an archive.
    kErrorNoCatalog = -1234006,
    kErrorNotAnArchive = -1234007,
    kErrorUnknownMethod = -1234008,
    kErrorCatalogUnfinished = -1234009,
    kErrorBadEntry = -1234010,
    kErrorBadName = -1234011,
    kErrorDuplicateName = -1234012,
    kErrorMemberOutsideData = -1234013,
    kErrorBadMemberStream = -1234014,
    // Writing an archive.
    kErrorArchiveTooLarge = -1234015,
    kErrorChangedWhileSaving = -1234016,
    kErrorMemberIsFolder = -1234017,
    kErrorCompressionFailed = -1234018,

    // The tool's bare run-length stream commands.
    kErrorNotAStream = -1234101,
    // pack to "-" while standard output is a terminal.
    kErrorArchiveToTerminal = -1234102,
};

}  // namespace quob
