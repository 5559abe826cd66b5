#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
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

// Members up to this size are read whole, in one call, and coded from memory; a folder of many
// small files costs little more than opening each of them. Up to kKeptBytes of them are kept from
// the measuring pass for the writing one, so they are opened and read only once.
constexpr std::uint64_t kWholeMember = std::uint64_t{256} << 10;
constexpr std::uint64_t kKeptBytes = std::uint64_t{32} << 20;

struct PlannedMember {
    std::string name;
    std::string path;
    std::string name1251;
    std::uint64_t sourceSize = 0;
    std::uint64_t storedSize = 0;
    bool kept = false;  // its bytes are in the plan's kept bytes, from keptOffset on
    std::size_t keptOffset = 0;
};

// The bytes of small members read by the measuring pass, for the writing pass.
using KeptBytes = std::vector<std::uint8_t>;

[[noreturn]] void ThrowChanged(const std::string& path) {
    throw Error(kErrorChangedWhileSaving, {.path = path});
}

// The previous archive is replaced only at the end, so when it lies in the folder it is still
// there while the folder is listed: it is left out (leftOut), never stored inside its successor,
// as is the file that an archive written to a descriptor ends up in.
std::vector<PlannedMember> ListMembers(const std::string& sourceFolder, const PathStatus& leftOut) {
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
        if (info.IsSameFileAs(leftOut)) {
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

// Opens a member that must still have the size it was listed with: a file grown since fails
// the save; one cut short fails when it is read.
UniqueFd OpenMember(const PlannedMember& member, bool exactSize = false) {
    std::uint64_t size = 0;
    UniqueFd file = OpenRegularFileForReading(member.path, false, &size);
    if (size > member.sourceSize || (exactSize && size != member.sourceSize)) {
        ThrowChanged(member.path);
    }
    return file;
}

// Reads all of a small member into bytes, after what is there.
void ReadWhole(const PlannedMember& member, KeptBytes& bytes) {
    UniqueFd file = OpenMember(member);
    const std::size_t start = bytes.size();
    bytes.resize(start + static_cast<std::size_t>(member.sourceSize));
    FileRangeSource source(file.Get(), 0, member.sourceSize, member.path);
    for (std::size_t done = 0; done < member.sourceSize;) {
        done += source.ReadAt(done, bytes.data() + start + done,
                              static_cast<std::size_t>(member.sourceSize) - done);
    }
}

// Runs the first pass: the stored length of every member, encoding it under a transforming
// method. Small members are kept in `kept` while it has room.
void MeasureMembers(std::vector<PlannedMember>& members, const MemberCodec& codec, KeptBytes& kept,
                    ArchiveObserver& observer) {
    ProgressMeter meter(observer, SourceTotal(members));
    std::uint64_t phaseDone = 0;
    KeptBytes whole;
    if (!codec.storesBytesUnchanged) {
        // Room for all that is kept, at once: growing it would hold two copies for a moment.
        std::uint64_t small = 0;
        for (const PlannedMember& member : members) {
            small += member.sourceSize <= kWholeMember ? member.sourceSize : 0;
        }
        kept.reserve(static_cast<std::size_t>(std::min(small, kKeptBytes)));
    }
    for (PlannedMember& member : members) {
        observer.OnItem(member.name);
        if (codec.storesBytesUnchanged) {
            member.storedSize = member.sourceSize;
        } else if (member.sourceSize <= kWholeMember) {
            member.kept = kept.size() + member.sourceSize <= kKeptBytes;
            KeptBytes& into = member.kept ? kept : whole;
            if (!member.kept) {
                whole.clear();
            }
            member.keptOffset = into.size();
            ReadWhole(member, into);
            MemorySource source(into.data() + member.keptOffset,
                                static_cast<std::size_t>(member.sourceSize));
            member.storedSize = codec.measure(source, meter.ForItem(phaseDone));
        } else {
            UniqueFd file = OpenMember(member);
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

// The writing pass's source of a member: its kept bytes, which are then checked to be the
// file's still (its size unchanged, a file and no link); a small member read whole again; or the
// file read as it goes.
class MemberInput {
  public:
    MemberInput(const PlannedMember& member, bool coded, const KeptBytes& kept, KeptBytes& whole) {
        if (member.kept) {
            const PathStatus now = StatusOf(member.path, false);
            if (now.kind != PathKind::kRegular || now.size != member.sourceSize) {
                ThrowChanged(member.path);
            }
            memory_.emplace(kept.data() + member.keptOffset,
                            static_cast<std::size_t>(member.sourceSize));
            return;
        }
        // Bytes stored unchanged are better copied between the files by the system.
        if (coded && member.sourceSize <= kWholeMember) {
            whole.clear();
            ReadWhole(member, whole);
            memory_.emplace(whole.data(), whole.size());
            return;
        }
        file_ = OpenMember(member, true);
        stream_.emplace(file_.Get(), 0, member.sourceSize, member.path);
    }
    ByteSource& Source() {
        return memory_ ? static_cast<ByteSource&>(*memory_) : static_cast<ByteSource&>(*stream_);
    }

  private:
    std::optional<MemorySource> memory_;
    UniqueFd file_;
    std::optional<FileRangeSource> stream_;
};

void CopyMember(const PlannedMember& member, std::uint8_t methodCode, const KeptBytes& kept,
                KeptBytes& whole, FdSink& sink, ScratchSpace& scratch, ProgressMeter& meter,
                std::uint64_t phaseDone) {
    MemberInput input(member, !MemberCodecFor(methodCode)->storesBytesUnchanged, kept, whole);
    ByteSource& source = input.Source();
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
    KeptBytes kept;
    std::string catalog;
    std::uint64_t size = 0;
};

PlannedArchive PlanArchive(const std::string& sourceFolder, const PathStatus& leftOut,
                           const std::string& archiveName, std::uint8_t methodCode,
                           ArchiveObserver& observer) {
    observer.OnPhase(ArchivePhase::kCompress);
    const MemberCodec* codec = MemberCodecFor(methodCode);
    if (codec == nullptr) {
        throw Error(kErrorUnknownSaveMethod,
                    {.path = archiveName, .detail = std::to_string(methodCode)});
    }
    PlannedArchive plan;
    plan.members = ListMembers(sourceFolder, leftOut);
    MeasureMembers(plan.members, *codec, plan.kept, observer);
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
    KeptBytes whole;
    for (const PlannedMember& member : plan.members) {
        observer.OnItem(member.name);
        CopyMember(member, methodCode, plan.kept, whole, sink, scratch, meter, phaseDone);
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
        PlanArchive(sourceFolder, StatusOf(archivePath, true), archivePath, methodCode, observer);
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
                       ArchiveObserver& observer, const PathStatus& leftOut) {
    return RunObserved(observer, kErrorSaveFailed, archiveName, [&] {
        const PlannedArchive plan =
            PlanArchive(sourceFolder, leftOut, archiveName, methodCode, observer);
        FdSink sink(archiveFd, archiveName);
        EmitArchive(plan, sourceFolder, methodCode, sink, observer);
    });
}

}  // namespace quob
