// Tests of the filer's service set-up: error count in gnErrorCount and the filer's log file and line.
#include "filer/core/FilerServices.h"

#include "filer/core/Globals.h"

#include "common/Log.h"
#include "common/Messages.h"
#include "platform/process/DesktopOpener.h"
#include "tests/filer/core/FilerFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace zym::test {
namespace {

class FilerServices : public FilerFixture {
protected:
    QStringList lines(const QString &path) const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList all = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        all.removeAll(QString());
        return all;
    }
};

TEST_F(FilerServices, ErrorsAreCountedInTheGlobal)
{
    ShowErr(QStringLiteral("One"));
    ShowErr(QStringLiteral("Two"));
    ShowWarning(QStringLiteral("Not counted"));
    EXPECT_EQ(gnErrorCount, 2);
}

// What the desktop's opener says after it was started (Load of a message file when the desktop
// has no program for ".eml" files) is shown to the user, not only written to the error output.
TEST_F(FilerServices, AFileTheDesktopCouldNotOpenIsShownInAnErrorBox)
{
    const QString failure =
        QStringLiteral("\"/srv/Mail/quote.eml\" could not be opened: xdg-open: no method available for opening '/srv/Mail/quote.eml'");
    DesktopOpener::reportFailure(failure);
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{failure});
    EXPECT_EQ(gnErrorCount, 1);
}

TEST_F(FilerServices, LogLinesGoToTheDefaultLogWithTheUsersNumber)
{
    gfLoggingYN = true;
    m_data.userIdNo = 12;
    ShowErr(QStringLiteral("Disk full."));
    LogIt(QStringLiteral("Start"));

    const QString logFile = appFolder() + QStringLiteral("Log/Log2.txt");
    EXPECT_EQ(gsLogFile, logFile);
    const QStringList written = lines(logFile);
    ASSERT_EQ(written.size(), 2);
    const QRegularExpression line(QStringLiteral(R"(^\d\d/\d\d \d\d:\d\d:\d\d \| UserIDNo: 12 \| Error: Disk full\.$)"));
    EXPECT_TRUE(line.match(written[0]).hasMatch()) << written[0].toStdString();
    EXPECT_TRUE(written[1].endsWith(QStringLiteral(" | UserIDNo: 12 | Start")));
}

TEST_F(FilerServices, TheLogFileIsFixedAtTheFirstLine)
{
    gfLoggingYN = true;
    writeIni("[Params]\nLogFilePath=" + appFolder().toUtf8() + "logs\nLogFileName=Filer.txt\n");
    LogIt(QStringLiteral("First"));
    writeIni("[Params]\nLogFileName=Other.txt\n");
    LogIt(QStringLiteral("Second"));
    EXPECT_EQ(lines(appFolder() + QStringLiteral("logs/Filer.txt")).size(), 2);
    EXPECT_FALSE(QFileInfo::exists(appFolder() + QStringLiteral("Log")));
}

TEST_F(FilerServices, LoggingOffWritesNothing)
{
    ShowErr(QStringLiteral("Disk full."));
    LogIt(QStringLiteral("Start"));
    EXPECT_FALSE(QFileInfo::exists(appFolder() + QStringLiteral("Log")));
    EXPECT_TRUE(gsLogFile.isEmpty());
}

} // namespace
} // namespace zym::test
