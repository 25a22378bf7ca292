// Tests that the record dialogs refuse at save a value the file system or the field's type cannot hold, naming the field and what is allowed, and then save nothing.
#include "filer/records/CompanyMethods.h"
#include "filer/records/JobMethods.h"
#include "filer/records/ui/frmCompany_Edit.h"
#include "filer/records/ui/frmEmail_Edit.h"
#include "filer/records/ui/frmGroup_Edit.h"
#include "filer/records/ui/frmJob_Edit.h"

#include "filer/core/Globals.h"
#include "tests/filer/records/ui/DialogFixture.h"

namespace zym::test {
namespace {

// Types values that cannot be stored into the company, job, group and e-mail dialogs, saves, and
// compares the error messages and the stored rows with what is expected. The fixture adds one
// group and one company and points the global current IDs at them, because the dialogs are
// constructed without arguments and take their record from those globals. Results are read back by
// SQL rather than from the dialog, so a partial write would show. Cases in a loop share one
// database, so what an earlier case may have changed has to be put back before the next.
class BadValues : public DialogFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, as the lines below already use its office data
        // and main database.
        DialogFixture::SetUp();
        m_group = m_office.addGroup(QStringLiteral("Suppliers"), 20).value();
        m_company = m_office.addCompany(QStringLiteral("Acme"), QStringLiteral("Acme"), m_group, QString()).value();
        // The path is written by SQL so that the company starts with a known stored value, which a
        // refused save must leave in place.
        runInMain(QStringLiteral("UPDATE Company SET DocBasePath = '/srv/office/Suppliers' WHERE CompanyID = ?"), {m_company});
        // Database keys are 64-bit here while the globals are 32-bit, hence the casts.
        gnCurCompanyID = static_cast<qint32>(m_company);
        gnEditGroupID = static_cast<qint32>(m_group);
    }
    // The column name is put into the text with arg() because SQL can bind values but not
    // identifiers; only the ID is bound.
    QVariant company(const QString &field) const
    {
        return mainValue(QStringLiteral("SELECT %1 FROM Company WHERE CompanyID = ?").arg(field), {m_company});
    }
    // Keeps only the error calls, so a confirmation shown on the way does not upset an exact
    // comparison of the list.
    QStringList errors() const { return shown(UiCallKind::Error); }

    qint64 m_group = 0;
    qint64 m_company = 0;
};

