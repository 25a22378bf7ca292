// Tests of the two system-parameter dialogs on the office's real settings files: loading, Save, Cancel, the yes/no words, the sealed password and the database-kind rule.
#include "filer/options/frmParams.h"
#include "filer/options/frmParams_ZymAgent.h"

#include "filer/core/FilerStartUp.h"
#include "filer/core/ServerDatabase.h"
#include "tests/filer/options/OptionsFixture.h"

#include "platform/ini/IniFile.h"
#include "platform/secrets/SecretStore.h"

#include <QLabel>

#include <memory>

namespace zym::test {
namespace {

using Params = OptionsFixture;

// The dialog is never shown here: its controls already hold the file's values once it is
// constructed, so the keys have to be set before that.
TEST_F(Params, TheFilerDialogShowsTheFilersKeys)
{
    setIni(QStringLiteral("Params"), QStringLiteral("DebugModeYN"), QStringLiteral("YES"));
    setIni(QStringLiteral("DataLink"), QStringLiteral("Connect_SQLS_Server"), QStringLiteral("DRIVER={x};SERVER=db1"));
    frmParams dialog;
    EXPECT_EQ(edit(dialog, QStringLiteral("txtDataFilePath"))->text(), layout().dataFolder);
    EXPECT_EQ(edit(dialog, QStringLiteral("txtZymAgentSystemPath"))->text(), layout().agentFolder);
    EXPECT_EQ(edit(dialog, QStringLiteral("txtFilterAgeDays"))->text(), QStringLiteral("5"));
    EXPECT_EQ(edit(dialog, QStringLiteral("txtConnect_SQLS_Server"))->text(), QStringLiteral("DRIVER={x};SERVER=db1"));
    EXPECT_TRUE(check(dialog, QStringLiteral("chkDebugModeYN"))->isChecked());
    EXPECT_TRUE(check(dialog, QStringLiteral("chkprmGetf_ActivateLoggingYN"))->isChecked());
    // The password box must mask what is typed into it.
    EXPECT_EQ(edit(dialog, QStringLiteral("txtConnect_SQLS_Password"))->echoMode(), QLineEdit::Password);
}

TEST_F(Params, CancelAndTheCloseBoxLeaveEveryFileAsItWas)
{
    // The lower-case word makes a rewrite visible: a dialog that put the kind back in its own
    // spelling, "SQLS", would change the file's bytes.
    setIni(QStringLiteral("DataLink"), QStringLiteral("Connect_Database"), QStringLiteral("sqls"));
    // As the start-up left them: the work file made, the installation's own id read.
    zSetGlobals_Data();
    // The take comes after zSetGlobals_Data, so what the start-up writes is not counted against
    // the dialogs.
    const auto before = officeFiles();
    // The first round leaves by the Cancel button, the second by closing the window; both have
    // unsaved edits in a text box and a check box.
    for (const bool closeBox : {false, true}) {
        frmParams dialog;
        dialog.show();
        edit(dialog, QStringLiteral("txtFilterAgeDays"))->setText(QStringLiteral("9"));
        check(dialog, QStringLiteral("chkDebugModeYN"))->setChecked(true);
        if (closeBox)
            dialog.close();
        else
            click(dialog, QStringLiteral("cmdCancel"));
        EXPECT_FALSE(dialog.mfSaveYN());
    }
    frmParams_ZymAgent agent;
    agent.show();
    edit(agent, QStringLiteral("txtServerSystemPath"))->setText(QStringLiteral("/elsewhere/"));
    click(agent, QStringLiteral("cmdCancel"));
    // One comparison covers all three dialogs. An empty list means that no file under the office's
    // root was changed, added or removed.
    EXPECT_EQ(changedFiles(before, officeFiles()), QStringList());
}

// The database kind does not wait for Save: ticking the box is enough to have it in the file, and
// Cancel does not take it back. The other keys keep their values.
TEST_F(Params, CancelStillKeepsAChangedDatabaseKind)
{
    frmParams dialog;
    // click() sends the clicked signal as a user's click does; setChecked() would send only
    // toggled.
    check(dialog, QStringLiteral("fchkConnect_Database"))->click();
    click(dialog, QStringLiteral("cmdCancel"));
    EXPECT_EQ(iniValue(iniPath(), QStringLiteral("DataLink"), QStringLiteral("Connect_Database")), QStringLiteral("SQLS"));
    EXPECT_EQ(iniValue(iniPath(), QStringLiteral("Params"), QStringLiteral("FilterAgeDays")), QStringLiteral("5"));
}

TEST_F(Params, SaveWritesEveryKeyAsShown)
{
    frmParams dialog;
    // The blanks around the number are typed on purpose: the file must end up with "12", without
    // them.
    edit(dialog, QStringLiteral("txtFilterAgeDays"))->setText(QStringLiteral(" 12 "));
    edit(dialog, QStringLiteral("txtZymAgentSystemStartPath"))->setText(layout().startupFolder);
    check(dialog, QStringLiteral("chkprmGetf_ActivateLoggingYN"))->setChecked(false);
    check(dialog, QStringLiteral("chkDebugModeYN"))->setChecked(true);
    click(dialog, QStringLiteral("cmdSave"));
    const QString ini = iniPath();
    EXPECT_EQ(iniValue(ini, QStringLiteral("Params"), QStringLiteral("FilterAgeDays")), QStringLiteral("12"));
    EXPECT_EQ(iniValue(ini, QStringLiteral("Params"), QStringLiteral("prmGetf_ActivateLoggingYN")), QStringLiteral("NO"));
    EXPECT_EQ(iniValue(ini, QStringLiteral("Params"), QStringLiteral("DebugModeYN")), QStringLiteral("YES"));
    // Keys that were missing are made, empty; the database kind is written with the rest.
    EXPECT_EQ(iniValue(ini, QStringLiteral("DataLink"), QStringLiteral("Connect_SQLS_User")), QString());
    // The kind's box was left unticked, which is stored as "Access"; a ticked one is stored as
    // "SQLS".
    EXPECT_EQ(iniValue(ini, QStringLiteral("DataLink"), QStringLiteral("Connect_Database")), QStringLiteral("Access"));
    // The agent's own file is another one and stays as it was.
    EXPECT_EQ(iniValue(agentIniPath(), QStringLiteral("Params"), QStringLiteral("FilterAgeDays")), QStringLiteral("5"));
}

// An age that is no count of days back is refused at Save, and with it every other key: the file
// stays as it was and the dialog open with the values, until the age is put right.
TEST_F(Params, AnAgeOfDaysThatIsNoCountOfDaysBackIsRefusedWithTheRestUntilItIsPutRight)
{
    // Each value fails differently: -1 is below zero, 99999999999 is beyond a 32-bit integer (at
    // most 2147483647), and 7.5 is not whole.
    for (const char *typed : {"-1", "99999999999", "7.5"}) {
        SCOPED_TRACE(typed);
        // Boxes recorded in the round before are dropped, so the count of refusals below is this
        // round's alone.
        m_ui.reset();
        // Both keys are set again in each round, because the successful Save that ends a round
        // leaves 7 and YES in the file.
        setIni(QStringLiteral("Params"), QStringLiteral("FilterAgeDays"), QStringLiteral("5"));
        setIni(QStringLiteral("Params"), QStringLiteral("DebugModeYN"), QStringLiteral("NO"));
        const QByteArray before = contentOf(iniPath());
        frmParams dialog;
        dialog.show();
        edit(dialog, QStringLiteral("txtFilterAgeDays"))->setText(QString::fromLatin1(typed));
        // This change is valid in itself. It shows that a good key is held back together with the
        // bad one.
        check(dialog, QStringLiteral("chkDebugModeYN"))->setChecked(true);
        click(dialog, QStringLiteral("cmdSave"));
        // ASSERT and not EXPECT, because first() below must not be called on an empty list.
        ASSERT_EQ(refusedCloses().size(), 1);
        // Only the start of the message is compared, up to "from 0 to ", so the test does not fix
        // the upper limit.
        EXPECT_TRUE(refusedCloses().first().startsWith(
            QStringLiteral("Not saved:\nFilter Age Days: \"%1\" is not allowed: a whole number of days from 0 to ")
                .arg(QString::fromLatin1(typed))))
            << refusedCloses().first().toStdString();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(contentOf(iniPath()), before);

        edit(dialog, QStringLiteral("txtFilterAgeDays"))->setText(QStringLiteral("7"));
        click(dialog, QStringLiteral("cmdSave"));
        EXPECT_FALSE(dialog.isVisible());
        // Still 1: this is the refusal from the first Save, and the second Save added none.
        EXPECT_EQ(refusedCloses().size(), 1);
        EXPECT_EQ(iniValue(iniPath(), QStringLiteral("Params"), QStringLiteral("FilterAgeDays")), QStringLiteral("7"));
        // The box ticked before the refusal was not touched again, so YES here shows that the open
        // dialog kept the user's other edits.
        EXPECT_EQ(iniValue(iniPath(), QStringLiteral("Params"), QStringLiteral("DebugModeYN")), QStringLiteral("YES"));
    }
}

// A value the settings file cannot hold (longer than a setting holds) keeps every key of the Save
// out, those before it in the dialog too: the file stays byte for byte as it was and the dialog open.
TEST_F(Params, AValueTheFileCannotHoldKeepsEveryKeyOfTheSaveOut)
{
    const QByteArray before = contentOf(iniPath());
    frmParams dialog;
    dialog.show();
    // A valid path goes in along with the overlong name, so a Save that wrote key by key until it
    // met the bad one would show in the bytes.
    edit(dialog, QStringLiteral("txtDataFilePath"))->setText(QStringLiteral("/srv/office/data/"));
    edit(dialog, QStringLiteral("txtZymAgent_StartUpExeFileName"))->setText(QString(300, QLatin1Char('s')));
    click(dialog, QStringLiteral("cmdSave"));
    ASSERT_EQ(refusedCloses().size(), 1);
    // The message gives the length of the refused value, here the 300 letters typed above.
    EXPECT_TRUE(refusedCloses().first().contains(QStringLiteral("is 300 characters long")))
        << refusedCloses().first().toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(contentOf(iniPath()), before);
}

// Each program's reader decides what counts as yes: the filer's own debug switch and both logging
// switches take "YES" alone, the agent's debug switch any case. An untouched box writes back what
// it found, so a word the agent reads as yes never becomes "NO".
TEST_F(Params, YesWordsAreReadAsTheirReaderReadsThemAndKeptWhenUntouched)
{
    struct Case {
        bool agent;
        const char *key;
        const char *stored;
        bool ticked;
    };
    // Take the first row: the filer finds "yes", which is not its "YES", so the box is unticked.
    // Save must still leave "yes" in the file, not "NO". The fourth row has the same word ticked
    // in the agent's dialog, and again "yes" stays.
    const Case cases[] = {
        {false, "DebugModeYN", "yes", false},
        {false, "DebugModeYN", "YES", true},
        {false, "prmGetf_ActivateLoggingYN", "Yes", false},
        {true, "DebugModeYN", "yes", true},
        {true, "DebugModeYN", "Yes", true},
        {true, "prmGetf_ActivateLoggingYN", "yes", false},
        {true, "DebugModeYN", "no", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.agent ? "agent " : "filer ") + c.key + "=" + c.stored);
        const QString path = c.agent ? agentIniPath() : iniPath();
        ASSERT_TRUE(IniFile(path).write(QStringLiteral("Params"), QString::fromLatin1(c.key), QString::fromLatin1(c.stored)));
        // Both dialogs are handled through their common base, so the same checks serve either. The
        // dialog is made only after the word is written, since it loads on construction.
        std::unique_ptr<IniParamsDialog> dialog;
        if (c.agent)
            dialog = std::make_unique<frmParams_ZymAgent>();
        else
            dialog = std::make_unique<frmParams>();
        EXPECT_EQ(check(*dialog, QStringLiteral("chk") + QString::fromLatin1(c.key))->isChecked(), c.ticked);
        // No box is touched before this Save, so the stored word has to come through in its own
        // spelling.
        click(*dialog, QStringLiteral("cmdSave"));
        EXPECT_EQ(iniValue(path, QStringLiteral("Params"), QString::fromLatin1(c.key)), QString::fromLatin1(c.stored));
    }
}

TEST_F(Params, AChangedBoxIsStoredAsYesOrNo)
{
    // The agent reads "yes" as ticked, so unticking the box below is a real change and must
    // replace the word with "NO".
    ASSERT_TRUE(IniFile(agentIniPath()).write(QStringLiteral("Params"), QStringLiteral("DebugModeYN"), QStringLiteral("yes")));
    frmParams_ZymAgent dialog;
    check(dialog, QStringLiteral("chkDebugModeYN"))->setChecked(false);
    check(dialog, QStringLiteral("chkprmGetf_ActivateLoggingYN"))->setChecked(false);
    edit(dialog, QStringLiteral("txtZymDataFileName"))->setText(QStringLiteral("Other.db"));
    click(dialog, QStringLiteral("cmdSave"));
    EXPECT_EQ(iniValue(agentIniPath(), QStringLiteral("Params"), QStringLiteral("DebugModeYN")), QStringLiteral("NO"));
    EXPECT_EQ(iniValue(agentIniPath(), QStringLiteral("Params"), QStringLiteral("prmGetf_ActivateLoggingYN")),
              QStringLiteral("NO"));
    EXPECT_EQ(iniValue(agentIniPath(), QStringLiteral("DataLink"), QStringLiteral("ZymDataFileName")),
              QStringLiteral("Other.db"));
}

// The first dialog saves with the password box left empty, the second with a new password typed.
// What is stored is read back after each.
TEST_F(Params, ATypedPasswordIsStoredSealedAndAnEmptyBoxKeepsTheStoredOne)
{
    setIni(QStringLiteral("DataLink"), QStringLiteral("Connect_SQLS_Password"), QStringLiteral(";PWD=eexrtc"));
    {
        frmParams dialog;
        QLineEdit *password = edit(dialog, QStringLiteral("txtConnect_SQLS_Password"));
        // The box stays empty even though a password is stored, so an empty box at Save has to
        // mean "keep" and not "clear".
        EXPECT_TRUE(password->text().isEmpty());
        click(dialog, QStringLiteral("cmdSave"));
    }
    EXPECT_EQ(iniValue(iniPath(), QStringLiteral("DataLink"), QStringLiteral("Connect_SQLS_Password")),
              QStringLiteral(";PWD=eexrtc"));
    {
        frmParams dialog;
        // The password box can be edited only while the kind's box is ticked. The saved kind also
        // makes Getf_ConnectionString() below build the server's string.
        check(dialog, QStringLiteral("fchkConnect_Database"))->click();
        // The semicolon is deliberate: it separates the parts of a connection string, so a
        // password that contains one needs quoting there.
        edit(dialog, QStringLiteral("txtConnect_SQLS_Password"))->setText(QStringLiteral("n3w;secret"));
        click(dialog, QStringLiteral("cmdSave"));
        // The dialog object outlives its Save, so the typed password must be gone from the box and
        // must not remain in its Tag property either.
        EXPECT_TRUE(edit(dialog, QStringLiteral("txtConnect_SQLS_Password"))->text().isEmpty());
        EXPECT_FALSE(edit(dialog, QStringLiteral("txtConnect_SQLS_Password"))->property("Tag").toString().contains(
            QStringLiteral("secret")));
    }
    const QString stored = iniValue(iniPath(), QStringLiteral("DataLink"), QStringLiteral("Connect_SQLS_Password"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral(";PWD=enc1:"))) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("secret")));
    // The first five characters, ";PWD=", are not part of the sealed text; mid(5) starts at
    // "enc1:", which decrypt() is given with the rest.
    EXPECT_EQ(SecretStore().decrypt(stored.mid(5)).value(), QStringLiteral("n3w;secret"));
    // The braces keep the password's own semicolon from ending the value early.
    EXPECT_TRUE(Getf_ConnectionString().endsWith(QStringLiteral(";PWD={n3w;secret}")));
}

