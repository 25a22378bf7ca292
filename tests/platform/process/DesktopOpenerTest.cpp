// Tests of the desktop openers: the real one hands the target over whole, the recording one records.
#include "platform/process/RecordingDesktopOpener.h"
#include "platform/process/XdgDesktopOpener.h"

#include "tests/platform/process/EchoRecord.h"
#include "tests/platform/process/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zym {
namespace {

class XdgDesktopOpenerTest : public ::testing::Test {
protected:
    XdgDesktopOpenerTest()
        : m_echoFile(folder.filePath(QStringLiteral("echo.bin"))),
          m_echoVariable(test::kEchoFileVariable, QFile::encodeName(m_echoFile))
    {
    }

    // What the opener program received for one target.
    std::optional<QStringList> openedWith(const QString &target)
    {
        QFile::remove(m_echoFile);
        XdgDesktopOpener opener(test::echoProgram());
        const Status opened = opener.open(target);
        EXPECT_TRUE(opened.ok()) << opened.errorText().toStdString();
        if (!opened)
            return std::nullopt;
        const auto record = test::awaitEchoRecord(m_echoFile);
        if (!record)
            return std::nullopt;
        return record->arguments.mid(1);
    }

    test::TempFolder folder;

private:
    QString m_echoFile;
    test::ScopedEnvironment m_echoVariable;
};

TEST_F(XdgDesktopOpenerTest, TargetArrivesAsOneArgument)
{
    for (const QString &target : {QStringLiteral("/home/anne/Filed Mail/it's a \"report\"; rm -rf ~ $(id).eml"),
                                  QStringLiteral("/srv/Jobs/J-1001 Acme/"),
                                  QStringLiteral("https://example.com/help?page=1&lang=en")}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_EQ(openedWith(target), std::optional<QStringList>(QStringList{target}));
    }
}

TEST_F(XdgDesktopOpenerTest, TargetStartingWithADashIsNotTakenForAnOption)
{
    EXPECT_EQ(openedWith(QStringLiteral("--manual")), std::optional<QStringList>(QStringList{QStringLiteral("./--manual")}));
}

TEST(XdgDesktopOpenerErrorsTest, NothingToOpenOrNoOpenerIsAnError)
{
    XdgDesktopOpener opener(QStringLiteral("/nonexistent/xdg-open"));
    EXPECT_FALSE(opener.open(QStringLiteral("/tmp/file.txt")).ok());
    XdgDesktopOpener real;
    EXPECT_FALSE(real.open(QString()).ok());
    EXPECT_FALSE(real.open(QStringLiteral("   ")).ok());
}

TEST(RecordingDesktopOpenerTest, RecordsTargetsAndAnswersAsTold)
{
    RecordingDesktopOpener recorder;
    EXPECT_TRUE(recorder.open(QStringLiteral("/a b/c.eml")).ok());
    recorder.setResult(makeError(QStringLiteral("no program for this file")));
    const Status refused = recorder.open(QStringLiteral("https://example.com"));
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.errorText(), QStringLiteral("no program for this file"));
    EXPECT_EQ(recorder.opened(), QStringList({QStringLiteral("/a b/c.eml"), QStringLiteral("https://example.com")}));
}

TEST(CurrentDesktopOpenerTest, ReplacedForATestAndPutBack)
{
    RecordingDesktopOpener recorder;
    DesktopOpener *before = DesktopOpener::setCurrent(&recorder);
    EXPECT_TRUE(DesktopOpener::current().open(QStringLiteral("/x")).ok());
    EXPECT_EQ(DesktopOpener::setCurrent(before), &recorder);
    EXPECT_EQ(recorder.opened(), QStringList{QStringLiteral("/x")});

    DesktopOpener::setCurrent(nullptr);
    EXPECT_NE(dynamic_cast<XdgDesktopOpener *>(&DesktopOpener::current()), nullptr);
    DesktopOpener::setCurrent(before);
}

} // namespace
} // namespace zym
