// Tests of the version reader: the real programs carry their marker, other files have no version.
#include "platform/version/VersionReader.h"

#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zym {
namespace {

QByteArray marker(const QByteArray &version)
{
    return QByteArrayLiteral("ZYM-VERSION:") + version + ';';
}

// Filler that holds no marker, of the given size.
QByteArray filler(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>("\x7f" "ELF.text\0\1\2 ZYM VERSION"[i % 25]);
    return bytes;
}

TEST(VersionReaderTest, RealProgramsCarryTheBuildsVersion)
{
    const char *programs[] = {ZYM_TEST_PROGRAM_ZYMFILER, ZYM_TEST_PROGRAM_ZYMAGENT, ZYM_TEST_PROGRAM_STARTUP,
                              ZYM_TEST_PROGRAM_INSTALLER, ZYM_TEST_PROGRAM_FERRYCOPY};
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        ASSERT_TRUE(QFile::exists(QString::fromLocal8Bit(program)));
        EXPECT_EQ(readVersionMarker(QString::fromLocal8Bit(program)), currentFileVersion());
    }
}

TEST(VersionReaderTest, VersionTextsFollowTheProjectVersion)
{
    // The program's own version is major, minor and revision; the file version has all four
    // numbers, a missing one being 0.
    QStringList parts = QStringLiteral(ZYM_TEST_PROJECT_VERSION).split(QLatin1Char('.'));
    while (parts.size() < 4)
        parts.append(QStringLiteral("0"));
    EXPECT_EQ(currentProgramVersion(), parts.mid(0, 3).join(QLatin1Char('.')));
    EXPECT_EQ(currentFileVersion(), parts.join(QLatin1Char('.')));
}

TEST(VersionReaderTest, FilesWithoutAMarkerHaveNoVersion)
{
    test::TempFolder folder;
    const struct {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"empty", QByteArray()},
        {"plain", filler(3 * kVersionMarkerChunkSize + 17)},
        {"prefix at the very end", filler(100) + QByteArrayLiteral("ZYM-VERSION:")},
        {"no end mark", filler(100) + QByteArrayLiteral("ZYM-VERSION:2.0.0.0")},
        {"empty version", filler(100) + QByteArrayLiteral("ZYM-VERSION:;") + filler(10)},
        {"prefix then NUL", filler(100) + QByteArrayLiteral("ZYM-VERSION:\0002.0.0.0;")},
        {"too long", QByteArrayLiteral("ZYM-VERSION:") + QByteArray(200, '1') + ';'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(readVersionMarker(folder.write(QString::fromLatin1(c.name), c.content)).isEmpty());
    }
    EXPECT_TRUE(readVersionMarker(folder.filePath(QStringLiteral("missing"))).isEmpty());
    EXPECT_TRUE(readVersionMarker(folder.path()).isEmpty());
    EXPECT_TRUE(readVersionMarker(QString()).isEmpty());
}

TEST(VersionReaderTest, StrayPrefixBeforeTheMarkerIsSkipped)
{
    test::TempFolder folder;
    // A program that links the reader holds the prefix on its own; the real marker comes later.
    // Nor is a text that differs from the prefix in one byte a marker.
    const QByteArray content = filler(500) + QByteArrayLiteral("ZYM-VERSION:\0") + filler(kVersionMarkerChunkSize) +
                               QByteArrayLiteral("ZYM-VERSION:bad version;") + filler(70) + QByteArrayLiteral("ZYM_VERSION:6.6.6.6;") +
                               QByteArrayLiteral("ZYM-VERSIOM:7.7.7.7;") + marker("3.1.0.8") + filler(40) + marker("9.9.9.9");
    EXPECT_EQ(readVersionMarker(folder.write(QStringLiteral("program"), content)), QStringLiteral("3.1.0.8"));
}

TEST(VersionReaderTest, MarkerAcrossAChunkBoundaryIsFound)
{
    test::TempFolder folder;
    const QByteArray wanted = marker("12.34.56.7890");
    // Every split of the marker over the first and the second chunk, and one over the second and third.
    for (qsizetype before = 0; before <= wanted.size(); ++before) {
        SCOPED_TRACE(before);
        const QByteArray content = filler(kVersionMarkerChunkSize - before) + wanted + filler(1000);
        EXPECT_EQ(readVersionMarker(folder.write(QStringLiteral("split"), content)), QStringLiteral("12.34.56.7890"));
    }
    const QByteArray late = filler(2 * kVersionMarkerChunkSize - 5) + wanted;
    EXPECT_EQ(readVersionMarker(folder.write(QStringLiteral("late"), late)), QStringLiteral("12.34.56.7890"));
}

} // namespace
} // namespace zym
