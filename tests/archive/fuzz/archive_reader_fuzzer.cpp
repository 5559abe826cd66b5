// Any bytes as an archive, read in memory: listing, testing and extracting work from one parsed
// catalog and must agree. Extraction succeeds exactly when the test does (nothing here can fail
// as a disk can), a test that succeeds implies a listing that does, every failure is a
// quob::Error, an extraction hands over exactly the listed members under plain file names (so
// nothing could be written outside its folder), each with the length the catalog promises, and
// keeps exactly the members the test names as stored. Nothing touches the file system.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/member_name.h"
#include "base/error.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

class CountingObserver final : public quob::ArchiveObserver {
  public:
    void ShowError(const quob::Error&) override { std::abort(); }  // failures are thrown here
    void OnKeptAsStored(const std::string& name) override { keptAsStored.push_back(name); }
    std::vector<std::string> keptAsStored;
};

// Counts what each member receives instead of keeping it: a member may decode to megabytes.
class CountingSink final : public quob::ByteSink {
  public:
    void Write(const std::uint8_t*, std::size_t n) override { bytes += n; }
    std::uint64_t bytes = 0;
};

class MemoryTarget final : public quob::ExtractionTarget {
  public:
    void Prepare(const std::vector<std::string>& names) override {
        Require(!prepared_);
        prepared_ = true;
        std::set<std::string> distinct;
        for (const std::string& name : names) {
            Require(!quob::MemberNameProblem(name));
            Require(name.find('/') == std::string::npos && name != "." && name != "..");
            Require(distinct.insert(name).second);
        }
        names_ = names;
    }
    quob::ByteSink& Begin(std::size_t index, std::uint64_t size) override {
        Require(prepared_ && index == committed.size() && index < names_.size());
        expected_ = size;
        sink_ = CountingSink();
        return sink_;
    }
    void Commit() override {
        Require(sink_.bytes == expected_);
        committed.push_back({names_[committed.size()], sink_.bytes});
    }

    struct Member {
        std::string name;
        std::uint64_t size;
    };
    std::vector<Member> committed;

  private:
    bool prepared_ = false;
    std::vector<std::string> names_;
    CountingSink sink_;
    std::uint64_t expected_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1 << 16)) {
        return -1;
    }
    quob::MemorySource bytes(data, size);
    std::optional<quob::ArchiveReader> reader;
    try {
        reader.emplace(bytes, "fuzz.quob");
    } catch (const quob::Error&) {
        return 0;  // no listing, so neither a test nor an extraction
    }
    const quob::ArchiveListing listing = reader->List();

    std::optional<std::vector<std::string>> tested;
    try {
        tested = reader->Test();
    } catch (const quob::Error&) {
    }

    MemoryTarget target;
    CountingObserver observer;
    bool extracted = false;
    try {
        reader->Extract(target, observer);
        extracted = true;
    } catch (const quob::Error&) {
    }
    Require(extracted == tested.has_value());
    if (!extracted) {
        Require(target.committed.empty());
        return 0;
    }
    Require(observer.keptAsStored == *tested);
    Require(target.committed.size() == listing.members.size());
    for (std::size_t index = 0; index < listing.members.size(); ++index) {
        Require(target.committed[index].name == listing.members[index].name);
        if (listing.methodCode == 0) {
            Require(target.committed[index].size == listing.members[index].storedSize);
        }
    }
    return 0;
}
