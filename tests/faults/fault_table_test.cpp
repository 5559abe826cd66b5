// Every writing operation run once for every n with the nth write, fsync, rename, link or kernel
// copy failing (the file layer's fault seam), until a run meets no fault. Each failed run must
// end with a clear message and the old state intact: the same files with the same bytes, and no
// temporary beside them. Unpack publishes member by member, so there each file is either its old
// self or the new member, never a part of one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/main_commands.h"
#include "app/window_state.h"
#include "archive/archive.h"
#include "base/error.h"
#include "cli/rle_commands.h"
#include "messages/error_texts.h"
#include "platform/in_progress_files.h"
#include "platform/io_faults.h"
#include "tests/support/archive_bytes.h"
#include "tests/support/fake_person.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_fixture.h"
#include "tests/support/small_disk.h"

namespace quob {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // name -> bytes, hidden entries included
using test::FolderContents;
using test::WriteFile;

struct Outcome {
    bool succeeded = false;
    std::string message;  // what the person was told; empty after a success
};

struct Fault {
    const char* label;
    FaultyCall call;
    int errorNumber;
    // Without unnamed files every publish goes through a temporary name and a rename.
    bool namedTemporaries = false;
    // The copy falls back to reading and writing: every run must succeed.
    bool alwaysRecovers = false;
};

const Fault kFaults[] = {
    {"write ENOSPC", FaultyCall::Write, ENOSPC},
    {"write EIO", FaultyCall::Write, EIO},
    {"write ENOSPC, named temporaries", FaultyCall::Write, ENOSPC, true},
    {"fsync EIO", FaultyCall::Fsync, EIO},
    {"fsync EIO, named temporaries", FaultyCall::Fsync, EIO, true},
    {"rename EXDEV, named temporaries", FaultyCall::Rename, EXDEV, true},
    {"link EIO", FaultyCall::Link, EIO},
    {"kernel copy EIO", FaultyCall::KernelCopy, EIO},
    {"kernel copy EXDEV", FaultyCall::KernelCopy, EXDEV, false, true},
};

std::string Pattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    unsigned state = seed;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        // Runs and noise, so that both codec paths and a real difference from the old bytes show.
        bytes[i] = (i / 300) % 2 == 0 ? 'a' : static_cast<char>(state >> 16);
    }
    return bytes;
}

// One operation over a scratch folder of its own: Prepare lays out the old state, Run does the
// work and says how it ended, Observe shows the state the test compares.
class Operation {
  public:
    virtual ~Operation() = default;
    virtual void Prepare(const std::string& root) = 0;
    virtual Outcome Run() = 0;
    virtual Files Observe() const = 0;
    // Whether a run that failed may leave a mix of old and new files (unpack, member by member).
    virtual bool PublishesFileByFile() const { return false; }
};

// Hears an archive write's or read's failure as the tool does.
class MessageObserver final : public ArchiveObserver {
  public:
    void ShowError(const Error& failure) override { message = DescribeError(failure); }
    void OnKeptAsStored(const std::string&) override {}
    std::string message;
};

class Pack final : public Operation {
  public:
    explicit Pack(std::uint8_t method) : method_(method) {}
    void Prepare(const std::string& root) override {
        source_ = root + "/source";
        out_ = root + "/out";
        fs::create_directories(source_);
        fs::create_directories(out_);
        WriteFile(source_ + "/big.bin", Pattern(300 << 10, 1));
        WriteFile(source_ + "/small.txt", Pattern(5000, 2));
        WriteFile(source_ + "/empty", "");
        WriteFile(out_ + "/x.quob", "the previous archive");
    }
    Outcome Run() override {
        MessageObserver observer;
        const bool done = CreateArchive(source_, out_ + "/x.quob", method_, observer);
        return {done, observer.message};
    }
    Files Observe() const override { return FolderContents(out_); }

  private:
    std::uint8_t method_;
    std::string source_;
    std::string out_;
};

