// SecretStore: passwords the programs must send on, kept encrypted under a key file that only those who may read them can read.
#include "platform/secrets/SecretStore.h"

#include "platform/secrets/SodiumInit.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zym {

namespace {

const QString encryptedPrefix = QStringLiteral("enc1:");

QMutex defaultPathMutex;
QString defaultPathOverride;
std::function<QString()> officeKeyLocator;

using KeyScope = SecretStore::KeyScope;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Holds the key in memory only as long as one call needs it, and wipes it afterwards.
struct SecretKey {
    unsigned char bytes[crypto_secretbox_KEYBYTES];
    SecretKey() { sodium_memzero(bytes, sizeof bytes); }
    ~SecretKey() { sodium_memzero(bytes, sizeof bytes); }
    SecretKey(const SecretKey &) = delete;
    SecretKey &operator=(const SecretKey &) = delete;
};

// Wipes a buffer that held clear text before it is freed.
struct Wiped {
    QByteArray &bytes;
    ~Wiped()
    {
        if (!bytes.isEmpty())
            sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    }
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

enum class KeyRead { Loaded, Missing, Failed };

// The mode bits a key file may not have: a personal key is its owner's alone; the office key may
// be read by its group as well, but neither changed by the group nor touched by others.
mode_t forbiddenBits(KeyScope scope)
{
    return scope == KeyScope::Office ? mode_t(S_IWGRP | S_IXGRP | S_IRWXO) : mode_t(S_IRWXG | S_IRWXO);
}

KeyRead readKey(const QString &path, KeyScope scope, SecretKey &key, Error &error)
{
    const QByteArray native = QFile::encodeName(path);
    FileDescriptor fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return KeyRead::Missing;
        error = makeError(QStringLiteral("Cannot read the key file %1: %2").arg(path, systemError()));
        return KeyRead::Failed;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        error = makeError(QStringLiteral("Cannot read the key file %1: %2").arg(path, systemError()));
        return KeyRead::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        error = makeError(QStringLiteral("The key file %1 is not a regular file").arg(path));
        return KeyRead::Failed;
    }
    // Anyone else who can read the key can read every stored password; anyone who can write it
    // can swap in a key of their own. Such a file is not used (nor replaced) until it is mended.
    if ((info.st_mode & forbiddenBits(scope)) != 0) {
        const QString rule = scope == KeyScope::Office
            ? QStringLiteral("it must be readable by its owner and the office's group only (chmod 640)")
            : QStringLiteral("it must be readable by its owner only (chmod 600)");
        error = makeError(QStringLiteral("The key file %1 may be read or changed by other users (mode %2); %3")
                              .arg(path, QString::number(info.st_mode & 07777, 8), rule));
        return KeyRead::Failed;
    }
    if (info.st_size != static_cast<off_t>(crypto_secretbox_KEYBYTES)) {
        error = makeError(QStringLiteral("The key file %1 has the wrong size (%2 bytes, expected %3)")
                              .arg(path)
                              .arg(static_cast<qint64>(info.st_size))
                              .arg(crypto_secretbox_KEYBYTES));
        return KeyRead::Failed;
    }
    size_t done = 0;
    while (done < sizeof key.bytes) {
        const ssize_t got = ::read(fd.get(), key.bytes + done, sizeof key.bytes - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = makeError(QStringLiteral("Cannot read the key file %1: %2")
                                  .arg(path, got < 0 ? systemError() : QStringLiteral("the file is shorter than it says")));
            return KeyRead::Failed;
        }
        done += static_cast<size_t>(got);
    }
    return KeyRead::Loaded;
}

bool writeAll(int fd, const unsigned char *data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, data + done, size - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

// Makes a new key file. The key is written in full to a private temporary file first and then
// linked to its name, which fails if the name exists: two programs starting at once can never
// leave a half-written key, nor replace a key that already sealed a password.
//
// The office key takes the group of the folder it lies in, the office's group, so that the other
// accounts of the office can read it; when this account may not give it that group, it keeps its
// own, and the others are told where the key lies when they cannot read it.
Status createKey(const QString &path, KeyScope scope)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return makeError(QStringLiteral("Cannot create the folder %1 for the key file").arg(info.absolutePath()));

    QByteArray temporary = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    FileDescriptor fd(::mkstemp(temporary.data()));
    if (fd.get() < 0)
        return makeError(QStringLiteral("Cannot create the key file %1: %2").arg(path, systemError()));

    mode_t mode = S_IRUSR | S_IWUSR;
    if (scope == KeyScope::Office) {
        struct stat folder {};
        if (::stat(QFile::encodeName(info.absolutePath()).constData(), &folder) == 0)
            (void)::fchown(fd.get(), static_cast<uid_t>(-1), folder.st_gid);
        mode |= S_IRGRP;
    }
    SecretKey key;
    randombytes_buf(key.bytes, sizeof key.bytes);
    const bool written = ::fchmod(fd.get(), mode) == 0 && writeAll(fd.get(), key.bytes, sizeof key.bytes)
        && ::fsync(fd.get()) == 0;
    const QString writeError = written ? QString() : systemError();
    if (!written) {
        ::unlink(temporary.constData());
        return makeError(QStringLiteral("Cannot write the key file %1: %2").arg(path, writeError));
    }

    const QByteArray native = QFile::encodeName(path);
    const int linked = ::link(temporary.constData(), native.constData());
    const int linkErrno = errno;
    ::unlink(temporary.constData());
    if (linked != 0 && linkErrno != EEXIST) {
        errno = linkErrno;
        return makeError(QStringLiteral("Cannot create the key file %1: %2").arg(path, systemError()));
    }
    return {};
}

Status loadKey(const QString &path, KeyScope scope, bool createIfMissing, SecretKey &key)
{
    if (path.trimmed().isEmpty())
        return makeError(QStringLiteral("No key file is set for stored passwords"));
    if (Status ready = sodiumReady(); !ready)
        return ready;
    Error error;
    switch (readKey(path, scope, key, error)) {
    case KeyRead::Loaded:
        return {};
    case KeyRead::Failed:
        return error;
    case KeyRead::Missing:
        break;
    }
    if (!createIfMissing)
        return makeError(QStringLiteral("The key file %1 is missing, so stored passwords cannot be read").arg(path));
    if (Status created = createKey(path, scope); !created)
        return created;
    // Read back what is now on disk: the new key, or the one another program made first.
    switch (readKey(path, scope, key, error)) {
    case KeyRead::Loaded:
        return {};
    case KeyRead::Failed:
        return error;
    case KeyRead::Missing:
        break;
    }
    return makeError(QStringLiteral("The key file %1 vanished right after it was made").arg(path));
}

} // namespace

