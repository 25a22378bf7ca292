// Tests of the administration and set-up windows: their controls, and their buttons' actions offscreen.
#include "tests/startup/LauncherTestSupport.h"

#include "startup/ui/AdminWindow.h"
#include "startup/ui/SetUpWindow.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace zym {
namespace {

using test::LauncherFixture;

// Drives the two windows as a user would: each test puts its settings and server files in place,
// builds a window from context(), finds controls by object name and clicks them. Outcomes are then
// read back from saved start-up values, files, the recorded dialogs in m_ui, or m_quits. Settings
// and queued answers have to be in place before the step that reads them, since a click runs its
// action before it returns.
class AdminWindowTest : public LauncherFixture {
protected:
    void SetUp() override
    {
        // The override replaces the base set-up, so it has to be called here by name, before
        // anything that uses the fixture's folders and settings.
        LauncherFixture::SetUp();
        configurePlainProgram(QStringLiteral("app"));
    }
    // The check is EXPECT because GoogleTest's fatal ASSERT macros work only in functions that
    // return void. A missing control is therefore reported but null is still returned, and a
    // caller that uses the pointer at once would crash.
    template <typename T>
    T *child(QWidget &window, const char *name)
    {
        T *found = window.findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Counts calls instead of keeping a flag, so a quit handler that runs twice fails the test.
    // GoogleTest builds a new fixture for each test, so it starts at 0.
    int m_quits = 0;
};

TEST_F(AdminWindowTest, ControlsCaptionAndReleaseBox)
{
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("ReleaseYN"), QStringLiteral("Yes"));
    AdminWindow window(context());
    EXPECT_EQ(window.objectName(), QStringLiteral("Admin"));
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Version ")));
    for (const char *name : {"cmdCopyDownPreRelVer", "cmdReleaseNewVersion", "cmdQuit", "cmdCompactData",
                             "cmdDataFileRepair", "cmdSetUp"})
        child<QPushButton>(window, name);
    EXPECT_EQ(child<QPushButton>(window, "cmdQuit")->text(), QStringLiteral("3. &Quit System"));
    // The caption has line breaks, which are turned into blanks so the wording is compared
    // wherever it breaks. text() returns a copy, so the button itself keeps its breaks.
    EXPECT_EQ(child<QPushButton>(window, "cmdCopyDownPreRelVer")->text().replace(QLatin1Char('\n'), QLatin1Char(' ')),
              QStringLiteral("1. Copy Down latest version of the Code File from the Server"));
    QCheckBox *release = child<QCheckBox>(window, "chkReleaseYN");
    ASSERT_NE(release, nullptr);
    EXPECT_TRUE(release->isChecked());
    // The division is exact: the window must be 663 pixels wide.
    EXPECT_EQ(window.width(), 9945 / 15);
}

TEST_F(AdminWindowTest, QuitSavesTheReleaseBoxAndEndsTheLauncher)
{
    // The value differs from "Yes" only in case. The box must come up unchecked, so the match is
    // case sensitive, and quitting then rewrites the value as "No".
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("ReleaseYN"), QStringLiteral("YES"));
    AdminWindow window(context());
    window.setQuitHandler([this] { ++m_quits; });
    window.show();
    EXPECT_FALSE(child<QCheckBox>(window, "chkReleaseYN")->isChecked());
    child<QPushButton>(window, "cmdQuit")->click();
    EXPECT_EQ(startUpValue(QStringLiteral("CopyDown"), QStringLiteral("ReleaseYN")), QStringLiteral("No"));
    EXPECT_EQ(m_quits, 1);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(AdminWindowTest, ClosingTheWindowAlsoSaves)
{
    AdminWindow window(context());
    window.setQuitHandler([this] { ++m_quits; });
    window.show();
    child<QCheckBox>(window, "chkReleaseYN")->setChecked(true);
    // Closing takes the same path as the Quit button: the box is saved and the handler runs once.
    window.close();
    EXPECT_EQ(startUpValue(QStringLiteral("CopyDown"), QStringLiteral("ReleaseYN")), QStringLiteral("Yes"));
    EXPECT_EQ(m_quits, 1);
}

TEST_F(AdminWindowTest, ReleaseButtonDeletesTheHoldFile)
{
    const QString hold = test::writeText(serverFolder() + QStringLiteral("HoldReleaseYN.txt"), "");
    AdminWindow window(context());
    window.setQuitHandler([this] { ++m_quits; });
    // The answer has to be queued before the click, because the question is asked and answered
    // inside click().
    m_ui.queueConfirm(true);
    child<QPushButton>(window, "cmdReleaseNewVersion")->click();
    EXPECT_FALSE(QFile::exists(hold));
    // Releasing a version leaves the launcher running, unlike Quit.
    EXPECT_EQ(m_quits, 0);
}

TEST_F(AdminWindowTest, CopyDownButtonCopiesAheadOfTheRelease)
{
    // The hold file stays in place throughout, so the copy below must succeed while the release is
    // still held.
    test::writeText(serverFolder() + QStringLiteral("HoldReleaseYN.txt"), "");
    setCopyDown(QStringLiteral("FileList"), QStringLiteral("File1"), QStringLiteral("app"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("CopyDownMethod"), QStringLiteral("2"));
    test::writeVersionedApp(serverFolder() + QStringLiteral("app"), QStringLiteral("2.0.0.0"));
    AdminWindow window(context());
    m_ui.queueConfirm(true);
    child<QPushButton>(window, "cmdCopyDownPreRelVer")->click();
    EXPECT_EQ(test::readAll(localFolder() + QStringLiteral("app")), test::readAll(serverFolder() + QStringLiteral("app")));
}

TEST_F(AdminWindowTest, DataFileButtonsAskAndReport)
{
    AdminWindow window(context());
    // No data file is configured: both fail after their question.
    m_ui.queueConfirm(true);
    child<QPushButton>(window, "cmdCompactData")->click();
    // The text is compared whole, including its closing blank. last() takes the newest box, since
    // the list grows through the test.
    EXPECT_EQ(boxTexts().last(), QStringLiteral("*** Data File FAILED to Compact! *** "));
    m_ui.queueConfirm(true);
    child<QPushButton>(window, "cmdDataFileRepair")->click();
    EXPECT_EQ(boxTexts().last(), QStringLiteral("*** Data File FAILED to Repair! *** "));
    // One question for each button, counted over the whole test.
    EXPECT_EQ(m_ui.callsOf(UiCallKind::Confirm).size(), 2u);
}

TEST_F(AdminWindowTest, SetUpMenuEndsTheLauncherOnceStartedAndComesBackOnFailure)
{
    AdminWindow window(context());
    window.setQuitHandler([this] { ++m_quits; });
    window.show();
    // Nothing has been put at Install/Trellmenu yet, so the start fails: one box is shown, the
    // window remains and the quit handler is not called.
    child<QPushButton>(window, "cmdSetUp")->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(m_quits, 0);
    EXPECT_EQ(boxTexts().size(), 1);

    const QString echo = root() + QStringLiteral("echo.txt");
    // A started program inherits the environment as it is at that moment, so the variable must be
    // set before the click.
    test::ScopedVariable variable("ZYM_TEST_ECHO_FILE", echo.toUtf8());
    test::writeVersionedApp(serverFolder() + QStringLiteral("Install/Trellmenu"), QStringLiteral("1.0.0.0"));
    child<QPushButton>(window, "cmdSetUp")->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(m_quits, 1);
    // The program runs as a process of its own and may write its record after click() has
    // returned, hence the wait.
    ASSERT_TRUE(test::awaitAppRecord(echo).has_value());
}

TEST_F(AdminWindowTest, SetUpWindowButtonsRunTheirProgramsAfterTheQuestion)
{
    const QString echo = root() + QStringLiteral("echo.txt");
    test::ScopedVariable variable("ZYM_TEST_ECHO_FILE", echo.toUtf8());
    test::writeVersionedApp(serverFolder() + QStringLiteral("Install/RedemptionInstall"), QStringLiteral("1.0.0.0"));
    SetUpWindow window(context());
    window.setQuitHandler([this] { ++m_quits; });
    window.show();
    EXPECT_EQ(window.objectName(), QStringLiteral("frmSetUp"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Set Up"));
    QPushButton *redemption = child<QPushButton>(window, "cmdInstallRedemption");
    ASSERT_NE(redemption, nullptr);
    EXPECT_EQ(redemption->toolTip(), QStringLiteral("Run RedemptionInstall in ") + serverFolder() + QStringLiteral("Install/"));
    child<QPushButton>(window, "cmdInstallPDFPrinter");
    child<QPushButton>(window, "cmdInstallCalendarControl");

    // No answer is queued for this click, so the question is not confirmed and no program may
    // start.
    redemption->click();
    EXPECT_FALSE(QFile::exists(echo));
    m_ui.queueConfirm(true);
    redemption->click();
    const auto started = test::awaitAppRecord(echo);
    // This must be fatal, as the next line dereferences the record.
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->windowStyle, QStringLiteral("maximized"));

    child<QPushButton>(window, "cmdClose")->click();
    // A count of 1 here also shows that starting the installer did not quit the launcher.
    EXPECT_EQ(m_quits, 1);
    EXPECT_FALSE(window.isVisible());
}

// Every caption of the launcher's windows is shown whole in the system's font: a button is at least
// as large as its caption needs, a wrapped text as tall as its lines, and nothing covers another.
TEST_F(AdminWindowTest, EveryCaptionIsShownWhole)
{
    AdminWindow admin(context());
    SetUpWindow setUp(context());
    for (QWidget *window : {static_cast<QWidget *>(&admin), static_cast<QWidget *>(&setUp)}) {
        // Shown before measuring, because Qt settles styles and layouts when a widget is first
        // shown.
        window->show();
        // A widget's geometry is relative to its parent, so only direct children can be compared
        // with the window's rectangle and with one another.
        const QList<QWidget *> controls = window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *control : controls) {
            // Controls without an object name are identified in failure messages by their caption.
            const QString name = control->objectName().isEmpty() ? control->property("text").toString() : control->objectName();
            EXPECT_TRUE(window->rect().contains(control->geometry())) << name.toStdString();
            auto *label = qobject_cast<QLabel *>(control);
            if (label && label->wordWrap()) {
                // A wrapped label has no single needed size: its height depends on the width it
                // was given. A label without wrapping matches neither branch and gets just the
                // bounds and overlap checks.
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name.toStdString();
            } else if (qobject_cast<QAbstractButton *>(control)) {
                EXPECT_TRUE(control->width() >= control->sizeHint().width() && control->height() >= control->sizeHint().height())
                    << name.toStdString() << ": " << control->width() << "x" << control->height() << " for "
                    << control->sizeHint().width() << "x" << control->sizeHint().height();
            }
            // Controls may touch but not overlap: one covering x 0 to 9 and a neighbour starting
            // at x 10 do not intersect.
            for (QWidget *other : controls)
                EXPECT_TRUE(other == control || !other->geometry().intersects(control->geometry()))
                    << name.toStdString() << " and " << other->objectName().toStdString();
        }
    }
}

} // namespace
} // namespace zym
