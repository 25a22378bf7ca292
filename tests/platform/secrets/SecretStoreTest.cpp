// Tests of SecretStore: sealed passwords, the private key file and what happens when either is wrong.
#include "platform/secrets/SecretStore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace zym;
using zym::test::TempFolder;

namespace {

// Seals texts with a key file and opens them again, first with a user's personal key and then with
// an office key shared by a group. The key file comes into being at the first encrypt, not at
// construction or decrypt, so tests that need a key seal something first. Its mode and size are
// checked when it is used, and a refused file stays as it is. The default path and the office key
// locator are shared by the whole process, so tests that set them put them back before an
// assertion can end the test.
std::string text(const QString &value)
{
    return value.toStdString();
}

// Gives the permission bits without the file type, so a regular file's 0100600 becomes 0600. A
// file that cannot be examined gives 0, which equals none of the modes expected in these tests.
mode_t fileMode(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// The members are initialised in the order they stand: the key path needs the folder, and the
// store needs the key path. Changing the order would use a member before it is built.
class SecretStoreTest : public ::testing::Test {
protected:
    TempFolder folder;
    QString keyPath = folder.filePath(QStringLiteral("config/zym/secret.key"));
    SecretStore store{keyPath};
};

TEST_F(SecretStoreTest, EncryptedTextDecryptsToThePlainTextAndHidesIt)
{
    // The text that starts with "enc1:" must be sealed like the others: encrypt does not take the
    // prefix as a sign that the work is done.
    const QStringList secrets = {
        QStringLiteral("s3cret!"),
        QStringLiteral(""),
        QStringLiteral("pässwörd mit Ümläut ✓"),
        QStringLiteral("enc1:looks encrypted but is not"),
        QString(1000, QLatin1Char('x')),
    };
    for (const QString &plain : secrets) {
        Result<QString> sealed = store.encrypt(plain);
        ASSERT_TRUE(sealed.ok()) << text(sealed.errorText());
        EXPECT_TRUE(SecretStore::isEncrypted(sealed.value()));
        // Every string contains the empty one, so this check would fail for the empty secret.
        if (!plain.isEmpty()) {
            EXPECT_FALSE(sealed.value().contains(plain));
        }
        Result<QString> opened = store.decrypt(sealed.value());
        ASSERT_TRUE(opened.ok()) << text(opened.errorText());
        EXPECT_EQ(opened.value(), plain);
    }
    // A fresh nonce each time: the same password never gives the same text twice.
    EXPECT_NE(store.encrypt(QStringLiteral("same")).value(), store.encrypt(QStringLiteral("same")).value());
}

TEST_F(SecretStoreTest, TheFirstEncryptCreatesAnOwnerOnlyKeyFile)
{
    // The fixture has already built the store, so this also shows that construction writes no key.
    ASSERT_FALSE(QFileInfo::exists(keyPath));
    ASSERT_TRUE(store.encrypt(QStringLiteral("x")).ok());
    ASSERT_TRUE(QFileInfo(keyPath).isFile());
    EXPECT_EQ(fileMode(keyPath), mode_t(0600));
    EXPECT_EQ(QFileInfo(keyPath).size(), 32);
    // No temporary file is left beside it.
    EXPECT_EQ(QFileInfo(keyPath).dir().entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Later calls, and other stores on the same file, use the same key.
    const QByteArray key = folder.read(QStringLiteral("config/zym/secret.key"));
    Result<QString> sealed = store.encrypt(QStringLiteral("y"));
    EXPECT_EQ(folder.read(QStringLiteral("config/zym/secret.key")), key);
    // A new store knows nothing but the path, so the key must come from the file and not from the
    // first store's memory.
    EXPECT_EQ(SecretStore(keyPath).decrypt(sealed.value()).value(), QStringLiteral("y"));
}

TEST_F(SecretStoreTest, DecryptingNeverCreatesAKey)
{
    // Well-formed base64 of 60 bytes, against the 20 used as too short further down, so that the
    // missing key is what gets reported.
    Result<QString> opened = store.decrypt(QStringLiteral("enc1:") + QString::fromLatin1(QByteArray(60, 'a').toBase64()));
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(opened.errorText().contains(QStringLiteral("missing"))) << text(opened.errorText());
    EXPECT_FALSE(QFileInfo::exists(keyPath));
}

TEST_F(SecretStoreTest, AnotherKeyCannotDecrypt)
{
    Result<QString> sealed = store.encrypt(QStringLiteral("mail-store password"));
    ASSERT_TRUE(sealed.ok());
    SecretStore other(folder.filePath(QStringLiteral("other.key")));
    // The second store needs a key of its own first. Without it, decrypt would fail for a missing
    // key and would not show that a wrong key is refused.
    ASSERT_TRUE(other.encrypt(QStringLiteral("makes its own key")).ok());
    Result<QString> opened = other.decrypt(sealed.value());
    ASSERT_FALSE(opened.ok());
    EXPECT_FALSE(opened.errorText().contains(QStringLiteral("mail-store password")));
}

TEST_F(SecretStoreTest, ChangedOrDamagedTextFailsToDecrypt)
{
    Result<QString> sealed = store.encrypt(QStringLiteral("ftp password"));
    ASSERT_TRUE(sealed.ok());
    const QString good = sealed.value();
    // The prefix has 5 characters; the base64 text starts right after it.
    const int payload = QStringLiteral("enc1:").size();

    QStringList damaged;
    // Every byte of nonce, tag and cipher is covered: flip one character in each position.
    const QByteArray raw = QByteArray::fromBase64(good.mid(payload).toLatin1());
    for (int i = 0; i < raw.size(); ++i) {
        QByteArray changed = raw;
        // Flipping the lowest bit changes the byte whatever its value, 0x61 to 0x60 for example,
        // and keeps the length.
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        damaged << QStringLiteral("enc1:") + QString::fromLatin1(changed.toBase64());
    }
    // Four base64 characters stand for up to three bytes, so the end of the sealed data is lost.
    damaged << good.left(good.size() - 4);                                // cut short
    damaged << QStringLiteral("enc1:") + QString::fromLatin1(raw.left(20).toBase64()); // shorter than nonce and tag
    damaged << QStringLiteral("enc1:");
    damaged << QStringLiteral("enc1:!!not base64!!");
    damaged << good + QStringLiteral("AAAA");                             // bytes added
    for (const QString &value : damaged) {
        Result<QString> opened = store.decrypt(value);
        EXPECT_FALSE(opened.ok()) << text(value);
    }
    // The failed attempts must not have touched the key: the undamaged text still opens.
    EXPECT_EQ(store.decrypt(good).value(), QStringLiteral("ftp password"));
}

TEST_F(SecretStoreTest, ClearTextValuesAreToldApartAndNotDecrypted)
{
    // The prefix counts only in lower case and at the very start, so "ENC1:abc" and " enc1:abc"
    // are clear text.
    for (const QString &old : {QStringLiteral("password"), QStringLiteral(""), QStringLiteral("ENC1:abc"), QStringLiteral(" enc1:abc")}) {
        EXPECT_FALSE(SecretStore::isEncrypted(old)) << text(old);
        // Clear text is an error here and is not handed back unchanged, so a caller with mixed
        // values has to ask isEncrypted first.
        EXPECT_FALSE(store.decrypt(old).ok()) << text(old);
    }
}

TEST_F(SecretStoreTest, AKeyFileOthersCanReachOrOfTheWrongSizeIsRefusedAndKept)
{
    ASSERT_TRUE(store.encrypt(QStringLiteral("first")).ok());
    const Result<QString> sealed = store.encrypt(QStringLiteral("kept"));
    const QByteArray key = folder.read(QStringLiteral("config/zym/secret.key"));
    const QByteArray native = QFile::encodeName(keyPath);

    // Each mode adds a right for the group or for others to 0600: 0640 and 0604 reading, 0620 and
    // 0602 writing, 0644 and 0660 a mix.
    for (mode_t mode : {mode_t(0640), mode_t(0604), mode_t(0644), mode_t(0620), mode_t(0602), mode_t(0660)}) {
        ASSERT_EQ(::chmod(native.constData(), mode), 0);
        // The same store object sealed with this file a moment ago. That it refuses now shows the
        // mode is checked again on use, not just when the key is first read.
        Result<QString> refused = store.encrypt(QStringLiteral("x"));
        ASSERT_FALSE(refused.ok()) << std::oct << mode;
        EXPECT_TRUE(refused.errorText().contains(QStringLiteral("chmod 600"))) << text(refused.errorText());
        EXPECT_FALSE(store.decrypt(sealed.value()).ok()) << std::oct << mode;
        // The refused file is neither replaced nor changed.
        EXPECT_EQ(folder.read(QStringLiteral("config/zym/secret.key")), key);
        EXPECT_EQ(fileMode(keyPath), mode);
    }
    // Less than 0600 is accepted too: the owner's right to read is enough to open a value.
    ASSERT_EQ(::chmod(native.constData(), 0400), 0);
    EXPECT_EQ(store.decrypt(sealed.value()).value(), QStringLiteral("kept"));

    // Lengths 0, 16 and 33 against the right 32. The last is the real key with a line end, as a
    // text editor might leave it.
    for (const QByteArray &wrong : {QByteArray(), QByteArray(16, 'k'), key + QByteArray("\n")}) {
        // The mode goes back to 0600 for two reasons: the file was left at 0400, which an ordinary
        // account cannot open for writing, and a bad mode would hide the size error.
        ASSERT_EQ(::chmod(native.constData(), 0600), 0);
        QFile file(keyPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(wrong);
        // Closing writes out the buffered bytes, so that encrypt finds the wrong key on disk.
        file.close();
        Result<QString> refused = store.encrypt(QStringLiteral("x"));
        ASSERT_FALSE(refused.ok()) << wrong.size();
        EXPECT_TRUE(refused.errorText().contains(QStringLiteral("wrong size"))) << text(refused.errorText());
        // Even an empty key file is not filled with a new key.
        EXPECT_EQ(folder.read(QStringLiteral("config/zym/secret.key")), wrong);
    }
}

TEST_F(SecretStoreTest, TheDefaultKeyFileIsSettableAndSharedByAllPrograms)
{
    const QString builtIn = SecretStore::defaultKeyFilePath();
    EXPECT_TRUE(builtIn.endsWith(QStringLiteral("/zym/secret.key"))) << text(builtIn);

    SecretStore::setDefaultKeyFilePath(keyPath);
    EXPECT_EQ(SecretStore().keyFilePath(), keyPath);
    Result<QString> sealed = SecretStore().encrypt(QStringLiteral("shared"));
    // An empty path brings back the built-in one. This comes before the assertion below, which
    // would otherwise leave the test's path set for later tests when it fails.
    SecretStore::setDefaultKeyFilePath(QString());
    ASSERT_TRUE(sealed.ok()) << text(sealed.errorText());
    EXPECT_EQ(SecretStore::defaultKeyFilePath(), builtIn);
    // The fixture's store was given the same path directly, so it opens what the default store
    // sealed.
    EXPECT_EQ(store.decrypt(sealed.value()).value(), QStringLiteral("shared"));
}

// The office key: one key for the secrets of the office's shared files, which every account of
// the office reads.
class OfficeKeyTest : public ::testing::Test {
protected:
    // Built in this order, as each path starts from an earlier member. The two keys lie in
    // separate folders, so a test can tell which of them was made.
    TempFolder folder;
    QString shared = folder.filePath(QStringLiteral("server"));
    QString officeKey = shared + QStringLiteral("/office.key");
    QString ownKey = folder.filePath(QStringLiteral("home/config/zym/secret.key"));
    SecretStore office = SecretStore::office(officeKey, ownKey);
};

TEST_F(OfficeKeyTest, IsMadeReadableByTheGroupOfItsFolderAndByNobodyElse)
{
    // The folder has to exist before the key does, because its group is what the key must take
    // over.
    ASSERT_TRUE(QDir().mkpath(shared));
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &before), 0);
    // Root can hand the folder to any group; another account keeps its own, which is the folder's.
    if (::geteuid() == 0) {
        // An owner of -1 leaves the owner unchanged. The group becomes a different number, so a
        // key that merely kept the folder's earlier group would be noticed.
        ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), static_cast<uid_t>(-1), before.st_gid + 1), 0);
    }
    // Read again, since the group may have changed just above.
    struct stat folderInfo {};
    ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &folderInfo), 0);

    const Result<QString> sealed = office.encrypt(QStringLiteral("ftp password"));
    ASSERT_TRUE(sealed.ok()) << text(sealed.errorText());
    struct stat key {};
    ASSERT_EQ(::stat(QFile::encodeName(officeKey).constData(), &key), 0);
    EXPECT_EQ(key.st_mode & 07777, mode_t(0640));
    EXPECT_EQ(key.st_gid, folderInfo.st_gid);
    EXPECT_FALSE(QFileInfo::exists(ownKey)) << "sealing under the office key makes no key of the user's own";
    // This store is given the office key and no personal one, so opening the value proves which
    // key sealed it.
    EXPECT_EQ(SecretStore(officeKey, SecretStore::KeyScope::Office).decrypt(sealed.value()).value(),
              QStringLiteral("ftp password"));
}