// An edit as the tool's add, delete and rename make it: the archive written anew with members
// kept (renamed, copied as stored or, under another method, decoded and coded anew), one
// deleted, and a file added.
class Edit final : public Operation {
  public:
    explicit Edit(std::optional<std::uint8_t> method) : method_(method) {}
    void Prepare(const std::string& root) override {
        const std::string source = root + "/source";
        out_ = root + "/out";
        fs::create_directories(source);
        fs::create_directories(out_);
        WriteFile(source + "/big.bin", Pattern(300 << 10, 11));
        WriteFile(source + "/small.txt", Pattern(5000, 12));
        WriteFile(source + "/gone", Pattern(100, 13));
        added_ = root + "/added.bin";
        WriteFile(added_, Pattern(200 << 10, 14));
        MessageObserver observer;
        ASSERT_TRUE(CreateArchive(source, out_ + "/x.quob", kMethodRle, observer))
            << observer.message;
    }
    Outcome Run() override {
        MessageObserver observer;
        const bool done = RewriteArchive(out_ + "/x.quob",
                                         {{"big.bin", "", "big.bin"},
                                          {"renamed.txt", "", "small.txt"},
                                          {"added.bin", added_, ""}},
                                         method_, observer);
        return {done, observer.message};
    }
    Files Observe() const override { return FolderContents(out_); }

  private:
    std::optional<std::uint8_t> method_;
    std::string added_;
    std::string out_;
};

class Unpack final : public Operation {
  public:
    explicit Unpack(std::uint8_t method) : method_(method) {}
    void Prepare(const std::string& root) override {
        const std::string source = root + "/source";
        fs::create_directories(source);
        // Stored members beyond the small-copy size sit at offsets past the catalog, where a
        // copy that reads from the wrong offset shows.
        WriteFile(source + "/a.bin", Pattern(200 << 10, 3));
        WriteFile(source + "/b.bin", Pattern(150 << 10, 4));
        WriteFile(source + "/c.txt", Pattern(700, 5));
        archive_ = root + "/x.quob";
        MessageObserver observer;
        ASSERT_TRUE(CreateArchive(source, archive_, method_, observer)) << observer.message;
        dest_ = root + "/dest";
        fs::create_directories(dest_);
        WriteFile(dest_ + "/a.bin", "old a");
        WriteFile(dest_ + "/unrelated", "stays");
    }
    Outcome Run() override {
        MessageObserver observer;
        const bool done = ExtractArchive(archive_, dest_, observer);
        return {done, observer.message};
    }
    Files Observe() const override { return FolderContents(dest_); }
    bool PublishesFileByFile() const override { return true; }

  private:
    std::uint8_t method_;
    std::string archive_;
    std::string dest_;
};

class RleFile final : public Operation {
  public:
    explicit RleFile(bool encode) : encode_(encode) {}
    void Prepare(const std::string& root) override {
        out_ = root + "/out";
        fs::create_directories(out_);
        input_ = root + "/input";
        WriteFile(input_, Pattern(400 << 10, 6));
        if (!encode_) {
            cli::RunRleEncode(input_, root + "/stream");
            input_ = root + "/stream";
        }
        WriteFile(out_ + "/result", "the previous output");
    }
    Outcome Run() override {
        try {
            encode_ ? cli::RunRleEncode(input_, out_ + "/result")
                    : cli::RunRleDecode(input_, out_ + "/result");
            return {true, {}};
        } catch (const Error& error) {
            return {false, DescribeError(error)};
        }
    }
    Files Observe() const override { return FolderContents(out_); }

  private:
    bool encode_;
    std::string input_;
    std::string out_;
};

// The window's commands without the window: a work folder with members, a save and an open.
class WindowCommand : public Operation {
  public:
    void Prepare(const std::string& root) override {
        base_ = root + "/temp";
        out_ = root + "/out";
        fs::create_directories(base_);
        fs::create_directories(out_);
        archive_ = out_ + "/x.quob";
        commands_.reset();
        person_ = std::make_unique<test::FakePerson>();
        state_ = std::make_unique<MainWindowState>(QString::fromStdString(archive_));
        commands_ = std::make_unique<MainWindowCommands>(*state_, *person_, base_);
        commands_->Form_Load(QString());
        QStringList added;
        for (const auto& [name, bytes] : {std::pair{"big.bin", Pattern(260 << 10, 7)},
                                          std::pair{"note.txt", Pattern(900, 8)}}) {
            WriteFile(root + "/" + name, bytes);
            added << QString::fromStdString(root + "/" + name);
        }
        commands_->AddFiles(added);
        ASSERT_EQ(state_->Members().size(), 2);
    }
    Files Observe() const override {
        commands_->WaitForRetiredWorkFolders();
        Files seen = FolderContents(out_);
        for (const auto& [name, bytes] : FolderContents(commands_->WorkFolder())) {
            seen["work/" + name] = bytes;
        }
        for (const QString& member : state_->Members()) {
            seen["listed/" + member.toStdString()] = "";
        }
        // Nothing but this instance's work folder and its lock under the temporary folder.
        seen["temp entries"] = std::to_string(FolderContents(base_).size());
        return seen;
    }

