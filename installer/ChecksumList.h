// ChecksumList: the SHA-256 list published beside a release, and the check of a fetched file against it.
#pragma once

#include "platform/base/Result.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace zym::installer {

// The list is a text file named kFileName in the FTP source folder, in the form sha256sum
// writes: one line per file, 64 hexadecimal digits, one blank, then a blank or a "*", then the
// file's name as the settings name it (the remote name after SourcePath). Empty lines and lines
// starting with "#" are skipped. A list with any other line, or with two different checksums
// for one name, is refused as a whole: a file is only put in place when the list vouches for it.
//
// The list comes from the same server as the files, so on its own it proves nothing about where
// they came from: the maker signs it (Ed25519), and the signature lies beside it under
// kSignatureFileName as one line of base64 text. A list is only used when that signature
// matches the maker's public key that the installer's settings hold.
class ChecksumList {
public:
    static constexpr const char *kFileName = "SHA256SUMS";
    static constexpr const char *kSignatureFileName = "SHA256SUMS.sig";
    // The most the list, or its signature, may hold (the most a download of them may bring).
    static constexpr qint64 kMostBytes = qint64(1) << 20;

    static Result<ChecksumList> parse(const QByteArray &content);
    // The list read from the file at path; a file larger than kMostBytes is refused unread.
    static Result<ChecksumList> readFile(const QString &path);
    // The list at listPath, once the signature at signaturePath shows that the holder of the
    // secret key of publicKey (base64) signed exactly these bytes.
    static Result<ChecksumList> readSigned(const QString &listPath, const QString &signaturePath,
                                           const QString &publicKey);

    // The SHA-256 of a file's bytes, as 64 lower-case hexadecimal digits.
    static Result<QString> sha256OfFile(const QString &path);

    int size() const { return static_cast<int>(m_sums.size()); }
    // The listed checksum of a name (lower-case hexadecimal), or nullopt when it is not listed.
    std::optional<QString> expected(const QString &name) const;
    // Whether the file at path holds the bytes listed for name; the error says why not.
    Status verify(const QString &name, const QString &path) const;

private:
    QHash<QString, QString> m_sums;
};

} // namespace zym::installer