TEST_F(OfficeKeyTest, ModesTheGroupMayReadButNotChangeAndOthersNotTouch)
{
    const Result<QString> sealed = office.encrypt(QStringLiteral("kept"));
    ASSERT_TRUE(sealed.ok()) << text(sealed.errorText());
    const QByteArray native = QFile::encodeName(officeKey);
    // 0640 is the widest mode accepted, and modes with fewer rights pass too. One right more is
    // refused: 0660 lets the group write, 0650 lets it execute, and 0644, 0642 and 0641 each give
    // something to others.
    const struct {
        mode_t mode;
        bool accepted;
    } cases[] = {{0600, true}, {0640, true}, {0440, true}, {0400, true}, {0660, false}, {0650, false},
                 {0644, false}, {0642, false}, {0641, false}};
    for (const auto &c : cases) {
        ASSERT_EQ(::chmod(native.constData(), c.mode), 0);
        // A new store for each row, without a personal key that could open the value in place of
        // the office key.
        const Result<QString> opened = SecretStore(officeKey, SecretStore::KeyScope::Office).decrypt(sealed.value());
        EXPECT_EQ(opened.ok(), c.accepted) << std::oct << c.mode << " " << text(opened.errorText());
        if (!c.accepted) {
            EXPECT_TRUE(opened.errorText().contains(QStringLiteral("chmod 640"))) << text(opened.errorText());
        }
    }
    // A key of the user's own stays the user's alone.
    ASSERT_TRUE(SecretStore(ownKey).encrypt(QStringLiteral("x")).ok());
    // 0640 passes for an office key and fails here: the scope decides which modes are accepted,
    // not the file.
    ASSERT_EQ(::chmod(QFile::encodeName(ownKey).constData(), 0640), 0);
    EXPECT_FALSE(SecretStore(ownKey).encrypt(QStringLiteral("x")).ok());
}

