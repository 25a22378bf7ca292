// Tests of the administration options and their other options on an office's real main file: the Param binding, the rules and reactions, the close, the list entries and the settings password.
#include "filer/options/OneWindow.h"
#include "filer/options/OptionsRules.h"
#include "filer/options/frmOptions.h"
#include "filer/options/frmOptionsOther.h"
#include "filer/options/frmHelpAbout.h"
#include "filer/options/frmHelpOverview.h"
#include "filer/options/frmOptionsDeveloper.h"
#include "filer/options/frmOptionsMy.h"
#include "filer/options/frmParams.h"
#include "filer/options/frmParams_ZymAgent.h"

#include "filer/core/FilerSettings.h"
#include "filer/core/FilerStartUp.h"
#include "filer/core/Globals.h"
#include "filer/core/SettingsLock.h"
#include "filer/lists/DestTree.h"
#include "filer/lists/MemoryTree.h"
#include "tests/filer/options/OptionsFixture.h"
#include "tests/support/WriteLockHolder.h"

#include "common/ParamSwitches.h"
#include "common/ProgramRules.h"

#include "platform/ini/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace zym::test {
namespace {

// Runs the reading with the agent's rules in force, as the agent reads its settings.
bool asTheAgent(const std::function<bool()> &reading)
{
    // The rules are program-wide state, so the reading has to run between the two installs. Its
    // result is kept in a local, because by the time the function returns the filer's rules are in
    // force again. They are installed by name, not restored from what was there before, so callers
    // are expected to be running under the filer's rules.
    installProgramRules(agentProgramRules());
    const bool value = reading();
    installProgramRules(filerProgramRules());
    return value;
}

// Whether the destination tree the filing screen builds holds the root.
bool treeShowsRoot(const QString &root)
{
    // A fresh tree is built on each call, so the answer reflects the settings stored at that
    // moment. The root's caption doubles as its key, and an index above zero counts as found.
    MemoryTree tree;
    Filer_BuildTreeDEST2_NEW_Roots(tree);
    return tree.indexOfKey(root) > 0;
}

// Base of the tests below. It adds direct writes to the Param table that bypass the dialogs, a
// comparison that tells a missing value from an empty one, and ways to open and click dialogs from
// a running event loop.
class Options : public OptionsFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: setParam writes into the office's main file, which it
        // takes from the fixture's layout.
        OptionsFixture::SetUp();
        // A row without a value, as Get_Param leaves a setting it has just added.
        setParam(QStringLiteral("FileUnreadYN"), QVariant());
    }
    void setParam(const QString &name, const QVariant &value)
    {
        // Deleting before inserting leaves exactly one row whether the setting had none or already
        // had a value. A null value gives a row that holds nothing, which is a different state
        // from no row at all. As no dialog is involved, tests also use this to play another
        // administrator saving meanwhile.
        runIn(layout().mainFile(), QStringLiteral("DELETE FROM Param WHERE ParamName = ?"), {name});
        runIn(layout().mainFile(), QStringLiteral("INSERT INTO Param (ParamName, ParamValue) VALUES (?, ?)"), {name, value});
    }
    void expectStored(const QString &name, const QVariant &stored) const
    {
        // Null and text are compared separately because both a null and an empty text turn into an
        // empty string. With the text comparison alone, a dialog that replaced a null by "" would
        // go unnoticed.
        const QVariant now = param(name);
        EXPECT_EQ(now.isNull(), stored.isNull()) << name.toStdString();
        EXPECT_EQ(now.toString(), stored.toString()) << name.toStdString();
    }
    // Menu entries are actions and not buttons, so they are triggered directly instead of clicked.
    static void trigger(const QWidget &dialog, const QString &name) { control<QAction>(dialog, name)->trigger(); }

    // The dialog as the menu opens it: one window, deleted when it closes, over a status line that
    // lets waiting events run, as the program's does.
    template <typename Dialog>
    Dialog *openAsTheMenuDoes()
    {
        m_ui.setStatusRunsEvents(true);
        // The window deletes itself after closing, so callers keep the result in a QPointer, which
        // turns null then, instead of a plain pointer that would dangle.
        return showOneWindow<Dialog>();
    }
    // A person's click: delivered from the event loop, which runs on after it.
    static void clickInEventLoop(QWidget *dialog, const QString &name)
    {
        // The button is looked up before the loop starts, while the dialog certainly exists. The
        // click itself may close the dialog and schedule its deletion.
        QPushButton *button = control<QPushButton>(*dialog, name);
        QEventLoop loop;
        // A zero timer fires once exec() is running, so the click is handled inside the loop.
        // Capturing by reference works because this function does not return before the lambda has
        // run and called quit().
        QTimer::singleShot(0, &loop, [&] {
            button->click();
            loop.quit();
        });
        loop.exec();
        // A deferred deletion can still be waiting in the queue when the local loop ends. Sending
        // these events explicitly deletes the closed window now, so that a caller's QPointer can
        // be tested for null straight after this returns.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// A switch of the two dialogs with every place a program acts on it: the filing screen's
// destination tree, the filer's own reading (its start-up, the favourites, the log-on, new job
// numbers) and the agent's filing, each read with that program's rules.
struct SwitchReader {
    // Object name of the check box. Without its first three letters, "chk", it is the name of the
    // Param row, so "chkAutoFileYN" leads to "AutoFileYN"; the tests rely on this for each entry.
    const char *box;
    // Each reading is paired with a caption that only serves the failure message. The readings are
    // functions, so they fetch the value when called and not when the table is built.
    std::vector<std::pair<const char *, std::function<bool()>>> readers;
};

// Builds the table afresh on each call. Two tests walk through it: one clicks each switch on and
// off, the other removes the values and compares what is shown with what is read.
std::vector<SwitchReader> switchReaders()
{
    using Reading = std::function<bool()>;
    // The inner lambda keeps a reference to the row and not a copy, so the row must outlive the
    // table. That holds for the named rows of the switches namespace passed below, but would not
    // for a temporary.
    const auto filer = [](const ParamSwitch &row) -> std::pair<const char *, Reading> {
        return {"the filer", [&row] { return paramSwitch(row); }};
    };
    // Same reading as the filer's, but wrapped so that the agent's rules are installed just for
    // its duration. One row can therefore be listed for both programs.
    const auto agent = [](const ParamSwitch &row) -> std::pair<const char *, Reading> {
        return {"the agent", [&row] { return asTheAgent([&row] { return paramSwitch(row); }); }};
    };
    // The caption is captured as a pointer, which is fine for the string literals passed here as
    // they live as long as the program. It serves both as the failure label and as the key looked
    // up in the tree.
    const auto root = [](const char *caption) -> std::pair<const char *, Reading> {
        return {caption, [=] { return treeShowsRoot(QString::fromLatin1(caption)); }};
    };
    namespace sw = switches;
    // A box can have several readers, and a root can have several boxes: "By Job/Discipline"
    // stands under both chkFileToJobStaffGroupYN and chkActivateStaffGroupYN. A test that changes
    // one of these two must therefore put the other in a known state, or the root may not follow
    // the switch under test.
    return {
        // The six groupings of the destination tree; a job's folder as the agent files into it.
        {"chkFileToClientJobYN", {root("By Client/Job"), filer(sw::kFileToClientJobYN), agent(sw::kFileToClientJobYN)}},
        {"chkFileToJobYN", {root("By Job"), filer(sw::kFileToJobYN), agent(sw::kFileToJobYN)}},
        {"chkFileToJobStaffGroupYN", {root("By Job/Discipline")}},
        {"chkFileToSupplierYN", {root("By Supplier")}},
        {"chkFileToProspectYN", {root("By Prospect/Contact")}},
        {"chkFileToAllCo", {root("By Company/Contact")}},
        // The agent's filing.
        {"chkFileToExploreYN", {agent(sw::kFileToExploreYN), filer(sw::kFileToExploreYN)}},
        {"chkFileToCRMYN", {agent(sw::kFileToCRMYN), filer(sw::kFileToCRMYN)}},
        {"chkFileToOutlookYN", {agent(sw::kFileToOutlookYN), filer(sw::kFileToOutlookYN)}},
        {"chkFileToOutlookPrivateFolderYN", {agent(sw::kFileToOutlookPrivateFolderYN)}},
        {"chkExplore_File_InternalYN", {agent(sw::kExplore_File_InternalYN), filer(sw::kExplore_File_InternalYN)}},
        {"chkHostedExchangeYN", {agent(sw::kHostedExchangeYN), filer(sw::kHostedExchangeYN)}},
        {"chkExchangeServerYN", {agent(sw::kExchangeServerYN), filer(sw::kExchangeServerYN)}},
        {"chkAutoFileYN", {agent(sw::kAutoFileYN)}},
        {"chkFileUnreadYN", {agent(sw::kFileUnReadYN), filer(sw::kFileUnReadYN)}},
        // The filer's own: new job numbers, the start-up's switches, the log-on. Disciplines are also
        // a root of the destination tree.
        {"chkAutoJobNoYN", {filer(sw::kAutoJobNoYN)}},
        {"chkActivateStaffGroupYN", {root("By Job/Discipline"), filer(sw::kActivateStaffGroupYN)}},
        {"chkUseDescriptorInFileNameYN", {filer(sw::kUseDescriptorInFileNameYN)}},
        {"chkZymTimerActivatedYN", {filer(sw::kZymTimerActivatedYN)}},
        {"chkStandAloneYN", {filer(sw::kStandAloneYN)}},
        // Read by no program today.
        {"chkSingleOutlookProfile", {filer(sw::kSingleOutlookProfile), agent(sw::kSingleOutlookProfile)}},
        {"chkOutlookPSTYN", {filer(sw::kOutlookPSTYN), agent(sw::kOutlookPSTYN)}},
    };
}

// Every place that acts on the switch reads it as expected.
void expectReadAs(const SwitchReader &sw, bool on)
{
    // EXPECT instead of ASSERT lets the loop go on after a mismatch, so one run names all the
    // readers that disagree.
    for (const auto &[who, read] : sw.readers)
        EXPECT_EQ(read(), on) << sw.box << " as read by " << who;
}

TEST_F(Options, ACheckBoxShowsTheStoredValueAsTheSwitchReadersDo)
{
    // On is "-1", "1" or "True". Off is "0", "False", an empty text, a text that is no truth
    // value, and null. For null this speaks of AutoFileYN alone: other switches, such as the two
    // job groupings, show on without a value.
    const std::pair<QVariant, bool> cases[] = {
        {QStringLiteral("-1"), true}, {QStringLiteral("1"), true},    {QStringLiteral("True"), true},
        {QStringLiteral("0"), false}, {QStringLiteral(""), false},    {QStringLiteral("abc"), false},
        {QVariant(), false},          {QStringLiteral("False"), false},
    };
    for (const auto &[stored, ticked] : cases) {
        SCOPED_TRACE(stored.toString().toStdString());
        setParam(QStringLiteral("AutoFileYN"), stored);
        // A new dialog for each case, made after the row is written, so that it loads the value
        // under test.
        frmOptions dialog;
        dialog.show();
        EXPECT_EQ(check(dialog, QStringLiteral("chkAutoFileYN"))->isChecked(), ticked);
        dialog.close();
        // An untouched close must keep the stored spelling: "1" or "True" shows as ticked but is
        // not rewritten as "-1", and "abc" or null is not turned into "0".
        expectStored(QStringLiteral("AutoFileYN"), stored);
    }
}

TEST_F(Options, OpeningAndClosingWritesNothing)
{
    // Both pairs hold values that exclude one another when clicked in the dialog. Loading them
    // must not set off that exclusion and count as a change by the user.
    setParam(QStringLiteral("FileToJobStaffGroupYN"), QStringLiteral("-1"));
    setParam(QStringLiteral("FileToClientJobYN"), QStringLiteral("-1"));
    setParam(QStringLiteral("ExchangeServerYN"), QStringLiteral("-1"));
    setParam(QStringLiteral("HostedExchangeYN"), QStringLiteral("-1"));
    // Blanks around the path are stored on purpose: a close that compared a trimmed text with the
    // raw stored one would see a difference here and write.
    setParam(QStringLiteral("DocPathJob"), QStringLiteral("  /jobs/  "));
    // With no row at all, opening the dialog must not add one, which the row count below checks.
    runIn(layout().mainFile(), QStringLiteral("DELETE FROM Param WHERE ParamName = 'ExchangeServerName'"));
    // Taken after the rows above are prepared, so any difference found later comes from the
    // dialogs.
    const auto before = officeFiles();
    // Closing by the window's own close and by the Close button are both tried, each on a new
    // dialog.
    for (const bool closeBox : {false, true}) {
        frmOptions dialog;
        dialog.show();
        if (closeBox)
            dialog.close();
        else
            click(dialog, QStringLiteral("cmdClose"));
    }
    frmOptionsOther other;
    other.show();
    other.close();
    EXPECT_EQ(changedFiles(before, officeFiles()), QStringList());
    EXPECT_EQ(paramRows(QStringLiteral("ExchangeServerName")), 0);
    // Besides the files, the shared flag for changed options and the filing screen's destination
    // tree must stay untouched when nothing was edited.
    EXPECT_FALSE(gfOptionsChangedYN);
    EXPECT_FALSE(m_screen.calls.contains(QStringLiteral("rebuildDestinationTree")));
}

TEST_F(Options, OnlyWhatTheUserChangedIsWritten)
{
    setParam(QStringLiteral("DocPathJob"), QStringLiteral("/jobs/"));
    setParam(QStringLiteral("ExchangeServerName"), QStringLiteral("mx1"));
    setParam(QStringLiteral("AutoFileYN"), QStringLiteral("0"));
    setParam(QStringLiteral("DocPathCompany"), QStringLiteral("/clients/"));
    runIn(layout().mainFile(), QStringLiteral("DELETE FROM Param WHERE ParamName = 'ZymTimerIntervalMinutes'"));
    frmOptions dialog;
    // Differs from the stored "/jobs/" only by the blanks around it, so "/jobs/" is still expected
    // after the close.
    edit(dialog, QStringLiteral("txtDocPathJob"))->setText(QStringLiteral(" /jobs/  "));
    edit(dialog, QStringLiteral("txtExchangeServerName"))->setText(QStringLiteral("mx2"));
    // Clearing a field is a change of its own: it stores an empty text and does not leave the old
    // path.
    edit(dialog, QStringLiteral("txtDocPathCompany"))->clear();
    // This setting's row was deleted above, so saving has to add one and not just update.
    edit(dialog, QStringLiteral("txtZymTimerIntervalMinutes"))->setText(QStringLiteral("20"));
    // Ticked and unticked again, the box ends as it was loaded, at "0". The comparison is with the
    // loaded state and not with whether the box was touched, so the "-1" stored by the other
    // administrator further down must survive this close.
    check(dialog, QStringLiteral("chkAutoFileYN"))->setChecked(true);
    check(dialog, QStringLiteral("chkAutoFileYN"))->setChecked(false);
    check(dialog, QStringLiteral("chkFileUnreadYN"))->setChecked(true);
    // The stored value of this switch is not set by the test, so the box is flipped from whatever
    // it shows. The local crm then holds the state the row must have after the close: "-1" for
    // ticked, "0" for unticked.
    check(dialog, QStringLiteral("chkFileToCRMYN"))->setChecked(!check(dialog, QStringLiteral("chkFileToCRMYN"))->isChecked());
    const bool crm = check(dialog, QStringLiteral("chkFileToCRMYN"))->isChecked();
    // Meanwhile another administrator changes a setting this dialog leaves alone.
    setParam(QStringLiteral("AutoFileYN"), QStringLiteral("-1"));
    click(dialog, QStringLiteral("cmdClose"));
    EXPECT_EQ(param(QStringLiteral("DocPathJob")), QStringLiteral("/jobs/"));
    EXPECT_EQ(param(QStringLiteral("ExchangeServerName")), QStringLiteral("mx2"));
    EXPECT_EQ(param(QStringLiteral("DocPathCompany")), QStringLiteral(""));
    EXPECT_EQ(param(QStringLiteral("ZymTimerIntervalMinutes")), QStringLiteral("20"));
    EXPECT_EQ(param(QStringLiteral("AutoFileYN")), QStringLiteral("-1"));
    EXPECT_EQ(param(QStringLiteral("FileUnreadYN")), QStringLiteral("-1"));
    EXPECT_EQ(param(QStringLiteral("FileToCRMYN")), crm ? QStringLiteral("-1") : QStringLiteral("0"));
}

// Two administrators change the same settings in their dialogs: the one who closes first saves
// them; the other one's close saves nothing of the window, tells which setting was changed and what
// it holds now, and leaves the window open with its values; a second Close puts them in place.
TEST_F(Options, ASettingAnotherAdministratorChangedMeanwhileIsToldAndNothingSavedUntilTheSecondClose)
{
    // Three situations in one window: a setting both change to different values, one both change
    // to the same value, and one changed only here. The first alone makes the close refuse, and
    // the refusal must hold back the other two as well.
    setParam(QStringLiteral("ExchangeServerName"), QStringLiteral("mx1"));
    setParam(QStringLiteral("AutoFileYN"), QStringLiteral("0"));
    setParam(QStringLiteral("DocPathJob"), QStringLiteral("/jobs/"));
    frmOptions dialog;
    dialog.show();
    edit(dialog, QStringLiteral("txtExchangeServerName"))->setText(QStringLiteral("mine"));
    check(dialog, QStringLiteral("chkAutoFileYN"))->setChecked(true);
    // Nobody else touches this path, yet it must stay "/jobs/" after the first Close, since the
    // window is saved as a whole or not at all.
    edit(dialog, QStringLiteral("txtDocPathJob"))->setText(QStringLiteral("/my-jobs/"));
    // The other administrator saved first.
    setParam(QStringLiteral("ExchangeServerName"), QStringLiteral("theirs"));
    setParam(QStringLiteral("AutoFileYN"), QStringLiteral("-1"));
    // Clears the recorded boxes so that the counts below start from the first Close.
    m_ui.reset();

    click(dialog, QStringLiteral("cmdClose"));

    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(param(QStringLiteral("ExchangeServerName")), QStringLiteral("theirs"));
    EXPECT_EQ(param(QStringLiteral("AutoFileYN")), QStringLiteral("-1"));
    EXPECT_EQ(param(QStringLiteral("DocPathJob")), QStringLiteral("/jobs/"));
    const QStringList errors = refusedCloses();
    // ASSERT, because first() on an empty list is not allowed and the checks below use it.
    ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors.first().contains(QStringLiteral("ExchangeServerName: now \"theirs\""))) << errors.first().toStdString();
    // Ticked here and there alike: nothing to tell.
    EXPECT_FALSE(errors.first().contains(QStringLiteral("AutoFile"))) << errors.first().toStdString();
    // The refused window keeps what the user typed and does not reload the other administrator's
    // value.
    EXPECT_EQ(edit(dialog, QStringLiteral("txtExchangeServerName"))->text(), QStringLiteral("mine"));

    // Nothing changed in the file since the refusal, and the user has been told of "theirs", so
    // this Close goes through and replaces it with "mine".
    click(dialog, QStringLiteral("cmdClose"));

    EXPECT_FALSE(dialog.isVisible());
    // Still the one box from the first Close, so the second one passed without a message.
    EXPECT_EQ(refusedCloses().size(), 1);
    EXPECT_EQ(param(QStringLiteral("ExchangeServerName")), QStringLiteral("mine"));
    EXPECT_EQ(param(QStringLiteral("AutoFileYN")), QStringLiteral("-1"));
    EXPECT_EQ(param(QStringLiteral("DocPathJob")), QStringLiteral("/my-jobs/"));
}

