// Tests of the options dialog's form: loading from the Param table, the enabling and exclusive-choice rules, and storing only what changed.
#include "agent/core/OptionsForm.h"

#include "tests/agent/core/AgentFixture.h"

#include "common/ParamSwitches.h"
#include "common/ProgramRules.h"

#include <optional>

namespace zym::test {
namespace {

// Drives an OptionsForm against the Param table of the fixture's main database. A typical test
// seeds rows with setParam, gets a form from loaded(), clicks or fills controls, calls
// zSave_Unbound_All and reads the rows back with param(). Loading has to come first, because
// saving compares each control with what the load put in it. The table starts empty, so a missing
// row means a setting that was never set, and an assertion that no row exists shows that the save
// left that setting alone.
class OptionsFormTest : public AgentFixture {
protected:
    // The base set-up has to run first, since mainExec works on the database it provides. Emptying
    // Param afterwards gives the tests that count rows or expect none a known start.
    void SetUp() override
    {
        AgentFixture::SetUp();
        mainExec(QStringLiteral("DELETE FROM Param"));
    }
    // Deletes before inserting, so a second call for the same name replaces the value instead of
    // adding a second row. EnablingRulesTable relies on this when it stores the same three names
    // for each case.
    void setParam(const QString &name, const QVariant &value)
    {
        mainExec(QStringLiteral("DELETE FROM Param WHERE ParamName = ?"), {name});
        mainExec(QStringLiteral("INSERT INTO Param (ParamName, ParamValue) VALUES (?, ?)"), {name, value});
    }
    // nullopt: no row; an empty optional text: a row without a value.
    std::optional<QVariant> param(const QString &name)
    {
        Result<QList<QVariantMap>> rows =
            mainDb().query(QStringLiteral("SELECT ParamValue FROM Param WHERE ParamName = ?"), {name});
        // A failed query also returns nullopt below, which a caller would take for "no row". This
        // expectation makes the test fail in that case.
        EXPECT_TRUE(rows.ok());
        if (!rows.ok() || rows.value().isEmpty())
            return std::nullopt;
        // A row whose value is NULL comes back as an optional that holds a null QVariant, so
        // has_value() tells whether the row exists, not whether it has a value.
        return rows.value().first().value(QStringLiteral("ParamValue"));
    }
    // Uses EXPECT because the fatal ASSERT macros return without a value and so cannot stand in a
    // function that returns a form. A test that needs a failing load has to build its form itself.
    OptionsForm loaded()
    {
        OptionsForm form;
        EXPECT_TRUE(form.zLoad_Unbound_ALL());
        return form;
    }
};

// The Param key is the control's name without its three-letter chk, txt or cbo prefix. An empty
// key marks a control that is not bound to a Param row.
TEST_F(OptionsFormTest, ControlsAndKeys)
{
    EXPECT_EQ(OptionsForm::keyOf(QStringLiteral("chkFileToCRMYN")), QStringLiteral("FileToCRMYN"));
    EXPECT_EQ(OptionsForm::keyOf(QStringLiteral("txtEmailActionLink_StartDate")), QStringLiteral("EmailActionLink_StartDate"));
    EXPECT_EQ(OptionsForm::keyOf(QStringLiteral("cboSomething")), QStringLiteral("Something"));
    // The prefix alone does not bind a control: the data path has a txt name but is only shown, so
    // it has no key.
    EXPECT_EQ(OptionsForm::keyOf(QStringLiteral("txtDataPath")), QString());
    EXPECT_EQ(OptionsForm::keyOf(QStringLiteral("lblHelp1")), QString());
    // The prefix is matched by case. txtDocPathJob is bound to DocPathJob, but the same name with
    // TXT yields no key.
    EXPECT_EQ(OptionsForm::keyOf(QStringLiteral("TXTDocPathJob")), QString());
    // Adding or removing a control means changing this number too.
    EXPECT_EQ(OptionsForm::controls().size(), 17);
    EXPECT_TRUE(OptionsForm::helpText().startsWith(QStringLiteral("Zym can copy email message files to Explore folders, create")));
    EXPECT_TRUE(OptionsForm::helpText().endsWith(QStringLiteral("(unless they have already been moved to Outlook sub-folders - see above).")));
}

// Covers each kind of control with a stored value and with none. The tag keeps the state a box had
// when loaded, in the form "1" or "0", whatever spelling the table uses.
TEST_F(OptionsFormTest, LoadingShowsStoredValues)
{
    // Both "-1" and "1" count as ticked. This row holds "-1" while the tag checked below is "1",
    // so the tag is the normalised state and not a copy of the stored text.
    setParam(QStringLiteral("FileToCRMYN"), QStringLiteral("-1"));
    setParam(QStringLiteral("FileToExploreYN"), QStringLiteral("1"));
    setParam(QStringLiteral("AutoFileYN"), QStringLiteral("0"));
    setParam(QStringLiteral("DocPathJob"), QStringLiteral("/srv/jobs/"));
    // Stored with a time of day, which the form drops: the control's date is just 5 March 2024.
    setParam(QStringLiteral("EmailActionLink_StartDate"), QStringLiteral("2024-03-05 00:00:00"));
    OptionsForm form = loaded();
    EXPECT_TRUE(form.loaded());
    EXPECT_TRUE(form.isChecked(QStringLiteral("chkFileToCRMYN")));
    EXPECT_EQ(form.tag(QStringLiteral("chkFileToCRMYN")), QStringLiteral("1"));
    EXPECT_TRUE(form.isChecked(QStringLiteral("chkFileToExploreYN")));
    EXPECT_FALSE(form.isChecked(QStringLiteral("chkAutoFileYN")));
    EXPECT_EQ(form.tag(QStringLiteral("chkAutoFileYN")), QStringLiteral("0"));
    // Never set: shown as the programs act on it, the tag what it shows.
    EXPECT_TRUE(form.isChecked(QStringLiteral("chkStandAloneYN")));
    EXPECT_EQ(form.tag(QStringLiteral("chkStandAloneYN")), QStringLiteral("1"));
    EXPECT_FALSE(form.isChecked(QStringLiteral("chkUseDescriptorInFileNameYN")));
    EXPECT_EQ(form.tag(QStringLiteral("chkUseDescriptorInFileNameYN")), QStringLiteral("0"));
    EXPECT_EQ(form.text(QStringLiteral("txtDocPathJob")), QStringLiteral("/srv/jobs/"));
    EXPECT_EQ(form.text(QStringLiteral("txtExchangeServerName")), QString());
    EXPECT_EQ(form.date(QStringLiteral("txtEmailActionLink_StartDate")), QDate(2024, 3, 5));
    // Param has no row for the data path here; the text shown is the data folder of the fixture's
    // layout.
    EXPECT_EQ(form.text(QStringLiteral("txtDataPath")), layout().dataFolder);
    EXPECT_TRUE(m_ui.calls().empty());
}

// Each case stores three switches, loads a fresh form and checks which controls are enabled, so
// the rules are seen to run on loading and not only on a click.
TEST_F(OptionsFormTest, EnablingRulesTable)
{
    struct Case {
        const char *name;
        bool explore;
        bool single;
        bool exchange;
        bool docPathsEnabled;
        bool serverNameEnabled;
        bool accountTypesEnabled;
    };
    // Three independent rules: filing to Explore enables the document paths and their two boxes,
    // an own Exchange server enables the server name, and a single profile disables the account
    // types. In the last case the Exchange box is itself disabled but still ticked, so the server
    // name stays enabled: that rule follows the tick, not whether the box can be clicked.
    const Case cases[] = {
        {"nothing ticked", false, false, false, false, false, true},
        {"explore", true, false, false, true, false, true},
        {"own exchange", false, false, true, false, true, true},
        {"single profile", false, true, false, false, false, false},
        {"single profile with own exchange", true, true, true, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setParam(QStringLiteral("FileToExploreYN"), c.explore ? QStringLiteral("1") : QStringLiteral("0"));
        // Stored as "-1" while the other two use "1", so the rules are also tried with the other
        // ticked value.
        setParam(QStringLiteral("SingleOutlookProfile"), c.single ? QStringLiteral("-1") : QStringLiteral("0"));
        setParam(QStringLiteral("ExchangeServerYN"), c.exchange ? QStringLiteral("1") : QStringLiteral("0"));
        const OptionsForm form = loaded();
        for (const char *name : {"txtDocPathCompany", "txtDocPathJob", "chkUseDescriptorInFileNameYN", "chkActivateStaffGroupYN"})
            EXPECT_EQ(form.isEnabled(QLatin1String(name)), c.docPathsEnabled) << name;
        EXPECT_EQ(form.isEnabled(QStringLiteral("txtExchangeServerName")), c.serverNameEnabled);
        for (const char *name : {"chkExchangeServerYN", "chkHostedExchangeYN", "chkOutlookPSTYN"})
            EXPECT_EQ(form.isEnabled(QLatin1String(name)), c.accountTypesEnabled) << name;
        // No rule touches this box, so it has to stay enabled in every case.
        EXPECT_TRUE(form.isEnabled(QStringLiteral("chkFileToCRMYN")));
    }
}

// Clicks through the three account types in turn. Ticking one unticks whichever was ticked before,
// and the save at the end then has to write the net result, not the steps between.
TEST_F(OptionsFormTest, AccountTypesExcludeEachOther)
{
    setParam(QStringLiteral("ExchangeServerYN"), QStringLiteral("1"));
    setParam(QStringLiteral("ExchangeServerName"), QStringLiteral("mail.example.com"));
    OptionsForm form = loaded();
    EXPECT_TRUE(form.isEnabled(QStringLiteral("txtExchangeServerName")));

    form.click(QStringLiteral("chkHostedExchangeYN"), true);
    EXPECT_TRUE(form.isChecked(QStringLiteral("chkHostedExchangeYN")));
    EXPECT_FALSE(form.isChecked(QStringLiteral("chkExchangeServerYN")));
    // Unticked from code, Own Exchange Server still runs its rules: the server name box goes grey.
    EXPECT_FALSE(form.isEnabled(QStringLiteral("txtExchangeServerName")));

    form.click(QStringLiteral("chkOutlookPSTYN"), true);
    EXPECT_TRUE(form.isChecked(QStringLiteral("chkOutlookPSTYN")));
    EXPECT_FALSE(form.isChecked(QStringLiteral("chkHostedExchangeYN")));

    form.click(QStringLiteral("chkExchangeServerYN"), true);
    EXPECT_TRUE(form.isChecked(QStringLiteral("chkExchangeServerYN")));
    EXPECT_FALSE(form.isChecked(QStringLiteral("chkOutlookPSTYN")));
    EXPECT_TRUE(form.isEnabled(QStringLiteral("txtExchangeServerName")));

    // The state to be saved: Hosted ends ticked without ever having had a row, so "1" is added.
    // Own Exchange was loaded as "1" and ends unticked, so its row becomes "0".
    form.click(QStringLiteral("chkHostedExchangeYN"), true);
    EXPECT_TRUE(form.zSave_Unbound_All());
    EXPECT_EQ(param(QStringLiteral("HostedExchangeYN")), QVariant(QStringLiteral("1")));
    EXPECT_EQ(param(QStringLiteral("ExchangeServerYN")), QVariant(QStringLiteral("0")));
    // Never set, ticked and unticked again: as it was, so nothing is written.
    EXPECT_FALSE(param(QStringLiteral("OutlookPSTYN")).has_value());
}

// The exclusive choice is a person's click: two account types stored ticked both show so, and
// closing untouched writes neither; a click then picks one.
TEST_F(OptionsFormTest, TwoAccountTypesStoredTickedShowAsStoredUntilOneIsPicked)
{
    setParam(QStringLiteral("ExchangeServerYN"), QStringLiteral("1"));
    setParam(QStringLiteral("HostedExchangeYN"), QStringLiteral("-1"));
    OptionsForm form = loaded();
    EXPECT_TRUE(form.isChecked(QStringLiteral("chkExchangeServerYN")));
    EXPECT_TRUE(form.isChecked(QStringLiteral("chkHostedExchangeYN")));
    // Hosted was stored as "-1", and a write would have turned it into "1". Finding "-1"
    // afterwards shows that the row was not written at all.
    EXPECT_TRUE(form.zSave_Unbound_All());
    EXPECT_EQ(param(QStringLiteral("ExchangeServerYN")), QVariant(QStringLiteral("1")));
    EXPECT_EQ(param(QStringLiteral("HostedExchangeYN")), QVariant(QStringLiteral("-1")));

    OptionsForm picked = loaded();
    // The box is already ticked from loading, so it is unticked first and then ticked, which gives
    // the form a real change to ticked to act on.
    picked.click(QStringLiteral("chkHostedExchangeYN"), false);
    picked.click(QStringLiteral("chkHostedExchangeYN"), true);
    EXPECT_FALSE(picked.isChecked(QStringLiteral("chkExchangeServerYN")));
    EXPECT_TRUE(picked.zSave_Unbound_All());
    EXPECT_EQ(param(QStringLiteral("ExchangeServerYN")), QVariant(QStringLiteral("0")));
    // Hosted ends as it was loaded, so its "-1" stays, although the click on it made Own Exchange
    // change from "1" to "0".
    EXPECT_EQ(param(QStringLiteral("HostedExchangeYN")), QVariant(QStringLiteral("-1")));
}

// Makes one edit of each sort before a single save: real changes, a change taken back, a change to
// a disabled control, a change in blanks only and a change to a control without a key.
TEST_F(OptionsFormTest, StoresOnlyChangedEnabledControls)
{
    setParam(QStringLiteral("FileToCRMYN"), QStringLiteral("-1"));
    setParam(QStringLiteral("FileToOutlookYN"), QStringLiteral("-1"));
    setParam(QStringLiteral("AutoFileYN"), QStringLiteral("0"));
    // Explore has to be off here, as that is what disables the company path edited below.
    setParam(QStringLiteral("FileToExploreYN"), QStringLiteral("0"));
    setParam(QStringLiteral("DocPathCompany"), QStringLiteral("/srv/companies/"));
    setParam(QStringLiteral("ExchangeServerName"), QStringLiteral("mail.example.com"));
    setParam(QStringLiteral("SingleOutlookProfile"), QStringLiteral("0"));
    // Keeps the server name box enabled, so its row can stay unchanged only because the blanks at
    // either end do not count as a change.
    setParam(QStringLiteral("ExchangeServerYN"), QStringLiteral("1"));
    setParam(QStringLiteral("HostedExchangeYN"), QStringLiteral("0"));
    setParam(QStringLiteral("OutlookPSTYN"), QStringLiteral("0"));
    OptionsForm form = loaded();

    form.click(QStringLiteral("chkFileToOutlookYN"), false);            // -1 -> unticked: "0"
    form.click(QStringLiteral("chkFileToCRMYN"), false);                // unticked and ticked back: nothing
                                                                        // (a write would store "1")
    form.click(QStringLiteral("chkFileToCRMYN"), true);
    form.click(QStringLiteral("chkAutoFileYN"), true);                  // 0 -> ticked: "1"
    form.setText(QStringLiteral("txtDocPathCompany"), QStringLiteral("/srv/other/"));  // disabled: Explore is off
    form.setText(QStringLiteral("txtExchangeServerName"), QStringLiteral(" mail.example.com  ")); // blanks only
    form.setText(QStringLiteral("txtDataPath"), QStringLiteral("/elsewhere/"));         // shown only
    // This setting has no row yet, so the save adds one. The date is stored as year, month and day
    // without a time, and loading also accepts the longer form with a time.
    form.setDate(QStringLiteral("txtEmailActionLink_StartDate"), QDate(2025, 1, 31));
    EXPECT_TRUE(form.zSave_Unbound_All());

    EXPECT_EQ(param(QStringLiteral("FileToOutlookYN")), QVariant(QStringLiteral("0")));
    EXPECT_EQ(param(QStringLiteral("FileToCRMYN")), QVariant(QStringLiteral("-1")));
    EXPECT_EQ(param(QStringLiteral("AutoFileYN")), QVariant(QStringLiteral("1")));
    EXPECT_EQ(param(QStringLiteral("DocPathCompany")), QVariant(QStringLiteral("/srv/companies/")));
    EXPECT_EQ(param(QStringLiteral("ExchangeServerName")), QVariant(QStringLiteral("mail.example.com")));
    EXPECT_EQ(param(QStringLiteral("EmailActionLink_StartDate")), QVariant(QStringLiteral("2025-01-31")));
    // What was never set and nobody touched stays so: no row is added for it.
    EXPECT_FALSE(param(QStringLiteral("StandAloneYN")).has_value());
    EXPECT_FALSE(param(QStringLiteral("ActivateStaffGroupYN")).has_value());
    EXPECT_FALSE(param(QStringLiteral("DocPathJob")).has_value());
    EXPECT_TRUE(m_ui.calls().empty());
}

// Every box of a switch never set (no row, or a row without a value) shows as the agent and the
// filer act on it; closing untouched leaves the table as it was, row for row; a box clicked writes
// itself alone.
TEST_F(OptionsFormTest, ANullSwitchShowsAsBothProgramsReadItAndOnlyAClickWritesIt)
{
    // Fetches whole rows in ParamID order, so the comparison notices a row that was added, removed
    // or altered in any column.
    const auto table = [this] {
        Result<QList<QVariantMap>> rows = mainDb().query(QStringLiteral("SELECT * FROM Param ORDER BY ParamID"));
        EXPECT_TRUE(rows.ok());
        return rows.ok() ? rows.value() : QList<QVariantMap>();
    };
    // Taken from the form's own control list, so a check box added later is tested without a
    // change here. Such a box needs an entry among the param switches, or the lookup below fails.
    QStringList boxes;
    for (const OptionsForm::Control &control : OptionsForm::controls()) {
        if (control.kind == OptionsForm::Kind::Check)
            boxes << control.name;
    }
    for (const bool noRow : {true, false}) {
        SCOPED_TRACE(noRow ? "no row" : "a row without a value");
        mainExec(QStringLiteral("DELETE FROM Param"));
        if (!noRow) {
            for (const QString &box : boxes)
                setParam(OptionsForm::keyOf(box), QVariant());
        }
        // Taken after the NULL rows are seeded and before the form loads, so a write by either the
        // load or the save would show.
        const QList<QVariantMap> before = table();
        OptionsForm form = loaded();
        for (const QString &box : boxes) {
            const ParamSwitch *row = findParamSwitch(OptionsForm::keyOf(box));
            // Fatal, because the next line reads through the pointer.
            ASSERT_NE(row, nullptr) << box.toStdString();
            EXPECT_EQ(form.isChecked(box), row->nullOn) << box.toStdString();
        }
        EXPECT_TRUE(form.zSave_Unbound_All());
        EXPECT_EQ(table(), before);
        // As the programs read them (which adds the missing rows: after the comparison).
        for (const QString &box : boxes) {
            const ParamSwitch *row = findParamSwitch(OptionsForm::keyOf(box));
            EXPECT_EQ(paramSwitch(*row), form.isChecked(box)) << box.toStdString() << " as the agent reads it";
            // The rules are global to the process, so the agent's set is kept and put back after
            // the filer's reading. The check between the two installs has to stay a non-fatal
            // EXPECT: an ASSERT would return early and leave the filer's rules installed for the
            // tests that follow.
            const ProgramRules agentRules = programRules();
            installProgramRules(filerProgramRules());
            EXPECT_EQ(paramSwitch(*row), form.isChecked(box)) << box.toStdString() << " as the filer reads it";
            installProgramRules(agentRules);
        }
    }
    // Reading the switches above left rows in the table, so it is emptied again to make the count
    // of one below meaningful.
    mainExec(QStringLiteral("DELETE FROM Param"));
    OptionsForm form = loaded();
    // StandAloneYN shows ticked when it was never set, so it is unticking that makes a change;
    // ticking it would leave nothing to write.
    form.click(QStringLiteral("chkStandAloneYN"), false);
    EXPECT_TRUE(form.zSave_Unbound_All());
    const QList<QVariantMap> after = table();
    // Fatal, because first() may not be called on an empty list.
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after.first().value(QStringLiteral("ParamName")), QVariant(QStringLiteral("StandAloneYN")));
    EXPECT_EQ(after.first().value(QStringLiteral("ParamValue")), QVariant(QStringLiteral("0")));
    EXPECT_TRUE(m_ui.calls().empty());
}

// One value that cannot be read as a switch makes the whole load fail, and the form then refuses
// to save anything, including a control whose own value was good.
TEST_F(OptionsFormTest, ALoadThatFailsStoresNothing)
{
    setParam(QStringLiteral("FileToOutlookYN"), QStringLiteral("-1"));
    setParam(QStringLiteral("FileToCRMYN"), QStringLiteral("yes please"));
    // Built directly, because loaded() expects the load to succeed.
    OptionsForm form;
    EXPECT_FALSE(form.zLoad_Unbound_ALL());
    EXPECT_FALSE(form.loaded());
    // Exactly one message is expected, and it has to name the key so that the user can find the
    // bad row. The check is fatal because front() needs an element.
    ASSERT_EQ(shown(UiCallKind::Error).size(), 1);
    EXPECT_TRUE(shown(UiCallKind::Error).front().contains(QStringLiteral("FileToCRMYN")));

    // A valid click on a control with a good stored value. Its row still holds "-1" after the
    // refused save.
    form.click(QStringLiteral("chkFileToOutlookYN"), false);
    EXPECT_FALSE(form.zSave_Unbound_All());
    EXPECT_EQ(param(QStringLiteral("FileToOutlookYN")), QVariant(QStringLiteral("-1")));
    EXPECT_EQ(param(QStringLiteral("FileToCRMYN")), QVariant(QStringLiteral("yes please")));
    // Controls after the failing one were not even read: no rows were added for them.
    EXPECT_FALSE(param(QStringLiteral("OutlookPSTYN")).has_value());
}

} // namespace
} // namespace zym::test