TEST_F(OfficeKeyTest, OpensValuesSealedUnderTheUsersOwnKeyAndNamesBothKeysWhenNeitherOpens)
{
    // Makes the personal key file while the office key does not exist yet.
    const QString sealedByUser = SecretStore(ownKey).encrypt(QStringLiteral("from before")).value();
    // No office key yet: the user's own key still opens what it sealed.
    EXPECT_EQ(office.decrypt(sealedByUser).value(), QStringLiteral("from before"));
    // From here on both keys exist. The office key cannot open the older value, so decrypt must
    // still get to the personal one.
    ASSERT_TRUE(office.encrypt(QStringLiteral("made the office key")).ok());
    EXPECT_EQ(office.decrypt(sealedByUser).value(), QStringLiteral("from before"));

    // A third key that the office store is not told about, so neither of its own can open the
    // value.
    const QString elsewhere = folder.filePath(QStringLiteral("root/config/zym/secret.key"));
    const QString sealedByAnother = SecretStore(elsewhere).encrypt(QStringLiteral("root's")).value();
    const Result<QString> opened = office.decrypt(sealedByAnother);
    ASSERT_FALSE(opened.ok());
    // The message has to name both paths, so that the reader can see which keys were tried.
    EXPECT_TRUE(opened.errorText().contains(officeKey)) << text(opened.errorText());
    EXPECT_TRUE(opened.errorText().contains(ownKey)) << text(opened.errorText());
    EXPECT_FALSE(opened.errorText().contains(QStringLiteral("root's")));
}