// Each switch clicked on, and then off, in the dialog the menu opens and closed with its Close
// button: the next opening shows it so, and the program that acts on it reads it so.
TEST_F(Options, EverySwitchClickedOnOrOffIsSavedAtTheCloseAndReadSoByThePrograms)
{
    // Clicking one switch can alter another: ticking chkFileToJobStaffGroupYN stores
    // ActivateStaffGroupYN at once. The rows of all listed switches are therefore reset before
    // each one is tried.
    for (const SwitchReader &sw : switchReaders()) {
        SCOPED_TRACE(sw.box);
        const QString box = QString::fromLatin1(sw.box);
        const QString name = box.mid(3);
        const bool inOther = box == QLatin1String("chkExplore_File_InternalYN");
        // The other switches as a new office leaves them, whatever the switch before left: a tree
        // root that two switches govern shows as this one says.
        for (const SwitchReader &other : switchReaders())
            runIn(layout().mainFile(), QStringLiteral("DELETE FROM Param WHERE ParamName = ?"),
                  {QString::fromLatin1(other.box).mid(3)});
        // The boxes that govern whether others can be clicked at all.
        setParam(QStringLiteral("FileToExploreYN"), QStringLiteral("-1"));
        // While this is on, the Exchange, hosted Exchange and PST boxes are disabled and a click
        // on them would do nothing. In the same way, FileToExploreYN has to be on for the
        // descriptor and discipline sub-folder boxes.
        setParam(QStringLiteral("SingleOutlookProfile"), QStringLiteral("0"));
        // Written last, so the switch under test starts off even when it is itself one of the two
        // governing switches set just above.
        setParam(name, QStringLiteral("0"));
        // The first round starts from the "0" stored above, the second from the "-1" the first one
        // saved, so each click really changes the state.
        for (const bool on : {true, false}) {
            // The casts bring the two dialog types to one common type, which the conditional
            // expression needs. Closing deletes the dialog, hence the QPointer.
            QPointer<QDialog> dialog = inOther ? static_cast<QDialog *>(openAsTheMenuDoes<frmOptionsOther>())
                                               : static_cast<QDialog *>(openAsTheMenuDoes<frmOptions>());
            // A click only flips the box. If it already showed the wanted state, the click would
            // take it the wrong way and the later failures would mislead, so the test stops here.
            ASSERT_NE(check(*dialog, box)->isChecked(), on);
            check(*dialog, box)->click();
            clickInEventLoop(dialog, QStringLiteral("cmdClose"));
            EXPECT_TRUE(dialog.isNull());
            EXPECT_EQ(param(name), on ? QStringLiteral("-1") : QStringLiteral("0"));

            // A second window built from the file shows that the value was stored and is loaded
            // again. It is closed untouched, so the readers then see what the first close saved.
            QPointer<QDialog> again = inOther ? static_cast<QDialog *>(openAsTheMenuDoes<frmOptionsOther>())
                                              : static_cast<QDialog *>(openAsTheMenuDoes<frmOptions>());
            EXPECT_EQ(check(*again, box)->isChecked(), on);
            clickInEventLoop(again, QStringLiteral("cmdClose"));
            expectReadAs(sw, on);
        }
    }
    // Checked once at the end: no opening, click or close for any switch may have shown an error
    // box.
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
}

