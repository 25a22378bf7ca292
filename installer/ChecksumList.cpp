// ChecksumList: the SHA-256 list published beside a release, and the check of a fetched file against it.
#include "installer/ChecksumList.h"

#include "platform/files/FileOps.h"
#include "platform/secrets/ReleaseSignature.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QScopeGuard>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zym::installer {

namespace {

// Turns checksum text into a map from file name to SHA-256 and compares files on disk with it.
// Lists read from disk pass through readBounded, which limits their size, and end in parse. For a
// signed list, the signature is checked over the same bytes in memory that are parsed afterwards,
// so a change to the file in between has no effect. A later check looks the name up in the map,
// hashes the file and compares the two texts.
constexpr int kHexDigits = 64;

// Empty text passes, so the length has to be checked by the caller, as parse does.
bool isHexDigits(const QByteArray &text)
{
    for (const char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

} // namespace

Result<ChecksumList> ChecksumList::parse(const QByteArray &content)
{
    ChecksumList list;
    const QList<QByteArray> lines = content.split('\n');
    for (int index = 0; index < lines.size(); ++index) {
        QByteArray line = lines.at(index);
        // With CRLF line ends the '\r' would otherwise become part of the file name, and no lookup
        // would find it.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        // Counts from 1 and includes skipped lines, so the number matches what a text editor
        // shows.
        const QString where = QStringLiteral("Line %1 of the checksum list").arg(index + 1);
        // The size test must come first, as it keeps both at() calls in range: 64 digits, two
        // separators and at least one byte of name make 67.
        if (line.size() < kHexDigits + 3 || line.at(kHexDigits) != ' '
            || (line.at(kHexDigits + 1) != ' ' && line.at(kHexDigits + 1) != '*')
            || !isHexDigits(line.left(kHexDigits))) {
            return makeError(where + QStringLiteral(" is not a SHA-256 checksum, two blanks and a file name."));
        }
        // Lower case because verify compares text exactly and toHex() writes lower-case digits.
        const QString sum = QString::fromLatin1(line.left(kHexDigits)).toLower();
        // The name starts at offset 66 and runs to the end of the line untrimmed, so blanks inside
        // or after it count.
        const QString name = QString::fromUtf8(line.mid(kHexDigits + 2));
        const auto known = list.m_sums.constFind(name);
        // A repeated line with the same checksum is harmless and passes.
        if (known != list.m_sums.constEnd() && known.value() != sum)
            return makeError(where + QStringLiteral(" gives a second checksum for %1.").arg(name));
        list.m_sums.insert(name, sum);
    }
    return list;
}

namespace {

// The bytes of the file at path, read within ChecksumList::kMostBytes; what names it in an error.
Result<QByteArray> readBounded(const QString &path, const QString &what)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the file
    // type is checked next.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return makeError(QStringLiteral("%1 %2 cannot be read: %3").arg(what, path, qt_error_string(errno)));
    const auto closed = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the one read even if the path
    // is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return makeError(QStringLiteral("%1 %2 cannot be read: it is not a file").arg(what, path));
    Result<QByteArray> bytes = files::readWithin(fd, ChecksumList::kMostBytes);
    if (!bytes)
        return makeError(QStringLiteral("%1 %2 cannot be read: %3").arg(what, path, bytes.errorText()));
    return bytes;
}

} // namespace

Result<ChecksumList> ChecksumList::readFile(const QString &path)
{
    ZYM_TRY_ASSIGN(const QByteArray content, readBounded(path, QStringLiteral("The checksum list")));
    return parse(content);
}

Result<ChecksumList> ChecksumList::readSigned(const QString &listPath, const QString &signaturePath,
                                             const QString &publicKey)
{
    if (publicKey.trimmed().isEmpty())
        return makeError(QStringLiteral("no public key of the maker is set (ReleasePublicKey), so the checksum list "
                                        "cannot be checked."));
    ZYM_TRY_ASSIGN(const QByteArray content, readBounded(listPath, QStringLiteral("The checksum list")));
    ZYM_TRY_ASSIGN(const QByteArray signatureText, readBounded(signaturePath, QStringLiteral("The signature")));
    // Only the first line counts, trimmed, so a closing line break does not spoil the base64 text.
    const QString signature = QString::fromLatin1(signatureText).section(QLatin1Char('\n'), 0, 0).trimmed();
    // Must stay ahead of parse, so that no entry of an unsigned list is ever used.
    if (const Status signedByMaker = release_signature::verify(content, signature, publicKey); !signedByMaker)
        return makeError(QStringLiteral("the checksum list is not signed by the maker: %1").arg(signedByMaker.errorText()));
    return parse(content);
}

Result<QString> ChecksumList::sha256OfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the device to its end in pieces, so a large file is not held in memory whole; false
    // means that reading failed.
    if (!hash.addData(&file))
        return makeError(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<QString> ChecksumList::expected(const QString &name) const
{
    const auto found = m_sums.constFind(name);
    if (found == m_sums.constEnd())
        return std::nullopt;
    return found.value();
}

Status ChecksumList::verify(const QString &name, const QString &path) const
{
    const std::optional<QString> sum = expected(name);
    if (!sum)
        return makeError(QStringLiteral("%1 is not in the checksum list %2.").arg(name, QString::fromLatin1(kFileName)));
    const Result<QString> actual = sha256OfFile(path);
    // A file that cannot be read gives its own error here, distinct from a mismatch.
    if (!actual)
        return actual.error();
    if (actual.value() != *sum)
        return makeError(QStringLiteral("%1 does not match its checksum in %2.").arg(name, QString::fromLatin1(kFileName)));
    return {};
}

} // namespace zym::installer
