// HoldingArea: saves imported messages and their kept attachments into the holding folder, each under a name of its own.
#include "agent/engine/HoldingArea.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentFiles.h"
#include "agent/core/MessageList.h"
#include "common/SafePath.h"
#include "common/mail/EmailFileProof.h"

#include "common/Messages.h"
#include "common/StringHelpers.h"
#include "platform/db/Database.h"
#include "platform/files/FileOps.h"
#include "platform/files/Sha256.h"
#include "platform/mail/Attachment.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <functional>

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

HeldMessagePlan planHeldMessage(const zym::HoldingFolder &folder, const QString &fileName)
{
    HeldMessagePlan plan;
    if (fileName.isEmpty())
        return plan;
    const QString path = folder.path() + fileName;
    const zym::Result<std::optional<zym::files::FolderHandle::Entry>> there = folder.handle().look(fileName);
    using Kind = zym::files::FolderHandle::Entry::Kind;
    if (!there)
        plan.problem = QStringLiteral("emMessage_Import_SaveAs:- ") + there.errorText();
    else if (!there.value())
        plan.path = path; // a failed save leaves no file; the next import of the message tries again
    else if (there.value()->kind == Kind::Link)
        plan.problem = QStringLiteral("emMessage_Import_SaveAs:- ") + path +
                       QStringLiteral(" lies outside the holding folder (a link stands in its place)");
    else if (there.value()->kind == Kind::File)
        plan.there = true;
    else
        plan.problem = QStringLiteral("emMessage_Import_SaveAs:- ") + path + QStringLiteral(" is not a file");
    return plan;
}

namespace {

zym::FileContent contentWritten(const zym::files::Sha256 &digest, int fd)
{
    struct stat st {};
    return {QString::fromLatin1(digest.result().toHex()), ::fstat(fd, &st) == 0 ? static_cast<qint64>(st.st_size) : -1};
}

// Writes a new file of the holding folder through write (given the new file and a digest that
// takes in what it writes) and notes it in the folder's record with what it holds before it takes
// its name; what it holds, taken from the bytes as they were written, and (identity) the file
// itself, which keeps its identity as it takes its name. The one step that takes what a holding
// file holds as the import writes it, for the e-mail's rows to record: filing, unfiling and deleting
// know the file by it alone, whatever its name, place or age, and filing takes a file for the
// e-mail's own copy only when it is this very file.
zym::Result<zym::FileContent> recordHeldContent(zym::HoldingFolder &folder, const QString &name,
                                                const std::function<zym::Status(int fd, zym::files::Sha256 &digest)> &write,
                                                zym::FileIdentity &identity)
{
    zym::FileContent written;
    const zym::Status saved = folder.handle().writeNew(name, zym::files::Flush::Later, [&](int fd) -> QString {
        zym::files::Sha256 digest;
        if (const zym::Status done = write(fd, digest); !done)
            return done.errorText();
        written = contentWritten(digest, fd);
        identity = zym::identityOfOpenFile(fd);
        if (written.size < 0 || identity.isNull())
            return qt_error_string(errno);
        const zym::Status noted = folder.note(name, written);
        return noted ? QString() : noted.errorText();
    });
    if (!saved)
        return saved.error();
    return written;
}

} // namespace

