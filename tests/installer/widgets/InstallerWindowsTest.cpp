// Tests of the installer's windows on the offscreen platform: the menu and the message list.
#include "installer/InstallerCommands.h"
#include "installer/InstallerSettings.h"
#include "installer/MessageList.h"
#include "installer/widgets/MessageListWindow.h"
#include "installer/widgets/frmMenu.h"
#include "installer/widgets/frmMessageList.h"
#include "platform/ini/IniFile.h"
#include "tests/installer/InstallerTestKit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace zym::installer;
using zym::test::ScopedScriptedUi;
using zym::test::TempFolder;

namespace {

// A test double for the commands behind the menu: downloads and installs report success without
// doing any work, and the install counter is the trace a test reads to see whether the menu really
// called through.
class CountingCommands : public InstallerCommands {
public:
    explicit CountingCommands(const QString &iniPath) : m_settings(iniPath) {}
    InstallerSettings &settings() override { return m_settings; }
    void setDebugMode(bool) override {}
    bool Wend_Download_VersionFile() override { return true; }
    bool Download_NamedFile(const QString &, const QString &) override { return true; }
    bool Download_Install() override
    {
        ++installs;
        return true;
    }

    int installs = 0;

private:
    InstallerSettings m_settings;
};

// Each test gets its own folder, scripted message boxes and commands. The folder is declared
// before the commands because their ini path is built from it.
class InstallerMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The members are built before SetUp runs, so the commands receive their ini path before
        // the file is written. The caption expected below therefore depends on the install path
        // being read after construction. A failed assertion here also keeps the test body from
        // running.
        ASSERT_TRUE(zym::IniFile(temp.filePath(QStringLiteral("Installer.ini")))
                        .write(QStringLiteral("Params"), QStringLiteral("InstallPath"), QStringLiteral("/srv/zym/system"))
                        .ok());
    }

    TempFolder temp;
    ScopedScriptedUi boxes;
    CountingCommands commands{temp.filePath(QStringLiteral("Installer.ini"))};
};

TEST_F(InstallerMenuTest, ControlsStandWhereTheFormPutsThem)
{
    frmMenu menu(commands);
    EXPECT_EQ(menu.windowTitle(), QStringLiteral("Velto Installer"));
    EXPECT_EQ(menu.size(), QSize(461, 369));
    // The ini file holds "/srv/zym/system", while the label is expected to show the path with a
    // closing slash.
    const struct {
        const char *name;
        const char *caption;
        QRect geometry;
    } controls[] = {
        {"cmdInstall", "Install Update", QRect(168, 80, 153, 89)},
        {"cmdQuit", "&Quit", QRect(184, 240, 121, 41)},
        {"lblInstallPath", "Install Path: /srv/zym/system/", QRect(24, 344, 161, 17)},
    };
    for (const auto &c : controls) {
        auto *widget = menu.findChild<QWidget *>(QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
        // QWidget has no text() of its own, so the caption is read through the button class or
        // else the label class. The table may therefore list only push buttons and labels, as any
        // other widget would make the second cast null.
        const QString caption = qobject_cast<QPushButton *>(widget) ? qobject_cast<QPushButton *>(widget)->text()
                                                                      : qobject_cast<QLabel *>(widget)->text();
        EXPECT_EQ(caption, QString::fromLatin1(c.caption)) << c.name;
    }
    // The focus chain is the tab order: Tab on Install leads to Quit.
    EXPECT_EQ(menu.cmdInstall->nextInFocusChain(), menu.cmdQuit);
}

TEST_F(InstallerMenuTest, InstallAsksFirstAndDownloadsOnYesOnly)
{
    frmMenu menu(commands);
    // The answer has to be queued before the click, because click() runs the connected handler
    // before it returns.
    boxes.ui().queueConfirm(false);
    menu.cmdInstall->click();
    EXPECT_EQ(commands.installs, 0);
    boxes.ui().queueConfirm(true);
    menu.cmdInstall->click();
    EXPECT_EQ(commands.installs, 1);

    // Both questions are recorded, the refused one too, so two calls against one install show that
    // the answer decides and not the question.
    const auto questions = boxes.ui().callsOf(zym::UiCallKind::Confirm);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions.at(0).text, QStringLiteral("Install Update"));
    EXPECT_EQ(questions.at(0).title, QStringLiteral("Confirmation"));
}

TEST_F(InstallerMenuTest, QuitClosesTheMenuAndAsksTheProgramToEnd)
{
    frmMenu menu(commands);
    menu.show();
    // The spy must be connected before the click, since it records only signals emitted after it
    // was made.
    QSignalSpy quit(&menu, &frmMenu::quitRequested);
    menu.cmdQuit->click();
    EXPECT_EQ(quit.count(), 1);
    EXPECT_FALSE(menu.isVisible());
}

TEST(InstallerMessageListWindow, ShowsTheListAndGoesWhenHidden)
{
    // The window is declared first because the list holds a pointer to it, and locals are
    // destroyed in reverse order.
    MessageListWindow window;
    MessageList list(&window);
    list.ShowMessageList(true, QStringLiteral("Velto Downloader"), MessageList::SetHeader);
    list.ShowMessageList(true, QStringLiteral("Downloading... File 1"), MessageList::SetFooter);
    list.ShowMessageList(true, QStringLiteral("one"), MessageList::AppendLine);
    list.ShowMessageList(true, QStringLiteral("two"), MessageList::AppendLine);

    frmMessageList *form = window.window();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->size(), QSize(394, 329));
    EXPECT_EQ(form->lblHeader->text(), QStringLiteral("Velto Downloader"));
    // AppendLine puts the line break before the new line, even for the first one, so "one" and
    // "two" give a text that starts with a break.
    EXPECT_EQ(form->lblMessage->text(), QStringLiteral("\none\ntwo"));
    EXPECT_EQ(form->lblFooter->text(), QStringLiteral("Downloading... File 1"));
    EXPECT_EQ(form->lblMessage->geometry(), QRect(32, 64, 329, 217));
    EXPECT_NE(form->findChild<QLabel *>(QStringLiteral("Label1")), nullptr);

    list.hide();
    // Hiding drops the form altogether instead of just making it invisible, so a pointer taken
    // from window() before, such as form above, must not be used after this point.
    EXPECT_EQ(window.window(), nullptr);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    list.ShowMessageList(true, QStringLiteral("again"), MessageList::AppendLine);
    ASSERT_NE(window.window(), nullptr);
    // The next message builds a new form, which starts with its default header "Msg", so the
    // earlier "Velto Downloader" does not survive a hide.
    EXPECT_EQ(window.window()->lblHeader->text(), QStringLiteral("Msg"));
}

TEST(InstallerMessageListWindow, KeepsTheInstallersSizesAndLeavesTheFocusAlone)
{
    frmMessageList form;
    const QPoint before(5, 6);
    // The form is moved before it is opened, so that a centring or placing step inside open()
    // would show up as a changed position.
    form.move(before);
    form.open();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.objectName(), QStringLiteral("frmMessageList"));
    EXPECT_EQ(form.size(), QSize(394, 329));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    // Downloads run while the user works elsewhere: the window neither takes the focus nor moves.
    EXPECT_TRUE(form.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(form.pos(), before);
    EXPECT_EQ(form.lblHeader->geometry(), QRect(24, 24, 337, 17));
    EXPECT_EQ(form.Label1->geometry(), QRect(24, 56, 337, 217));
    EXPECT_EQ(form.Label1->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(form.lblFooter->geometry(), QRect(24, 296, 337, 17));
    EXPECT_EQ(form.lblHeader->text(), QStringLiteral("Msg"));
}

} // namespace