TEST_F(OfficeKeyTest, TheDefaultStoreTakesTheOfficeKeyFromTheLocator)
{
    const QString previous = SecretStore::defaultKeyFilePath();
    SecretStore::setDefaultKeyFilePath(ownKey);
    // With no locator set, the default store uses the default path and the personal scope.
    EXPECT_EQ(SecretStore().keyFilePath(), ownKey);
    EXPECT_EQ(SecretStore().scope(), SecretStore::KeyScope::Personal);

    // The locator takes precedence over the default path set above. It captures the fixture, so it
    // must be removed before the fixture is destroyed.
    SecretStore::setOfficeKeyLocator([this] { return officeKey; });
    const SecretStore store;
    EXPECT_EQ(store.keyFilePath(), officeKey);
    EXPECT_EQ(store.scope(), SecretStore::KeyScope::Office);
    const Result<QString> sealed = store.encrypt(QStringLiteral("shared"));
    // Both process-wide settings are put back before the assertion, which may leave the test
    // early.
    SecretStore::setOfficeKeyLocator({});
    SecretStore::setDefaultKeyFilePath(previous);
    ASSERT_TRUE(sealed.ok()) << text(sealed.errorText());
    EXPECT_EQ(office.decrypt(sealed.value()).value(), QStringLiteral("shared"));
    EXPECT_TRUE(QFileInfo::exists(officeKey));
}

} // namespace