// The server's fields and the file fields are never open together: the first group follows the
// kind's box, the second its opposite.
TEST_F(Params, TheDatabaseKindChoosesWhichFieldsCanBeEdited)
{
    const QStringList server = {QStringLiteral("txtConnect_SQLS_Server"), QStringLiteral("txtConnect_SQLS_Database"),
                                QStringLiteral("txtConnect_SQLS_User"), QStringLiteral("txtConnect_SQLS_Password")};
    const QStringList files = {QStringLiteral("txtDataFilePath"), QStringLiteral("txtZymDataPath"),
                               QStringLiteral("txtDataFileName"), QStringLiteral("txtZymDataFileName")};
    // The test does not say which of these words ticks the box; it asks only that the fields agree
    // with the box, whatever was loaded.
    for (const char *stored : {"Access", "SQLS", "sqls", ""}) {
        SCOPED_TRACE(stored);
        setIni(QStringLiteral("DataLink"), QStringLiteral("Connect_Database"), QString::fromLatin1(stored));
        frmParams dialog;
        QCheckBox *kind = check(dialog, QStringLiteral("fchkConnect_Database"));
        // The fields are checked as loaded, after one click and after two, so the switch is seen
        // in both directions. The counter hides the click() helper inside this loop, which is why
        // the box's own click() is called.
        for (int click = 0; click < 3; ++click) {
            for (const QString &name : server)
                EXPECT_EQ(edit(dialog, name)->isEnabled(), kind->isChecked()) << name.toStdString();
            for (const QString &name : files)
                EXPECT_EQ(edit(dialog, name)->isEnabled(), !kind->isChecked()) << name.toStdString();
            kind->click();
        }
    }
}