  protected:
    Outcome Told() {
        const auto messages = person_->TakeMessages();
        if (messages.empty()) {
            return {true, {}};
        }
        return {false, messages.back().text.toStdString()};
    }

    std::string base_;
    std::string out_;
    std::string archive_;
    std::unique_ptr<test::FakePerson> person_;
    std::unique_ptr<MainWindowState> state_;
    std::unique_ptr<MainWindowCommands> commands_;
};

class Save final : public WindowCommand {
  public:
    void Prepare(const std::string& root) override {
        WindowCommand::Prepare(root);
        WriteFile(archive_, "the previous archive");
    }
    Outcome Run() override {
        person_->WillAnswerQuestion(Answer::Yes);  // the previous file is replaced
        commands_->cmd_Click(5);
        return Told();
    }
};

class Open final : public WindowCommand {
  public:
    void Prepare(const std::string& root) override {
        WindowCommand::Prepare(root);
        // The archive on disk holds other members than the work folder has now.
        const std::string other = root + "/other";
        fs::create_directories(other);
        WriteFile(other + "/first.bin", Pattern(180 << 10, 9));
        WriteFile(other + "/second.txt", Pattern(3000, 10));
        MessageObserver observer;
        ASSERT_TRUE(CreateArchive(other, archive_, kMethodStored, observer)) << observer.message;
    }
    Outcome Run() override {
        person_->WillAnswerQuestion(Answer::No);  // the added members are dropped
        commands_->QuobOpen();
        return Told();
    }
};

// A file added to the work folder is a copy of a whole file, which the kernel may clone.
class Add final : public WindowCommand {
  public:
    void Prepare(const std::string& root) override {
        WindowCommand::Prepare(root);
        added_ = root + "/more.bin";
        WriteFile(added_, Pattern(200 << 10, 11));
    }
    Outcome Run() override {
        commands_->AddFiles({QString::fromStdString(added_)});
        return Told();
    }

  private:
    std::string added_;
};

struct NamedOperation {
    const char* label;
    std::function<std::unique_ptr<Operation>()> make;
};

void PrintTo(const NamedOperation& operation, std::ostream* out) {
    *out << operation.label;
}

const NamedOperation kOperations[] = {
    {"save", [] { return std::make_unique<Save>(); }},
    {"open", [] { return std::make_unique<Open>(); }},
    {"add", [] { return std::make_unique<Add>(); }},
    {"pack stored", [] { return std::make_unique<Pack>(kMethodStored); }},
    {"pack rle", [] { return std::make_unique<Pack>(kMethodRle); }},
    {"edit", [] { return std::make_unique<Edit>(std::nullopt); }},
    {"edit to stored", [] { return std::make_unique<Edit>(kMethodStored); }},
    {"unpack stored", [] { return std::make_unique<Unpack>(kMethodStored); }},
    {"unpack rle", [] { return std::make_unique<Unpack>(kMethodRle); }},
    {"rle encode", [] { return std::make_unique<RleFile>(true); }},
    {"rle decode", [] { return std::make_unique<RleFile>(false); }},
};

// Far above the calls any of these operations makes; a run that still meets its fault there
// means the loop would not end.
constexpr int kMaxCallsCounted = 400;

class FaultTable : public test::FileFixture, public ::testing::WithParamInterface<NamedOperation> {
  protected:
    void TearDown() override { DisarmFaults(); }

    // A fresh copy of the operation's world under a new folder.
    std::unique_ptr<Operation> Fresh(const std::string& name) {
        const std::string root = At(name);
        fs::create_directories(root);
        std::unique_ptr<Operation> operation = GetParam().make();
        operation->Prepare(root);
        return operation;
    }
};

