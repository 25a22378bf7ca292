// Attachments of a message and saving them to files.
#include "platform/mail/Attachment.h"

#include "platform/mail/MailError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <unistd.h>

#include <utility>

namespace zym::mail {

AttachmentContent::~AttachmentContent() = default;

Attachment::Attachment(QString fileName, AttachmentType type, QString mimeType,
                       std::shared_ptr<const AttachmentContent> content)
    : m_fileName(std::move(fileName)), m_type(type), m_mimeType(std::move(mimeType)), m_content(std::move(content))
{
}

QByteArray Attachment::content() const
{
    return m_content ? m_content->bytes() : QByteArray();
}

Status Attachment::saveAsFile(const QString &path) const
{
    if (path.isEmpty())
        return makeMailError(MailError::SaveFailed, QStringLiteral("No file name to save the attachment to"));
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return makeMailError(MailError::SaveFailed,
                             QStringLiteral("Cannot save the attachment: the folder of %1 does not exist").arg(path));
    QSaveFile file(path);
    // The content goes straight to the file's descriptor, and to the disk before the file takes its
    // name; nothing passes through the buffer of QSaveFile, which then only puts the file in place.
    const bool written = file.open(QIODevice::WriteOnly) &&
                         (!m_content || m_content->writeToFile(static_cast<int>(file.handle()), nullptr)) &&
                         ::fsync(static_cast<int>(file.handle())) == 0;
    if (!written || !file.commit())
        return makeMailError(MailError::SaveFailed,
                             QStringLiteral("Cannot save the attachment to %1: %2")
                                 .arg(path, file.errorString().isEmpty() ? QStringLiteral("the content could not be written") : file.errorString()));
    return {};
}

Status Attachment::writeTo(int out, files::Sha256 *digest) const
{
    errno = 0;
    if (!m_content || m_content->writeToFile(out, digest))
        return {};
    return makeMailError(MailError::SaveFailed, QStringLiteral("Cannot save the attachment %1: %2")
                                                    .arg(m_fileName, errno != 0 ? qt_error_string(errno)
                                                                                : QStringLiteral("the content could not be written")));
}

} // namespace zym::mail