// A switch that holds nothing (no row, or a row without a value) shows as the filing screen's tree
// and the agent's filing act on it, and closing the dialogs untouched leaves it so.
TEST_F(Options, ANullSwitchShowsAsTheProgramsActOnItAndStaysNull)
{
    // A missing row and a row with a null value are separate states in the table, and both have to
    // be read alike by dialog and programs.
    for (const bool noRow : {true, false}) {
        SCOPED_TRACE(noRow ? "no row" : "a row without a value");
        for (const SwitchReader &sw : switchReaders()) {
            const QString name = QString::fromLatin1(sw.box).mid(3);
            runIn(layout().mainFile(), QStringLiteral("DELETE FROM Param WHERE ParamName = ?"), {name});
            if (!noRow)
                setParam(name, QVariant());
        }
        // Taken once all the switches are emptied, so that the comparison below covers just the
        // two dialogs' opening and closing.
        const auto before = officeFiles();
        QHash<QString, bool> shownTicked;
        {
            frmOptions admin;
            frmOptionsOther other;
            for (const SwitchReader &sw : switchReaders()) {
                const QString box = QString::fromLatin1(sw.box);
                // A switch may have its box in one dialog or in both. findChild gives null where
                // it is absent, and where both have it they must show the same state.
                for (const QDialog *dialog : {static_cast<const QDialog *>(&admin), static_cast<const QDialog *>(&other)}) {
                    if (const auto *shownBox = dialog->findChild<QCheckBox *>(box)) {
                        if (shownTicked.contains(box)) {
                            EXPECT_EQ(shownBox->isChecked(), shownTicked.value(box)) << sw.box;
                        }
                        shownTicked.insert(box, shownBox->isChecked());
                    }
                }
            }
            // Both dialogs are closed, and destroyed at the end of this block, before the files
            // are compared.
            other.close();
            admin.close();
        }
        EXPECT_EQ(changedFiles(before, officeFiles()), QStringList());
        for (const SwitchReader &sw : switchReaders()) {
            // Guards the lookup below: value() gives false for a missing key, so a switch with no
            // box in either dialog would otherwise pass as one shown off.
            ASSERT_TRUE(shownTicked.contains(QString::fromLatin1(sw.box))) << sw.box;
            // The expected state is what the dialog showed, not a fixed on or off, because
            // switches differ in what they mean without a value.
            expectReadAs(sw, shownTicked.value(QString::fromLatin1(sw.box)));
        }
    }
}

