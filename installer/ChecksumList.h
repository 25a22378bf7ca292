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
class ChecksumList {
public:
    static constexpr const char *kFileName = "SHA256SUMS";

    static Result<ChecksumList> parse(const QByteArray &content);
    static Result<ChecksumList> readFile(const QString &path);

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
