// Tests of the logging UI services: one line per box in the sink, questions answered by their defaults.
#include "platform/ui/LoggingUiServices.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

namespace zym {
namespace {

// Runs UI calls without a screen and checks the lines they leave in a sink. The first tests
// collect the lines in the fixture's list, and the last writes them to a real stream. Boxes
// without a title of their own show the application name, so SetUp sets a known one and TearDown
// restores the old.
class LoggingUiServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedName = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("installer"));
    }
    void TearDown() override { QCoreApplication::setApplicationName(m_savedName); }

    // The sink writes into this fixture's list, so the services that hold it must not outlive the
    // fixture.
    LoggingUiServices::LineSink collect()
    {
        return [this](const QString &line) { m_lines << line; };
    }

    QStringList m_lines;

private:
    QString m_savedName;
};

TEST_F(LoggingUiServicesTest, EachBoxIsOneLineWithItsKindAndTitle)
{
    LoggingUiServices ui(collect());
    ui.error(QStringLiteral("Connection Failed: 530"));
    // Covers three kinds of line break: "\r\n" and "\n" each become " / ", a lone "\r" becomes a
    // blank, and the entry stays on one line.
    ui.warning(QStringLiteral("first\r\nsecond\nthird\rend"), QStringLiteral("Copy"));
    ui.message(QStringLiteral("Nothing to do!!"));
    EXPECT_EQ(m_lines, (QStringList{QStringLiteral("Error (installer): Connection Failed: 530"),
                                    QStringLiteral("Warning (Copy): first / second / third end"),
                                    QStringLiteral("Message (installer): Nothing to do!!")}));
}

TEST_F(LoggingUiServicesTest, QuestionsTakeTheDefaultAnswerAndSaySo)
{
    LoggingUiServices ui(collect());
    EXPECT_FALSE(ui.confirm(QStringLiteral("Install Update")));
    // The offered text comes back as the answer, even for a masked prompt.
    EXPECT_EQ(ui.input(QStringLiteral("Enter Password"), QString(), QStringLiteral("s3cret"), InputEcho::Masked),
              std::optional<QString>(QStringLiteral("s3cret")));
    EXPECT_EQ(ui.selectFolder(QStringLiteral("Select Folder"), QStringLiteral("/srv")), std::nullopt);
    // The status line and the beep leave no line.
    ui.showStatus(QStringLiteral("Downloading..."));
    ui.hideStatus();
    ui.beep();
    // Asserted before the entries are read by index, which would go past the end of a shorter
    // list.
    ASSERT_EQ(m_lines.size(), 3);
    EXPECT_EQ(m_lines[0], QStringLiteral("Question, answered No (Confirmation): Install Update"));
    EXPECT_EQ(m_lines[1], QStringLiteral("Input, answered with the offered text (installer): Enter Password"));
    EXPECT_EQ(m_lines[2], QStringLiteral("Folder picker, cancelled (Select Folder): /srv"));
    // The offered text may be a password's: it never reaches the log.
    for (const QString &line : m_lines)
        EXPECT_FALSE(line.contains(QStringLiteral("s3cret"))) << line.toStdString();
}

TEST_F(LoggingUiServicesTest, StreamSinkWritesWholeLinesAtOnce)
{
    test::TempFolder temp;
    const QString path = temp.filePath(QStringLiteral("stderr.txt"));
    std::FILE *stream = std::fopen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(stream, nullptr);
    LoggingUiServices ui(LoggingUiServices::streamSink(stream));
    ui.message(QStringLiteral("DEBUG MODE!"));
    // The break inside the text turns into " / ", so a line end in the file marks the end of an
    // entry and nothing else.
    ui.error(QStringLiteral("two\nlines"));
    // Flushed line by line: readable before the stream is closed.
    EXPECT_EQ(temp.read(QStringLiteral("stderr.txt")),
              QByteArray("Message (installer): DEBUG MODE!\nError (installer): two / lines\n"));
    // The test opened the stream and closes it itself, after the last line has gone through the
    // sink.
    std::fclose(stream);
}

} // namespace
} // namespace zym
