// HoldingArea: saves imported messages and their kept attachments into the holding folder, each under a name of its own.
#include "agent/engine/HoldingArea.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentFiles.h"
#include "agent/core/MessageList.h"
#include "common/SafePath.h"

#include "common/Messages.h"
#include "common/StringHelpers.h"
#include "platform/db/Database.h"
#include "platform/files/FileOps.h"
#include "platform/mail/Attachment.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString Getx_EmailMessageFileName_Import(const QString &entryId)
{
    // Each character a file name cannot hold, and "%" itself, is written as "%" and its code, so
    // that no two entry ids ("x\y" and "x_y") share one holding file.
    QString name;
    const qsizetype last = entryId.size() - 1;
    bool dotsOnly = true;
    for (qsizetype i = 0; i <= last; ++i) {
        const QChar c = entryId.at(i);
        dotsOnly = dotsOnly && c == QLatin1Char('.');
        const bool escape = c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('%') ||
                            zym::isControlCharacter(c) || (c == QLatin1Char(' ') && (i == 0 || i == last));
        if (escape)
            name += QLatin1Char('%') + QStringLiteral("%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0')).toUpper();
        else
            name += c;
    }
    if (dotsOnly)
        name.replace(QLatin1Char('.'), QStringLiteral("%2E"));
    if (name.isEmpty())
        return QString();
    const QString extension = QStringLiteral(".eml");
    if (zym::utf8Bytes(name + extension) <= zym::kFileNameMaxBytes)
        return name + extension;
    // Too long for a file name (an id of the whole 255 bytes a Maildir name may take): the start
    // of the name, "%~" and a digest of the whole id. The escapes above always put two hex digits
    // after a "%", so no name of an id that fits has "%~", and the digest keeps these apart.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(entryId.toUtf8(), QCryptographicHash::Sha256).toHex().toUpper().left(32));
    const QString tail = QStringLiteral("%~") + digest + extension;
    QString start = zym::leftUtf8Bytes(name, zym::kFileNameMaxBytes - zym::utf8Bytes(tail));
    // Never cut into an escape.
    if (const qsizetype percent = start.lastIndexOf(QLatin1Char('%')); percent >= 0 && percent > start.size() - 3)
        start.truncate(percent);
    return start + tail;
}

HeldMessagePlan planHeldMessage(const QString &holdingFolder, const QString &fileName)
{
    HeldMessagePlan plan;
    if (holdingFolder.isEmpty() || fileName.isEmpty())
        return plan;
    const QString path = holdingFolder + fileName;
    if (!zym::pathInsideFolder(path, holdingFolder)) {
        plan.problem = QStringLiteral("emMessage_Import_SaveAs:- ") + path + QStringLiteral(" lies outside the holding folder");
    } else if (QFileInfo::exists(path)) {
        plan.there = true;
    } else if (QFileInfo(holdingFolder).isDir()) {
        // A failed save leaves no file; the next import of the message tries again.
        if (const zym::Status noted = zym::noteNewHoldingFile(holdingFolder, path); !noted)
            plan.problem = QStringLiteral("emMessage_Import_SaveAs:- ") + noted.errorText();
        else
            plan.path = path;
    } else {
        plan.problem = QStringLiteral("emMessage_Import_SaveAs:- the holding folder ") + holdingFolder +
                       QStringLiteral(" does not exist");
    }
    return plan;
}

namespace {

// The one step that takes what a holding file holds as the import writes it, for the e-mail's rows
// to record: the message file's from the store's message open as messageFd (a message file is
// never written twice, so one found there already must hold the same), an attachment's from the
// file written at attachmentPath. Filing, unfiling and deleting know the file by it alone,
// whatever its name, place or age.
zym::Result<zym::FileContent> recordHeldContent(int messageFd, const QString &attachmentPath = QString())
{
    return attachmentPath.isEmpty() ? zym::contentOfOpenFile(messageFd) : zym::contentOfFile(attachmentPath);
}

} // namespace

PreparedMessage prepareHeldMessage(int fd, const QString &holdingFolder, const QString &fileName)
{
    static std::atomic<quint64> parts{0};
    PreparedMessage prepared;
    prepared.plan = planHeldMessage(holdingFolder, fileName);
    if (!prepared.plan.path.isEmpty())
        prepared.messageSaved = zym::mail::Message::saveFileAs(fd, prepared.plan.path, zym::files::Flush::Later);
    prepared.messageContent = recordHeldContent(fd);
    prepared.parsed = zym::mail::MimeParser::parseMessageFile(fd);
    for (const zym::mail::Attachment &attachment : std::as_const(prepared.parsed.attachments)) {
        if (!emAttachment_KeepYN(attachment.fileName(), static_cast<int>(attachment.type())))
            continue;
        HeldAttachment held;
        held.fileName = attachment.fileName();
        // A name of the run's own until the message's turn comes to give it its free name.
        const QString part = holdingFolder + QStringLiteral(".part-%1-%2").arg(::getpid()).arg(++parts);
        if (const zym::Status noted = zym::noteNewHoldingFile(holdingFolder, part); !noted)
            held.problem = noted.errorText();
        else if (const zym::Status saved = attachment.saveAsFile(part, zym::files::Flush::Later); !saved)
            held.problem = saved.errorText();
        else if (const zym::Result<zym::FileContent> content = recordHeldContent(-1, part); !content)
            held.problem = QStringLiteral("The attachment saved as %1 %2").arg(part, content.errorText());
        else {
            held.writtenPath = part;
            held.content = content.value();
        }
        prepared.attachments << held;
    }
    // The parse and its file go with the last attachment, here on the thread that made them.
    prepared.parsed.attachments.clear();
    return prepared;
}

bool heldMessageFileThere(const PreparedMessage &prepared)
{
    const HeldMessagePlan &plan = prepared.plan;
    bool there = plan.there;
    if (!prepared.messageContent) {
        ShowErr(QStringLiteral("emMessage_Import_SaveAs:- the message %1").arg(prepared.messageContent.errorText()));
        return false;
    }
    if (!plan.problem.isEmpty())
        ShowErr(plan.problem);
    else if (!plan.path.isEmpty() && !prepared.messageSaved)
        ShowErr(QStringLiteral("emMessage_Import_SaveAs:- ") + prepared.messageSaved.errorText());
    else if (!plan.path.isEmpty())
        there = true;
    ShowMessageList(true, QString(), 3);
    return there;
}

void dropUnnamedHeldAttachments(const PreparedMessage &prepared)
{
    for (const HeldAttachment &held : prepared.attachments) {
        if (!held.writtenPath.isEmpty())
            ::unlink(QFile::encodeName(held.writtenPath).constData());
    }
}

bool emAttachment_KeepYN(const QString &fileName, int type)
{
    bool skip = type == 5 || type == 6;
    const QString last3 = fileName.right(3);
    if (last3 == QLatin1String("doc") || last3 == QLatin1String("pdf") || last3 == QLatin1String("xls"))
        skip = false;
    if (fileName.left(5) == QLatin1String("image") && last3 == QLatin1String("jpg"))
        skip = true;
    return !skip;
}

namespace zym {

QString holdingAttachmentBaseName(const QString &fileName)
{
    QString name = fileName;
    const qsizetype cutAt = std::max({name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')),
                                      name.lastIndexOf(QLatin1Char(':'))});
    if (cutAt >= 0)
        name = name.mid(cutAt + 1);
    name = safePathComponent(name);
    if (name.isEmpty())
        name = QStringLiteral("attachment");
    return name;
}

QString reserveHoldingAttachmentPath(const QString &holdingFolder, const QString &fileName, QString *refusal)
{
    const auto refuse = [refusal](const QString &why) {
        if (refusal)
            *refusal = why;
        return QString();
    };
    const QString name = holdingAttachmentBaseName(fileName);
    const qsizetype firstDot = name.indexOf(QLatin1Char('.'));
    const qsizetype lastDot = name.lastIndexOf(QLatin1Char('.'));
    QString base = firstDot < 0 ? name : name.left(firstDot);
    const QString ext = lastDot < 0 ? QString() : leftUtf8Bytes(name.mid(lastDot + 1), kHoldingExtensionMaxBytes);
    const QString dotExt = ext.isEmpty() ? QString() : QLatin1Char('.') + ext;
    const QString stamp = QString::number(fleGet_FileTimeNo(holdingFolder + name));
    // The base gives way, by whole characters, to everything that may come after it.
    const qsizetype widestTail = utf8Bytes(QLatin1Char('_') + stamp + QStringLiteral("_9999") + dotExt);
    base = leftUtf8Bytes(base, kHoldingNameMaxBytes - widestTail);
    for (int n = 1; n < 10000; ++n) {
        const QString suffix = n == 1 ? QString() : QStringLiteral("_") + QString::number(n);
        const QString path = holdingFolder + base + QLatin1Char('_') + stamp + suffix + dotExt;
        if (!pathInsideFolder(path, holdingFolder))
            return refuse(path + QStringLiteral(" lies outside the holding folder (through a link, or to nothing)"));
        if (const Status noted = noteNewHoldingFile(holdingFolder, path); !noted)
            return refuse(noted.errorText());
        QFile file(path);
        // Creating the file only when it is not there reserves the name for this attachment alone.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        if (!file.exists())
            return refuse(QStringLiteral("Cannot make %1: %2").arg(path, file.errorString()));
    }
    return refuse(QStringLiteral("no free file name for %1 in %2").arg(fileName, holdingFolder));
}

QString newHoldingFilesRecord(const QString &holdingFolder) { return holdingFolder + QStringLiteral(".new-files"); }

namespace {

// The record being written, kept open between notes: a run notes every file it makes, and one
// open of the record serves them all. Workers note their files too: one line at a time goes in.
std::mutex gNoting;
QString gOpenRecord;
int gOpenRecordFd = -1;

void closeOpenRecord()
{
    if (gOpenRecordFd >= 0)
        ::close(gOpenRecordFd);
    gOpenRecordFd = -1;
    gOpenRecord.clear();
}

// A record about to be read or removed is closed first, so that no later note goes into a
// removed file.
void forgetOpenRecord(const QString &record)
{
    const std::lock_guard lock(gNoting);
    if (record == gOpenRecord)
        closeOpenRecord();
}

} // namespace

Status noteNewHoldingFile(const QString &holdingFolder, const QString &path)
{
    const std::lock_guard lock(gNoting);
    const QString record = newHoldingFilesRecord(holdingFolder);
    // A record taken away since it was opened (its folder cleared) is made afresh.
    struct stat st {};
    if (record != gOpenRecord || ::fstat(gOpenRecordFd, &st) != 0 || st.st_nlink == 0) {
        closeOpenRecord();
        // A link put in the record's place would take the lines wherever it leads.
        const int fd = ::open(QFile::encodeName(record).constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return makeError(QStringLiteral("Cannot write %1: %2").arg(record, qt_error_string(errno)));
        gOpenRecordFd = fd;
        gOpenRecord = record;
    }
    const QByteArray line = QFile::encodeName(path) + '\n';
    if (::write(gOpenRecordFd, line.constData(), static_cast<size_t>(line.size())) != line.size()) {
        const int err = errno;
        closeOpenRecord();
        return makeError(QStringLiteral("Cannot write %1: %2").arg(record, qt_error_string(err)));
    }
    return Ok();
}

void removeUnstoredHoldingFiles(const QString &holdingFolder)
{
    const QString record = newHoldingFilesRecord(holdingFolder);
    forgetOpenRecord(record);
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    Database *email = EmailDB();
    if (!email)
        return;
    for (const QByteArray &line : lines) {
        const QString path = QFile::decodeName(line);
        const QString name = QFileInfo(path).fileName();
        if (line.isEmpty() || path != holdingFolder + name || !QFileInfo::exists(path))
            continue;
        // A file that a stored e-mail names stays, whatever the record says.
        const Result<QVariant> named = email->queryValue(
            QStringLiteral("SELECT (SELECT COUNT(*) FROM Email WHERE EmailDocPath = ? AND EmailDocFileName = ?) + "
                           "(SELECT COUNT(*) FROM EmailFile WHERE FileName = ?)"),
            {holdingFolder, name, name});
        if (named && named.value().toLongLong() == 0)
            QFile::remove(path);
    }
    QFile::remove(record);
}

Status flushNewHoldingFiles(const QString &holdingFolder)
{
    if (!QFileInfo::exists(newHoldingFilesRecord(holdingFolder)))
        return Ok();
    return files::flushFileSystem(holdingFolder);
}

void forgetNewHoldingFiles(const QString &holdingFolder)
{
    const QString record = newHoldingFilesRecord(holdingFolder);
    forgetOpenRecord(record);
    QFile::remove(record);
}

} // namespace zym

bool emMessages_yyEmail2File_Append(zym::Database &work, const PreparedMessage &prepared, qint64 email2Id,
                                    qint32 userIdNo, const QString &holdingFolder, QStringList &savedFiles)
{
    for (const HeldAttachment &held : prepared.attachments) {
        QString refusal;
        const QString path = zym::reserveHoldingAttachmentPath(holdingFolder, held.fileName, &refusal);
        if (path.isEmpty()) {
            ShowErr(QStringLiteral("emMessages_yyEmail2File_Append:- ") + refusal);
            return false;
        }
        savedFiles << path;
        if (held.writtenPath.isEmpty()) {
            ShowErr(held.problem + QStringLiteral(" File: ") + path);
            return false;
        }
        // The content takes the reserved name in one step; a link put in its place is replaced,
        // never written through.
        if (::rename(QFile::encodeName(held.writtenPath).constData(), QFile::encodeName(path).constData()) != 0) {
            ShowErr(QStringLiteral("Cannot save the attachment to %1: %2").arg(path, qt_error_string(errno)) +
                    QStringLiteral(" File: ") + path);
            return false;
        }
        const zym::Result<qint64> added = work.execute(
            QStringLiteral("INSERT INTO yyEmail2File (Email2ID, FileName, UserIDNo, FileSHA256, FileSize) VALUES (?, ?, ?, ?, ?)"),
            {email2Id, QFileInfo(path).fileName(), userIdNo, held.content.sha256, held.content.size});
        if (!added) {
            ShowErr(QStringLiteral("emMessages_yyEmail2File_Append:- ") + added.errorText());
            return false;
        }
    }
    return true;
}
