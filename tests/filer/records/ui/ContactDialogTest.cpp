// Tests of the contact dialog: its company list, the contact's e-mails following a saved company change, and its other buttons.
#include "filer/records/ui/frmCoCo_Edit.h"

#include "filer/core/AllocationSave.h"
#include "filer/core/EmailList.h"
#include "filer/core/Globals.h"
#include "tests/filer/records/ui/DialogFixture.h"

#include <QDate>

namespace zym::test {
namespace {

// Opens the real contact dialog on a stored contact and checks what it shows, what it writes and
// what it reports. The fixture first creates two companies, a contact of Beta and two e-mails of
// that contact, one of them allocated elsewhere. The tests then drive the dialog by control names
// and simulated focus moves, play the other user through plain SQL, and read the rows back.
// Messages come from the recorded UI calls, and a company dialog opened from here runs the script
// set in m_driven.
class ContactDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // Beta is created before Alpha, so a list that shows Alpha first is ordered by name and
        // not by creation.
        m_beta = m_office.addCompany(QStringLiteral("Beta"), QString(), 0, QString()).value();
        m_alpha = m_office.addCompany(QStringLiteral("Alpha"), QString(), 0, QString()).value();
        m_contact = m_office.addContact(m_beta, QStringLiteral("Kim"), QStringLiteral("Lee"), QStringLiteral("kim@beta.test")).value();
        m_mail1 = addEmail({.contactId = m_contact, .companyTemp = m_beta});
        m_mail2 = addEmail({.contactId = m_contact, .companyTemp = 77}); // allocated to another company by hand
        // The dialog's constructor takes no contact, so this global has to be set before a test
        // builds one.
        gnCurCompanyContactID = static_cast<qint32>(m_contact);
    }
    // Returns the QVariant unconverted so that a test can tell a NULL company from the number 0.
    QVariant contactCompany() const
    {
        return mainValue(QStringLiteral("SELECT CompanyID FROM CompanyContact WHERE CompanyContactID = ?"), {m_contact});
    }
    // The order is fixed, m_mail1 then m_mail2, because the tests compare the list by position.
    QList<qint64> mailCompanies() const
    {
        return {emailField(m_mail1, QStringLiteral("CompanyID_TEMP")).toLongLong(),
                emailField(m_mail2, QStringLiteral("CompanyID_TEMP")).toLongLong()};
    }

    qint64 m_alpha = 0, m_beta = 0, m_contact = 0, m_mail1 = 0, m_mail2 = 0;
};

TEST_F(ContactDialog, TheCompanyListIsFilledOnFirstEntry)
{
    frmCoCo_Edit dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Email Filing"));
    EXPECT_EQ(edit(dialog, QStringLiteral("txtFirstName"))->text(), QStringLiteral("Kim"));
    QComboBox *company = combo(dialog, QStringLiteral("cboCompanyID"));
    // Before the first focus the list holds just the contact's own company, enough to display its
    // name.
    EXPECT_EQ(entries(company), QStringList{QStringLiteral("Beta=%1").arg(m_beta)});
    enter(company);
    EXPECT_EQ(entries(company), (QStringList{QStringLiteral("Alpha=%1").arg(m_alpha), QStringLiteral("Beta=%1").arg(m_beta)}));
    // Filling the list moves Beta from index 0 to index 1, so the selection has to follow the
    // company and not the index.
    EXPECT_EQ(selected(company), QStringLiteral("Beta"));
    company->setCurrentIndex(0);
    enter(company); // once per opening: the choice stays
    EXPECT_EQ(selected(company), QStringLiteral("Alpha"));
}