TEST_F(BadValues, ACompanysFolderNameOrPathTheFileSystemCannotHoldIsRefusedAndNothingSaved)
{
    // An ASCII letter takes one byte in UTF-8, so 300 characters are also the 300 bytes that the
    // message reports against the limit of 255.
    const QString longName(300, QLatin1Char('N'));
    const struct {
        const char *what;
        const char *box;
        QString typed;
        const char *field;
        // The expected text quotes the first 60 characters of the typed value. For the path,
        // "/srv/" uses 5 of them, which leaves 55 letters of the long folder name.
        QString said;
    } cases[] = {
        {"a folder name of 300 characters", "txtCompanyFolderName", longName, "CompanyFolderName",
         QStringLiteral("Not saved:\nCompany Folder: \"") + longName.left(60) +
             QStringLiteral("...\" is not allowed: a folder name of at most 255 bytes (this one has 300)")},
        {"a path with a folder name of 300 characters", "txtDocBasePath", QStringLiteral("/srv/") + longName, "DocBasePath",
         QStringLiteral("Not saved:\nCompany Path: \"/srv/") + longName.left(55) +
             QStringLiteral("...\" is not allowed: a path whose folder names have at most 255 bytes each (\"NNNNNNNNNNNNNNNNNNNN...\" "
                            "has 300)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_ui.reset();
        // Both fields and the name are put back for each case, so that neither case depends on
        // what the one before it left.
        runInMain(QStringLiteral("UPDATE Company SET CompanyName = 'Acme', CompanyFolderName = 'Acme', "
                                 "DocBasePath = '/srv/office/Suppliers' WHERE CompanyID = ?"),
                  {m_company});
        const QString before = company(QLatin1String(c.field)).toString();
        {
            frmCompany_Edit dialog;
            dialog.show();
            edit(dialog, QLatin1String(c.box))->setText(c.typed);
            // A valid change goes along with the bad one, so a save that skipped only the refused
            // field would be caught by the name check below.
            edit(dialog, QStringLiteral("txtCompanyName"))->setText(QStringLiteral("Acme Ltd"));
            dialog.cmdSave_Click();
        }
        // Comparing the whole list also proves that the refusal was reported once and nothing else
        // was.
        EXPECT_EQ(errors(), QStringList{c.said});
        EXPECT_EQ(company(QLatin1String(c.field)).toString(), before);
        // "Not saved" is true of the whole record: the name typed with it is not written either.
        EXPECT_EQ(company(QStringLiteral("CompanyName")).toString(), QStringLiteral("Acme"));
    }
}

// A new record whose dialog refuses a value is not half saved: Save writes none of what was typed,
// says so and keeps the dialog open with it, and Cancel then takes the new row away again.
TEST_F(BadValues, ANewRecordWithARefusedValueIsNotHalfSavedAndCancelTakesItAway)
{
    const QString longName(300, QLatin1Char('N'));
    const struct {
        const char *what;
        // Adds the record and gets its dialog driven. Job_AddNew opens the job dialog itself,
        // whereas the company case has to add the row and open the dialog in two steps.
        std::function<qint64()> addNew;
        const char *table;
        const char *key;
        const char *nameField;
        const char *nameBox;
        const char *folderBox;
        const char *said;
    } cases[] = {
        {"a job", [this] { return qint64(Job_AddNew(static_cast<qint32>(m_company))); }, "Job", "JobID", "JobName",
         "txtJobName", "txtJobDocFolder", "Not saved:\nJob Folder Name: \""},
        {"a company",
         [this] {
             // Mode 1 marks the company as just added, which is what makes Cancel delete the row
             // instead of merely dropping the edits.
             gnEditMode = 1;
             gnCurCompanyID = Company_FindOrAdd(static_cast<qint32>(m_group), QStringLiteral("Brand New"));
             const qint64 id = gnCurCompanyID;
             {
                 frmCompany_Edit dialog;
                 dialog.show();
                 // Runs the script by hand, as this case opens the dialog itself.
                 m_driven.company(dialog);
             }
             // The mode is a global, so it is set back to 2 before anything else can treat its
             // record as new.
             gnEditMode = 2;
             return id;
         },
         "Company", "CompanyID", "CompanyName", "txtCompanyName", "txtCompanyFolderName", "Not saved:\nCompany Folder: \""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_ui.reset();
        qint64 id = 0;
        QVariant nameWhileOpen;
        // Runs while the dialog is open and hands its findings out through the captured id and
        // nameWhileOpen, which are checked after addNew returns.
        const auto script = [&](QDialog &dialog) {
            id = static_cast<RecordForm &>(dialog).editedId();
            edit(dialog, QLatin1String(c.nameBox))->setText(QStringLiteral("Quay Works"));
            edit(dialog, QLatin1String(c.folderBox))->setText(longName);
            static_cast<RecordForm &>(dialog).cmdSave_Click();
            EXPECT_TRUE(dialog.isVisible());
            // The name must be read before Cancel, since the row is gone afterwards and the query
            // would find nothing.
            nameWhileOpen = mainValue(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(QLatin1String(c.nameField),
                                                                                            QLatin1String(c.table), QLatin1String(c.key)),
                                      {id});
            static_cast<RecordForm &>(dialog).cmdCancel_Click();
        };
        m_driven.job = script;
        m_driven.company = script;
        (void)c.addNew();
        // If no dialog was driven, id is still 0, and the count of 0 rows at the end would pass
        // without proving anything.
        ASSERT_NE(id, 0);
        ASSERT_EQ(errors().size(), 1);
        EXPECT_TRUE(errors().first().startsWith(QLatin1String(c.said))) << errors().first().toStdString();
        // Only the typed name is ruled out, because the name a new row starts with differs between
        // the cases.
        EXPECT_NE(nameWhileOpen.toString(), QStringLiteral("Quay Works"));
        EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(QLatin1String(c.table), QLatin1String(c.key)),
                            {id}),
                  0);
    }
}

TEST_F(BadValues, AJobsFolderNameTheFileSystemCannotHoldIsRefused)
{
    const qint64 job = m_office.addJob(QStringLiteral("J100"), QStringLiteral("Quay"), m_company).value();
    runInMain(QStringLiteral("UPDATE Job SET JobDocFolder = 'Quay' WHERE JobID = ?"), {job});
    gnCurJobID = static_cast<qint32>(job);
    {
        frmJob_Edit dialog;
        dialog.show();
        // 256 ASCII characters is the smallest length over the limit, so this checks the boundary
        // itself, unlike the 300 used above.
        edit(dialog, QStringLiteral("txtJobDocFolder"))->setText(QString(256, QLatin1Char('q')));
        dialog.cmdSave_Click();
    }
    ASSERT_EQ(errors().size(), 1);
    // The start and the end of the message are checked separately, which leaves the quoted folder
    // name between them out of the comparison.
    EXPECT_TRUE(errors().first().startsWith(QStringLiteral("Not saved:\nJob Folder Name: \""))) << errors().first().toStdString();
    EXPECT_TRUE(errors().first().endsWith(QStringLiteral("is not allowed: a folder name of at most 255 bytes (this one has 256)")))
        << errors().first().toStdString();
    EXPECT_EQ(mainValue(QStringLiteral("SELECT JobDocFolder FROM Job WHERE JobID = ?"), {job}).toString(), QStringLiteral("Quay"));
}

TEST_F(BadValues, AGroupsRankingOutsideTheLongRangeIsRefused)
{
    const struct {
        QString typed;
        bool saved;
    } cases[] = {{QStringLiteral("99999999999"), false}, {QStringLiteral("-2147483649"), false}, {QStringLiteral("2.5"), false},
                 {QStringLiteral("2147483647"), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        m_ui.reset();
        // Every case starts from 20, the value that a refused save must leave behind.
        runInMain(QStringLiteral("UPDATE zmtGroup SET RankingNoForPrimaryGroup = 20 WHERE GroupID = ?"), {m_group});
        {
            frmGroup_Edit dialog;
            dialog.show();
            edit(dialog, QStringLiteral("txtRankingNoForPrimaryGroup"))->setText(c.typed);
            dialog.cmdSave_Click();
        }
        const QVariant ranking = mainValue(QStringLiteral("SELECT RankingNoForPrimaryGroup FROM zmtGroup WHERE GroupID = ?"), {m_group});
        if (c.saved) {
            EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(ranking.toString(), c.typed);
        } else {
            EXPECT_EQ(errors(), QStringList{QStringLiteral("Not saved:\nGroup Ranking: \"%1\" is not allowed: a whole number from "
                                                           "-2147483648 to 2147483647")
                                                .arg(c.typed)});
            EXPECT_EQ(ranking.toInt(), 20);
        }
    }
}

TEST_F(BadValues, AnEmailDateThatDoesNotExistIsRefused)
{
    const qint64 contact =
        m_office.addContact(m_company, QStringLiteral("Kim"), QStringLiteral("Lee"), QStringLiteral("kim@acme.test")).value();
    const qint64 mail = addEmail({.contactId = contact, .subject = QStringLiteral("Quay works"),
                                  .address = QStringLiteral("kim@acme.test"), .uniqueId = QStringLiteral("entry-1")});
    // E-mails are stored in a database file of their own, so this goes through runIn with that
    // file and not through runInMain.
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET EmailSentDateTime = '2024-03-01 09:00:00' WHERE EmailID = ?"),
          {mail});
    gnCurEmailID = static_cast<qint32>(mail);
    const struct {
        QString typed;
        // 2023 is not a leap year and April has 30 days, so the first two dates do not exist. 31
        // December does, but is written in the wrong order. 2024 is a leap year, so its 29
        // February is saved.
        bool saved;
    } cases[] = {{QStringLiteral("2023-02-29 09:00:00"), false},
                 {QStringLiteral("2024-04-31"), false},
                 {QStringLiteral("31/12/2024"), false},
                 {QStringLiteral("2024-02-29 09:00:00"), true}};
    // The stored date is not put back between cases. This works because refused cases leave it
    // alone and the one that is saved comes last; a refused case added after it would find a
    // different date.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        m_ui.reset();
        {
            frmEmail_Edit dialog;
            dialog.show();
            edit(dialog, QStringLiteral("txtEmailSentDateTime"))->setText(c.typed);
            dialog.cmdSave_Click();
        }
        const QString stored = emailField(mail, QStringLiteral("EmailSentDateTime")).toString();
        if (c.saved) {
            EXPECT_EQ(stored, c.typed);
        } else {
            EXPECT_TRUE(errors().contains(QStringLiteral("Not saved:\nEmail Date: \"%1\" is not allowed: a date that exists, "
                                                         "written yyyy-MM-dd (a time HH:mm:ss may follow after a blank)")
                                              .arg(c.typed)))
                << errors().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(stored, QStringLiteral("2024-03-01 09:00:00"));
        }
    }
}

} // namespace
} // namespace zym::test
