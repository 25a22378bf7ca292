// FilerWorkFixture: recording entry points over an office's files, and Email rows written from outside.
#include "tests/filer/core/FilerWorkFixture.h"

#include "filer/core/DataFiles.h"
#include "filer/core/FilerStartUp.h"

#include "common/SystemHelpers.h"

#include <QFile>

namespace zym::test {

// Prepares an office's data files for a case and lets tests write and read rows in them from
// outside the filer. SetUp and TearDown both reset the command line and the program-ended state,
// which outlive a fixture object, so one case cannot colour the next. E-mail rows go into the
// e-mail file over a connection opened for each call and are read back through the base fixture's
// valueIn. The adding methods report a failure to the test and return 0 instead of stopping it.
void FilerWorkFixture::SetUp()
{
    FilerDataFixture::SetUp();
    setFilerCommandLine(QStringLiteral(""));
    resetFilerProgramEnded();
}

// Undoes SetUp in reverse, with the base fixture last.
void FilerWorkFixture::TearDown()
{
    resetFilerProgramEnded();
    setFilerCommandLine(QString());
    FilerDataFixture::TearDown();
}

qint64 FilerWorkFixture::addEmail(const EmailRow &row)
{
    // Raised before anything can fail, so default message IDs do not repeat within a case: msg-1,
    // then msg-2.
    ++m_emails;
    const QString created =
        row.created.isEmpty() ? QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : row.created;
    const QString uniqueId = row.uniqueId.isEmpty() ? QStringLiteral("msg-%1").arg(m_emails) : row.uniqueId;
    Result<Database> file = Database::open(layout().emailFile());
    if (!file) {
        ADD_FAILURE() << file.errorText().toStdString();
        return 0;
    }
    // The binds follow the column order, sixteen of each. InboundYN has no field in EmailRow; it
    // is true only for inOutId 1.
    Result<qint64> added = file.value().execute(
        QStringLiteral("INSERT INTO Email (MailboxID, InOutID, InboundYN, FiledStatusID, EmailSentDateTime, CreatedTS, "
                       "CompanyContactID, JobID, CompanyID_TEMP, StaffGroupID, EmailSubject, BodyText, "
                       "ContactEmailAddress, OutlookMsgUniqueID, FileToJobYN, ReadyToFileYN) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {row.mailboxId, row.inOutId, row.inOutId == 1, row.filedStatus, row.sent, created, row.contactId, row.jobId,
         row.companyTemp, row.staffGroupId, row.subject, row.body, row.address, uniqueId, row.fileToJob,
         row.readyToFile});
    if (!added) {
        ADD_FAILURE() << added.errorText().toStdString();
        return 0;
    }
    // Has to be read from the connection that did the insert.
    return file.value().lastInsertId();
}

QVariant FilerWorkFixture::emailField(qint64 emailId, const QString &field) const
{
    // A column name cannot be bound, so it is put into the SQL text; only the ID is a bind.
    return valueIn(layout().emailFile(), QStringLiteral("SELECT %1 FROM Email WHERE EmailID = ?").arg(field), {emailId});
}

QVariant FilerWorkFixture::listField(qint64 emailId, const QString &field) const
{
    return valueIn(workFile(), QStringLiteral("SELECT %1 FROM yyEmail_List WHERE EmailID = ?").arg(field), {emailId});
}

qint64 FilerWorkFixture::countIn(const QString &file, const QString &sql, const QVariantList &binds) const
{
    // Null or text that is no number also comes out as 0.
    return valueIn(file, sql, binds).toLongLong();
}

qint64 FilerWorkFixture::addLoggedOnUserWithMailbox()
{
    m_user = addLoggedOnUser();
    Result<qint64> mailbox =
        m_office.addMailbox(m_user, QStringLiteral("Pat's box"), QStringLiteral("pat@example.com"), QStringLiteral("pat"));
    if (!mailbox) {
        ADD_FAILURE() << mailbox.errorText().toStdString();
        return 0;
    }
    m_mailbox = mailbox.value();
    return m_mailbox;
}

void FilerWorkFixture::runInWork(const QString &sql, const QVariantList &binds)
{
    // A failed assertion leaves this function only; the calling test runs on.
    ASSERT_NE(TempDB(), nullptr);
    runIn(workFile(), sql, binds);
}

void FilerWorkFixture::placeMarker(const QString &name)
{
    // Folder and name are joined without a separator. Opening for writing creates the file, and
    // the destructor closes it, leaving it empty.
    QFile marker(layout().filerFolder + name);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
}

} // namespace zym::test