TEST_F(Params, TheFolderPickerReplacesTheCrmDataPathOnly)
{
    // The answers are queued before the picker is used and are taken in order: the first pick gets
    // the folder, the second is cancelled.
    m_ui.queueFolder(QStringLiteral("/data/crm"));
    m_ui.queueFolderCancel();
    frmParams dialog;
    auto *picker = control<QLabel>(dialog, QStringLiteral("lblSelectPath"));
    // The label's signal is emitted directly, standing in for a click on its link.
    Q_EMIT picker->linkActivated(QStringLiteral("select"));
    EXPECT_EQ(edit(dialog, QStringLiteral("txtDataFilePath"))->text(), QStringLiteral("/data/crm"));
    Q_EMIT picker->linkActivated(QStringLiteral("select"));
    // A cancelled pick must leave the earlier choice in place and not blank the box.
    EXPECT_EQ(edit(dialog, QStringLiteral("txtDataFilePath"))->text(), QStringLiteral("/data/crm"));
    // Both path boxes start with the same folder, so this shows that the pick reached only one of
    // them.
    EXPECT_EQ(edit(dialog, QStringLiteral("txtZymDataPath"))->text(), layout().dataFolder);
    // Nothing is written before Save.
    EXPECT_EQ(iniValue(iniPath(), QStringLiteral("DataLink"), QStringLiteral("DataFilePath")), layout().dataFolder);
}

TEST_F(Params, WhenTheAgentsFolderIsTheFilersBothDialogsEditOneFile)
{
    // With no agent folder set, the agent's dialog works on the filer's own settings file. The key
    // has to be emptied before the dialog is made.
    setIni(QStringLiteral("Params"), QStringLiteral("ZymAgentSystemPath"), QString());
    frmParams_ZymAgent dialog;
    edit(dialog, QStringLiteral("txtServerSystemPath"))->setText(QStringLiteral("/srv/shared/"));
    click(dialog, QStringLiteral("cmdSave"));
    // The value is read from the filer's file, although it was typed and saved in the agent's
    // dialog.
    EXPECT_EQ(iniValue(iniPath(), QStringLiteral("Params"), QStringLiteral("ServerSystemPath")), QStringLiteral("/srv/shared/"));
}

} // namespace
} // namespace zym::test