PreparedMessage prepareHeldMessage(int fd, const std::shared_ptr<zym::HoldingFolder> &folder, const QString &fileName)
{
    static std::atomic<quint64> parts{0};
    PreparedMessage prepared;
    prepared.plan = planHeldMessage(*folder, fileName);
    bool saved = false;
    if (!prepared.plan.path.isEmpty()) {
        const zym::Result<zym::FileContent> written = recordHeldContent(
            *folder, fileName, [fd](int out, zym::files::Sha256 &digest) { return zym::mail::Message::copyFile(fd, out, &digest); },
            prepared.messageIdentity);
        if (written) {
            saved = true;
            prepared.messageContent = written.value();
        } else {
            prepared.messageSaved = written.error();
            prepared.messageIdentity = {};
        }
    }
    // A message file there already holds the message (one is never written twice): what the
    // e-mail records is the message's own.
    if (!saved)
        prepared.messageContent = zym::contentOfOpenFile(fd);
    prepared.parsed = zym::mail::MimeParser::parseMessageFile(fd);
    for (const zym::mail::Attachment &attachment : std::as_const(prepared.parsed.attachments)) {
        if (!emAttachment_KeepYN(attachment.fileName(), static_cast<int>(attachment.type())))
            continue;
        HeldAttachment held;
        held.fileName = attachment.fileName();
        // A name of the run's own until the message's turn comes to give it its free name; one that
        // something holds already (put there by another hand) is passed over for the next, each
        // number taken once by the whole run.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString part = QStringLiteral(".part-%1-%2").arg(::getpid()).arg(++parts);
            const zym::Result<zym::FileContent> written = recordHeldContent(
                *folder, part, [&attachment](int out, zym::files::Sha256 &digest) { return attachment.writeTo(out, &digest); },
                held.identity);
            if (written) {
                held.writtenName = part;
                held.content = written.value();
                held.problem.clear();
                break;
            }
            held.problem = written.errorText();
            held.identity = {};
            if (written.error().code != static_cast<int>(zym::files::FileError::AlreadyExists))
                break;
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

void dropUnnamedHeldAttachments(const zym::HoldingFolder &folder, const PreparedMessage &prepared)
{
    for (const HeldAttachment &held : prepared.attachments) {
        if (!held.writtenName.isEmpty())
            folder.removeOwn(held.writtenName, held.content);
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

namespace {

// Offers the attachment's names in turn to take (which gives the name to a file, or says
// AlreadyExists when the name is taken) until one is taken; the name, or empty after a failure and
// refusal says why.
QString nameHeldAttachment(HoldingFolder &folder, const QString &fileName, const std::function<Status(const QString &name)> &take,
                           QString *refusal)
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
    // The time number comes from a plain file of the name alone, never through a link.
    const Result<std::optional<files::FolderHandle::Entry>> plain = folder.handle().look(name);
    const bool plainFile = plain && plain.value() && plain.value()->kind == files::FolderHandle::Entry::Kind::File;
    const QString stamp = QString::number(fleGet_FileTimeNo(plainFile ? folder.path() + name : QString()));
    // The base gives way, by whole characters, to everything that may come after it.
    const qsizetype widestTail = utf8Bytes(QLatin1Char('_') + stamp + QStringLiteral("_9999") + dotExt);
    base = leftUtf8Bytes(base, kHoldingNameMaxBytes - widestTail);
    for (int n = 1; n < 10000; ++n) {
        const QString suffix = n == 1 ? QString() : QStringLiteral("_") + QString::number(n);
        const QString candidate = base + QLatin1Char('_') + stamp + suffix + dotExt;
        const Result<std::optional<files::FolderHandle::Entry>> there = folder.handle().look(candidate);
        if (there && there.value() && there.value()->kind == files::FolderHandle::Entry::Kind::Link)
            return refuse(folder.path() + candidate + QStringLiteral(" lies outside the holding folder (a link stands in its place)"));
        if (there && there.value())
            continue;
        // A name a stored e-mail's row or a plan left for one still holds is not free, though its
        // file is gone: that e-mail's filing would take the new file for its own.
        if (Database *email = EmailDB(); email && holdingNameHeld(*email, 0, folder.path() + candidate, folder.leftPlanSources()))
            continue;
        const Status taken = take(candidate);
        if (taken)
            return candidate;
        if (taken.error().code != static_cast<int>(files::FileError::AlreadyExists))
            return refuse(taken.errorText());
    }
    return refuse(QStringLiteral("no free file name for %1 in %2").arg(fileName, folder.path()));
}

} // namespace

QString placeHeldAttachment(HoldingFolder &folder, const QString &fileName, const QString &part, const FileContent &content,
                            QString *refusal)
{
    return nameHeldAttachment(
        folder, fileName,
        [&](const QString &name) -> Status {
            ZYM_TRY(folder.note(name, content));
            return folder.handle().rename(part, folder.handle(), name);
        },
        refusal);
}

QString reserveHoldingAttachmentPath(HoldingFolder &folder, const QString &fileName, QString *refusal)
{
    const QString name = nameHeldAttachment(
        folder, fileName,
        [&](const QString &candidate) -> Status {
            const FileContent empty{QString::fromLatin1(QCryptographicHash::hash({}, QCryptographicHash::Sha256).toHex()), 0};
            ZYM_TRY(folder.note(candidate, empty));
            return folder.handle().writeNew(candidate, files::Flush::Later, [](int) { return QString(); });
        },
        refusal);
    return name.isEmpty() ? QString() : folder.path() + name;
}

} // namespace zym

bool emMessages_yyEmail2File_Append(zym::Database &work, const PreparedMessage &prepared, qint64 email2Id,
                                    qint32 userIdNo, zym::HoldingFolder &folder, HeldFiles &savedFiles)
{
    for (const HeldAttachment &held : prepared.attachments) {
        if (held.writtenName.isEmpty()) {
            ShowErr(held.problem + QStringLiteral(" File: ") + folder.path() + zym::holdingAttachmentBaseName(held.fileName));
            return false;
        }
        QString refusal;
        const QString name = zym::placeHeldAttachment(folder, held.fileName, held.writtenName, held.content, &refusal);
        if (name.isEmpty()) {
            ShowErr(QStringLiteral("emMessages_yyEmail2File_Append:- ") + refusal);
            return false;
        }
        savedFiles.append({name, held.content});
        const zym::Result<qint64> added = work.execute(
            QStringLiteral("INSERT INTO yyEmail2File (Email2ID, FileName, UserIDNo, FileSHA256, FileSize, FileIdentity) "
                           "VALUES (?, ?, ?, ?, ?, ?)"),
            {email2Id, name, userIdNo, held.content.sha256, held.content.size, zym::identitiesText({held.identity})});
        if (!added) {
            ShowErr(QStringLiteral("emMessages_yyEmail2File_Append:- ") + added.errorText());
            return false;
        }
    }
    return true;
}
