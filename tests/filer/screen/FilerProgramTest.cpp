// Tests of the filing screen's program itself, started from an office's program folder on a display of the test's own, its boxes answered as a person answers them.
#include "common/SystemHelpers.h"
#include "demo/OfficeBuilder.h"
#include "tests/filer/core/FilerDataFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbDisplay.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <unistd.h>

namespace zym::test {
namespace {

class FilerProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_display.running(&error)) << error.toStdString();
    }

    // Waits for the program to end, answering each box it shows with Enter as it comes; the texts
    // of the boxes' titles, one for each box.
    QStringList boxesUntilItEnds(QProcess &program)
    {
        QStringList boxes;
        QSet<QString> answered;
        QDeadlineTimer deadline(120000);
        while (program.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            for (const QString &title : {QStringLiteral("ZymFiler"), QStringLiteral("Confirmation")}) {
                for (const QString &window : m_display.windows(title)) {
                    if (answered.contains(window))
                        continue;
                    answered.insert(window);
                    boxes << title;
                    QString error;
                    EXPECT_TRUE(m_display.typeIntoWindow(window, {QStringLiteral("Return")}, &error)) << error.toStdString();
                }
            }
            program.waitForFinished(100);
        }
        return boxes;
    }

    XvfbDisplay m_display;
    TempFolder m_tmp;
};

// The program started where its work file cannot be had: one box, which the user answers, and the
// program ends by itself, the template as it was.
TEST_F(FilerProgram, AWorkFileItCannotHaveIsToldInOneBoxAndTheProgramEndsLeavingTheTemplateAsItWas)
{
    const struct {
        const char *what;
        WorkFileState state;
        bool folderWritable;
    } cases[] = {
        {"missing, its template gone", WorkFileState::MissingWithoutTemplate, true},
        {"a folder by its name", WorkFileState::Folder, true},
        {"a link to the template", WorkFileState::LinkToTemplate, true},
        {"the template under a second name", WorkFileState::TemplateUnderASecondName, true},
        {"in a program folder the user cannot write", WorkFileState::MadeBefore, false},
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString root = m_tmp.filePath(QStringLiteral("state-%1").arg(++number));
        ASSERT_TRUE(demo::buildDemoOffice(root, Get_WindowsUserName(), QDateTime::currentDateTime()));
        const demo::OfficeLayout office = demo::OfficeLayout::under(root);
        const QString folder = QFileInfo(office.filerFolder + QStringLiteral("ZymFiler")).absolutePath();
        const QString program = folder + QStringLiteral("/ZymFiler");
        const QString work = folder + QStringLiteral("/ZymTemp.db");
        const QString templ = folder + QStringLiteral("/TEMPZymTemp.db");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_FILER), program));
        ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(QStringLiteral(ZYM_TEST_FILER))));
        putWorkFileState(c.state, work, templ);
        const bool templateThere = QFileInfo::exists(templ);
        const QByteArray templateBefore = contentOf(templ);

        QStringList command{program};
        if (!c.folderWritable) {
            ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                                          QFile::ReadOther | QFile::ExeOther));
            // Root passes folders' modes by; without those rights it is held to them as another user is.
            if (::geteuid() == 0)
                command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--bounding-set"),
                                      QStringLiteral("-dac_override,-dac_read_search,-fowner"), QStringLiteral("--")} +
                          command;
        }
        QProcess filer;
        filer.setProcessEnvironment(m_display.environment(unattendedEnvironment(m_tmp.filePath(QStringLiteral("config")))));
        filer.setWorkingDirectory(folder);
        filer.start(command.first(), command.mid(1));
        ASSERT_TRUE(filer.waitForStarted()) << filer.errorString().toStdString();
        const QStringList boxes = boxesUntilItEnds(filer);
        QFile::setPermissions(folder, QFile::permissions(folder) | QFile::WriteOwner);
        if (filer.state() != QProcess::NotRunning) {
            filer.kill();
            filer.waitForFinished();
            ADD_FAILURE() << "the program did not end";
        }

        EXPECT_EQ(boxes, QStringList{QStringLiteral("ZymFiler")}) << filer.readAllStandardError().toStdString();
        EXPECT_EQ(filer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(filer.exitCode(), 0);
        EXPECT_EQ(QFileInfo::exists(templ), templateThere);
        EXPECT_EQ(contentOf(templ), templateBefore);
        EXPECT_EQ(QFileInfo(work).isSymLink(), c.state == WorkFileState::LinkToTemplate);
        EXPECT_EQ(QFileInfo(work).isDir(), c.state == WorkFileState::Folder);
    }
}

} // namespace
} // namespace zym::test