// Runs three cases against the same contact. The last one enters and leaves the list without a
// choice, and its save must not pull the hand-allocated e-mail from 77 to Beta.
TEST_F(ContactDialog, TheEmailsFollowACompanyChangeOnlyWhenSaved)
{
    const struct {
        const char *name;
        bool change;
        bool save;
    } cases[] = {
        {"changed and saved", true, true},
        {"changed and cancelled", true, false},
        {"passed through and saved", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The saved case leaves the contact and both e-mails at Alpha, so each pass puts the
        // starting rows back. No WHERE is needed with a single contact.
        runInMain(QStringLiteral("UPDATE CompanyContact SET CompanyID = ?"), {m_beta});
        runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET CompanyID_TEMP = CASE EmailID WHEN ? THEN ? ELSE 77 END"),
              {m_mail1, m_beta});
        // Starts at 1 so that finding 2 at the end of the pass shows the value was set in between.
        gnEditMode = 1;
        {
            frmCoCo_Edit dialog;
            dialog.show();
            QComboBox *company = combo(dialog, QStringLiteral("cboCompanyID"));
            enter(company);
            if (c.change)
                company->setCurrentIndex(company->findText(QStringLiteral("Alpha")));
            leave(company);
            // Nothing is written while the dialog is open.
            EXPECT_EQ(mailCompanies(), (QList<qint64>{m_beta, 77}));
            if (c.save)
                dialog.cmdSave_Click();
            else
                dialog.cmdCancel_Click();
        }
        // Just the first case moves anything: the contact goes from Beta to Alpha and the e-mails
        // from {Beta, 77} to {Alpha, Alpha}, the hand-allocated one included.
        const bool moved = c.change && c.save;
        EXPECT_EQ(contactCompany().toLongLong(), moved ? m_alpha : m_beta);
        EXPECT_EQ(mailCompanies(), moved ? (QList<qint64>{m_alpha, m_alpha}) : (QList<qint64>{m_beta, 77}));
        EXPECT_EQ(gnEditMode, 2);
        // Cancel deletes nothing, whatever the mode.
        EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM CompanyContact")), 1);
    }
    // Stands after the loop, so one check covers the messages of all three cases.
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

// The e-mails the contact's new company moved are this workstation's own change: allocating one of
// them afterwards is saved, while another user's change to another of them is still told of.
TEST_F(ContactDialog, ACompanyChangeSavedHereIsNoOtherUsersChangeToTheListedEmails)
{
    // The subjects differ so that the error text shows which e-mail it is about.
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET EmailSubject = CASE EmailID WHEN ? THEN 'Mine' ELSE 'Theirs' END"),
          {m_mail1});
    // The list has to be loaded before the other user's update below, so that it still holds the
    // second e-mail's old state when the allocations are saved.
    emList_LOAD(QString(), 0, 3, 0, 0, QDate(2024, 3, 9), QDate(2024, 3, 11));
    // Another user allocates the second e-mail to its contact meanwhile.
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1 WHERE EmailID = ?"),
          {m_mail2});
    gnEditMode = 1;
    {
        frmCoCo_Edit dialog;
        dialog.show();
        choose(combo(dialog, QStringLiteral("cboCompanyID")), QStringLiteral("Alpha"));
        dialog.cmdSave_Click();
    }
    // Both e-mails must have moved, or the rest would prove nothing about telling the dialog's own
    // change from another user's.
    ASSERT_EQ(mailCompanies(), (QList<qint64>{m_alpha, m_alpha}));

    // Marks both listed rows as edited by this user, as if each had been allocated to Alpha and
    // set to be discarded. DiscardYN is 0 in the second e-mail's row afterwards if its save was
    // refused.
    runInWork(QStringLiteral("UPDATE yyEmail_List SET FiledStatusID = 1, ReadyToFileYN = 1, DiscardYN = 1, CompanyID = ?, "
                             "fUpdatedYN = 1"),
              {m_alpha});
    // Matches the two rows just marked as updated.
    gnPendingAllocations = 2;
    emChanges_Save();
    EXPECT_EQ(emailField(m_mail1, QStringLiteral("DiscardYN")).toLongLong(), 1);
    EXPECT_EQ(emailField(m_mail2, QStringLiteral("DiscardYN")).toLongLong(), 0);
    const QStringList errors = shown(UiCallKind::Error);
    // Asserted rather than expected, because front() below needs a non-empty list.
    ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors.front().contains(QStringLiteral("\"Theirs\""))) << errors.front().toStdString();
    EXPECT_FALSE(errors.front().contains(QStringLiteral("Mine"))) << errors.front().toStdString();
}

