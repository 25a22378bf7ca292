// EmailPreview: the preview's text from the work list and the message file from the e-mail data file.
#include "filer/lists/EmailPreview.h"

#include "common/DataFiles.h"
#include "common/DocumentFolders.h"
#include "common/RecordHelpers.h"
#include "common/SafePath.h"
#include "common/StringHelpers.h"

#include <QFileInfo>

#include <algorithm>

namespace zym {

namespace {

QString emailField(const QString &field, qint32 emailId)
{
    const QVariant value = Getf_Find_DB(EmailDB(), QStringLiteral("Email"), field, emailId, QStringLiteral("EmailID"));
    return value.isNull() ? QString() : value.toString();
}

} // namespace

QString previewBodyText(qint32 emailId)
{
    const QVariant body =
        Getf_Find_DB(TempDB(), QStringLiteral("yyEmail_List"), QStringLiteral("BodyText"), emailId, QStringLiteral("EmailID"));
    return strTidyLineBreaks(body.isNull() ? QString() : body.toString());
}

QString previewFilingNote(qint32 emailId) { return emailField(QStringLiteral("FilingNote"), emailId); }

QString emailMessageFile(qint32 emailId)
{
    return emailField(QStringLiteral("EmailDocPath"), emailId) + emailField(QStringLiteral("EmailDocFileName"), emailId);
}

bool messageFileInsideItsFolders(const QString &path)
{
    QStringList folders = Getf_DocumentRoots();
    folders.prepend(emGetf_DocPathHoldingArea());
    const auto named = [&path](const QString &folder) { return pathTextInsideFolder(path, folder); };
    if (std::none_of(folders.cbegin(), folders.cend(), named))
        return false;
    // A link inside the folders may name a file anywhere: what would be opened is the file it
    // leads to, which must lie inside them too (the folders taken with their own links resolved),
    // though maybe in another of them than the path names.
    const QFileInfo file(path);
    if (!file.exists() && !file.isSymLink())
        return true;
    const QString resolved = file.canonicalFilePath();
    if (resolved.isEmpty())
        return false;
    return std::any_of(folders.cbegin(), folders.cend(), [&resolved](const QString &folder) {
        const QString real = QFileInfo(folder).canonicalFilePath();
        return !real.isEmpty() && pathInsideFolder(resolved, real);
    });
}

} // namespace zym