// The other options opened from the administration options are a window of their own: each saves
// its own changes by its own close, whichever of the two closes first.
TEST_F(Options, TheOtherOptionsSaveByTheirOwnCloseWhicheverClosesFirst)
{
    for (const bool adminFirst : {true, false}) {
        SCOPED_TRACE(adminFirst ? "administration options closed first" : "other options closed first");
        setParam(QStringLiteral("AutoJobNoYN"), QStringLiteral("0"));
        setParam(QStringLiteral("FileUnreadYN"), QStringLiteral("0"));
        setParam(QStringLiteral("ExploreFolderName_Mail"), QStringLiteral("Mail"));
        // Both windows are opened through the same steps a user takes, so the other options belong
        // to the administration options and not to the test.
        QPointer<frmOptions> admin = openAsTheMenuDoes<frmOptions>();
        clickInEventLoop(admin, QStringLiteral("cmdOptionsOther"));
        // The other options are a child of the administration options, which is how they are found
        // here. It also means that deleting the parent deletes them, whether or not they were
        // saved.
        QPointer<frmOptionsOther> other = admin->findChild<frmOptionsOther *>();
        ASSERT_FALSE(other.isNull());
        bool otherClosed = false;
        // A null pointer alone would not prove a proper close, since the window also vanishes with
        // its parent. The finished signal shows that it went through its own close, which is where
        // it saves.
        QObject::connect(other, &QDialog::finished, [&otherClosed] { otherClosed = true; });
        check(*other, QStringLiteral("chkAutoJobNoYN"))->click();
        edit(*other, QStringLiteral("txtExploreFolderName_Mail"))->setText(QStringLiteral("Post"));
        check(*admin, QStringLiteral("chkFileUnreadYN"))->click();
        if (adminFirst) {
            // Just the administration options are clicked shut here. The other options must be
            // closed and saved along with them, which the shared checks below cover for both
            // orders.
            clickInEventLoop(admin, QStringLiteral("cmdClose"));
        } else {
            clickInEventLoop(other, QStringLiteral("cmdClose"));
            clickInEventLoop(admin, QStringLiteral("cmdClose"));
        }
        EXPECT_TRUE(otherClosed);
        EXPECT_TRUE(admin.isNull());
        EXPECT_TRUE(other.isNull());
        // The administration options' own box of the same switch was left alone: it undoes nothing.
        EXPECT_EQ(param(QStringLiteral("AutoJobNoYN")), QStringLiteral("-1"));
        EXPECT_EQ(param(QStringLiteral("ExploreFolderName_Mail")), QStringLiteral("Post"));
        EXPECT_EQ(param(QStringLiteral("FileUnreadYN")), QStringLiteral("-1"));
    }
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
}

// Quitting the filer closes the option windows still open as their own close does: what the user
// changed in them is saved before the data files close, not dropped with the windows.
TEST_F(Options, QuittingTheFilerWithTheOptionsOpenSavesThemAsTheirCloseDoes)
{
    setParam(QStringLiteral("AutoJobNoYN"), QStringLiteral("0"));
    setParam(QStringLiteral("FileUnreadYN"), QStringLiteral("0"));
    QPointer<frmOptions> admin = openAsTheMenuDoes<frmOptions>();
    clickInEventLoop(admin, QStringLiteral("cmdOptionsOther"));
    QPointer<frmOptionsOther> other = admin->findChild<frmOptionsOther *>();
    ASSERT_FALSE(other.isNull());
    check(*other, QStringLiteral("chkAutoJobNoYN"))->click();
    check(*admin, QStringLiteral("chkFileUnreadYN"))->click();

    // Neither window's Close button is clicked: the quit alone has to close and save both.
    zQUIT(false);
    // Outside a running loop the deferred deletions stay queued, so they are sent here before the
    // pointers are tested.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(filerProgramEnded());
    EXPECT_TRUE(admin.isNull());
    EXPECT_TRUE(other.isNull());
    EXPECT_EQ(param(QStringLiteral("AutoJobNoYN")), QStringLiteral("-1"));
    EXPECT_EQ(param(QStringLiteral("FileUnreadYN")), QStringLiteral("-1"));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
}