TEST_P(FaultTable, EveryFailureKeepsTheOldStateAndSaysWhy) {
    int worlds = 0;
    auto fresh = [&] { return Fresh("world" + std::to_string(worlds++)); };

    const std::unique_ptr<Operation> reference = fresh();
    ASSERT_FALSE(HasFatalFailure());
    Files oldState = reference->Observe();
    const Outcome clean = reference->Run();
    ASSERT_TRUE(clean.succeeded) << clean.message;
    const Files newState = reference->Observe();
    ASSERT_NE(oldState, newState);

    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.label);
        bool reachedTheEnd = false;
        for (int nth = 1; nth <= kMaxCallsCounted && !reachedTheEnd; ++nth) {
            SCOPED_TRACE("call " + std::to_string(nth));
            const std::unique_ptr<Operation> operation = fresh();
            ASSERT_FALSE(HasFatalFailure());
            if (fault.namedTemporaries) {
                ArmFault(FaultyCall::UnnamedCreate, 1, EOPNOTSUPP, true);
            }
            ArmFault(fault.call, nth, fault.errorNumber);
            const Outcome outcome = operation->Run();
            const bool fired = FaultFired(fault.call);
            DisarmFaults();
            const Files after = operation->Observe();
            EXPECT_EQ(InProgressFileCount(), 0u);

            if (!fired || fault.alwaysRecovers) {
                EXPECT_TRUE(outcome.succeeded) << outcome.message;
                EXPECT_EQ(after, newState);
                reachedTheEnd = !fired;
                continue;
            }
            EXPECT_FALSE(outcome.succeeded) << "a failed call was reported as success";
            EXPECT_FALSE(outcome.message.empty());
            if (operation->PublishesFileByFile()) {
                for (const auto& [name, bytes] : after) {
                    const bool wasOld = oldState.count(name) && oldState.at(name) == bytes;
                    const bool isNew = newState.count(name) && newState.at(name) == bytes;
                    EXPECT_TRUE(wasOld || isNew)
                        << name << " is neither the old file nor the member";
                }
                for (const auto& [name, bytes] : oldState) {
                    EXPECT_TRUE(after.count(name)) << name << " went missing";
                }
            } else if (fault.call == FaultyCall::Fsync && after == newState) {
                // The folder's flush comes after the rename: the new file is whole in place, and
                // the person is told that it may not be on disk yet.
            } else {
                EXPECT_EQ(after, oldState);
            }
        }
        EXPECT_TRUE(reachedTheEnd)
            << "the operation still met its fault after " << kMaxCallsCounted << " calls";
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultTable, ::testing::ValuesIn(kOperations),
                         [](const auto& testCase) {
                             std::string name = testCase.param.label;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// The window's open reads into a new work folder: when the members would not fit into the free
// space of the temporary folder, the open says so before writing anything and the list and the
// work folder stay as they were. A small tmpfs stands for the full temporary folder.
class WorkFolderRoom : public test::FileFixture {};

TEST_F(WorkFolderRoom, AnOpenThatWouldNotFitWritesNothing) {
    if (!test::RunningAsRoot()) {
        GTEST_SKIP() << "mounting a small tmpfs as the temporary folder needs root";
    }
    const std::string base = At("temp");
    const test::SmallDisk small(base, "256k");
    if (!small.Mounted()) {
        GTEST_SKIP() << "this system refuses to mount a tmpfs here (" << small.Refusal() << ")";
    }

    // 50 members all naming one 8 KiB stretch: 400 KiB from an archive of 8.6 KB.
    const std::string archive = At("overlapping.quob");
    test::WriteBytes(archive, test::OverlappingArchive(50, test::BytesOf(Pattern(8192, 11))));

    test::FakePerson person;
    MainWindowState state(QString::fromStdString(archive));
    MainWindowCommands commands(state, person, base);
    commands.Form_Load(QString());
    const std::string workFolder = commands.WorkFolder();
    ASSERT_FALSE(workFolder.empty());
    WriteFile(At("kept.txt"), "kept");
    commands.AddFiles({QString::fromStdString(At("kept.txt"))});
    person.TakeMessages();

    person.WillAnswerQuestion(Answer::No);
    commands.QuobOpen();
    const auto messages = person.TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    // Said before the first member is written, not found out by a write that failed.
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Недостаточно места")) &&
                messages[0].text.contains(QStringLiteral("Ничего не записано")))
        << messages[0].text.toStdString();
    EXPECT_EQ(state.Members(), QStringList{QStringLiteral("kept.txt")});
    EXPECT_EQ(commands.WorkFolder(), workFolder);
    EXPECT_EQ(FolderContents(workFolder), (Files{{"kept.txt", "kept"}}));
    commands.WaitForRetiredWorkFolders();
    EXPECT_EQ(FolderContents(base).size(), 2u) << "the work folder and its lock, nothing else";
}

}  // namespace
}  // namespace quob
