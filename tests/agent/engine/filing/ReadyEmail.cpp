// ReadyEmail: writing a ready e-mail's holding files and rows.
#include "tests/agent/engine/filing/ReadyEmail.h"

#include "common/FileContent.h"
#include "common/FileIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace zym::test {
namespace {

// Puts an e-mail's files on disk and then describes them in the database. The files are written
// first, as their hash, size and identity are read back from disk for the rows; the Email row
// comes before the attachment and contact rows, which carry its id. Any failed write, read-back or
// statement ends the call with its error, and what was written before it stays.
Status writeFile(const QString &path, const QByteArray &text)
{
    // The result is not looked at: a folder that cannot be made shows as the failed open below.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A short write counts as a failure too, since the number of bytes written must equal the
    // text's size.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return makeError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return {};
}

// The file's identity as the import records it of the files it writes, marks included.
QString identityOf(const QString &path)
{
    // With O_NOFOLLOW the open fails when the path's last part is a link, so the identity is never
    // that of a link's target.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // No error is raised here: the caller stores the null string as the identity and goes on.
    if (fd < 0)
        return QString();
    // The identity is taken from the open handle, so this must come before the close.
    const QString text = identitiesText({identityOfOpenFile(fd)});
    ::close(fd);
    return text;
}

} // namespace

Result<qint32> ReadyEmail::add(Database &emailDb) const
{
    // The import makes the holding folder before it saves a file there, whether or not the file
    // stays.
    if (!QDir().mkpath(holdingFolder))
        return makeError(QStringLiteral("Cannot make %1").arg(holdingFolder));
    // The folder and name are joined as they stand, so holdingFolder must end with "/": "/h/" and
    // "m1" give "/h/m1.eml". Without holdingFile the row below still names that file, though this
    // call does not write it.
    if (holdingFile)
        if (Status s = writeFile(holdingFolder + uniqueId + QStringLiteral(".eml"),
                                 "Subject: " + subject.toUtf8() + "\r\n\r\nbody\r\n");
            !s)
            return s.error();
    for (const QString &a : attachments)
        if (Status s = writeFile(holdingFolder + a, "attachment " + a.toUtf8()); !s)
            return s.error();
    // Values bind by position: the subject goes in twice, and duplicate comes before internal,
    // unlike the order of the struct's fields. InOutID is 1 for inbound mail and 2 otherwise.
    const Result<qint64> added = emailDb.execute(
        QStringLiteral("INSERT INTO Email (MailboxID, UserIDNo, OutlookMsgUniqueID, EmailSentDateTime, InOutID, InboundYN, "
                       "ContactName, ContactEmailAddress, EmailSubject, EmailSubjectForFilename, BodyText, CompanyID_TEMP, "
                       "CompanyContactID, JobID, FiledStatusID, ReadyToFileYN, DiscardYN, PersonalYN, DuplicateYN, "
                       "InternalYN, EmailDocPath, EmailDocFileName) "
                       "VALUES (?, ?, ?, ?, ?, ?, 'John Smith', 'john@alpha.example', ?, ?, 'Body', ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?)"),
        {mailboxId, userId, uniqueId, sent.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), inbound ? 1 : 2, inbound, subject,
         subject, company, contact, job, ready, discard, personal, duplicate, internal, holdingFolder,
         uniqueId + QStringLiteral(".eml")});
    if (!added)
        return added.error();
    // Read before the EmailFile inserts below, which would put their own id in its place.
    const auto emailId = static_cast<qint32>(emailDb.lastInsertId());
    // What the import records of the files it writes.
    if (holdingFile) {
        const Result<FileContent> content = contentOfFile(holdingFolder + uniqueId + QStringLiteral(".eml"));
        if (!content)
            return content.error();
        if (Result<qint64> row = emailDb.execute(
                QStringLiteral("UPDATE Email SET EmailDocSHA256 = ?, EmailDocSize = ?, EmailDocIdentity = ? WHERE EmailID = ?"),
                {content.value().sha256, content.value().size,
                 identityOf(holdingFolder + uniqueId + QStringLiteral(".eml")), emailId});
            !row)
            return row.error();
    }
    for (const QString &a : attachments) {
        const Result<FileContent> content = contentOfFile(holdingFolder + a);
        if (!content)
            return content.error();
        if (Result<qint64> row = emailDb.execute(
                QStringLiteral("INSERT INTO EmailFile (EmailID, FileName, FileSHA256, FileSize, FileIdentity) VALUES (?, ?, ?, ?, ?)"),
                {emailId, a, content.value().sha256, content.value().size, identityOf(holdingFolder + a)});
            !row)
            return row.error();
    }
    // A contact of 0 means none: no link row is made, though the Email row has stored the 0.
    if (contact != 0)
        if (Result<qint64> row = emailDb.execute(QStringLiteral("INSERT INTO EmailCompanyContact (EmailID, CompanyContactID, "
                                                                "AddresseeTypeID) VALUES (?, ?, 1)"),
                                                 {emailId, contact});
            !row)
            return row.error();
    return emailId;
}

} // namespace zym::test