// Each other settings window whose file cannot be written when it closes (another program holds
// the main file past the wait; a settings file made read-only) writes nothing, says so in one box and
// stays open with the user's values; once the file can be written, the next Close or Save writes
// them all, and nothing before that.
TEST_F(Options, EverySettingsWindowWhoseFileCannotBeWrittenStaysOpenWithItsValuesUntilItCan)
{
    setParam(QStringLiteral("OutlookFolder_Inbox_Junk"), QStringLiteral("Junk"));
    setParam(QStringLiteral("AutoJobNoYN"), QStringLiteral("0"));
    setIni(QStringLiteral("Params"), QStringLiteral("FilterAgeDays"), QStringLiteral("5"));
    setIni(QStringLiteral("Params"), QStringLiteral("DebugModeYN"), QStringLiteral("NO"));
    setIni(QStringLiteral("Params"), QStringLiteral("UseShellExecuteYN"), QStringLiteral("NO"));
    const QString agentIni = agentIniPath();
    ASSERT_TRUE(IniFile(agentIni).write(QStringLiteral("Params"), QStringLiteral("DebugModeYN"), QStringLiteral("NO")).ok());
    ASSERT_TRUE(IniFile(agentIni).write(QStringLiteral("Params"), QStringLiteral("ServerSystemPath"), QStringLiteral("/srv/")).ok());
    // Takes the write permission from everybody, and gives it back to the owner alone. Reading
    // stays possible throughout, so the window can load and the test can check the file while it
    // is blocked.
    const auto readOnly = [](const QString &file, bool on) {
        QFile::setPermissions(file, on ? QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther
                                       : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    };
    // Declared outside the table because two of its functions share it: one takes the lock on the
    // main file, the other releases it.
    std::unique_ptr<WriteLockHolder> holder;
    // One row per window: how to open and change it, which button saves, how to block and unblock
    // its file, and what the file holds before and after. The loop below runs the same steps for
    // each row.
    struct Window {
        const char *name;
        std::function<QDialog *()> open;
        std::function<void(QDialog &)> change;
        const char *button;
        std::function<void()> spoil;
        std::function<void()> setRight;
        QString held; // the file named in the box
        // Reads two settings back as one text with a blank between, for example "Junk 0". A save
        // that wrote just one of the two would give "Spam 0" or "Junk -1" and match neither the
        // before nor the after text.
        std::function<QString()> stored;
        QString before;
        QString after;
    };
    const QString filerIni = iniPath();
    // The rows run in this order and build on each other. The third leaves the agent's DebugModeYN
    // at YES, and the fourth expects that in its "NO YES" before clicking it off.
    const Window windows[] = {
        {"the other administration options", [] { return new frmOptionsOther; },
         [](QDialog &w) {
             edit(w, QStringLiteral("txtOutlookFolder_Inbox_Junk"))->setText(QStringLiteral("Spam"));
             check(w, QStringLiteral("chkAutoJobNoYN"))->click();
         },
         "cmdClose",
         [&] {
             holder = std::make_unique<WriteLockHolder>(layout().mainFile());
             // An ASSERT inside a lambda leaves just the lambda. Without the lock the loop would
             // go on, and the save would then succeed where a refusal is expected.
             ASSERT_TRUE(holder->holding());
         },
         [&] { ASSERT_TRUE(holder->release()); }, layout().mainFile(),
         [this] {
             return param(QStringLiteral("OutlookFolder_Inbox_Junk")).toString() + QLatin1Char(' ') +
                    param(QStringLiteral("AutoJobNoYN")).toString();
         },
         QStringLiteral("Junk 0"), QStringLiteral("Spam -1")},
        {"the filer's system parameters", [] { return new frmParams; },
         [](QDialog &w) {
             edit(w, QStringLiteral("txtFilterAgeDays"))->setText(QStringLiteral("9"));
             check(w, QStringLiteral("chkDebugModeYN"))->click();
         },
         "cmdSave", [&] { readOnly(filerIni, true); }, [&] { readOnly(filerIni, false); }, filerIni,
         [this, filerIni] {
             return iniValue(filerIni, QStringLiteral("Params"), QStringLiteral("FilterAgeDays")) + QLatin1Char(' ') +
                    iniValue(filerIni, QStringLiteral("Params"), QStringLiteral("DebugModeYN"));
         },
         QStringLiteral("5 NO"), QStringLiteral("9 YES")},
        {"the agent's system parameters", [] { return new frmParams_ZymAgent; },
         [](QDialog &w) {
             edit(w, QStringLiteral("txtServerSystemPath"))->setText(QStringLiteral("/srv/elsewhere/"));
             check(w, QStringLiteral("chkDebugModeYN"))->click();
         },
         "cmdSave", [&] { readOnly(agentIni, true); }, [&] { readOnly(agentIni, false); }, agentIni,
         [this, agentIni] {
             return iniValue(agentIni, QStringLiteral("Params"), QStringLiteral("ServerSystemPath")) + QLatin1Char(' ') +
                    iniValue(agentIni, QStringLiteral("Params"), QStringLiteral("DebugModeYN"));
         },
         QStringLiteral("/srv/ NO"), QStringLiteral("/srv/elsewhere/ YES")},
        // After the two above: the agent's debug switch is on.
        {"the developer options", [] { return new frmOptionsDeveloper; },
         [](QDialog &w) {
             // The two boxes belong to different files: the first to the filer's settings file,
             // the second to the agent's. Only the filer's is made read-only, so the refused save
             // must also keep the agent's writable file at YES. "NO NO" after the first click
             // would mean a half-saved window.
             check(w, QStringLiteral("iniUseShellExecuteYN"))->click();
             check(w, QStringLiteral("iniDebugMode_ZymAgentYN"))->click();
         },
         "cmdClose", [&] { readOnly(filerIni, true); }, [&] { readOnly(filerIni, false); }, filerIni,
         [this, filerIni, agentIni] {
             return iniValue(filerIni, QStringLiteral("Params"), QStringLiteral("UseShellExecuteYN")) + QLatin1Char(' ') +
                    iniValue(agentIni, QStringLiteral("Params"), QStringLiteral("DebugModeYN"));
         },
         QStringLiteral("NO YES"), QStringLiteral("YES NO")},
    };
    for (const Window &w : windows) {
        SCOPED_TRACE(w.name);
        // Starts the count of refused closes anew for each window, so exactly one is expected
        // whatever came before.
        m_ui.reset();
        // Stops at once if the starting values are not the expected ones, as the comparison after
        // the refusal would mean nothing.
        ASSERT_EQ(w.stored(), w.before);
        std::unique_ptr<QDialog> window(w.open());
        window->show();
        w.change(*window);
        // The file is blocked after the window has loaded and been edited, so it is the save that
        // fails and not the opening.
        w.spoil();

        click(*window, QString::fromLatin1(w.button));

        EXPECT_TRUE(window->isVisible());
        const QStringList errors = refusedCloses();
        ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('|')).toStdString();
        // The box has to name the file that could not be written, so the user knows what to free.
        EXPECT_TRUE(errors.first().contains(w.held)) << errors.first().toStdString();
        EXPECT_EQ(w.stored(), w.before);

        w.setRight();
        click(*window, QString::fromLatin1(w.button));

        EXPECT_FALSE(window->isVisible());
        // The count stays at one, so the save after unblocking raised no further box.
        EXPECT_EQ(refusedCloses().size(), 1) << refusedCloses().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(w.stored(), w.after);
    }
}

