// Attachments of a message and saving them to files.
#include "platform/mail/Attachment.h"

#include "platform/mail/MailError.h"

#include <QFileInfo>
#include <QSaveFile>

#include <utility>

namespace zym::mail {

Attachment::Attachment(QString fileName, AttachmentType type, QString mimeType, QByteArray content)
    : m_fileName(std::move(fileName)), m_type(type), m_mimeType(std::move(mimeType)), m_content(std::move(content))
{
}

Status Attachment::saveAsFile(const QString &path) const
{
    if (path.isEmpty())
        return makeMailError(MailError::SaveFailed, QStringLiteral("No file name to save the attachment to"));
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return makeMailError(MailError::SaveFailed,
                             QStringLiteral("Cannot save the attachment: the folder of %1 does not exist").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_content) != m_content.size() || !file.commit())
        return makeMailError(MailError::SaveFailed,
                             QStringLiteral("Cannot save the attachment to %1: %2").arg(path, file.errorString()));
    return {};
}

} // namespace zym::mail
