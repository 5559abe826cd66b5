#include <cerrno>
#include <new>
#include <vector>

#include "archive/archive.h"
#include "archive/compression.h"
#include "archive/format.h"
#include "archive/member_name.h"
#include "archive/observed_run.h"
#include "archive/progress_meter.h"
#include "base/error.h"
#include "platform/codepage.h"
#include "platform/errno_error.h"
#include "platform/fd_io.h"
#include "platform/files.h"
#include "platform/published_file.h"
#include "platform/scratch_space.h"

namespace quob {

namespace {

struct PlannedMember {
    std::string name;
    std::string path;
    std::string name1251;
    std::uint64_t sourceSize = 0;
    std::uint64_t storedSize = 0;
};

[[noreturn]] void ThrowChanged(const std::string& path) {
    throw Error(kErrorChangedWhileSaving, {.path = path});
}

// The previous archive at archivePath is replaced only at the end, so when it lies in the folder
// it is still there while the folder is listed: it is left out, never stored inside its successor.
std::vector<PlannedMember> ListMembers(const std::string& sourceFolder,
                                       const std::string& archivePath) {
    // An archive written to a descriptor has no path (empty) and cannot be among the members.
    const PathStatus previous = archivePath.empty() ? PathStatus{} : StatusOf(archivePath, true);
    std::vector<PlannedMember> members;
    for (const std::string& name : ListOrdinaryFiles(sourceFolder)) {
        PlannedMember member;
        member.name = name;
        member.path = JoinPath(sourceFolder, name);
        // Only measured here; it is opened when it is read, and a size that changes by then
        // fails the save.
        const PathStatus info = StatusOf(member.path, false);
        if (!info.Exists()) {
            ThrowErrno(ENOENT, member.path);
        }
        if (info.IsSameFileAs(previous)) {
            continue;
        }
        if (const std::optional<NameRefusal> refusal = MemberNameProblem(name)) {
            throw NameError(kErrorUnstorableName, std::string(), name, *refusal);
        }
        member.name1251 = *Utf8ToWindows1251(name);
        member.sourceSize = info.size;
        members.push_back(std::move(member));
    }
    return members;
}

std::uint64_t SourceTotal(const std::vector<PlannedMember>& members) {
    std::uint64_t total = 0;
    for (const PlannedMember& member : members) {
        total += member.sourceSize;
    }
    return total;
}

// Runs the first pass: the stored length of every member, encoding it under a transforming method.
void MeasureMembers(std::vector<PlannedMember>& members, const MemberCodec& codec,
                    ArchiveObserver& observer) {
    ProgressMeter meter(observer, SourceTotal(members));
    std::uint64_t phaseDone = 0;
    for (PlannedMember& member : members) {
        observer.OnItem(member.name);
        if (codec.storesBytesUnchanged) {
            member.storedSize = member.sourceSize;
        } else {
            UniqueFd file = OpenRegularFileForReading(member.path, false);
            FileRangeSource source(file.Get(), 0, member.sourceSize, member.path);
            member.storedSize = codec.measure(source, meter.ForItem(phaseDone));
        }
        phaseDone += member.sourceSize;
        meter.Reach(phaseDone);
    }
}

std::string BuildCatalog(const std::vector<PlannedMember>& members, std::uint8_t methodCode) {
    std::string head(kSignature);
    head += static_cast<char>(methodCode);
    head += static_cast<char>(kCatalogStartByte);
    std::uint64_t offset = 1;
    for (const PlannedMember& member : members) {
        head += FormatEntryText(member.name1251, offset, offset + member.storedSize);
        head += static_cast<char>(kEntryTerminator);
        offset += member.storedSize;
    }
    head += static_cast<char>(kCatalogEndByte);
    return head;
}

void CheckSizeLimit(std::uint64_t archiveSize, const std::string& archivePath) {
    if (archiveSize >= kArchiveSizeLimit) {
        throw Error(kErrorArchiveTooLarge,
                    {.path = archivePath, .detail = std::to_string(archiveSize)});
    }
}

void CopyMember(const PlannedMember& member, std::uint8_t methodCode, FdSink& sink,
                ScratchSpace& scratch, ProgressMeter& meter, std::uint64_t phaseDone) {
    UniqueFd file = OpenRegularFileForReading(member.path, false);
    if (FileSizeOf(file.Get(), member.path) != member.sourceSize) {
        ThrowChanged(member.path);
    }
    FileRangeSource source(file.Get(), 0, member.sourceSize, member.path);
    std::uint64_t written = 0;
    try {
        written =
            ApplyCompression(source, sink, methodCode, true, meter.ForItem(phaseDone), &scratch);
    } catch (const Error&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw Error(kErrorCompressionFailed, {.path = member.path, .reason = kReasonOutOfMemory});
    } catch (const std::exception& failure) {
        throw Error(kErrorCompressionFailed, {.path = member.path, .detail = failure.what()});
    }
    if (written != member.storedSize) {
        ThrowChanged(member.path);
    }
}

// The members of sourceFolder, measured under methodCode, and the catalog that describes them.
// archiveName names the archive in messages; a file at archivePath (the archive being replaced)
// is left out.
struct PlannedArchive {
    std::vector<PlannedMember> members;
    std::string catalog;
    std::uint64_t size = 0;
};

PlannedArchive PlanArchive(const std::string& sourceFolder, const std::string& archivePath,
                           const std::string& archiveName, std::uint8_t methodCode,
                           ArchiveObserver& observer) {
    observer.OnPhase(ArchivePhase::kCompress);
    const MemberCodec* codec = MemberCodecFor(methodCode);
    if (codec == nullptr) {
        throw Error(kErrorUnknownSaveMethod,
                    {.path = archiveName, .detail = std::to_string(methodCode)});
    }
    PlannedArchive plan;
    plan.members = ListMembers(sourceFolder, archivePath);
    MeasureMembers(plan.members, *codec, observer);
    plan.catalog = BuildCatalog(plan.members, methodCode);
    plan.size = plan.catalog.size();
    for (const PlannedMember& member : plan.members) {
        plan.size += member.storedSize;
    }
    CheckSizeLimit(plan.size, archiveName);
    return plan;
}

void EmitArchive(const PlannedArchive& plan, const std::string& sourceFolder,
                 std::uint8_t methodCode, FdSink& sink, ArchiveObserver& observer) {
    observer.OnPhase(ArchivePhase::kPack);
    sink.Write(reinterpret_cast<const std::uint8_t*>(plan.catalog.data()), plan.catalog.size());
    // Both passes count the source bytes read: that is what the codec reports progress in.
    ProgressMeter meter(observer, SourceTotal(plan.members));
    TemporaryScratchSpace scratch;
    std::uint64_t phaseDone = 0;
    for (const PlannedMember& member : plan.members) {
        observer.OnItem(member.name);
        CopyMember(member, methodCode, sink, scratch, meter, phaseDone);
        phaseDone += member.sourceSize;
        meter.Reach(phaseDone);
    }
    sink.Flush();
    if (sink.BytesWritten() != plan.size) {
        throw Error(kErrorChangedWhileSaving, {.path = sourceFolder, .reason = kReasonFolder});
    }
}

void WriteArchive(const std::string& sourceFolder, const std::string& archivePath,
                  std::uint8_t methodCode, ArchiveObserver& observer) {
    const PlannedArchive plan =
        PlanArchive(sourceFolder, archivePath, archivePath, methodCode, observer);
    PublishRules rules;
    rules.notDone = kReasonArchiveNotSaved;
    PendingFile output(archivePath, rules);
    FdSink sink(output.Fd(), archivePath);
    EmitArchive(plan, sourceFolder, methodCode, sink, observer);
    // The flush of a large archive takes long: the person can still stop the save during it.
    output.FlushToDisk();
    observer.OnWritten();
    output.Publish();
}

}  // namespace

bool CreateArchive(const std::string& sourceFolder, const std::string& archivePath,
                   std::uint8_t methodCode, ArchiveObserver& observer) {
    return RunObserved(observer, kErrorSaveFailed, archivePath,
                       [&] { WriteArchive(sourceFolder, archivePath, methodCode, observer); });
}

bool CreateArchiveInto(const std::string& sourceFolder, int archiveFd,
                       const std::string& archiveName, std::uint8_t methodCode,
                       ArchiveObserver& observer) {
    return RunObserved(observer, kErrorSaveFailed, archiveName, [&] {
        const PlannedArchive plan =
            PlanArchive(sourceFolder, "", archiveName, methodCode, observer);
        FdSink sink(archiveFd, archiveName);
        EmitArchive(plan, sourceFolder, methodCode, sink, observer);
    });
}

}  // namespace quob
