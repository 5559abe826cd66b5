// The .quob file type as a desktop sees it (shared-mime-info through QMimeDatabase): by name,
// and by content, where the magic must take every archive and as little else as it can.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QMimeDatabase>
#include <string>

namespace {

// Checks that the MIME database Qt finds at run time maps archive bytes and the .quob name to one
// type; both tests fail unless that database defines it.
constexpr char kQuobType[] = "application/x-quob";

// The explicit size keeps zero bytes: a stored archive has one at index 5, where a C-string
// conversion would stop, leaving just QUOB1.
QByteArray Bytes(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

TEST(MimeTypeTest, ArchivesAreKnownByTheirFirstSevenBytes) {
    const struct {
        const char* label;
        // Rows containing a zero byte give their length, e.g. 33 = 7 header + 21 catalog + 5 data.
        std::string bytes;
        bool archive;
    } cases[] = {
        {"empty, stored", std::string("QUOB1\x00\x01\x01", 8), true},
        {"empty, run-length", "QUOB1\x01\x01\x01", true},
        {"two members",
         std::string("QUOB1\x00\x01"
                     "a.txt?1?4\x02"
                     "b.bin?4?6\x02\x01"
                     "abc\x00\xff",
                     33),
         true},
        {"unknown method", "QUOB1\x02\x01\x01", false},
        {"no catalog start", std::string("QUOB1\x00\x02\x01", 8), false},
        {"lower-case signature", "quob1\x01\x01\x01", false},
        {"signature only", "QUOB1", false},
        {"plain text", "QUOB1 is the format of .quob files", false},
    };
    const QMimeDatabase database;
    for (const auto& c : cases) {
        const QString type = database.mimeTypeForData(Bytes(c.bytes)).name();
        // Rejected rows may resolve to any other type; only a match with the archive type fails
        // them.
        EXPECT_EQ(type == QLatin1String(kQuobType), c.archive)
            << c.label << ": " << type.toStdString();
    }
}

TEST(MimeTypeTest, NameGlobAndContentAgree) {
    const QMimeDatabase database;
    // MatchExtension looks at the name alone, so the file need not exist.
    EXPECT_EQ(
        database.mimeTypeForFile(QStringLiteral("Новый архив.quob"), QMimeDatabase::MatchExtension)
            .name(),
        QLatin1String(kQuobType));
    // The name has no extension to match, so the content must decide.
    EXPECT_EQ(database
                  .mimeTypeForFileNameAndData(QStringLiteral("archive-without-extension"),
                                              Bytes("QUOB1\x01\x01\x01"))
                  .name(),
              QLatin1String(kQuobType));
}

}  // namespace
