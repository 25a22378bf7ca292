// Tests of the e-mail dialog: its load across the two files, its combo boxes, the rights from the switches, the save that refreshes the list, the contact button and the delete.
#include "filer/records/ui/frmEmail_Edit.h"

#include "filer/core/Globals.h"
#include "tests/filer/records/ui/DialogFixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>

namespace zym::test {
namespace {

// Runs the real e-mail dialog against seeded data files and checks what it shows, what it stores
// and what it asks of the screen around it. SetUp adds the records and points gnCurEmailID at
// m_mail. A test sets the globals it needs before it constructs the dialog, acts on the controls
// as the user would, then reads the Email row back with field(). Boxes shown to the user are
// collected in m_ui, calls on the filing screen in m_screen and record dialogs opened from this
// one in m_driven.
class EmailDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // These switches are read as a dialog opens, so a test that wants other values must set
        // them before constructing frmEmail_Edit.
        gfActivateStaffGroupYN = true;
        gfUseDescriptorInFileNameYN = true;
        gfDebugModeYN = false;
        // The two selections come back as the arguments of zListView1_Refresh1(1, 3), which the
        // save and delete tests expect.
        gnSelInOutID = 1;
        gnSelFiledStatusID = 3;
        m_acme = m_office.addCompany(QStringLiteral("Acme"), QString(), 0, QString()).value();
        m_beta = m_office.addCompany(QStringLiteral("Beta"), QString(), 0, QString()).value();
        // Kim and Ann share a company but not an address, so a contact list made by company (both)
        // can be told from one made by address (one of them).
        m_kim = m_office.addContact(m_acme, QStringLiteral("Kim"), QStringLiteral("Lee"), QStringLiteral("kim@acme.test")).value();
        m_ann = m_office.addContact(m_acme, QStringLiteral("Ann"), QStringLiteral("Ash"), QStringLiteral("ann@acme.test")).value();
        // The quote and the capitals matter: another test looks this contact up by the same
        // address in lower case.
        m_oneil = m_office.addContact(m_beta, QStringLiteral("Pat"), QStringLiteral("O'Neil"),
                                      QStringLiteral("Pat.O'Neil@Beta.test")).value();
        // J100 is added before J050, so a job list in key order would differ from the expected
        // one, which runs by job number.
        m_job1 = m_office.addJob(QStringLiteral("J100"), QStringLiteral("Quay"), m_acme).value();
        m_job2 = m_office.addJob(QStringLiteral("J050"), QStringLiteral("Wall"), m_beta).value();
        m_civil = m_office.addStaffGroup(QStringLiteral("Civil"), QStringLiteral("CIV")).value();
        m_power = m_office.addStaffGroup(QStringLiteral("Power"), QStringLiteral("PWR")).value();
        // A contact without company: the e-mail's company comes from it when the dialog opens.
        m_mail = addEmail({.contactId = m_kim, .jobId = m_job1, .staffGroupId = m_civil, .subject = QStringLiteral("Quay works"),
                           .address = QStringLiteral("kim@acme.test"), .uniqueId = QStringLiteral("entry-1")});
        gnCurEmailID = static_cast<qint32>(m_mail);
    }
    // An id of 0 stands for m_mail, because a default argument cannot name a member. The member is
    // read at the call, so a test that gives m_mail a new e-mail gets that one's fields.
    QVariant field(const QString &name, qint64 id = 0) const { return emailField(id == 0 ? m_mail : id, name); }

    qint64 m_acme = 0, m_beta = 0, m_kim = 0, m_ann = 0, m_oneil = 0, m_job1 = 0, m_job2 = 0, m_civil = 0, m_power = 0;
    qint64 m_mail = 0;
};

