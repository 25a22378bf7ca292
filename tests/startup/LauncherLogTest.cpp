// Tests of the launcher's log as the launchers of the accounts that share a launcher folder write it.
#include "startup/LauncherLog.h"

#include "tests/startup/LauncherTestSupport.h"
#include "tests/support/OfficeAccounts.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace zym {
namespace {

using test::kFirstAccount;
using test::kOfficeGroup;
using test::kSecondAccount;

QByteArray native(const QString &path) { return QFile::encodeName(path); }

struct stat stateOf(const QString &path)
{
    struct stat st {};
    EXPECT_EQ(::stat(native(path).constData(), &st), 0) << path.toStdString();
    return st;
}

// A launcher folder of the office (its group's, which may write it) in which the launcher of one
// account makes the log, its folder included, and that of the other account then writes: both
// lines are in the one log, and the log and its folder are the office group's to write, under
// either mask an account may have.
TEST(LauncherLogOfTwoAccounts, TheLogOneAccountsLauncherMakesTakesTheOthersLines)
{
    if (const std::string why = test::whyAccountsCannotBeUsed(); !why.empty())
        GTEST_SKIP() << why;
    test::TempFolder temp;
    ASSERT_EQ(::chmod(native(temp.path()).constData(), 0755), 0);
    const QString folder = temp.filePath(QStringLiteral("startup"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chown(native(folder).constData(), 0, kOfficeGroup), 0);
    ASSERT_EQ(::chmod(native(folder).constData(), 0775), 0);
    const QString logPath = LauncherLog::defaultPath(folder);
    const QString logFolder = QFileInfo(logPath).absolutePath();

    for (const mode_t mask : {mode_t(022), mode_t(002)}) {
        SCOPED_TRACE(mask == 022 ? "mask 022" : "mask 002");
        ASSERT_TRUE(QDir(logFolder).removeRecursively());
        const auto writeAs = [&](const test::OfficeAccount &account) {
            return test::runAsAccount(account, mask, [&] {
                LauncherLog(logPath).write(QLatin1String(account.name));
                return 0;
            });
        };
        ASSERT_EQ(writeAs(kFirstAccount), 0);
        ASSERT_EQ(writeAs(kSecondAccount), 0);

        const QList<QByteArray> lines = test::readAll(logPath).split('\n');
        ASSERT_EQ(lines.size(), 3) << test::readAll(logPath).toStdString();
        EXPECT_TRUE(lines.at(0).endsWith(" | first")) << lines.at(0).toStdString();
        EXPECT_TRUE(lines.at(1).endsWith(" | second")) << lines.at(1).toStdString();
        for (const QString &made : {logFolder, logPath}) {
            SCOPED_TRACE(made.toStdString());
            const struct stat st = stateOf(made);
            EXPECT_EQ(st.st_gid, kOfficeGroup);
            EXPECT_EQ(st.st_mode & 0070, mode_t(S_ISDIR(st.st_mode) ? 0070 : 0060));
        }
        EXPECT_TRUE(test::writableBy(kFirstAccount, logPath));
        EXPECT_TRUE(test::writableBy(kSecondAccount, logPath));
    }
}

} // namespace
} // namespace zym
