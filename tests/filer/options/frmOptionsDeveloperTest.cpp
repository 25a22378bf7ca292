// Tests of the developer options dialog: its three switches in the filer's and the agent's settings files, the changed ones written at its closing.
#include "filer/options/frmOptionsDeveloper.h"

#include "filer/core/Globals.h"

#include "common/ParamIni.h"
#include "platform/ini/IniFile.h"

#include "tests/filer/options/MyOptionsFixture.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace zym::test {
namespace {

// Works the developer options dialog through its boxes and then looks in both settings files for
// the outcome. The filer's file and the agent's file each hold a DebugModeYN under Params, so each
// file has a reader of its own here and a mix-up of the two shows. The tests of the switches store
// the keys before they build the dialog, because the boxes have to show the stored state from the
// start, and read the files again after the close, which is when changes are written.
class OptionsDeveloper : public MyOptionsFixture {
protected:
    QString agentIni() const { return layout().agentFolder + QStringLiteral("ZymAgent.Ini"); }
    QString filerKey(const QString &key) const { return readParamIni(iniPath(), QStringLiteral("Params"), key, false); }
    QString agentKey(const QString &key) const { return readParamIni(agentIni(), QStringLiteral("Params"), key, false); }
    static QCheckBox *box(const QWidget *dialog, const char *name) { return dialog->findChild<QCheckBox *>(QLatin1String(name)); }
};

// Each box shows its key as the program that reads it takes it: the filer's two keys only exactly
// "YES", the agent's debug switch "yes" in any case. A window left untouched writes nothing at its
// close: a key keeps whatever its file holds, a missing one stays missing.
TEST_F(OptionsDeveloper, EachBoxShowsItsKeyAsItsProgramReadsItAndAnUntouchedWindowWritesNothing)
{
    // The same text goes under all three keys, so filerTicked stands for both of the filer's boxes
    // and agentTicked for the agent's one.
    struct Case {
        const char *stored; // nullptr: no value
        bool filerTicked;
        bool agentTicked;
    };
    // The rows "yes" and "Yes" tell the two readings apart: the filer's boxes stay clear while the
    // agent's is ticked. "Y" shows that the first letter alone is enough for neither.
    const Case cases[] = {{"YES", true, true}, {"yes", false, true}, {"Yes", false, true},
                          {"Y", false, false},   {"NO", false, false},  {nullptr, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        for (const QString &path : {iniPath(), agentIni()}) {
            IniFile ini(path);
            ASSERT_TRUE(ini.write(QStringLiteral("Params"), QStringLiteral("DebugModeYN"),
                                  c.stored ? QString::fromLatin1(c.stored) : QString()).ok());
        }
        setIni(QStringLiteral("Params"), QStringLiteral("UseShellExecuteYN"), c.stored ? QString::fromLatin1(c.stored) : QString());
        // Taken after the keys are set and before the dialog exists, so a write by its constructor
        // would show as well as one by its close.
        const QByteArray filerBefore = contentOf(iniPath());
        const QByteArray agentBefore = contentOf(agentIni());
        {
            frmOptionsDeveloper dialog;
            EXPECT_EQ(box(&dialog, "iniDebugModeYN")->isChecked(), c.filerTicked);
            EXPECT_EQ(box(&dialog, "iniUseShellExecuteYN")->isChecked(), c.filerTicked);
            EXPECT_EQ(box(&dialog, "iniDebugMode_ZymAgentYN")->isChecked(), c.agentTicked);
            dialog.close();
        }
        // Whole files are compared, not values: storing the same value again in another layout, or
        // "NO" for a missing key, would fail here.
        EXPECT_EQ(contentOf(iniPath()), filerBefore);
        EXPECT_EQ(contentOf(agentIni()), agentBefore);
    }
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

// A box the user changes writes "YES" or "NO".
TEST_F(OptionsDeveloper, AChangedBoxWritesYesOrNo)
{
    writeParamIni(agentIni(), QStringLiteral("Params"), QStringLiteral("DebugModeYN"), QStringLiteral("yes"));
    setIni(QStringLiteral("Params"), QStringLiteral("UseShellExecuteYN"), QStringLiteral("no"));
    {
        frmOptionsDeveloper dialog;
        // click() turns a box over. The agent's "yes" counts as ticked, so it ends as "NO"; the
        // filer's "no" is clear, so it ends as "YES".
        box(&dialog, "iniDebugMode_ZymAgentYN")->click();
        box(&dialog, "iniUseShellExecuteYN")->click();
        dialog.close();
    }
    EXPECT_EQ(agentKey(QStringLiteral("DebugModeYN")), QStringLiteral("NO"));
    EXPECT_EQ(filerKey(QStringLiteral("UseShellExecuteYN")), QStringLiteral("YES"));
}

// Both files start at "NO" and only the agent's box is ticked. If the dialog mixed up the files,
// the filer's key of the same name would turn to "YES".
TEST_F(OptionsDeveloper, EachSwitchGoesToItsOwnFile)
{
    setIni(QStringLiteral("Params"), QStringLiteral("DebugModeYN"), QStringLiteral("NO"));
    writeParamIni(agentIni(), QStringLiteral("Params"), QStringLiteral("DebugModeYN"), QStringLiteral("NO"));
    frmOptionsDeveloper dialog;
    box(&dialog, "iniDebugMode_ZymAgentYN")->setChecked(true);
    dialog.close();
    EXPECT_EQ(agentKey(QStringLiteral("DebugModeYN")), QStringLiteral("YES"));
    EXPECT_EQ(filerKey(QStringLiteral("DebugModeYN")), QStringLiteral("NO"));
}

// Both ways of closing store the switch, but only the cmdClose button also carries it into the
// running program's gfDebugModeYN.
TEST_F(OptionsDeveloper, CloseTakesTheFilersDebugSwitchAtOnceTheCloseBoxDoesNot)
{
    setIni(QStringLiteral("Params"), QStringLiteral("DebugModeYN"), QStringLiteral("NO"));
    gfDebugModeYN = false;
    {
        frmOptionsDeveloper dialog;
        box(&dialog, "iniDebugModeYN")->setChecked(true);
        dialog.close(); // the window's close box
    }
    EXPECT_EQ(filerKey(QStringLiteral("DebugModeYN")), QStringLiteral("YES"));
    EXPECT_FALSE(gfDebugModeYN);

    // Nothing is changed in this second dialog, so the true that the global ends with can only
    // come from the "YES" stored by the first.
    frmOptionsDeveloper dialog;
    EXPECT_TRUE(box(&dialog, "iniDebugModeYN")->isChecked());
    dialog.findChild<QPushButton *>(QStringLiteral("cmdClose"))->click();
    EXPECT_TRUE(gfDebugModeYN);
}

TEST_F(OptionsDeveloper, TheMenusHoldTheTroubleShootingActions)
{
    frmOptionsDeveloper dialog;
    EXPECT_EQ(menuNames(dialog.menuBar()), (QStringList{QStringLiteral("Utilities"), QStringLiteral("mnuViewLogFile"),
                                  QStringLiteral("mnuCheckAndSetAllocations"), QStringLiteral("mnuRefreshEmailFolderList"),
                                  QStringLiteral("Set-Up"), QStringLiteral("mnuSetUpOutlookAddIn"),
                                  QStringLiteral("mnuSetUpOutlookFolders")}));
    // The answer has to be queued before the trigger, because the question is asked and answered
    // inside it. With a "no", only the wording of the question is under test.
    m_ui.queueConfirm(false);
    dialog.findChild<QAction *>(QStringLiteral("mnuCheckAndSetAllocations"))->trigger();
    EXPECT_EQ(shown(UiCallKind::Confirm),
              QStringList{QStringLiteral("Check allocations for Ready To File emails, and set Company or Contact ID as necessary")});
}

} // namespace
} // namespace zym::test
