#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <vector>

#include "archive/archive.h"
#include "archive/catalog_reader.h"
#include "archive/compression.h"
#include "archive/format.h"
#include "archive/member_name.h"
#include "archive/observed_run.h"
#include "archive/progress_meter.h"
#include "base/error.h"
#include "codec/rle_stream.h"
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
    // A member of the archive being edited, copied as it is stored from this offset there.
    std::optional<std::uint64_t> storedAt;
    // A member of the archive being edited under another method: its decoded bytes, which are
    // read in place of the file at path (there is none).
    int decodedFd = -1;
    bool followLink = false;  // a link at path is followed, not refused
};

// The bytes of small members read by the measuring pass, for the writing pass.
using KeptBytes = std::vector<std::uint8_t>;

[[noreturn]] void ThrowChanged(const std::string& path) {
    throw Error(kErrorChangedWhileSaving, {.path = path});
}

// The archive an edit rewrites, open for the whole of the rewrite.
struct SourceArchive {
    std::string path;
    UniqueFd fd;
    ArchiveCatalog catalog;
    std::vector<UniqueFd> decoded;  // the decoded members, under another method
};

// Sorts the members by name, checks every name and that no two are the same.
void CheckNames(std::vector<PlannedMember>& members) {
    for (PlannedMember& member : members) {
        if (const std::optional<NameRefusal> refusal = MemberNameProblem(member.name)) {
            throw NameError(kErrorUnstorableName, std::string(), member.name, *refusal);
        }
        member.name1251 = *Utf8ToWindows1251(member.name);
    }
    std::sort(members.begin(), members.end(),
              [](const PlannedMember& a, const PlannedMember& b) { return a.name < b.name; });
    const auto twice = std::adjacent_find(
        members.begin(), members.end(),
        [](const PlannedMember& a, const PlannedMember& b) { return a.name == b.name; });
    if (twice != members.end()) {
        throw Error(kErrorSameMemberTwice,
                    {.path = twice->path, .name = twice->name, .detail = (twice + 1)->path});
    }
}

// The previous archive is replaced only at the end, so when it is among the files it is still
// there while they are measured: it is left out (leftOut), never stored inside its successor, as
// is the file that an archive written to a descriptor ends up in.
std::vector<PlannedMember> PlanFiles(const std::vector<MemberFile>& files,
                                     const PathStatus& leftOut) {
    std::vector<PlannedMember> members;
    for (const MemberFile& file : files) {
        PlannedMember member;
        member.name = file.name;
        member.path = file.path;
        member.followLink = file.followLink;
        // Only measured here; it is opened when it is read, and a size that changes by then
        // fails the save.
        const PathStatus info = StatusOf(member.path, file.followLink);
        if (!info.Exists()) {
            ThrowErrno(ENOENT, member.path);
        }
        if (info.IsSameFileAs(leftOut)) {
            continue;
        }
        member.sourceSize = info.size;
        members.push_back(std::move(member));
    }
    return members;
}

// A member of the archive being edited, under the name it gets. Under the archive's own method its
// stored bytes are copied; under another one it is decoded into an anonymous file first (a member
// that is no consistent stream as it is stored, as an extraction gives it).
PlannedMember PlanKeptMember(SourceArchive& source, const CatalogMember& stored,
                             const std::string& name, std::uint8_t methodCode) {
    PlannedMember member;
    member.name = name;
    member.path = source.path;
    if (methodCode == source.catalog.methodCode) {
        member.storedAt = stored.fileOffset;
        member.sourceSize = stored.storedSize;
        return member;
    }
    FileRangeSource bytes(source.fd.Get(), stored.fileOffset, stored.storedSize, source.path);
    std::uint8_t decodeAs = source.catalog.methodCode;
    try {
        MemberCodecFor(decodeAs)->check(bytes, {});
    } catch (const RleStreamError&) {
        decodeAs = kMethodStored;
    }
    UniqueFd decoded = CreateAnonymousFile();
    FdSink sink(decoded.Get(), source.path);
    member.sourceSize = ApplyCompression(bytes, sink, decodeAs, false);
    sink.Flush();
    member.decodedFd = decoded.Get();
    source.decoded.push_back(std::move(decoded));
    return member;
}

