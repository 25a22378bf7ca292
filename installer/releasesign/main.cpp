// zym-release-sign: makes the maker's signing key, signs a release's checksum list, and checks a signed list.
#include "installer/ChecksumList.h"
#include "platform/secrets/ReleaseSignature.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using zym::installer::ChecksumList;
namespace signature = zym::release_signature;

// Runs one of three commands picked by the first argument: making a key pair, signing a checksum
// list, or checking a signed one. Signing and checking derive the signature's path from the list's
// path in the same way, so what one writes the other finds. The exit status is 0 for success, 1
// for a failure reported through fail(), and 2 for a wrong command line.
int fail(const QString &text)
{
    std::fprintf(stderr, "zym-release-sign: %s\n", qPrintable(text));
    return 1;
}

int usage()
{
    std::fputs("usage: zym-release-sign keygen SECRET-KEY-FILE\n"
               "       zym-release-sign sign SECRET-KEY-FILE [CHECKSUM-LIST]\n"
               "       zym-release-sign verify PUBLIC-KEY [CHECKSUM-LIST]\n"
               "The checksum list defaults to SHA256SUMS in the current folder; its signature is written\n"
               "beside it as SHA256SUMS.sig. keygen prints the public key for ReleasePublicKey.\n",
               stderr);
    return 2;
}

// The secret key goes into a new file that only its owner can read; an existing file is kept.
int keygen(const QString &secretKeyFile)
{
    const zym::Result<signature::KeyPair> pair = signature::generateKeyPair();
    if (!pair)
        return fail(pair.errorText());
    const QByteArray path = QFile::encodeName(secretKeyFile);
    // O_EXCL makes the open fail when the name exists, so an earlier key is not overwritten. The
    // owner-only mode is given at creation, which leaves no moment when others could open the
    // file.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return fail(QStringLiteral("%1 cannot be made (it must not exist yet)").arg(secretKeyFile));
    const QByteArray line = pair.value().secretKey.toLatin1() + '\n';
    // A short write counts as a failure too, and fsync runs only after a complete one.
    const bool written = ::write(fd, line.constData(), static_cast<size_t>(line.size())) == line.size() && ::fsync(fd) == 0;
    ::close(fd);
    // A partial key file has to go: left behind, it would make the next keygen under this name
    // fail at O_EXCL.
    if (!written) {
        ::unlink(path.constData());
        return fail(QStringLiteral("%1 could not be written").arg(secretKeyFile));
    }
    // Printed only once the secret half is stored, so no public key is given out whose secret was
    // lost.
    std::printf("%s\n", qPrintable(pair.value().publicKey));
    return 0;
}

zym::Result<QByteArray> readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return zym::makeError(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    return file.readAll();
}

QString signaturePathOf(const QString &listPath)
{
    // Takes the list's folder, not the current one: for "out/SHA256SUMS" the signature belongs in
    // "out".
    return QFileInfo(listPath).dir().filePath(QString::fromLatin1(ChecksumList::kSignatureFileName));
}

int sign(const QString &secretKeyFile, const QString &listPath)
{
    const zym::Result<QByteArray> secretKey = readWhole(secretKeyFile);
    if (!secretKey)
        return fail(secretKey.errorText());
    const zym::Result<QByteArray> list = readWhole(listPath);
    if (!list)
        return fail(list.errorText());
    // A list the installer would refuse is not worth a signature.
    if (const zym::Result<ChecksumList> parsed = ChecksumList::parse(list.value()); !parsed)
        return fail(parsed.errorText());
    // The signature covers the list's bytes exactly as read, so changing even a line ending
    // afterwards calls for signing again. trimmed() drops the newline that keygen puts after the
    // key.
    const zym::Result<QString> signed_ = signature::sign(list.value(), QString::fromLatin1(secretKey.value()).trimmed());
    if (!signed_)
        return fail(signed_.errorText());
    QFile out(signaturePathOf(listPath));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(signed_.value().toLatin1() + '\n') < 0)
        return fail(QStringLiteral("%1 cannot be written: %2").arg(out.fileName(), out.errorString()));
    std::printf("%s\n", qPrintable(out.fileName()));
    return 0;
}

int verify(const QString &publicKey, const QString &listPath)
{
    const zym::Result<ChecksumList> list = ChecksumList::readSigned(listPath, signaturePathOf(listPath), publicKey);
    if (!list)
        return fail(list.errorText());
    std::printf("%s: signed by the maker, %d files listed\n", qPrintable(listPath), list.value().size());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The count includes the command word: two arguments at least, three with a list path.
    if (arguments.size() < 2 || arguments.size() > 3)
        return usage();
    const QString list = arguments.value(2, QString::fromLatin1(ChecksumList::kFileName));
    // keygen takes no list, so a third argument falls through to the usage text.
    if (arguments.at(0) == QLatin1String("keygen") && arguments.size() == 2)
        return keygen(arguments.at(1));
    if (arguments.at(0) == QLatin1String("sign"))
        return sign(arguments.at(1), list);
    if (arguments.at(0) == QLatin1String("verify"))
        return verify(arguments.at(1), list);
    return usage();
}
