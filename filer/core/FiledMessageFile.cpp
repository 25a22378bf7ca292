// FiledMessageFile: the test that a "Filed To" names the e-mail's own message file, by where it lies and by what it holds.
#include "filer/core/FiledMessageFile.h"

#include "common/DataFiles.h"
#include "common/DocumentFolders.h"
#include "common/OfficeFolders.h"
#include "common/PathChecks.h"
#include "common/SafePath.h"
#include "common/StringHelpers.h"
#include "common/mail/EmailFileProof.h"

#include "platform/db/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

// The folder with its links resolved and "/" at its end; empty when it is not there.
QString resolvedFolder(const QString &folder)
{
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    return resolved.isEmpty() ? QString() : zym::withSlash(resolved);
}

bool insideResolved(const QString &path, const QString &root)
{
    const QString base = resolvedFolder(root);
    return !base.isEmpty() && zym::pathInsideFolder(path, base);
}

// Whether the resolved folder is a mail folder filing puts messages into: it holds the mail folder
// and one of the direction folders in a row, as the last two folders or with one more below.
bool isMailFolder(const QString &folder)
{
    QStringList endings;
    for (const auto &[inbound, internal] : {std::pair{true, false}, std::pair{false, false}, std::pair{true, true}}) {
        // Built under a stand-in base: what follows it is the mail part alone.
        const QString mail = Getf_ExploreMailSubFolder(QStringLiteral("/x/"), inbound, internal).mid(2);
        if (mail.size() > 1)
            endings << mail;
    }
    const QString parent = zym::withSlash(QFileInfo(folder.chopped(1)).path());
    return std::any_of(endings.begin(), endings.end(),
                       [&](const QString &ending) { return folder.endsWith(ending) || parent.endsWith(ending); });
}

const QString kThroughLink = QStringLiteral("lies in a folder reached through the link \"%1\", which the system does not "
                                            "follow");

} // namespace

bool emFiledFile_RefusedForLink(const QString &refusal) { return refusal.startsWith(kThroughLink.section(QLatin1Char('"'), 0, 0)); }

QString emFiledFile_LinkRefusal(const QString &link) { return kThroughLink.arg(link); }

QString emFiledFile_CleanFolder(const QString &folder)
{
    return folder.isEmpty() ? QString() : zym::withSlash(QDir::cleanPath(folder));
}

QString emFiledFile_Refusal(qint32 emailId, const QString &folder, const QString &name)
{
    if (!zym::isPlainFileName(name) || !zym::isFullPath(folder))
        return QStringLiteral("is not a file name inside a folder");
    if (!name.endsWith(QLatin1String(".eml"), Qt::CaseInsensitive))
        return QStringLiteral("is not a message file (an e-mail's message is kept as a .eml file)");
    const QString path = zym::withSlash(folder) + name;
    if (const QString link = zym::officeLinkOnTheWay(emFiledFile_CleanFolder(folder)); !link.isEmpty())
        return emFiledFile_LinkRefusal(link);
    const QFileInfo file(path);
    if (file.isSymLink())
        return QStringLiteral("is a link to another file");
    if (!file.exists())
        return QStringLiteral("is not there");
    if (!file.isFile())
        return QStringLiteral("is not a file");
    const QString where = resolvedFolder(folder);
    if (where.isEmpty())
        return QStringLiteral("is not there");
    // The folder is stored as its clean spelling, which must lead where the typed one does.
    if (resolvedFolder(emFiledFile_CleanFolder(folder)) != where)
        return QStringLiteral("is named through a link followed by \"..\"; name its folder as it is");
    const QString holding = emGetf_DocPathHoldingArea();
    const bool held = zym::isFullPath(holding) && insideResolved(where, holding);
    if (!held) {
        const QStringList roots = Getf_DocumentRoots();
        const bool filed =
            std::any_of(roots.begin(), roots.end(), [&](const QString &root) { return insideResolved(where, root); });
        if (!filed || !isMailFolder(where))
            return QStringLiteral("lies outside the holding area and the mail folders of the document folders, where "
                                  "the system keeps e-mails' messages");
    }
    zym::Database *email = EmailDB();
    if (!email)
        return QStringLiteral("cannot be checked: the e-mail data file is not open");
    const zym::Result<bool> another = zym::messageFileOfAnotherEmail(*email, emailId, path);
    if (!another)
        return another.errorText();
    if (another.value())
        return QStringLiteral("is the message file of another e-mail");
    return zym::messageFileRefusal(*email, emailId, path);
}