// A write that fails half-way through the close (here a rule of the office's file refuses the
// second setting) leaves none of the window's changes in the file, the first one neither; the
// window stays open, and once the rule is gone the next Close writes them all.
TEST_F(Options, AWriteRefusedHalfWayLeavesNoneOfTheWindowsChanges)
{
    // Both rows must exist before the close, since the trigger created next fires on an update and
    // not on an insert.
    setParam(QStringLiteral("AutoFileYN"), QStringLiteral("0"));
    setParam(QStringLiteral("FileUnreadYN"), QStringLiteral("0"));
    // In SQLite, ABORT undoes just the failing statement and keeps earlier changes of the same
    // transaction. That AutoFileYN is still "0" afterwards therefore shows that the close itself
    // takes back what it had already written.
    runIn(layout().mainFile(), QStringLiteral("CREATE TRIGGER refuse_unread BEFORE UPDATE ON Param WHEN NEW.ParamName = "
                                              "'FileUnreadYN' BEGIN SELECT RAISE(ABORT, 'refused by the office'); END"));
    frmOptions dialog;
    dialog.show();
    check(dialog, QStringLiteral("chkAutoFileYN"))->click();
    check(dialog, QStringLiteral("chkFileUnreadYN"))->click();
    m_ui.reset();

    click(dialog, QStringLiteral("cmdClose"));

    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(param(QStringLiteral("AutoFileYN")), QStringLiteral("0"));
    EXPECT_EQ(param(QStringLiteral("FileUnreadYN")), QStringLiteral("0"));
    ASSERT_EQ(refusedCloses().size(), 1) << refusedCloses().join(QLatin1Char('|')).toStdString();
    // The trigger's own text must reach the user, so the reason for the refusal is not lost behind
    // a general message.
    EXPECT_TRUE(refusedCloses().first().contains(QStringLiteral("refused by the office")))
        << refusedCloses().first().toStdString();

    runIn(layout().mainFile(), QStringLiteral("DROP TRIGGER refuse_unread"));
    click(dialog, QStringLiteral("cmdClose"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(param(QStringLiteral("AutoFileYN")), QStringLiteral("-1"));
    EXPECT_EQ(param(QStringLiteral("FileUnreadYN")), QStringLiteral("-1"));
    EXPECT_EQ(refusedCloses().size(), 1);
}

TEST_F(Options, EnablingRules)
{
    // Tests the rules as a plain function, without a dialog: ticked boxes go in, and a map from
    // control name to enabled comes out.
    struct Case {
        QStringList ticked;
        QStringList enabled;
        QStringList disabled;
    };
    // The lists are samples and not the full result. In the last case the server name stays
    // enabled although the Exchange box is disabled by the single profile: the text depends on
    // that box being ticked, not on its being clickable.
    const Case cases[] = {
        {{},
         {"chkExchangeServerYN", "chkHostedExchangeYN", "chkOutlookPSTYN", "chkFileToClientJobYN", "chkFileToJobStaffGroupYN"},
         {"txtZymTimerIntervalMinutes", "txtDocPathCompany", "txtDocPathJob", "chkUseDescriptorInFileNameYN",
          "chkActivateStaffGroupYN", "txtExchangeServerName"}},
        {{"chkZymTimerActivatedYN"}, {"txtZymTimerIntervalMinutes"}, {"txtDocPathCompany"}},
        {{"chkFileToExploreYN"},
         {"txtDocPathCompany", "txtDocPathJob", "chkUseDescriptorInFileNameYN", "chkActivateStaffGroupYN"},
         {"txtZymTimerIntervalMinutes"}},
        {{"chkExchangeServerYN"}, {"txtExchangeServerName", "chkExchangeServerYN"}, {}},
        {{"chkSingleOutlookProfile", "chkExchangeServerYN"},
         {"txtExchangeServerName", "chkFileToClientJobYN"},
         {"chkExchangeServerYN", "chkHostedExchangeYN", "chkOutlookPSTYN"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ticked.join(QLatin1Char(',')).toStdString());
        // Holds the ticked boxes only; a box left out counts as unticked, so the first case with
        // an empty set stands for a dialog with nothing ticked.
        TickedBoxes ticked;
        for (const QString &box : c.ticked)
            ticked.insert(box, true);
        const QHash<QString, bool> enabled = optionsEnabled(ticked);
        // value() gives false for an unknown name, so a control missing from the result fails here
        // too.
        for (const QString &name : c.enabled)
            EXPECT_TRUE(enabled.value(name)) << name.toStdString();
        for (const QString &name : c.disabled) {
            // The reverse trap: a missing name must not pass as disabled. It is checked for
            // outright, and the default of true makes the next line fail as well.
            EXPECT_TRUE(enabled.contains(name)) << name.toStdString();
            EXPECT_FALSE(enabled.value(name, true)) << name.toStdString();
        }
    }
}

// The user's clicks, one after another, and what the dialog shows after each.
TEST_F(Options, BoxesThatExcludeOneAnotherAndTheRulesFollowingThem)
{
    // The expectations of a step name just the controls that matter to it. Controls not listed are
    // not checked.
    struct Step {
        const char *tick; // ticked now (a leading "-": unticked)
        QStringList ticked;
        QStringList unticked;
        QStringList enabled;
        QStringList disabled;
    };
    // The steps share one dialog and build on each other. The PST box ticked in the third step
    // stays ticked, though disabled, while the single profile is on in the fourth, and is still
    // ticked when the fifth switches the profile off.
    const Step steps[] = {
        {"chkExchangeServerYN", {"chkExchangeServerYN"}, {"chkHostedExchangeYN", "chkOutlookPSTYN"}, {"txtExchangeServerName"}, {}},
        {"chkHostedExchangeYN", {"chkHostedExchangeYN"}, {"chkExchangeServerYN", "chkOutlookPSTYN"}, {}, {"txtExchangeServerName"}},
        {"chkOutlookPSTYN", {"chkOutlookPSTYN"}, {"chkExchangeServerYN", "chkHostedExchangeYN"}, {}, {}},
        {"chkSingleOutlookProfile", {"chkOutlookPSTYN", "chkSingleOutlookProfile"}, {}, {},
         {"chkExchangeServerYN", "chkHostedExchangeYN", "chkOutlookPSTYN"}},
        {"-chkSingleOutlookProfile", {"chkOutlookPSTYN"}, {}, {"chkExchangeServerYN", "chkHostedExchangeYN"}, {}},
        {"chkFileToClientJobYN", {"chkFileToClientJobYN"}, {"chkFileToJobStaffGroupYN"}, {}, {}},
        {"chkFileToJobStaffGroupYN", {"chkFileToJobStaffGroupYN"}, {"chkFileToClientJobYN"}, {}, {}},
        {"chkFileToExploreYN", {}, {}, {"txtDocPathCompany", "chkActivateStaffGroupYN"}, {}},
        {"chkZymTimerActivatedYN", {}, {}, {"txtZymTimerIntervalMinutes"}, {}},
    };
    // Both switched off: without a value they show on, as the destination tree takes them.
    setParam(QStringLiteral("FileToClientJobYN"), QStringLiteral("0"));
    setParam(QStringLiteral("FileToJobStaffGroupYN"), QStringLiteral("0"));
    // Created once outside the loop, since each step starts from the state the previous one left.
    frmOptions dialog;
    for (const Step &step : steps) {
        QString name = QString::fromLatin1(step.tick);
        const bool on = !name.startsWith(QLatin1Char('-'));
        if (!on)
            name = name.mid(1);
        SCOPED_TRACE(step.tick);
        // setChecked raises the toggled signal that the rules can react to, but unlike a click it
        // would also work on a disabled box.
        check(dialog, name)->setChecked(on);
        for (const QString &box : step.ticked)
            EXPECT_TRUE(check(dialog, box)->isChecked()) << box.toStdString();
        for (const QString &box : step.unticked)
            EXPECT_FALSE(check(dialog, box)->isChecked()) << box.toStdString();
        for (const QString &c : step.enabled)
            EXPECT_TRUE(control<QWidget>(dialog, c)->isEnabled()) << c.toStdString();
        for (const QString &c : step.disabled)
            EXPECT_FALSE(control<QWidget>(dialog, c)->isEnabled()) << c.toStdString();
    }
}

TEST_F(Options, FilingToDisciplinesActivatesTheirSubFoldersAtOnce)
{
    // Both start at "0", so the tick below is a real change and the stored "-1" can come from it
    // alone.
    setParam(QStringLiteral("ActivateStaffGroupYN"), QStringLiteral("0"));
    setParam(QStringLiteral("FileToJobStaffGroupYN"), QStringLiteral("0"));
    frmOptions dialog;
    check(dialog, QStringLiteral("chkFileToJobStaffGroupYN"))->setChecked(true);
    // Read while the dialog is still open and no Close was clicked, so the value was written by
    // the tick itself.
    EXPECT_EQ(param(QStringLiteral("ActivateStaffGroupYN")), QStringLiteral("-1"));
    // Put back to "0" to see whether unticking writes anything: the reaction works in one
    // direction, and switching the grouping off must leave the sub-folders' setting alone.
    setParam(QStringLiteral("ActivateStaffGroupYN"), QStringLiteral("0"));
    check(dialog, QStringLiteral("chkFileToJobStaffGroupYN"))->setChecked(false);
    EXPECT_EQ(param(QStringLiteral("ActivateStaffGroupYN")), QStringLiteral("0"));
}

// Switched on at once while another program holds the main file past the wait: one box says the
// discipline sub-folders could not be switched on now, the dialog shows them on, and its Close
// stores them with the switch that asked for them.
TEST_F(Options, DisciplineSubFoldersThatCannotBeSwitchedOnAtOnceGoInWithTheClose)
{
    setParam(QStringLiteral("ActivateStaffGroupYN"), QStringLiteral("0"));
    setParam(QStringLiteral("FileToJobStaffGroupYN"), QStringLiteral("0"));
    frmOptions dialog;
    dialog.show();
    m_ui.reset();
    {
        // The lock lasts for this block only. It is in place before the click, so the immediate
        // write runs into it, and gone before the Close further down.
        WriteLockHolder other(layout().mainFile());
        ASSERT_TRUE(other.holding());
        check(dialog, QStringLiteral("chkFileToJobStaffGroupYN"))->click();
    }
    const QStringList errors = shown(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(errors.first().contains(QStringLiteral("kept %1 in use").arg(layout().mainFile()))) << errors.first().toStdString();
    // The message is meant for the office's users, so it names the file in use and shows no
    // database wording.
    EXPECT_FALSE(errors.first().contains(QStringLiteral("SQL"))) << errors.first().toStdString();
    // File and dialog differ on purpose at this point: the row is still "0" while the box is
    // ticked. The next Close has to see that difference and store it.
    EXPECT_EQ(param(QStringLiteral("ActivateStaffGroupYN")), QStringLiteral("0"));
    EXPECT_TRUE(check(dialog, QStringLiteral("chkActivateStaffGroupYN"))->isChecked());

    click(dialog, QStringLiteral("cmdClose"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(param(QStringLiteral("ActivateStaffGroupYN")), QStringLiteral("-1"));
    EXPECT_EQ(param(QStringLiteral("FileToJobStaffGroupYN")), QStringLiteral("-1"));
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
}

TEST_F(Options, ClosingAfterAGroupingSwitchChangedRebuildsTheDestinationTree)
{
    {
        // Counter-check with a switch that is no grouping: changing it must not cause a rebuild.
        frmOptions dialog;
        dialog.show();
        check(dialog, QStringLiteral("chkAutoFileYN"))->setChecked(true);
        dialog.close();
    }
    EXPECT_FALSE(m_screen.calls.contains(QStringLiteral("rebuildDestinationTree")));
    for (const char *grouping : {"chkFileToJobYN", "chkFileToClientJobYN", "chkFileToJobStaffGroupYN", "chkFileToAllCo",
                                 "chkFileToSupplierYN", "chkFileToProspectYN"}) {
        SCOPED_TRACE(grouping);
        // The flag and the recorded calls outlive a dialog, so both are cleared for each grouping.
        // Otherwise a rebuild from the round before could satisfy the check.
        gfOptionsChangedYN = false;
        m_screen.calls.clear();
        frmOptions dialog;
        dialog.show();
        // Flipping the box makes a change whatever the stored value is, including the groupings
        // that show on without one.
        check(dialog, QString::fromLatin1(grouping))->toggle();
        dialog.close();
        // Compares the whole list of calls, so a second rebuild or another call to the screen
        // fails as well as a missing one.
        EXPECT_EQ(m_screen.calls, QStringList{QStringLiteral("rebuildDestinationTree")});
    }
}

TEST_F(Options, TheUsersAndMailboxesEntriesShowTheirLists)
{
    frmOptions dialog;
    // The entry works through shared state: it sets the sort field and then has the filing screen
    // build its source tree for the list, with 9 for the users and 6 for the mailboxes.
    trigger(dialog, QStringLiteral("optUsers"));
    EXPECT_EQ(gsSortField, QStringLiteral("DeactivatedYN DESC, UserID"));
    trigger(dialog, QStringLiteral("optMailboxes"));
    EXPECT_EQ(gnListMode, 6);
    EXPECT_EQ(gsSortField, QStringLiteral("SynchActiveYN ASC, MailboxName"));
    EXPECT_EQ(m_screen.calls, (QStringList{QStringLiteral("zBuildTreeSOURCE(9)"), QStringLiteral("zBuildTreeSOURCE(6)")}));
}

TEST_F(Options, TheButtonsAskBeforeTheyActAndOtherOpensBesideTheDialog)
{
    frmOptions dialog;
    dialog.show();
    // The answer is queued before the click, because the question is asked while the click is
    // being handled. It is a refusal, so the set-up is not carried out.
    m_ui.queueConfirm(false);
    click(dialog, QStringLiteral("cmdSystemSetUp"));
    EXPECT_EQ(shown(UiCallKind::Confirm), QStringList{QStringLiteral("Do Initial System Set-Up. This will create the "
                                                                     "Explore and Outlook folders if required")});
    click(dialog, QStringLiteral("cmdOptionsOther"));
    auto *other = dialog.findChild<frmOptionsOther *>();
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->isVisible());
    // Not modal, so the administration options remain usable beside it.
    EXPECT_FALSE(other->isModal());
    EXPECT_TRUE(other->mfLoadedYN());
    other->close();
    dialog.close();
}

// On a screen of 800 by 600 every dialog of the options menus fits the screen, and each of its
// buttons and boxes is in the dialog or can be scrolled to.
TEST_F(Options, EveryDialogFitsASmallScreenAndEveryControlCanBeReached)
{
    // Factories instead of finished dialogs, so each one is built only when its turn comes and is
    // gone before the next.
    const std::vector<std::pair<const char *, std::function<QDialog *()>>> dialogs{
        {"frmOptions", [] { return new frmOptions; }},
        {"frmOptionsOther", [] { return new frmOptionsOther; }},
        {"frmOptionsMy", [] { return new frmOptionsMy; }},
        {"frmOptionsDeveloper", [] { return new frmOptionsDeveloper; }},
        {"frmParams", [] { return new frmParams; }},
        {"frmParams_ZymAgent", [] { return new frmParams_ZymAgent; }},
        {"frmHelpAbout", [] { return new frmHelpAbout; }},
        {"frmHelpOverview", [] { return new frmHelpOverview; }},
    };
    for (const auto &[name, make] : dialogs) {
        std::unique_ptr<QDialog> dialog(make());
        dialog->show();
        // Shrinks the dialog to the small screen but never enlarges it. Qt does not resize a
        // window below its minimum size, so a dialog that needs more than 800 by 600 stays larger
        // and fails the checks below.
        dialog->resize(std::min(dialog->width(), 800), std::min(dialog->height(), 600));
        QApplication::processEvents();
        EXPECT_LE(dialog->width(), 800) << name;
        EXPECT_LE(dialog->height(), 600) << name;
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            // Buttons hidden within the dialog are skipped, as nobody has to reach them.
            if (!button->isVisibleTo(dialog.get()))
                continue;
            // Climbs from the button to the nearest scroll area around it and scrolls the button
            // into view there. A button in no scroll area is measured where it stands.
            for (QWidget *up = button->parentWidget(); up && up != dialog.get(); up = up->parentWidget()) {
                if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                    scroll->ensureWidgetVisible(button, 0, 0);
                    QApplication::processEvents();
                    break;
                }
            }
            // Computed after the scrolling, in the dialog's coordinates. The whole button must lie
            // inside: at y 590 with a height of 30 it would end at 619, outside a dialog 600 high
            // whose last row is 599.
            const QRect shown(button->mapTo(dialog.get(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(dialog->rect().contains(shown)) << name << ": " << button->objectName().toStdString() << " at "
                                                        << shown.y() << " to " << shown.bottom();
        }
        dialog->close();
    }
}

// The office's settings, however their dialog was opened (the filing screen's options method and
// the start-up open it without the settings lock): for a user without the rights every control is
// only shown and nothing is written; the settings password, given in the dialog, unlocks it.
TEST_F(Options, WithoutTheSettingsRightsTheOfficeSettingsAreOnlyShownAndNothingIsWritten)
{
    // A settings password has to exist before the second case can unlock the dialog with it.
    ASSERT_TRUE(Set_SettingsPassword(QStringLiteral("k7s-harbour-vane")));
    setParam(QStringLiteral("FileToJobYN"), QStringLiteral("0"));
    setParam(QStringLiteral("ExploreFolderName_Mail"), QStringLiteral("Mail"));
    const struct {
        const char *who;
        qint32 level;
        bool unlocks;
        bool written;
    } cases[] = {
        {"level 3", 3, false, false},
        {"level 3 who gives the password in the dialog", 3, true, true},
        {"administrator", 1, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.who);
        // Written anew for each case, because a case with the rights really changes both values.
        setParam(QStringLiteral("FileToJobYN"), QStringLiteral("0"));
        setParam(QStringLiteral("ExploreFolderName_Mail"), QStringLiteral("Mail"));
        // Level and given password are shared by the whole program. Clearing the latter keeps one
        // case's unlocking from carrying over to the next.
        gnUserLevelID = c.level;
        gfSettingsPasswordGivenYN = false;
        {
            frmOptions dialog;
            dialog.show();
            auto *bar = dialog.findChild<QWidget *>(QStringLiteral("barSettingsRights"));
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->isVisible(), c.level != 1);
            if (c.unlocks) {
                // Queued first, since the click on the unlock button asks for the password at
                // once.
                m_ui.queueInput(QStringLiteral("k7s-harbour-vane"));
                click(dialog, QStringLiteral("cmdSettingsUnlock"));
                EXPECT_FALSE(bar->isVisible());
            }
            QCheckBox *job = check(dialog, QStringLiteral("chkFileToJobYN"));
            EXPECT_EQ(job->isEnabled(), c.written);
            // A real key press instead of setChecked, which would tick even a disabled box. The
            // value starts at "0", so the box ends up ticked exactly when the user may write.
            QTest::keyClick(job, Qt::Key_Space);
            EXPECT_EQ(job->isChecked(), c.written);

            // Opened on its own and not unlocked itself: in the second case its controls must be
            // enabled by the password given in the first dialog.
            frmOptionsOther other;
            other.show();
            QLineEdit *mail = edit(other, QStringLiteral("txtExploreFolderName_Mail"));
            EXPECT_EQ(mail->isEnabled(), c.written);
            mail->setFocus();
            // Selects the old text so that typing replaces it; otherwise the field would end up
            // holding "Mail" and "Post" together.
            QTest::keyClick(mail, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(mail, QStringLiteral("Post"));
            click(other, QStringLiteral("cmdClose"));
            click(dialog, QStringLiteral("cmdClose"));
        }
        expectStored(QStringLiteral("FileToJobYN"), c.written ? QStringLiteral("-1") : QStringLiteral("0"));
        expectStored(QStringLiteral("ExploreFolderName_Mail"), c.written ? QStringLiteral("Post") : QStringLiteral("Mail"));
    }
    // The flag is shared state and would otherwise reach the tests that run after this one.
    gfSettingsPasswordGivenYN = false;
}

// A folder name or path the file system cannot hold is refused, and with it the rest of the
// window, which stays open with the values until they are put right.
TEST_F(Options, AFolderNameOrPathTheFileSystemCannotHoldIsRefusedWithTheRestUntilItIsPutRight)
{
    setParam(QStringLiteral("ExploreFolderName_Mail_Inbox"), QStringLiteral("Inbox"));
    setParam(QStringLiteral("DocPathHoldingArea"), QStringLiteral("/srv/hold/"));
    setParam(QStringLiteral("OutlookFolder_Inbox_Junk"), QStringLiteral("Junk"));
    // 300 letters of one byte each, which is above the limit of 255 for a single folder name. The
    // path below uses the same name between its slashes to break the limit there too.
    const QString longName(300, QLatin1Char('i'));
    frmOptionsOther dialog;
    dialog.show();
    edit(dialog, QStringLiteral("txtExploreFolderName_Mail_Inbox"))->setText(longName);
    edit(dialog, QStringLiteral("txtDocPathHoldingArea"))->setText(QStringLiteral("/srv/") + longName + QStringLiteral("/"));
    // A valid value beside the two refused ones, to show that it is held back with them.
    edit(dialog, QStringLiteral("txtOutlookFolder_Inbox_Junk"))->setText(QStringLiteral("Spam"));
    click(dialog, QStringLiteral("cmdClose"));
    // One box lists both refused values. Each is cut to its first 60 characters: the name to 60
    // letters, the path to the 5 of "/srv/" and 55 letters. Had the cut counted the letters alone,
    // the path would show more.
    EXPECT_EQ(refusedCloses(),
              QStringList{QStringLiteral("Not saved:\nMail Inbox: \"") + longName.left(60) +
                          QStringLiteral("...\" is not allowed: a folder name of at most 255 bytes (this one has 300)\n"
                                         "Doc Path Holding Area: \"/srv/") +
                          longName.left(55) +
                          QStringLiteral("...\" is not allowed: a path whose folder names have at most 255 bytes each "
                                         "(\"iiiiiiiiiiiiiiiiiiii...\" has 300)\nNothing of this window was saved; your "
                                         "values are still in it.")});
    EXPECT_TRUE(dialog.isVisible());
    expectStored(QStringLiteral("ExploreFolderName_Mail_Inbox"), QStringLiteral("Inbox"));
    expectStored(QStringLiteral("DocPathHoldingArea"), QStringLiteral("/srv/hold/"));
    expectStored(QStringLiteral("OutlookFolder_Inbox_Junk"), QStringLiteral("Junk"));

    // Only the two refused fields are corrected. "Spam" is not typed again, so its being stored
    // below shows that the window had kept it.
    edit(dialog, QStringLiteral("txtExploreFolderName_Mail_Inbox"))->setText(QStringLiteral("In"));
    edit(dialog, QStringLiteral("txtDocPathHoldingArea"))->setText(QStringLiteral("/srv/held/"));
    click(dialog, QStringLiteral("cmdClose"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(refusedCloses().size(), 1);
    expectStored(QStringLiteral("ExploreFolderName_Mail_Inbox"), QStringLiteral("In"));
    expectStored(QStringLiteral("DocPathHoldingArea"), QStringLiteral("/srv/held/"));
    expectStored(QStringLiteral("OutlookFolder_Inbox_Junk"), QStringLiteral("Spam"));
}

TEST_F(Options, AnAdministratorSetsTheSettingsPasswordAsItsHash)
{
    // Level 1 is the administrator, who may set the password here.
    gnUserLevelID = 1;
    frmOptions dialog;
    // The password is asked for twice. As the two entries differ, nothing may be stored, and the
    // count of rows stays at zero.
    m_ui.queueInput(QStringLiteral("Harbour1"));
    m_ui.queueInput(QStringLiteral("Harbour2"));
    trigger(dialog, QStringLiteral("mnuSettingsPassword"));
    EXPECT_EQ(paramRows(QString::fromLatin1(kSettingsPasswordParam)), 0);
    m_ui.queueInput(QStringLiteral("Harbour1"));
    m_ui.queueInput(QStringLiteral("Harbour1"));
    trigger(dialog, QStringLiteral("mnuSettingsPassword"));
    const QString hash = param(QString::fromLatin1(kSettingsPasswordParam)).toString();
    EXPECT_FALSE(hash.isEmpty());
    // Compared without regard to case, so the password would be found in the stored text even if
    // it had been put into capitals.
    EXPECT_FALSE(hash.contains(QStringLiteral("HARBOUR1"), Qt::CaseInsensitive));
    EXPECT_EQ(Get_SettingsPassword(), hash);
    // Covers the inputs of both attempts, the refused one included: none may show what is typed.
    for (const UiCall &call : m_ui.callsOf(UiCallKind::Input))
        EXPECT_EQ(call.echo, InputEcho::Masked);
    // The success message is reported through the same kind of box as errors, so it is looked for
    // there, as the last one shown.
    EXPECT_EQ(shown(UiCallKind::Error).last(), QStringLiteral("*** Settings Password Changed ***"));
}

TEST_F(Options, TheOtherOptionsSaveTheirChangesAndLeaveTheInternalCompanyAlone)
{
    const qint64 own = m_office.addCompany(QStringLiteral("Harbour Holdings"), QStringLiteral("Harbour"), 0, QString()).value();
    setParam(QStringLiteral("ExploreFolderName_Mail_Internal"), QStringLiteral("Internal"));
    setParam(QStringLiteral("AutoJobNoYN"), QStringLiteral("0"));
    // A company that exists, no value, and a number 50 above the one just added. Untouched, all
    // three must be stored afterwards as they were, even where the list has no entry to select for
    // them.
    for (const QVariant &stored : {QVariant(own), QVariant(), QVariant(own + 50)}) {
        SCOPED_TRACE(stored.toString().toStdString());
        setParam(QStringLiteral("CompanyID_Internal"), stored);
        frmOptionsOther dialog;
        dialog.show();
        auto *company = control<QComboBox>(dialog, QStringLiteral("cboCompanyID_Internal"));
        // The list is hidden, so the user cannot change the company here, but the dialog still
        // loads it.
        EXPECT_TRUE(company->isHidden());
        if (stored == QVariant(own)) {
            EXPECT_EQ(company->currentText(), QStringLiteral("Harbour Holdings"));
        }
        dialog.close();
        expectStored(QStringLiteral("CompanyID_Internal"), stored);
    }
    // A last round with real edits: a cleared folder name is stored as an empty text and the
    // ticked switch as "-1".
    frmOptionsOther dialog;
    edit(dialog, QStringLiteral("txtExploreFolderName_Mail_Internal"))->clear();
    check(dialog, QStringLiteral("chkAutoJobNoYN"))->setChecked(true);
    click(dialog, QStringLiteral("cmdClose"));
    EXPECT_EQ(param(QStringLiteral("ExploreFolderName_Mail_Internal")), QStringLiteral(""));
    EXPECT_EQ(param(QStringLiteral("AutoJobNoYN")), QStringLiteral("-1"));
}

} // namespace
} // namespace zym::test
