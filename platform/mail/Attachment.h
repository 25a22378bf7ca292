// Attachment: a file or an embedded message carried by a message, with its name, type and content.
#pragma once

#include "platform/base/Result.h"

#include <QByteArray>
#include <QString>

namespace zym::mail {

// The numbers are the attachment types the import's keep-or-drop rule tests.
enum class AttachmentType : int {
    ByValue = 1,         // a file
    EmbeddedMessage = 5, // a message inside the message (message/rfc822)
};

class Attachment {
public:
    Attachment() = default;
    Attachment(QString fileName, AttachmentType type, QString mimeType, QByteArray content);

    // The attachment's file name (RFC 2231 and encoded-word names decoded); for an embedded
    // message its subject; "attachmentN.ext" for a file part that names none.
    QString fileName() const { return m_fileName; }
    AttachmentType type() const { return m_type; }
    QString mimeType() const { return m_mimeType; }
    // The decoded content; for an embedded message its RFC 5322 text.
    QByteArray content() const { return m_content; }

    // Writes the content to a file, replacing one that is there; the folder must exist. The
    // file is written beside its place and renamed, so a failed save leaves no partial file.
    Status saveAsFile(const QString &path) const;

private:
    QString m_fileName;
    AttachmentType m_type = AttachmentType::ByValue;
    QString m_mimeType;
    QByteArray m_content;
};

} // namespace zym::mail