TEST_F(EmailDialog, OpensOnTheEmailWithItsContactsCompanyFilledAtOnce)
{
    frmEmail_Edit dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Email Record"));
    EXPECT_EQ(edit(dialog, QStringLiteral("txtEmailSubject"))->text(), QStringLiteral("Quay works"));
    EXPECT_EQ(edit(dialog, QStringLiteral("txtCompanyName"))->text(), QStringLiteral("Acme"));
    // Read from the file, not from the dialog: the company is already stored at this point,
    // although nothing has been saved by the user.
    EXPECT_EQ(field(QStringLiteral("CompanyID_TEMP")).toLongLong(), m_acme);
    QComboBox *company = combo(dialog, QStringLiteral("cboCompanyID_TEMP"));
    // Until the box is entered it holds just the stored company; Beta exists but is not listed
    // yet.
    EXPECT_EQ(entries(company), QStringList{QStringLiteral("Acme=%1").arg(m_acme)});
    EXPECT_EQ(selected(company), QStringLiteral("Acme"));
    // The contacts are listed before the company is filled: those of the e-mail's address.
    QComboBox *contact = combo(dialog, QStringLiteral("cboCompanyContactID"));
    // Ann belongs to Acme too, but her address is not the e-mail's, so she is missing here.
    EXPECT_EQ(entries(contact), QStringList{QStringLiteral("Lee=%1").arg(m_kim)});
    EXPECT_EQ(selected(contact), QStringLiteral("Lee"));
    QComboBox *job = combo(dialog, QStringLiteral("cboJobID"));
    EXPECT_EQ(entries(job), QStringList{QStringLiteral("J100=%1").arg(m_job1)});
    EXPECT_EQ(entries(combo(dialog, QStringLiteral("cboStaffGroupID"))),
              (QStringList{QStringLiteral("Civil=%1").arg(m_civil), QStringLiteral("Power=%1").arg(m_power)}));
    EXPECT_EQ(selected(combo(dialog, QStringLiteral("cboStaffGroupID"))), QStringLiteral("Civil"));
    EXPECT_EQ(entries(combo(dialog, QStringLiteral("cboFiledStatusID"))),
              (QStringList{QStringLiteral("Ready To File=1"), QStringLiteral("Filed=2"), QStringLiteral("Not Allocated=3")}));
    EXPECT_FALSE(m_ui.statusVisible());

    // Every company and job once the box is entered, the stored one still chosen.
    enter(company);
    EXPECT_EQ(entries(company), (QStringList{QStringLiteral("Acme=%1").arg(m_acme), QStringLiteral("Beta=%1").arg(m_beta)}));
    EXPECT_EQ(selected(company), QStringLiteral("Acme"));
    enter(job);
    EXPECT_EQ(entries(job), (QStringList{QStringLiteral("J050=%1").arg(m_job2), QStringLiteral("J100=%1").arg(m_job1)}));
    EXPECT_EQ(selected(job), QStringLiteral("J100"));
    // Index 0 is J050 and the stored job J100 is at index 1. Were the list filled again on the
    // second entry and set back to the stored job, J100 would show and the user's choice would be
    // lost.
    job->setCurrentIndex(0);
    enter(job); // once per opening: the choice stays
    EXPECT_EQ(selected(job), QStringLiteral("J050"));

    // Cancelled: nothing of the dialog is written, but the company filled at opening stays.
    dialog.cmdCancel_Click();
    EXPECT_TRUE(gfCancelledYN);
    EXPECT_EQ(field(QStringLiteral("JobID")).toLongLong(), m_job1);
    EXPECT_EQ(field(QStringLiteral("CompanyID_TEMP")).toLongLong(), m_acme);
    // Filling the company at opening changed the row, yet the filing screen is not asked to
    // refresh for it.
    EXPECT_TRUE(m_screen.calls.isEmpty());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(EmailDialog, SavingWritesItsOwnEmailAndRefreshesTheList)
{
    const qint64 other = addEmail({.subject = QStringLiteral("Other")});
    // Emptied first, so that the topic found in it after the save must have been put there by the
    // dialog.
    gsEmailSubjectForFilename.clear();
    frmEmail_Edit dialog;
    dialog.show();
    // The filing screen goes on with another e-mail meanwhile.
    gnCurEmailID = static_cast<qint32>(other);
    QComboBox *job = combo(dialog, QStringLiteral("cboJobID"));
    // The box has to be entered before J050 is looked up: until then it lists J100 alone, findText
    // would return -1 and the selection would be cleared instead of changed.
    enter(job);
    job->setCurrentIndex(job->findText(QStringLiteral("J050")));
    edit(dialog, QStringLiteral("txtEmailSubject"))->setText(QStringLiteral("Quay works, revised"));
    edit(dialog, QStringLiteral("txtEmailSubjectForFilename"))->setText(QStringLiteral("Quay topic"));
    control<QPlainTextEdit>(dialog, QStringLiteral("txtBodyText"))->setPlainText(QStringLiteral("New body"));
    check(dialog, QStringLiteral("chkPersonalYN"))->setChecked(true);
    // Index 0 is "Ready To File", whose key is 1; the key is what FiledStatusID must hold
    // afterwards, not the index.
    combo(dialog, QStringLiteral("cboFiledStatusID"))->setCurrentIndex(0);
    // This box shows the company's name and has no column in Email. Text typed into it must
    // neither reach the save nor make it fail.
    edit(dialog, QStringLiteral("txtCompanyName"))->setText(QStringLiteral("not a field of Email"));
    dialog.cmdSave_Click();

    EXPECT_FALSE(gfCancelledYN);
    EXPECT_EQ(field(QStringLiteral("JobID")).toLongLong(), m_job2);
    EXPECT_EQ(field(QStringLiteral("EmailSubject")).toString(), QStringLiteral("Quay works, revised"));
    EXPECT_EQ(field(QStringLiteral("EmailSubjectForFilename")).toString(), QStringLiteral("Quay topic"));
    EXPECT_EQ(field(QStringLiteral("BodyText")).toString(), QStringLiteral("New body"));
    EXPECT_EQ(field(QStringLiteral("PersonalYN")).toInt(), 1);
    EXPECT_EQ(field(QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_EQ(field(QStringLiteral("EmailSubject"), other).toString(), QStringLiteral("Other"));
    EXPECT_EQ(gsEmailSubjectForFilename, QStringLiteral("Quay topic"));
    // The row reloaded is the dialog's own e-mail, although gnCurEmailID names the other one by
    // now. The list is then refreshed for the screen's selection (1, 3), not for the status 1 just
    // saved.
    EXPECT_EQ(m_screen.calls, (QStringList{QStringLiteral("reloadEmailListRow(%1)").arg(m_mail),
                                           QStringLiteral("zListView1_Refresh1(1, 3)")}));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

// Another screen allocates the e-mail while its record is open here, and the user changes the same
// fields: the box names each field as the window labels it, and what it holds now by the name of
// its record, one this window lists or one made after it listed them; never a field's own name or
// a key.
TEST_F(EmailDialog, TheConflictBoxNamesTheFieldsAsLabelledAndTheRecordsByTheirNames)
{
    // Of Acme already: its box lists Acme's contacts.
    m_mail = addEmail({.contactId = m_kim, .jobId = m_job1, .companyTemp = m_acme, .staffGroupId = m_civil,
                       .address = QStringLiteral("kim@acme.test")});
    // SetUp left the global on the first e-mail, so it has to follow m_mail to the new one before
    // the dialog is made.
    gnCurEmailID = static_cast<qint32>(m_mail);
    frmEmail_Edit dialog;
    dialog.show();
    choose(combo(dialog, QStringLiteral("cboCompanyID_TEMP")), QStringLiteral("Beta"));
    choose(combo(dialog, QStringLiteral("cboCompanyContactID")), QStringLiteral("Ash"));
    // Ash is one of Acme's contacts, and the box must still offer her after the company was
    // changed to Beta. If the choice had not taken, the contact would not be a field the user
    // changed and the conflict expected for it below would have no cause, so the test stops here.
    ASSERT_EQ(selected(combo(dialog, QStringLiteral("cboCompanyContactID"))), QStringLiteral("Ash"));
    choose(combo(dialog, QStringLiteral("cboJobID")), QStringLiteral("J050"));
    choose(combo(dialog, QStringLiteral("cboStaffGroupID")), QStringLiteral("Power"));
    edit(dialog, QStringLiteral("txtEmailSubjectForFilename"))->setText(QStringLiteral("Mine"));

    // The other screen: a company, job and discipline made after this window listed them, a
    // contact it does not list, and a topic.
    const qint64 gamma = m_office.addCompany(QStringLiteral("Gamma"), QString(), 0, QString()).value();
    const qint64 pier = m_office.addJob(QStringLiteral("J200"), QStringLiteral("Pier"), gamma).value();
    const qint64 survey = m_office.addStaffGroup(QStringLiteral("Survey"), QStringLiteral("SUR")).value();
    // Written straight to the file, past the dialog, into the same five fields the user changed.
    // Each value differs from both the loaded and the chosen one: the job, for example, was J100
    // when loaded, is J050 in the window and is now J200 in the file.
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET CompanyID_TEMP = ?, CompanyContactID = ?, JobID = ?, "
                                               "StaffGroupID = ?, EmailSubjectForFilename = 'Theirs' WHERE EmailID = ?"),
          {gamma, m_oneil, pier, survey, m_mail});
    dialog.cmdSave_Click();

    const QStringList errors = shown(UiCallKind::Error);
    // Has to stop the test on failure, since first() must not be called on an empty list. The size
    // of 1 also means that the five conflicts are told together in one box.
    ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    const QString told = errors.first();
    for (const QString &line : {QStringLiteral("Company Name: now \"Gamma\""), QStringLiteral("Company Contact: now \"O'Neil\""),
                                QStringLiteral("Job No: now \"J200\""), QStringLiteral("Discipline: now \"Survey\""),
                                QStringLiteral("Email Topic: now \"Theirs\"")})
        EXPECT_TRUE(told.contains(line)) << line.toStdString() << "\n" << told.toStdString();
    // The keys are looked for with the words around them, as in now "2", because a bare 2 would
    // also be found inside J200 and fail the test for no reason.
    for (const QString &raw : {QStringLiteral("CompanyID_TEMP"), QStringLiteral("CompanyContactID"), QStringLiteral("JobID"),
                               QStringLiteral("StaffGroupID"), QStringLiteral("EmailSubjectForFilename"),
                               QStringLiteral("now \"%1\"").arg(gamma), QStringLiteral("now \"%1\"").arg(m_oneil),
                               QStringLiteral("now \"%1\"").arg(pier), QStringLiteral("now \"%1\"").arg(survey)})
        EXPECT_FALSE(told.contains(raw)) << raw.toStdString() << "\n" << told.toStdString();
    EXPECT_TRUE(dialog.isVisible());
    // The other screen's company is still there: the refused save did not put Beta over it.
    EXPECT_EQ(field(QStringLiteral("CompanyID_TEMP")).toLongLong(), gamma);
}

// A control hidden by its switch is left out of the save, even if its content was changed. In the
// second case (no staff groups, topics, no debug) the staff group stays Civil and the ID stays
// entry-1, while the topic becomes "new topic".
TEST_F(EmailDialog, TheSwitchesDecideWhatIsShownAndSoWhatIsSaved)
{
    const struct {
        bool staffGroups;
        bool topics;
        bool debug;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}, {false, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "staff groups " << c.staffGroups << ", topics " << c.topics << ", debug " << c.debug);
        // Puts the three fields back for each case, since the case before may have saved new
        // values into them.
        runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET StaffGroupID = ?, EmailSubjectForFilename = 'old', "
                                                   "OutlookMsgUniqueID = 'entry-1' WHERE EmailID = ?"),
              {m_civil, m_mail});
        gfActivateStaffGroupYN = c.staffGroups;
        gfUseDescriptorInFileNameYN = c.topics;
        gfDebugModeYN = c.debug;
        frmEmail_Edit dialog;
        dialog.show();
        QComboBox *staffGroup = combo(dialog, QStringLiteral("cboStaffGroupID"));
        EXPECT_EQ(staffGroup->isHidden(), !c.staffGroups);
        EXPECT_EQ(control<QLabel>(dialog, QStringLiteral("lblStaffGroup"))->isHidden(), !c.staffGroups);
        EXPECT_EQ(control<QLabel>(dialog, QStringLiteral("lblAdditionalEmailInfoReqd"))->isHidden(), !c.staffGroups);
        // This label goes by the staff group switch, while the topic's text box goes by the topic
        // switch. In the second case the box therefore shows without the label, and in the third
        // the label without the box.
        EXPECT_EQ(control<QLabel>(dialog, QStringLiteral("lblEmailTopic"))->isHidden(), !c.staffGroups);
        EXPECT_EQ(edit(dialog, QStringLiteral("txtEmailSubjectForFilename"))->isHidden(), !c.topics);
        EXPECT_EQ(edit(dialog, QStringLiteral("txtOutlookMsgUniqueID"))->isHidden(), !c.debug);
        // With the switch off the list is not even filled. The findText below then returns -1, and
        // choosing that index leaves the box without a selection, which must not be saved as an
        // empty staff group.
        EXPECT_EQ(staffGroup->count(), c.staffGroups ? 2 : 0);
        staffGroup->setCurrentIndex(staffGroup->findText(QStringLiteral("Power")));
        edit(dialog, QStringLiteral("txtEmailSubjectForFilename"))->setText(QStringLiteral("new topic"));
        edit(dialog, QStringLiteral("txtOutlookMsgUniqueID"))->setText(QStringLiteral("entry-2"));
        // Save is not clicked: closing the window stores the changes too, as the values expected
        // below show.
        dialog.close();
        EXPECT_EQ(field(QStringLiteral("StaffGroupID")).toLongLong(), c.staffGroups ? m_power : m_civil);
        EXPECT_EQ(field(QStringLiteral("EmailSubjectForFilename")).toString(),
                  c.topics ? QStringLiteral("new topic") : QStringLiteral("old"));
        EXPECT_EQ(field(QStringLiteral("OutlookMsgUniqueID")).toString(),
                  c.debug ? QStringLiteral("entry-2") : QStringLiteral("entry-1"));
    }
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(EmailDialog, TheFiledStatusShowsTheStoredOneAndAnUnknownOneStaysAsItIs)
{
    // The last two cases, no status and the unknown 7, match no entry, so the box shows nothing.
    // Saving with that empty selection must leave the stored value alone instead of clearing it.
    const struct {
        QVariant stored;
        QString shown;
    } cases[] = {{1, QStringLiteral("Ready To File")}, {2, QStringLiteral("Filed")}, {3, QStringLiteral("Not Allocated")},
                 {QVariant(), QString()}, {7, QString()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = ? WHERE EmailID = ?"), {c.stored, m_mail});
        frmEmail_Edit dialog;
        dialog.show();
        EXPECT_EQ(selected(combo(dialog, QStringLiteral("cboFiledStatusID"))), c.shown);
        dialog.cmdSave_Click();
        // Checked apart from the number, because toInt() gives 0 for a null and a stored 0 would
        // otherwise pass for it.
        EXPECT_EQ(field(QStringLiteral("FiledStatusID")).isNull(), c.stored.isNull());
        EXPECT_EQ(field(QStringLiteral("FiledStatusID")).toInt(), c.stored.toInt());
    }
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(EmailDialog, AnEmailWithoutContactListsTheContactsOfItsAddressQuoteAndCaseAsTheyCome)
{
    const qint64 mail = addEmail({.address = QStringLiteral("pat.o'neil@beta.test")});
    gnCurEmailID = static_cast<qint32>(mail);
    frmEmail_Edit dialog;
    dialog.show();
    EXPECT_EQ(edit(dialog, QStringLiteral("txtCompanyName"))->text(), QString());
    EXPECT_EQ(entries(combo(dialog, QStringLiteral("cboCompanyContactID"))), QStringList{QStringLiteral("O'Neil=%1").arg(m_oneil)});
    // A contact found by address is offered but not chosen. With no contact chosen there is no
    // company to take over either, so CompanyID_TEMP stays null.
    EXPECT_EQ(selected(combo(dialog, QStringLiteral("cboCompanyContactID"))), QString());
    EXPECT_TRUE(entries(combo(dialog, QStringLiteral("cboCompanyID_TEMP"))).isEmpty());
    EXPECT_TRUE(field(QStringLiteral("CompanyID_TEMP"), mail).isNull());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(EmailDialog, EditOpensTheChosenContactWithoutWaiting)
{
    // No WHERE is needed, as the fixture's e-mail is the one row there is. With the company stored
    // before opening, the contact box lists Acme's contacts instead of those of the address.
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET CompanyID_TEMP = ?"), {m_acme});
    frmEmail_Edit dialog;
    dialog.show();
    QComboBox *contact = combo(dialog, QStringLiteral("cboCompanyContactID"));
    // The expected order is the one in which the fixture added them, not the alphabetical one.
    EXPECT_EQ(entries(contact), (QStringList{QStringLiteral("Lee=%1").arg(m_kim), QStringLiteral("Ash=%1").arg(m_ann)}));
    contact->setCurrentIndex(contact->findText(QStringLiteral("Ash")));
    click(dialog, QStringLiteral("cmdEdit_CoCo"));
    EXPECT_EQ(m_driven.calls, QStringList{QStringLiteral("contact(%1, modeless)").arg(m_ann)});
    // The contact's key is handed to the contact dialog through this global, so it must name the
    // contact chosen in the box, not the one stored with the e-mail.
    EXPECT_EQ(gnCurCompanyContactID, m_ann);
    EXPECT_TRUE(dialog.isVisible());

    // Index -1 clears the selection. The button then says so and opens nothing, which is why the
    // count of calls stays at the 1 from the click before.
    contact->setCurrentIndex(-1);
    click(dialog, QStringLiteral("cmdEdit_CoCo"));
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("No ContactID selected!")});
    EXPECT_EQ(m_driven.calls.size(), 1);
}

TEST_F(EmailDialog, DeleteRemovesTheEmailWithItsRowsAndItsLine)
{
    const QString emailFile = layout().emailFile();
    runIn(emailFile, QStringLiteral("INSERT INTO EmailFile (EmailID, FileName) VALUES (?, 'a.pdf')"), {m_mail});
    runIn(emailFile, QStringLiteral("INSERT INTO EmailCompanyContact (EmailID, ContactEmailAddress) VALUES (?, 'x@y.test')"), {m_mail});
    // A second e-mail with a file row of its own, to show that the delete is limited to the rows
    // of one EmailID.
    const qint64 other = addEmail({});
    runIn(emailFile, QStringLiteral("INSERT INTO EmailFile (EmailID, FileName) VALUES (?, 'b.pdf')"), {other});
    // A table name cannot be bound as an SQL parameter, so it is put into the text; the key is
    // bound as usual.
    const auto remaining = [&](const char *table) {
        return countIn(emailFile, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE EmailID = ?").arg(QLatin1String(table)), {m_mail});
    };

    {
        // Answered No: nothing changes.
        frmEmail_Edit dialog;
        dialog.show();
        // The answer must be queued before the click, because the question is asked and answered
        // while click() runs.
        m_ui.queueConfirm(false);
        click(dialog, QStringLiteral("cmdDelete"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(remaining("Email"), 1);
        dialog.cmdCancel_Click();
    }
    {
        frmEmail_Edit dialog;
        dialog.show();
        gnCurEmailID = static_cast<qint32>(other); // the screen moved on: the dialog deletes its own
        m_ui.queueConfirm(true);
        click(dialog, QStringLiteral("cmdDelete"));
        EXPECT_FALSE(dialog.isVisible());
        // A delete closes the dialog without a save, but it must not count as cancelled.
        EXPECT_FALSE(dialog.cancelled());
    }
    EXPECT_EQ(remaining("Email"), 0);
    EXPECT_EQ(remaining("EmailFile"), 0);
    EXPECT_EQ(remaining("EmailCompanyContact"), 0);
    EXPECT_EQ(countIn(emailFile, QStringLiteral("SELECT COUNT(*) FROM EmailFile WHERE EmailID = ?"), {other}), 1);
    EXPECT_EQ(m_ui.callsOf(UiCallKind::Confirm).back().text, QStringLiteral("Delete Email record from Database (not from Outlook)"));
    // The message that the delete worked is recorded under the Error kind as well, so one entry is
    // expected here, not an empty list.
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("*** Email deleted ***")});
    // The line is taken out first, then come the same two calls as after a save, with the key of
    // the deleted e-mail and not that of gnCurEmailID. The dialog answered No and then cancelled
    // has added nothing.
    EXPECT_EQ(m_screen.calls, (QStringList{QStringLiteral("removeListLine(Ema%1)").arg(m_mail),
                                           QStringLiteral("reloadEmailListRow(%1)").arg(m_mail),
                                           QStringLiteral("zListView1_Refresh1(1, 3)")}));
}

// A field changed before the user deletes the e-mail is not saved into the deleted row, and the
// user is not told that someone else deleted it.
TEST_F(EmailDialog, AFieldChangedBeforeTheDeleteIsNoSaveOfAnotherUsersDelete)
{
    frmEmail_Edit dialog;
    dialog.show();
    // Leaves an unsaved change in the window, which closing would normally store; after the delete
    // there is no row left to store it in.
    edit(dialog, QStringLiteral("txtEmailSubject"))->setText(QStringLiteral("Changed before the delete"));
    m_ui.queueConfirm(true);
    click(dialog, QStringLiteral("cmdDelete"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(countIn(layout().emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailID = ?"), {m_mail}), 0);
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("*** Email deleted ***")});
}

TEST_F(EmailDialog, ADeleteThatFindsNothingKeepsTheDialogOpen)
{
    // Key 0 stands for no e-mail chosen, and 9999 is a key without a row. They fail with different
    // messages, and in both cases the dialog must stay open although the question was answered
    // Yes.
    const struct {
        qint32 id;
        QString error;
    } cases[] = {{0, QStringLiteral("No Email selected!")}, {9999, QStringLiteral("Deletion FAILED!")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        m_ui.reset();
        gnCurEmailID = c.id;
        frmEmail_Edit dialog;
        dialog.show();
        m_ui.queueConfirm(true);
        click(dialog, QStringLiteral("cmdDelete"));
        EXPECT_TRUE(dialog.isVisible());
        // Looks at the last box alone, so a message shown earlier, such as while opening on a key
        // without a row, does not fail the test.
        EXPECT_EQ(shown(UiCallKind::Error).back(), c.error);
        dialog.cmdCancel_Click();
    }
    EXPECT_EQ(countIn(layout().emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email")), 1);
    EXPECT_TRUE(m_screen.calls.isEmpty());
}

TEST_F(EmailDialog, AskingAgainBringsTheOpenDialogOnItsOwnEmail)
{
    // showOpen keeps to one dialog at a time: while one is open, a second call returns that same
    // dialog on the e-mail it was opened with, whatever gnCurEmailID names by then.
    frmEmail_Edit *first = frmEmail_Edit::showOpen(nullptr);
    const qint64 other = addEmail({.subject = QStringLiteral("Other")});
    gnCurEmailID = static_cast<qint32>(other);
    frmEmail_Edit *again = frmEmail_Edit::showOpen(nullptr);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->editedId(), m_mail);
    EXPECT_EQ(edit(*again, QStringLiteral("txtEmailSubject"))->text(), QStringLiteral("Quay works"));
    // A QPointer turns null when its object is destroyed, so the check below can tell a deleted
    // dialog from one that is merely hidden.
    QPointer<frmEmail_Edit> closing(again);
    again->cmdCancel_Click();
    // No event loop runs in the test, so the deferred delete of the closed dialog has to be
    // delivered by hand. Without this the dialog would still exist at the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    // With the first dialog gone a new one is made, and it takes its e-mail from gnCurEmailID,
    // which has named the other one since before the second call.
    frmEmail_Edit *fresh = frmEmail_Edit::showOpen(nullptr);
    EXPECT_EQ(fresh->editedId(), other);
    fresh->cmdCancel_Click();
    // Delivered once more, so that this dialog is destroyed within the test and does not outlive
    // the fixture's files.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace zym::test
