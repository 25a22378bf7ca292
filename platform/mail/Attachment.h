// Attachment: a file or an embedded message carried by a message, with its name, type and content.
#pragma once

#include "platform/base/Result.h"
#include "platform/files/FileOps.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace zym::files {
class Sha256;
}

namespace zym::mail {

// The numbers are the attachment types the import's keep-or-drop rule tests.
enum class AttachmentType : int {
    ByValue = 1,         // a file
    EmbeddedMessage = 5, // a message inside the message (message/rfc822)
};

// Where an attachment's content comes from, read when it is asked for.
class AttachmentContent {
public:
    virtual ~AttachmentContent();
    // The whole content in memory.
    virtual QByteArray bytes() const = 0;
    // Writes the content to an open file, a piece at a time, each piece taken into digest as well
    // when one is given; false when it could not.
    virtual bool writeToFile(int fd, files::Sha256 *digest) const = 0;
};

class Attachment {
public:
    Attachment() = default;
    Attachment(QString fileName, AttachmentType type, QString mimeType, std::shared_ptr<const AttachmentContent> content);

    // The attachment's file name (RFC 2231 and encoded-word names decoded); for an embedded
    // message its subject; "attachmentN.ext" for a file part that names none.
    QString fileName() const { return m_fileName; }
    AttachmentType type() const { return m_type; }
    QString mimeType() const { return m_mimeType; }
    // The decoded content; for an embedded message its RFC 5322 text.
    QByteArray content() const;

    // Writes the content to a file, replacing one that is there; the folder must exist. The file is
    // written beside its place a piece at a time (the content is never held in memory whole),
    // synced and renamed, so a failed save leaves no partial file.
    Status saveAsFile(const QString &path) const;
    // Writes the content into the open file out (a new file the caller names once it is whole);
    // digest, when given, takes in the bytes as they are written, so that what the file holds is
    // known without reading it again.
    Status writeTo(int out, files::Sha256 *digest = nullptr) const;

private:
    QString m_fileName;
    AttachmentType m_type = AttachmentType::ByValue;
    QString m_mimeType;
    std::shared_ptr<const AttachmentContent> m_content;
};

} // namespace zym::mail
