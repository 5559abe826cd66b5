#include "archive/folder_target.h"

#include <cerrno>

#include "base/error.h"
#include "base/error_numbers.h"
#include "platform/errno_text.h"
#include "platform/files.h"

namespace quob {

class FolderTarget::MemberOutput {
  public:
    MemberOutput(const std::string& folder, const std::string& target, bool taken)
        : target_(target) {
        if (!taken) {
            direct_ = NewFile::TryCreate(target);
        }
        if (!direct_) {
            replacement_ = std::make_unique<TemporaryFile>(folder);
        }
    }
    int Fd() const { return direct_ ? direct_->Fd() : replacement_->Fd(); }
    void Commit() {
        if (direct_) {
            direct_->Commit();
        } else {
            replacement_->CommitAs(target_, DefaultFileMode(), false);
        }
    }

  private:
    std::string target_;
    std::unique_ptr<NewFile> direct_;
    std::unique_ptr<TemporaryFile> replacement_;
};

FolderTarget::FolderTarget(std::string folder, bool keepExisting)
    : folder_(std::move(folder)), keepExisting_(keepExisting) {}

FolderTarget::~FolderTarget() = default;

void FolderTarget::Prepare(const std::vector<std::string>& names) {
    if (!FolderExists(folder_)) {
        CreateFolders(folder_);
        created_ = true;
    }
    names_ = names;
    taken_.clear();
    for (const std::string& name : names_) {
        const PathStatus status = StatusOf(JoinPath(folder_, name), false);
        if (status.kind == PathKind::kFolder) {
            throw Error(kErrorMemberIsFolder, "В папке «" + folder_ +
                                                  "» уже есть папка с именем «" + name +
                                                  "»: файл из архива нельзя записать на её место.");
        }
        taken_.push_back(status.Exists());
    }
}

ByteSink& FolderTarget::Begin(std::size_t index, std::uint64_t size) {
    const std::string target = JoinPath(folder_, names_[index]);
    sink_.reset();
    output_ = std::make_unique<MemberOutput>(folder_, target, taken_[index]);
    sink_.emplace(output_->Fd(), target, size);
    return *sink_;
}

void FolderTarget::Commit() {
    sink_->Flush();
    sink_.reset();
    output_->Commit();
    output_.reset();
}

}  // namespace quob
