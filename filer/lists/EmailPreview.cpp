// EmailPreview: the preview's text from the work list and the message file from the e-mail data file.
#include "filer/lists/EmailPreview.h"

#include "common/DataFiles.h"
#include "common/DocumentFolders.h"
#include "common/RecordHelpers.h"
#include "common/SafePath.h"
#include "common/StringHelpers.h"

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
    return pathInsideFolder(path, emGetf_DocPathHoldingArea()) || pathInsideDocumentRoots(path);
}

} // namespace zym
