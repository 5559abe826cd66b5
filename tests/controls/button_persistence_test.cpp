// Stored properties of the skinned button: the property bag and the definition file.
#include <QSignalSpy>
#include <QTest>

#include "base/error.h"
#include "controls/stored_buttons.h"
#include "resources/resource_paths.h"
#include "tests/support/button_host.h"

using quob::PropertyBag;
using quob::SDButton;
using quob::StoredButton;

namespace {

// Names come back in the order Entries() gives them, so comparing the list checks order and
// spelling as well as presence.
QStringList Keys(const PropertyBag& bag) {
    QStringList keys;
    for (const auto& entry : bag.Entries()) {
        keys << entry.first;
    }
    return keys;
}

}  // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data only fills
// the table for its namesake, so the two must be renamed together.
class ButtonPersistenceTest : public QObject {
    Q_OBJECT

  private slots:
    void emptyBagGivesDefaultsAndOneEnabledReport() {
        SDButton button;
        button.SetMode(3);
        button.SetCaption(QStringLiteral("old"));
        // The spy is attached after the setters, so nothing they emit is counted.
        QSignalSpy reports(&button, &SDButton::PropertyChanged);

        button.ReadProperties(PropertyBag());

        // QCOMPARE leaves the slot on a mismatch, so first() below is never called on an empty
        // list.
        QCOMPARE(reports.count(), 1);
        QCOMPARE(reports.first().first().toString(), QStringLiteral("Enabled"));
        QCOMPARE(button.Mode(), 0);
        QCOMPARE(button.Align(), 0);
        QVERIFY(!button.AutoSize());
        QVERIFY(!button.Check());
        QVERIFY(button.Enabled());
        QCOMPARE(button.Caption(), QStringLiteral("Каптярка"));
        QVERIFY(button.Picture().isNull());
    }

    void keysMatchWhateverTheirCase_data() {
        // The column name has to equal the variable name in QFETCH.
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("as written") << QStringList{"Align", "Mode", "Caption", "Check"};
        QTest::newRow("lower case") << QStringList{"align", "mode", "caption", "check"};
        QTest::newRow("upper case") << QStringList{"ALIGN", "MODE", "CAPTION", "CHECK"};
    }
    // The rows share one key order: align, mode, caption, check. Every value written differs from
    // its default, so a key that failed to match would show up as 0, an unchecked button or the
    // wrong caption.
    void keysMatchWhateverTheirCase() {
        QFETCH(QStringList, keys);
        PropertyBag bag;
        bag.WriteProperty(keys[0], 1, 0);
        bag.WriteProperty(keys[1], 4, 0);
        bag.WriteProperty(keys[2], QStringLiteral("Добавить"), QString());
        bag.WriteProperty(keys[3], true, false);
        SDButton button;
        button.ReadProperties(bag);
        QCOMPARE(button.Align(), 1);
        QCOMPARE(button.Mode(), 4);
        QCOMPARE(button.Caption(), QStringLiteral("Добавить"));
        QVERIFY(button.Check());
    }

    void defaultsAreNotStored() {
        SDButton button;
        PropertyBag bag;
        bag.WriteProperty(QStringLiteral("mode"), 4, 0);  // stale entry from an earlier save
        // A new button has only defaults to write, so the 4 already in the bag has to be removed,
        // though its key is in lower case. If it stayed, the next read would bring back mode 4.
        button.WriteProperties(bag);
        QCOMPARE(Keys(bag), QStringList());
    }

    // All seven values differ from the defaults, because a property left at its default would be
    // missing from the bag.
    void everyPropertySurvivesARoundTrip() {
        QPixmap icon(16, 16);
        icon.fill(Qt::red);
        SDButton original;
        original.SetAlign(2);
        original.SetAutoSize(true);
        original.SetMode(3);
        original.SetPicture(icon);
        original.SetCaption(QStringLiteral("&Сохранить"));
        original.SetCheck(true);
        original.SetEnabled(false);

        PropertyBag bag;
        original.WriteProperties(bag);
        QCOMPARE(Keys(bag), QStringList({"Align", "AutoSize", "Mode", "Picture", "Caption", "Check",
                                         "Enabled"}));

        SDButton copy;
        copy.ReadProperties(bag);
        QCOMPARE(copy.Align(), 2);
        QVERIFY(copy.AutoSize());
        QCOMPARE(copy.Mode(), 3);
        // QPixmap has no equality operator, so the pixels are compared as images.
        QCOMPARE(copy.Picture().toImage(), icon.toImage());
        QCOMPARE(copy.Caption(), QStringLiteral("&Сохранить"));
        QVERIFY(copy.Check());
        QVERIFY(!copy.Enabled());
    }

