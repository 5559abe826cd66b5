/*
 * Checks the life of a work folder: its name is built from five random draws, a lease creates it
 * beside a lock file called after it with ".lock" added, and a clean-up removes folders whose
 * owner is gone. The lock decides who is alive, so the clean-up tests vary who holds it: nobody,
 * this process, a living child or a killed one. Tests that need a certain name pass their own
 * draws to the lease; the others let it draw for itself. Results are read from the entries left
 * under Root().
 */
#include "app/work_folder.h"

#ifndef _WIN32
#include <unistd.h>

#include <QLockFile>
#include <QString>
#endif

#include <algorithm>
#include <clocale>
#include <string>

#include "base/error.h"
#include "messages/error_texts.h"
#include "platform/files.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_fixture.h"
#ifndef _WIN32
#include "tests/support/process.h"
#endif

namespace quob {
namespace {

using test::EntryNames;
using test::Exists;
using test::FileFixture;
using test::MakeFolder;
using test::ModeOf;
using test::ReadFile;
using test::WriteFile;

// The name writes numbers as the person's locale does, so a decimal comma under ru_RU.
std::string InLocaleNumbers(std::string name) {
    // Takes the first byte of the separator only, which is enough for a point or a comma.
    const char separator = *std::localeconv()->decimal_point;
    std::replace(name.begin(), name.end(), '.', separator);
    return name;
}

// The draws are multiplied by 2, 4, 6, 8 and 10 and written one after another with nothing
// between. The first case gives 1, 1, 3, 1 and 7.5, hence 11317.5; whole results carry no decimal
// part, so five draws of 0.1 end in 1 and not 1.0.
TEST(WorkFolderName, JoinsFiveScaledDrawsWithShortestText) {
    const struct {
        std::array<float, 5> draws;
        const char* name;
    } cases[] = {
        {{0.5f, 0.25f, 0.5f, 0.125f, 0.75f}, "QUOB05TEMPLY11317.5"},
        {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, "QUOB05TEMPLY00000"},
        // Single precision, at most seven significant digits.
        {{0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, "QUOB05TEMPLY0.20.40.60.81"},
        {{0.123456789f, 0.0f, 0.0f, 0.0f, 0.0f}, "QUOB05TEMPLY0.24691360000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WorkFolderName(c.draws), InLocaleNumbers(c.name));
    }
}

TEST(WorkFolderName, WritesTheDecimalSeparatorOfTheLocale) {
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") == nullptr) {
        GTEST_SKIP() << "the ru_RU.UTF-8 locale is not generated on this machine";
    }
    const std::string name = WorkFolderName({0.5f, 0.25f, 0.5f, 0.125f, 0.75f});
    // The locale belongs to the whole process, so it is put back before the check and before other
    // tests run; the name was already made under the comma.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(name, "QUOB05TEMPLY11317,5");
}

// The accepted names begin with QUOB in either letter case and have TEMPLY further on, with or
// without digits. Lock files match as well, which lets the clean-up find a lock that has no
// folder. QUOBVERYTEMP stops short of the last two letters, and XQUOB05TEMPLY1 has a letter in
// front.
TEST(StaleFolderPattern, MatchesWorkFoldersOnly) {
    const struct {
        const char* name;
        bool matches;
    } cases[] = {
        {"QUOB05TEMPLY11317.5", true}, {"quob05temply1", true},
        {"QUOBTEMPLY", true},          {"QUOB05TEMPLY11317.5.lock", true},
        {"QUOBVERYTEMP", false},       {"QUOBARCHIVE-11.511.2515000", false},
        {"XQUOB05TEMPLY1", false},     {"QUOB", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesStaleFolderPattern(c.name), c.matches) << c.name;
    }
}

class WorkFolderTest : public FileFixture {
  protected:
    // Draws that repeat a fixed list of names, one per call.
    static WorkFolderLease::DrawSource Drawing(std::vector<std::array<float, 5>> sequence) {
        // The lambda keeps its own copy of the list and its position. Asking for more draws than
        // listed makes at() throw, so a lease that retries too often fails the test instead of
        // running on.
        return [sequence, next = std::size_t{0}]() mutable { return sequence.at(next++); };
    }

    // These give names ending in 11317.5 and 00005, so the two never collide.
    static constexpr std::array<float, 5> kFirst{0.5f, 0.25f, 0.5f, 0.125f, 0.75f};
    static constexpr std::array<float, 5> kSecond{0.0f, 0.0f, 0.0f, 0.0f, 0.5f};
};

TEST_F(WorkFolderTest, CreatesOwnerOnlyFolderUnderLockAndRemovesBoth) {
    auto lease = WorkFolderLease::Create(Root());
    const std::string path = lease->Path();
    // rfind with start 0 looks at the beginning only, so a result of 0 means the path starts with
    // this prefix.
    EXPECT_EQ(path.rfind(JoinPath(Root(), "QUOB05TEMPLY"), 0), 0u) << path;
#ifndef _WIN32
    EXPECT_EQ(ModeOf(path), 0700u);  // Windows keeps a user's temporary folder to that user
#endif
    EXPECT_TRUE(Exists(path + ".lock"));

    // Starts as kTaken so that the check below fails if TryTake leaves it unset.
    InstanceLock::Outcome outcome = InstanceLock::Outcome::kTaken;
    EXPECT_EQ(InstanceLock::TryTake(path + ".lock", outcome), nullptr)
        << "the lock must be held while the lease lives";
    EXPECT_EQ(outcome, InstanceLock::Outcome::kHeldElsewhere);

    // A file inside makes the removal deal with a folder that is not empty.
    WriteFile(path + "/member.txt", "x");
    lease->RemoveAndRelease();
    EXPECT_EQ(EntryNames(Root()), std::set<std::string>{});
}

TEST_F(WorkFolderTest, TakenNamesAreLeftAloneAndNewNumbersDrawn) {
    const std::string leftover = MakeFolder(At(WorkFolderName(kFirst)));
    WriteFile(leftover + "/keep.txt", "old");

    // The first name has a folder but no lock, so Create gets as far as the lock, finds the
    // folder, gives both up and draws again.
    auto lease = WorkFolderLease::Create(Root(), Drawing({kFirst, kSecond}));
    EXPECT_EQ(lease->Path(), JoinPath(Root(), WorkFolderName(kSecond)));
    EXPECT_EQ(ReadFile(leftover + "/keep.txt"), "old");
    EXPECT_FALSE(Exists(leftover + ".lock")) << "the lock of a name given up is dropped";

    // A name in use by a live instance is skipped too.
    auto again = WorkFolderLease::Create(Root(), Drawing({kSecond, kFirst, {0.5f, 0, 0, 0, 0}}));
    // The first draw is held by the lease above and the second is the leftover folder, so only the
    // third, ending in 10000, is free.
    EXPECT_EQ(again->Path(), JoinPath(Root(), WorkFolderName({0.5f, 0, 0, 0, 0})));
}

TEST_F(WorkFolderTest, MissingBaseFailsWithMessage) {
    try {
        // A missing base is no name clash: Create has to throw and not go on drawing names.
        WorkFolderLease::Create(At("missing"));
        FAIL() << "expected a failure";
    } catch (const Error& error) {
        EXPECT_NE(DescribeError(error).find(At("missing")), std::string::npos);
    }
}

// A lock held elsewhere keeps its folder through the clean-up; given up, the folder goes with the
// next one, and so does its lock.
TEST_F(WorkFolderTest, CleanUpKeepsTheFolderOfAHeldLock) {
    const std::string held = MakeFolder(At("QUOB05TEMPLY6"));
    WriteFile(held + "/a.txt", "a");
    InstanceLock::Outcome outcome;
    auto lock = InstanceLock::TryTake(held + ".lock", outcome);
    ASSERT_NE(lock, nullptr);
    CleanStaleWorkFolders(Root());
    EXPECT_EQ(ReadFile(held + "/a.txt"), "a");

    lock.reset();
    CleanStaleWorkFolders(Root());
    EXPECT_EQ(EntryNames(Root()), std::set<std::string>{});
}

#ifndef _WIN32
// A child process that holds a work folder's lock until it is killed.
class LockHolder : public test::HoldingChild {
  public:
    // The lambda runs in the child and its result tells whether the lock was taken. The folder
    // name is captured by value, so it does not depend on the caller's string.
    explicit LockHolder(const std::string& folder)
        : HoldingChild([folder] {
              // Never released: the child ends only by being killed.
              auto* lock = new QLockFile(QString::fromStdString(folder + ".lock"));
              // Zero turns off expiry by age, so the lock becomes stale only through the death of
              // its holder.
              lock->setStaleLockTime(0);
              return lock->tryLock(0);
          }) {}

    bool Locked() const { return Holds(); }
};
#endif

TEST_F(WorkFolderTest, CleanUpRemovesOnlyFoldersWithoutLivingOwner) {
#ifdef _WIN32
    GTEST_SKIP() << "a child that holds a lock and is killed is made with fork, which Windows "
                    "lacks (CleanUpKeepsTheFolderOfAHeldLock covers the lock there)";
#else
    // A folder with no lock file at all has no owner and must go.
    const std::string unlocked = MakeFolder(At("QUOB05TEMPLY11317.5"));
    WriteFile(unlocked + "/a.txt", "a");
    const std::string crashed = MakeFolder(At("QUOB05TEMPLY2"));
    const std::string otherProcess = MakeFolder(At("QUOB05TEMPLY3"));
    LockHolder crashedOwner(crashed);
    LockHolder liveOwner(otherProcess);
    ASSERT_TRUE(crashedOwner.Locked() && liveOwner.Locked());
    // A killed child cannot delete its lock file, so the clean-up meets a lock whose process is
    // gone.
    crashedOwner.Kill();
    auto ownLease = WorkFolderLease::Create(Root());

    const std::string notOurs[] = {MakeFolder(At("QUOBVERYTEMP")),
                                   MakeFolder(At("QUOBARCHIVE-11.511.2515000"))};
    const std::string target = MakeFolder(At("elsewhere"));
    WriteFile(target + "/precious.txt", "p");
    // The link and the plain file below have matching names but are not folders: the clean-up must
    // neither follow nor delete them.
    std::filesystem::create_directory_symlink(target, At("QUOB05TEMPLY4"));
    WriteFile(At("QUOB05TEMPLY5"), "a file, not a folder");

    CleanStaleWorkFolders(Root());

    EXPECT_FALSE(Exists(unlocked));
    EXPECT_FALSE(Exists(crashed));
    EXPECT_FALSE(Exists(crashed + ".lock"));
    EXPECT_TRUE(Exists(otherProcess));
    EXPECT_TRUE(Exists(ownLease->Path()));
    for (const std::string& folder : notOurs) {
        EXPECT_TRUE(Exists(folder)) << folder;
    }
    EXPECT_EQ(ReadFile(target + "/precious.txt"), "p");
    EXPECT_TRUE(Exists(At("QUOB05TEMPLY4")));
    EXPECT_TRUE(Exists(At("QUOB05TEMPLY5")));

    // With its owner dead the same folder goes on the next pass, while the lease of this process
    // still protects its own.
    liveOwner.Kill();
    CleanStaleWorkFolders(Root());
    EXPECT_FALSE(Exists(otherProcess));
    EXPECT_FALSE(Exists(otherProcess + ".lock"));
    EXPECT_TRUE(Exists(ownLease->Path()));
#endif
}

TEST_F(WorkFolderTest, CleanUpDropsLocksLeftWithoutFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "a child that holds a lock and is killed is made with fork, which Windows "
                    "lacks; there the system deletes the lock file with its last handle";
#else
    // Only the path is formed here; the folder is never made, so the lock stands alone.
    const std::string folder = At("QUOB05TEMPLY7");
    LockHolder owner(folder);
    ASSERT_TRUE(owner.Locked());
    CleanStaleWorkFolders(Root());
    EXPECT_TRUE(Exists(folder + ".lock")) << "a living owner may be about to make its folder";
    owner.Kill();
    CleanStaleWorkFolders(Root());
    EXPECT_FALSE(Exists(folder + ".lock"));
#endif
}

TEST_F(WorkFolderTest, CleanUpOfMissingBaseDoesNothing) {
    EXPECT_NO_THROW(CleanStaleWorkFolders(At("missing")));
}

// Run as root, the clean-up could delete anything; another user's entries stay, even when their
// process is gone and the lock is stale, and no new work folder takes such a name.
TEST_F(WorkFolderTest, AnotherUsersStaleLockAndFolderAreLeftAlone) {
#ifdef _WIN32
    GTEST_SKIP() << "files are given to another user with chown, which Windows lacks";
#else
    if (!test::RunningAsRoot()) {
        GTEST_SKIP() << "needs root to give files to another user";
    }
    // chown takes a bare number, so no account with this id has to exist.
    constexpr uid_t kOtherUser = 4242;
    const std::string folder = At("QUOB05TEMPLY8");
    {
        // The end of the block ends the child, and its lock file stays behind, as the assertion
        // after it confirms.
        LockHolder deadOwner(folder);
        ASSERT_TRUE(deadOwner.Locked());
    }
    ASSERT_TRUE(Exists(folder + ".lock"));
    ASSERT_EQ(::chown((folder + ".lock").c_str(), kOtherUser, kOtherUser), 0);
    // The last draw gives 9, so the name ends in 00009. It gets a foreign lock but no folder.
    constexpr std::array<float, 5> kTakenByOther{0.0f, 0.0f, 0.0f, 0.0f, 0.9f};
    const std::string lockOnly = At(WorkFolderName(kTakenByOther));
    {
        LockHolder deadOwner(lockOnly);
        ASSERT_TRUE(deadOwner.Locked());
    }
    ASSERT_EQ(::chown((lockOnly + ".lock").c_str(), kOtherUser, kOtherUser), 0);
    // The folder belongs to the user running the test; only its lock is foreign, and that has to
    // be enough to keep it.
    MakeFolder(folder);

    CleanStaleWorkFolders(Root());
    EXPECT_TRUE(Exists(folder + ".lock"));
    EXPECT_TRUE(Exists(folder));
    EXPECT_TRUE(Exists(lockOnly + ".lock"));

    // No folder has the first name, yet the foreign lock alone must make Create move on to the
    // second.
    auto lease = WorkFolderLease::Create(Root(), Drawing({kTakenByOther, kSecond}));
    EXPECT_EQ(lease->Path(), At(WorkFolderName(kSecond)));
    struct stat info {};
    ASSERT_EQ(::lstat((lockOnly + ".lock").c_str(), &info), 0);
    // The owner is compared because a lock deleted and made anew would exist too, but would belong
    // to root.
    EXPECT_EQ(info.st_uid, kOtherUser);
#endif
}

}  // namespace
}  // namespace quob