std::vector<PlannedMember> PlanEdit(SourceArchive& source, const std::vector<EditedMember>& edited,
                                    std::uint8_t methodCode) {
    std::vector<MemberFile> files;
    std::vector<PlannedMember> members;
    for (const EditedMember& member : edited) {
        if (member.keptName.empty()) {
            files.push_back({member.name, member.path, true});
            continue;
        }
        const auto stored =
            std::find_if(source.catalog.members.begin(), source.catalog.members.end(),
                         [&member](const CatalogMember& c) { return c.name == member.keptName; });
        if (stored == source.catalog.members.end()) {
            // The catalog was read once to plan the edit: the archive changed since.
            ThrowChanged(source.path);
        }
        members.push_back(PlanKeptMember(source, *stored, member.name, methodCode));
    }
    for (PlannedMember& member : PlanFiles(files, StatusOf(source.path, true))) {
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

// The open file a member is read from: its own, or the decoded copy that the plan holds.
struct OpenedMember {
    UniqueFd owned;
    int decoded = -1;
    int Get() const { return decoded >= 0 ? decoded : owned.Get(); }
};

// Opens a member that must still have the size it was listed with: a file grown since fails
// the save; one cut short fails when it is read.
OpenedMember OpenMember(const PlannedMember& member, bool exactSize = false) {
    if (member.decodedFd >= 0) {
        return {UniqueFd(), member.decodedFd};
    }
    std::uint64_t size = 0;
    UniqueFd file = OpenRegularFileForReading(member.path, member.followLink, &size);
    if (size > member.sourceSize || (exactSize && size != member.sourceSize)) {
        ThrowChanged(member.path);
    }
    return {std::move(file), -1};
}

// Reads all of a small member into bytes, after what is there.
void ReadWhole(const PlannedMember& member, KeptBytes& bytes) {
    const OpenedMember file = OpenMember(member);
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
            small += member.sourceSize <= kWholeMember && !member.storedAt ? member.sourceSize : 0;
        }
        kept.reserve(static_cast<std::size_t>(std::min(small, kKeptBytes)));
    }
    for (PlannedMember& member : members) {
        observer.OnItem(member.name);
        if (codec.storesBytesUnchanged || member.storedAt) {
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
            const OpenedMember file = OpenMember(member);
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
// file's still (its size unchanged, a file and no link); a small member read whole again; the
// file read as it goes; or the stored bytes of a member of the archive being edited.
class MemberInput {
  public:
    MemberInput(const PlannedMember& member, const SourceArchive* source, bool coded,
                const KeptBytes& kept, KeptBytes& whole) {
        // A member of the archive being edited is read in its stored form, where it lies there.
        if (member.storedAt) {
            fd_ = source->fd.Get();
            offset_ = *member.storedAt;
        } else if (member.kept) {
            if (member.decodedFd < 0) {
                const PathStatus now = StatusOf(member.path, member.followLink);
                if (now.kind != PathKind::kRegular || now.size != member.sourceSize) {
                    ThrowChanged(member.path);
                }
            }
            memory_.emplace(kept.data() + member.keptOffset,
                            static_cast<std::size_t>(member.sourceSize));
            return;
        } else if (coded && member.sourceSize <= kWholeMember) {
            // Bytes stored unchanged are better copied between the files by the system.
            whole.clear();
            ReadWhole(member, whole);
            memory_.emplace(whole.data(), whole.size());
            return;
        } else {
            file_ = OpenMember(member, true);
            fd_ = file_.Get();
        }
        stream_.emplace(fd_, offset_, member.sourceSize, member.path);
    }
    ByteSource& Source() {
        return memory_ ? static_cast<ByteSource&>(*memory_) : static_cast<ByteSource&>(*stream_);
    }

  private:
    std::optional<MemorySource> memory_;
    OpenedMember file_;
    int fd_ = -1;
    std::uint64_t offset_ = 0;
    std::optional<FileRangeSource> stream_;
};

void CopyMember(const PlannedMember& member, const SourceArchive* source, std::uint8_t methodCode,
                const KeptBytes& kept, KeptBytes& whole, FdSink& sink, ScratchSpace& scratch,
                ProgressMeter& meter, std::uint64_t phaseDone) {
    MemberInput input(member, source, !MemberCodecFor(methodCode)->storesBytesUnchanged, kept,
                      whole);
    // A member copied from the archive being edited is in its stored form already.
    const std::uint8_t applied = member.storedAt ? kMethodStored : methodCode;
    std::uint64_t written = 0;
    try {
        written = ApplyCompression(input.Source(), sink, applied, true, meter.ForItem(phaseDone),
                                   &scratch);
    } catch (const Error&) {
        throw;
    } catch (const RleInputChangedError&) {
        ThrowChanged(member.path);
    } catch (const std::bad_alloc&) {
        throw Error(kErrorCompressionFailed, {.path = member.path, .reason = kReasonOutOfMemory});
    } catch (const std::exception& failure) {
        throw Error(kErrorCompressionFailed, {.path = member.path, .detail = failure.what()});
    }
    if (written != member.storedSize) {
        ThrowChanged(member.path);
    }
}

// The members, measured under methodCode, and the catalog that describes them.
struct PlannedArchive {
    std::vector<PlannedMember> members;
    KeptBytes kept;
    std::string catalog;
    std::uint64_t size = 0;
};

const MemberCodec& CodecToWrite(std::uint8_t methodCode, const std::string& archiveName) {
    const MemberCodec* codec = MemberCodecFor(methodCode);
    if (codec == nullptr) {
        throw Error(kErrorUnknownSaveMethod,
                    {.path = archiveName, .detail = std::to_string(methodCode)});
    }
    return *codec;
}

// Checks and measures the planned members; archiveName names the archive in messages.
PlannedArchive PlanArchive(std::vector<PlannedMember> members, const std::string& archiveName,
                           std::uint8_t methodCode, ArchiveObserver& observer) {
    PlannedArchive plan;
    plan.members = std::move(members);
    CheckNames(plan.members);
    MeasureMembers(plan.members, CodecToWrite(methodCode, archiveName), plan.kept, observer);
    plan.catalog = BuildCatalog(plan.members, methodCode);
    plan.size = plan.catalog.size();
    for (const PlannedMember& member : plan.members) {
        plan.size += member.storedSize;
    }
    CheckSizeLimit(plan.size, archiveName);
    return plan;
}

// changedPath: what a save found changed names, the folder of the files or the archive.
void EmitArchive(const PlannedArchive& plan, const SourceArchive* source,
                 const std::string& changedPath, std::uint8_t methodCode, FdSink& sink,
                 ArchiveObserver& observer) {
    observer.OnPhase(ArchivePhase::kPack);
    sink.Write(reinterpret_cast<const std::uint8_t*>(plan.catalog.data()), plan.catalog.size());
    // Both passes count the source bytes read: that is what the codec reports progress in.
    ProgressMeter meter(observer, SourceTotal(plan.members));
    TemporaryScratchSpace scratch;
    std::uint64_t phaseDone = 0;
    KeptBytes whole;
    for (const PlannedMember& member : plan.members) {
        observer.OnItem(member.name);
        CopyMember(member, source, methodCode, plan.kept, whole, sink, scratch, meter, phaseDone);
        phaseDone += member.sourceSize;
        meter.Reach(phaseDone);
    }
    sink.Flush();
    if (sink.BytesWritten() != plan.size) {
        throw Error(kErrorChangedWhileSaving, {.path = changedPath, .reason = kReasonFolder});
    }
}

// Writes the planned archive beside archivePath and puts it in place in one step. source, the
// archive being edited, is closed before: a file still open could not be replaced everywhere.
void PublishArchive(const PlannedArchive& plan, SourceArchive* source,
                    const std::string& changedPath, const std::string& archivePath,
                    std::uint8_t methodCode, ArchiveObserver& observer) {
    PublishRules rules;
    rules.notDone = kReasonArchiveNotSaved;
    PendingFile output(archivePath, rules);
    FdSink sink(output.Fd(), archivePath);
    sink.StartWritebackAsWritten();
    EmitArchive(plan, source, changedPath, methodCode, sink, observer);
    // The flush of a large archive takes long: the person can still stop the save during it.
    output.FlushToDisk();
    if (source != nullptr) {
        source->fd.Close(source->path);
        source->decoded.clear();
    }
    observer.OnWritten();
    output.Publish();
}

std::vector<PlannedMember> PlanFolder(const std::string& sourceFolder,
                                      const std::string& archivePath, ArchiveObserver& observer) {
    observer.OnPhase(ArchivePhase::kCompress);
    return PlanFiles(FolderMembers(sourceFolder), StatusOf(archivePath, true));
}

void RewriteEdited(const std::string& archivePath, const std::vector<EditedMember>& members,
                   std::optional<std::uint8_t> methodCode, ArchiveObserver& observer) {
    observer.OnPhase(ArchivePhase::kCompress);
    SourceArchive source;
    source.path = archivePath;
    source.fd = OpenRegularFileForReading(archivePath);
    {
        FileRangeSource bytes(source.fd.Get(), 0, FileSizeOf(source.fd.Get(), archivePath),
                              archivePath);
        source.catalog = ReadCatalog(bytes, archivePath);
    }
    const std::uint8_t method = methodCode.value_or(source.catalog.methodCode);
    CodecToWrite(method, archivePath);
    const PlannedArchive plan =
        PlanArchive(PlanEdit(source, members, method), archivePath, method, observer);
    PublishArchive(plan, &source, archivePath, archivePath, method, observer);
}

}  // namespace

std::vector<MemberFile> FolderMembers(const std::string& folder) {
    std::vector<MemberFile> files;
    for (const std::string& name : ListOrdinaryFiles(folder)) {
        files.push_back({name, JoinPath(folder, name), false});
    }
    return files;
}

bool CreateArchive(const std::string& sourceFolder, const std::string& archivePath,
                   std::uint8_t methodCode, ArchiveObserver& observer) {
    return RunObserved(observer, kErrorSaveFailed, archivePath, [&] {
        const PlannedArchive plan = PlanArchive(PlanFolder(sourceFolder, archivePath, observer),
                                                archivePath, methodCode, observer);
        PublishArchive(plan, nullptr, sourceFolder, archivePath, methodCode, observer);
    });
}

bool CreateArchive(const std::vector<MemberFile>& files, const std::string& archivePath,
                   std::uint8_t methodCode, ArchiveObserver& observer) {
    return RunObserved(observer, kErrorSaveFailed, archivePath, [&] {
        observer.OnPhase(ArchivePhase::kCompress);
        const PlannedArchive plan = PlanArchive(PlanFiles(files, StatusOf(archivePath, true)),
                                                archivePath, methodCode, observer);
        PublishArchive(plan, nullptr, archivePath, archivePath, methodCode, observer);
    });
}

bool CreateArchiveInto(const std::string& sourceFolder, int archiveFd,
                       const std::string& archiveName, std::uint8_t methodCode,
                       ArchiveObserver& observer, const PathStatus& leftOut) {
    return CreateArchiveInto(FolderMembers(sourceFolder), archiveFd, archiveName, methodCode,
                             observer, leftOut);
}

bool CreateArchiveInto(const std::vector<MemberFile>& files, int archiveFd,
                       const std::string& archiveName, std::uint8_t methodCode,
                       ArchiveObserver& observer, const PathStatus& leftOut) {
    return RunObserved(observer, kErrorSaveFailed, archiveName, [&] {
        observer.OnPhase(ArchivePhase::kCompress);
        const PlannedArchive plan =
            PlanArchive(PlanFiles(files, leftOut), archiveName, methodCode, observer);
        FdSink sink(archiveFd, archiveName);
        EmitArchive(plan, nullptr, archiveName, methodCode, sink, observer);
    });
}

bool RewriteArchive(const std::string& archivePath, const std::vector<EditedMember>& members,
                    std::optional<std::uint8_t> methodCode, ArchiveObserver& observer) {
    return RunObserved(observer, kErrorSaveFailed, archivePath,
                       [&] { RewriteEdited(archivePath, members, methodCode, observer); });
}

}  // namespace quob
