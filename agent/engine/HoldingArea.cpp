// HoldingArea: saves imported messages and their kept attachments into the holding folder, each under a name of its own.
#include "agent/engine/HoldingArea.h"

#include "agent/core/AgentFiles.h"
#include "agent/core/MessageList.h"
#include "agent/core/SafePath.h"

#include "common/Messages.h"
#include "platform/db/Database.h"
#include "platform/mail/Attachment.h"

#include <QFile>
#include <QFileInfo>

QString Getx_EmailMessageFileName_Import(const QString &entryId)
{
    const QString name = zym::safePathComponent(entryId);
    return name.isEmpty() ? QString() : name + QStringLiteral(".eml");
}

bool emMessage_Import_SaveAs(const zym::mail::Message &message, const QString &holdingFolder, const QString &fileName)
{
    if (holdingFolder.isEmpty() || fileName.isEmpty())
        return false;
    const QString path = holdingFolder + fileName;
    bool there = false;
    if (!zym::pathInsideFolder(path, holdingFolder)) {
        ShowErr(QStringLiteral("emMessage_Import_SaveAs:- ") + path + QStringLiteral(" lies outside the holding folder"));
    } else if (QFileInfo::exists(path)) {
        there = true;
    } else if (QFileInfo(holdingFolder).isDir()) {
        // A failed save leaves no file; the next import of the message tries again.
        (void)message.saveAs(path);
        there = QFileInfo::exists(path);
    }
    ShowMessageList(true, QString(), 3);
    return there;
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
    QString name = fileName.left(250);
    const qsizetype cutAt = std::max({name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')),
                                      name.lastIndexOf(QLatin1Char(':'))});
    if (cutAt >= 0)
        name = name.mid(cutAt + 1);
    name = safePathComponent(name);
    if (name.isEmpty())
        name = QStringLiteral("attachment");
    return name;
}

QString reserveHoldingAttachmentPath(const QString &holdingFolder, const QString &fileName)
{
    const QString name = holdingAttachmentBaseName(fileName);
    const qsizetype firstDot = name.indexOf(QLatin1Char('.'));
    const qsizetype lastDot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = firstDot < 0 ? name : name.left(firstDot);
    const QString ext = lastDot < 0 ? QString() : name.mid(lastDot + 1);
    const QString stamp = QString::number(fleGet_FileTimeNo(holdingFolder + name));
    for (int n = 1; n < 10000; ++n) {
        const QString suffix = n == 1 ? QString() : QStringLiteral("_") + QString::number(n);
        const QString path = holdingFolder + base + QLatin1Char('_') + stamp + suffix + QLatin1Char('.') + ext;
        if (!pathInsideFolder(path, holdingFolder))
            return QString();
        QFile file(path);
        // Creating the file only when it is not there reserves the name for this attachment alone.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        if (!file.exists())
            return QString();
    }
    return QString();
}

} // namespace zym

bool emMessages_yyEmail2File_Append(zym::Database &work, const zym::mail::Message &message, qint64 email2Id,
                                    qint32 userIdNo, const QString &holdingFolder)
{
    for (const zym::mail::Attachment &attachment : message.attachments()) {
        if (!emAttachment_KeepYN(attachment.fileName(), static_cast<int>(attachment.type())))
            continue;
        const QString path = zym::reserveHoldingAttachmentPath(holdingFolder, attachment.fileName());
        if (path.isEmpty()) {
            ShowErr(QStringLiteral("emMessages_yyEmail2File_Append:- no free file name for ") + attachment.fileName() +
                    QStringLiteral(" in ") + holdingFolder);
            continue;
        }
        if (const zym::Status saved = attachment.saveAsFile(path); !saved) {
            QFile::remove(path);
            ShowErr(saved.errorText() + QStringLiteral(" File: ") + path);
            continue;
        }
        const zym::Result<qint64> added =
            work.execute(QStringLiteral("INSERT INTO yyEmail2File (Email2ID, FileName, UserIDNo) VALUES (?, ?, ?)"),
                         {email2Id, QFileInfo(path).fileName(), userIdNo});
        if (!added) {
            ShowErr(QStringLiteral("emMessages_yyEmail2File_Append:- ") + added.errorText());
            return false;
        }
    }
    return true;
}
