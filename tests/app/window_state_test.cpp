/*
 * Drives MainWindowState through its public calls and reads back the member list, the selection
 * and the signals. Sorted insertion, insertion at a position and replacement change the same list,
 * and the selected position must stay right as entries shift. Each test builds its own state, so
 * none depends on another.
 */
#include "app/window_state.h"

#include <gtest/gtest.h>

#include "tests/support/qt_text.h"

namespace quob {
namespace {

using test::Names;

// The comparison ignores case, so b.txt and B.TXT are equal and stay in order of arrival.
TEST(MainWindowStateTest, SortedInsertionIgnoresCaseAndKeepsArrivalOfEquals) {
    MainWindowState state(QString{});
    for (const char* name : {"b.txt", "Я.doc", "A.txt", "а.doc", "B.TXT", "c"}) {
        state.AddMemberSorted(QString::fromUtf8(name));
    }
    EXPECT_EQ(state.Members(), Names({"A.txt", "b.txt", "B.TXT", "c", "а.doc", "Я.doc"}));
}

// By code point Ё (U+0401) would come before д (U+0434); the alphabet puts it between д and ж.
TEST(MainWindowStateTest, SortsInTheAlphabetsOrderNotTheCodeTables) {
    MainWindowState state(QString{});
    for (const char* name : {"яблоко.txt", "Ёлка.txt", "дом.txt", "жук.txt"}) {
        state.AddMemberSorted(QString::fromUtf8(name));
    }
    EXPECT_EQ(state.Members(), Names({"дом.txt", "Ёлка.txt", "жук.txt", "яблоко.txt"}));
}

TEST(MainWindowStateTest, InsertionAtPositionDoesNotResort) {
    MainWindowState state(QString{});
    state.ReplaceMembers(Names({"a.txt", "c.txt"}));
    state.InsertMemberAt(1, QStringLiteral("z.txt"));
    EXPECT_EQ(state.Members(), Names({"a.txt", "z.txt", "c.txt"}));
    // A later sorted insertion still lands after every entry that is not greater.
    state.AddMemberSorted(QStringLiteral("b.txt"));
    // z.txt is the first entry greater than b.txt, so b.txt takes index 1.
    EXPECT_EQ(state.Members(), Names({"a.txt", "b.txt", "z.txt", "c.txt"}));
}

TEST(MainWindowStateTest, SelectionFollowsItsEntryAndRejectsPositionsOutside) {
    MainWindowState state(QString{});
    state.ReplaceMembers(Names({"b", "d"}));
    ASSERT_TRUE(state.Select(1));
    state.AddMemberSorted(QStringLiteral("a"));
    // The new entry goes in at 0 and pushes d from 1 to 2.
    EXPECT_EQ(state.SelectedMember(), "d");
    // With three members the last valid position is 2; a refused call keeps the old selection.
    EXPECT_FALSE(state.Select(3));
    EXPECT_EQ(state.Selected(), 2);
    // Removal clears the selection even though the entry removed is not the selected one.
    state.RemoveMemberAt(0);
    EXPECT_EQ(state.Selected(), kNoSelection);
    EXPECT_EQ(state.SelectedMember(), "");

    MainWindowState empty(QString{});
    EXPECT_FALSE(empty.Select(0));
}

TEST(MainWindowStateTest, NotifiesOnlyRealChanges) {
    MainWindowState state(QStringLiteral("x"));
    int paths = 0, members = 0, compression = 0, commands = 0;
    QObject::connect(&state, &MainWindowState::PathTextChanged, [&] { ++paths; });
    QObject::connect(&state, &MainWindowState::MembersChanged, [&] { ++members; });
    QObject::connect(&state, &MainWindowState::CompressionChanged, [&] { ++compression; });
    QObject::connect(&state, &MainWindowState::CommandsEnabledChanged, [&] { ++commands; });
    state.SetPathText(QStringLiteral("x"));
    state.SetPathText(QStringLiteral("y"));
    state.AddMemberSorted(QStringLiteral("m"));
    state.SetComprCheck(1, true);  // already on
    state.SetComprCheck(0, true);
    state.SetCommandEnabled(3, true);  // already on
    state.SetCommandEnabled(3, false);
    // Of each pair of calls only one changes anything, so a count of 2 would mean a signal for a
    // call without effect.
    EXPECT_EQ(paths, 1);
    EXPECT_EQ(members, 1);
    EXPECT_EQ(compression, 1);
    EXPECT_EQ(commands, 1);
}

}  // namespace
}  // namespace quob