    // The committed definitions hold the nine buttons, and only values a button would store.
    void mainWindowDefinitionsHoldTheNineButtons() {
        const std::vector<StoredButton> stored =
            quob::LoadStoredButtons(quob::resources::MainWindowButtonsPath());
        struct Expected {
            QString array;
            int index;
            QString caption;
            int mode;
            bool check;
        };
        // Rows are matched to the definitions by position, not by index: cmd 6 stands before cmd
        // 5.
        const QList<Expected> expected = {
            {"cmd", 0, "Выбрать", 4, false},       {"cmd", 1, "Добавить", 4, false},
            {"cmd", 2, "Удалить", 4, false},       {"cmd", 3, "Открыть", 4, false},
            {"cmd", 4, "Переименовать", 4, false}, {"compr", 0, "Без сжатия", 1, false},
            {"compr", 1, "Алгоритм RLE", 1, true}, {"cmd", 6, "Распаковать", 4, false},
            {"cmd", 5, "Запаковать", 4, false},
        };
        // Checked first, since the loop indexes stored by the length of expected.
        QCOMPARE(stored.size(), size_t(expected.size()));
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const StoredButton& entry = stored[size_t(i)];
            QCOMPARE(entry.array, expected[i].array);
            QCOMPARE(entry.index, expected[i].index);

            SDButton button;
            button.ReadProperties(entry.properties);
            QCOMPARE(button.Caption(), expected[i].caption);
            QCOMPARE(button.Mode(), expected[i].mode);
            QCOMPARE(button.Align(), 1);
            QCOMPARE(button.Check(), expected[i].check);
            QVERIFY(button.Enabled());

            PropertyBag written;
            button.WriteProperties(written);
            // Equal counts, together with the loop below, prove that both bags hold the same
            // entries. A definition that spelled out a default, such as mode = 0, would have one
            // entry more than written.
            QCOMPARE(written.Entries().size(), entry.properties.Entries().size());
            for (const auto& [key, value] : entry.properties.Entries()) {
                // The invalid QVariant stands in for a missing key, so a lost entry cannot pass as
                // equal.
                QCOMPARE(written.ReadProperty(key, QVariant()), value);
            }
        }
    }

    void definitionTextParsesEscapesAndLoneControls() {
        const std::vector<StoredButton> stored = quob::ParseStoredButtons(QStringLiteral(
            "# a comment\n\n[solo]\n  caption = \"say \\\"hi\\\" \\\\ bye\"\nmode = -3\n"
            "ENABLED = false\n[ cmd ( 12 ) ]\n"));
        QCOMPARE(stored.size(), size_t(2));
        QCOMPARE(stored[0].array, QStringLiteral("solo"));
        // A block without parentheses gets -1, which keeps 0 free for a real index as in cmd(0).
        QCOMPARE(stored[0].index, -1);
        const PropertyBag& bag = stored[0].properties;
        QCOMPARE(bag.ReadProperty("Caption", {}), QVariant(QStringLiteral("say \"hi\" \\ bye")));
        QCOMPARE(bag.ReadProperty("Mode", {}), QVariant(-3));
        QCOMPARE(bag.ReadProperty("Enabled", {}), QVariant(false));
        QCOMPARE(stored[1].array, QStringLiteral("cmd"));
        QCOMPARE(stored[1].index, 12);
        // A block with no values still yields an entry.
        QVERIFY(stored[1].properties.Entries().empty());
    }

    void badDefinitionTextIsRefused_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("value before any block") << "mode = 4\n[cmd(0)]\n";
        QTest::newRow("unclosed text") << "[cmd(0)]\ncaption = \"Выбрать\n";
        // The inner quote has no backslash before it, unlike the accepted caption in the test
        // above.
        QTest::newRow("stray quote") << "[cmd(0)]\ncaption = \"a\"b\"\n";
        QTest::newRow("unknown value") << "[cmd(0)]\nmode = four\n";
        // The keys differ only in case, which counts as the same key.
        QTest::newRow("key given twice") << "[cmd(0)]\nmode = 4\nMODE = 1\n";
        QTest::newRow("not a line of the form") << "[cmd(0)]\ncaption\n";
    }
    void badDefinitionTextIsRefused() {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(quob::Error, quob::ParseStoredButtons(text));
    }

    void missingDefinitionFileIsAnError() {
        try {
            quob::LoadStoredButtons(QStringLiteral("/nonexistent/buttons.def"));
            // Without this line, a load that returned normally would pass the test.
            QFAIL("no error");
        } catch (const quob::Error& error) {
            // Only the number is compared, so the wording of the message can change freely.
            QCOMPARE(error.number(), 53);
        }
    }
};

// The macro creates the application object before any slot runs, and QPixmap needs one. The moc
// include must follow the class because Q_OBJECT is used in a source file.
QTEST_MAIN(ButtonPersistenceTest)
#include "button_persistence_test.moc"