// A save that meets another user's change to a field the user changed too writes nothing of it and
// says so; the dialog stays open with what the user typed, and Save again puts it all in place,
// the company change and the e-mails that follow it included.
TEST_F(ContactDialog, ASaveThatMeetsAnotherUsersChangeStaysOpenAndSavingAgainWritesTheUsersValues)
{
    for (const bool companyToo : {false, true}) {
        SCOPED_TRACE(companyToo ? "with a company change" : "names only");
        // Drops the messages of the previous pass, so that the count of one error below belongs to
        // this pass alone.
        m_ui.reset();
        runInMain(QStringLiteral("UPDATE CompanyContact SET CompanyID = ?, FirstName = 'Kim', LastName = 'Lee'"), {m_beta});
        runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET CompanyID_TEMP = ?"), {m_beta});
        gnEditMode = 2;
        frmCoCo_Edit dialog;
        dialog.show();
        edit(dialog, QStringLiteral("txtFirstName"))->setText(QStringLiteral("Kate"));
        edit(dialog, QStringLiteral("txtLastName"))->setText(QStringLiteral("Mine"));
        if (companyToo) {
            choose(combo(dialog, QStringLiteral("cboCompanyID")), QStringLiteral("Alpha"));
        }
        // Comes after the dialog has read the row and the user has typed, so LastName differs on
        // both sides while FirstName was changed by the user alone.
        runInMain(QStringLiteral("UPDATE CompanyContact SET LastName = 'Theirs'"));

        dialog.cmdSave_Click();

        QStringList errors = shown(UiCallKind::Error);
        ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(errors.front().contains(QStringLiteral("Last Name: now \"Theirs\""))) << errors.front().toStdString();
        EXPECT_TRUE(errors.front().contains(QStringLiteral("Save again"))) << errors.front().toStdString();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(edit(dialog, QStringLiteral("txtLastName"))->text(), QStringLiteral("Mine"));
        EXPECT_EQ(edit(dialog, QStringLiteral("txtFirstName"))->text(), QStringLiteral("Kate"));
        EXPECT_EQ(mainValue(QStringLiteral("SELECT LastName FROM CompanyContact")).toString(), QStringLiteral("Theirs"));
        // Holds in the second pass too, where Alpha is already chosen: the refused save leaves the
        // company out along with the names.
        EXPECT_EQ(contactCompany().toLongLong(), m_beta);

        // Without this the first save's error would still be recorded and the check for no errors
        // after the second would fail.
        m_ui.reset();
        dialog.cmdSave_Click();

        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
        // "Theirs" is overwritten this time, and the first name held back by the first save is
        // written with it.
        EXPECT_EQ(mainValue(QStringLiteral("SELECT FirstName || ' ' || LastName FROM CompanyContact")).toString(),
                  QStringLiteral("Kate Mine"));
        EXPECT_EQ(contactCompany().toLongLong(), companyToo ? m_alpha : m_beta);
        EXPECT_EQ(mailCompanies(), companyToo ? (QList<qint64>{m_alpha, m_alpha}) : (QList<qint64>{m_beta, m_beta}));
    }
}

// With no company there is nothing to show before the list is entered, and the edit button reports
// an error instead of opening a dialog.
TEST_F(ContactDialog, AContactWithoutCompany)
{
    runInMain(QStringLiteral("UPDATE CompanyContact SET CompanyID = NULL"));
    frmCoCo_Edit dialog;
    dialog.show();
    QComboBox *company = combo(dialog, QStringLiteral("cboCompanyID"));
    EXPECT_EQ(company->count(), 0);
    click(dialog, QStringLiteral("cmdEdit_Co"));
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("No Company ID selected!")});
    enter(company);
    EXPECT_EQ(company->count(), 2);
    // Two companies are loaded but none is selected. Picking the first entry by default would give
    // the contact a company the user never chose.
    EXPECT_EQ(selected(company), QString());
    leave(company);
    dialog.close();
    EXPECT_TRUE(contactCompany().isNull());
    EXPECT_EQ(mailCompanies(), (QList<qint64>{m_beta, 77}));
}

TEST_F(ContactDialog, EditOpensTheChosenCompanyAndDeleteKeepsAContactWithEmails)
{
    // The script closes the company dialog as soon as it is shown, so the click below returns and
    // the contact dialog can be checked.
    m_driven.company = [](QDialog &company) { company.close(); };
    frmCoCo_Edit dialog;
    dialog.show();
    click(dialog, QStringLiteral("cmdEdit_Co"));
    EXPECT_EQ(m_driven.calls, QStringList{QStringLiteral("company(%1, mode 2, modal)").arg(m_beta)});
    EXPECT_TRUE(dialog.isVisible());

    // The answer is queued before the click because the question is asked while the click is being
    // handled.
    m_ui.queueConfirm(true);
    click(dialog, QStringLiteral("cmdDelete"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("The contact cannot be deleted: it still has 2 e-mails.")});

    // Removes what blocked the deletion, so the same click now succeeds.
    runIn(layout().emailFile(), QStringLiteral("DELETE FROM Email"));
    // The value comes back as the argument of zBuildTreeSOURCE below, which shows that the tree is
    // rebuilt for the current list mode.
    gnListMode = 5;
    m_ui.queueConfirm(true);
    click(dialog, QStringLiteral("cmdDelete"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM CompanyContact")), 0);
    EXPECT_EQ(m_screen.calls, (QStringList{QStringLiteral("zBuildTreeSOURCE(5)"), QStringLiteral("clearListSelection")}));
}

// A field changed before the user deletes the contact is not saved into the deleted row, and the
// user is not told that someone else deleted it.
TEST_F(ContactDialog, AFieldChangedBeforeTheDeleteIsNoSaveOfAnotherUsersDelete)
{
    // A contact that still has e-mails is refused, so they go first to let the deletion through.
    runIn(layout().emailFile(), QStringLiteral("DELETE FROM Email"));
    frmCoCo_Edit dialog;
    dialog.show();
    // Left unsaved on purpose, so the dialog closes after the deletion with a pending change to a
    // row that is gone.
    edit(dialog, QStringLiteral("txtFirstName"))->setText(QStringLiteral("Kimberly"));
    m_ui.queueConfirm(true);
    click(dialog, QStringLiteral("cmdDelete"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM CompanyContact")), 0);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace zym::test