SecretStore::SecretStore()
{
    const QString office = officeKeyFilePath();
    if (office.isEmpty()) {
        m_keyFilePath = defaultKeyFilePath();
        return;
    }
    *this = SecretStore::office(office);
}

SecretStore::SecretStore(QString keyFilePath, KeyScope scope) : m_keyFilePath(std::move(keyFilePath)), m_scope(scope) {}

SecretStore SecretStore::office(const QString &officeKeyFilePath, const QString &fallbackKeyFilePath)
{
    SecretStore store(officeKeyFilePath, KeyScope::Office);
    if (fallbackKeyFilePath != officeKeyFilePath)
        store.m_fallbackKeyFilePath = fallbackKeyFilePath;
    return store;
}

QString SecretStore::defaultKeyFilePath()
{
    {
        QMutexLocker lock(&defaultPathMutex);
        if (!defaultPathOverride.isEmpty())
            return defaultPathOverride;
    }
    // The generic folder, not the per-program one: all five programs share one key.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/zym/secret.key");
}

void SecretStore::setDefaultKeyFilePath(const QString &path)
{
    QMutexLocker lock(&defaultPathMutex);
    defaultPathOverride = path;
}

void SecretStore::setOfficeKeyLocator(std::function<QString()> locator)
{
    QMutexLocker lock(&defaultPathMutex);
    officeKeyLocator = std::move(locator);
}

QString SecretStore::officeKeyFilePath()
{
    std::function<QString()> locator;
    {
        QMutexLocker lock(&defaultPathMutex);
        locator = officeKeyLocator;
    }
    return locator ? locator() : QString();
}

bool SecretStore::isEncrypted(const QString &stored)
{
    return stored.startsWith(encryptedPrefix);
}

Result<QString> SecretStore::encrypt(const QString &plain) const
{
    SecretKey key;
    if (Status loaded = loadKey(m_keyFilePath, m_scope, true, key); !loaded)
        return loaded.error();

    QByteArray message = plain.toUtf8();
    const Wiped wipeMessage{message};
    QByteArray sealed(static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + message.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    if (crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(message.constData()),
                              static_cast<unsigned long long>(message.size()), nonce, key.bytes)
        != 0)
        return makeError(QStringLiteral("The password could not be encrypted"));
    return encryptedPrefix + QString::fromLatin1(sealed.toBase64());
}

namespace {

enum class Opened { Yes, WrongKey, NoKey };

// Opens sealed with the key at path; the reason in error when it does not.
Opened openWith(const QString &path, KeyScope scope, const QByteArray &sealed, QByteArray &message, Error &error)
{
    SecretKey key;
    if (Status loaded = loadKey(path, scope, false, key); !loaded) {
        error = loaded.error();
        return Opened::NoKey;
    }
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(sealed.size() - static_cast<qsizetype>(crypto_secretbox_NONCEBYTES)),
                                   nonce, key.bytes)
        != 0) {
        error = makeError(QStringLiteral("the key %1 does not open it").arg(path));
        return Opened::WrongKey;
    }
    return Opened::Yes;
}

} // namespace

Result<QString> SecretStore::decrypt(const QString &stored) const
{
    if (!isEncrypted(stored))
        return makeError(QStringLiteral("The stored value is not an encrypted password"));
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(encryptedPrefix.size()).trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray &sealed = decoded.decoded;
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (!decoded || sealed.size() < overhead)
        return makeError(QStringLiteral("The stored password is damaged and cannot be decrypted"));

    QByteArray message(sealed.size() - overhead, '\0');
    const Wiped wipeMessage{message};
    Error error;
    const Opened first = openWith(m_keyFilePath, m_scope, sealed, message, error);
    if (first == Opened::Yes)
        return QString::fromUtf8(message);
    if (m_fallbackKeyFilePath.isEmpty()) {
        if (first == Opened::NoKey)
            return error;
        return makeError(QStringLiteral("The stored password cannot be decrypted: it was sealed with another key (%1) or has been changed")
                             .arg(m_keyFilePath));
    }

    // A value sealed under the user's own key before the office key existed.
    Error fallbackError;
    if (openWith(m_fallbackKeyFilePath, KeyScope::Personal, sealed, message, fallbackError) == Opened::Yes)
        return QString::fromUtf8(message);
    const QString officeReason = first == Opened::NoKey ? error.text : QStringLiteral("the office key does not open it");
    return makeError(QStringLiteral("The stored password cannot be decrypted with the office key %1 (%2) nor with this "
                                    "user's own key %3: it was sealed with another key or has been changed")
                         .arg(m_keyFilePath, officeReason, m_fallbackKeyFilePath));
}

} // namespace zym
