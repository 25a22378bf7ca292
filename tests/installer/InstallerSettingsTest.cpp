// Tests of "Installer.ini": every key with its default, written-back defaults and the sealed password.
#include "installer/InstallerSettings.h"

#include "platform/ini/IniFile.h"
#include "platform/secrets/SecretStore.h"
#include "tests/installer/InstallerTestKit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

using zym::IniFile;
using zym::installer::InstallerSettings;
using zym::test::ScopedScriptedUi;
using zym::test::TempFolder;

namespace {

// Checks what InstallerSettings makes of the text in "Installer.ini" and what it writes back
// there. The tests put raw values into the file through IniFile, read them through a getter, then
// look at the file again, as parsed keys or as bytes, because some getters change the file they
// read. The fixture gives each test its own folder, and scripted boxes that collect messages
// instead of waiting for a person.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class InstallerSettingsTest : public ::testing::Test {
protected:
    QString iniPath() const { return temp.filePath(QStringLiteral("Installer.ini")); }
    // Builds a new object on each call, so a second settings() can only know what the first one
    // left on disk. The key path is passed in, which keeps these tests away from the default key
    // file of the account.
    InstallerSettings settings() const { return InstallerSettings(iniPath(), temp.filePath(QStringLiteral("key"))); }

    TempFolder temp;
    ScopedScriptedUi boxes;
};

struct KeyCase {
    const char *key;
    // Holds a pointer to a const member function; std::function calls it on the settings object
    // passed as its argument.
    std::function<QString(const InstallerSettings &)> get;
    const char *whenMissing;
    const char *stored;     // a value in the file ...
    const char *whenStored; // ... and what the getter makes of it
    bool writtenBack;       // whether a missing key is written with its default
};

TEST_F(InstallerSettingsTest, EveryKeyWithItsDefault)
{
    // The stored values differ from the expected ones where a getter tidies up: FTPSite and
    // ReleasePublicKey lose the blanks around them, and InstallPath gains a closing "/".
    // SourcePath has its "/" already and comes back unchanged.
    const KeyCase cases[] = {
        {"FTPSite", &InstallerSettings::Get_FTPSite, "", " ftp.example.test:2121 ", "ftp.example.test:2121", false},
        {"FTPUserName", &InstallerSettings::Get_FTPUserName, "anonymous", "updates", "updates", false},
        {"InstallPath", &InstallerSettings::Get_InstallPath, "", "/srv/zym/system", "/srv/zym/system/", false},
        {"SourcePath", &InstallerSettings::Get_SourcePath, "", "releases/current/", "releases/current/", false},
        {"ReleasePublicKey", &InstallerSettings::Get_ReleasePublicKey, "", " aLRulT+g82hHOKVps9r2i3S+opj3gcposFWTOy4gokQ= ",
         "aLRulT+g82hHOKVps9r2i3S+opj3gcposFWTOy4gokQ=", false},
        {"WendDataAnalysisFilename_Excel", &InstallerSettings::Get_DataAnalysisFilename_Excel, "WendDataAnalysis.xls",
         "Sheet.xls", "Sheet.xls", true},
        {"WendDataAnalysisFilename_Access", &InstallerSettings::Get_DataAnalysisFilename_Access,
         "WendDataAnalysis.mdb", "Base.mdb", "Base.mdb", true},
    };
    for (const KeyCase &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        // Each row must start without a file, or the value stored by the row before would still be
        // there. On the first pass there is nothing to remove, and the result is ignored.
        QFile::remove(iniPath());
        EXPECT_EQ(c.get(settings()), QString::fromLatin1(c.whenMissing)) << c.key;
        const QString written = IniFile(iniPath()).read(QStringLiteral("Params"), key, QStringLiteral("<none>"));
        EXPECT_EQ(written, c.writtenBack ? QString::fromLatin1(c.whenMissing) : QStringLiteral("<none>")) << c.key;

        ASSERT_TRUE(IniFile(iniPath()).write(QStringLiteral("Params"), key, QString::fromLatin1(c.stored)).ok());
        EXPECT_EQ(c.get(settings()), QString::fromLatin1(c.whenStored)) << c.key;
    }
    EXPECT_TRUE(boxes.messages().isEmpty());
}

// An "Installer.ini" beyond the bounds of a settings file is refused: its settings read as missing,
// the refusal, naming the file, is shown once, and nothing is written into it.
TEST_F(InstallerSettingsTest, AFileBeyondTheBoundsIsRefusedOnceNamingIt)
{
    QByteArray text = "[Params]\nFTPSite=ftp.example.com\n";
    // The loop includes its upper bound, so the S sections alone are one more than allowed. With
    // the limit of 10000 named in the message they run from S0 to S10000, and [Params] comes on
    // top.
    for (int i = 0; i <= IniFile::kMaxSections; ++i)
        text += "[S" + QByteArray::number(i) + "]\n";
    temp.write(QStringLiteral("Installer.ini"), text);
    // One object serves both getters, because the test is about a refusal being shown once
    // although several settings are read.
    const InstallerSettings refused = settings();
    // FTPSite stands in the file ahead of the surplus sections, so an empty result shows that the
    // whole file is refused, not just its tail.
    EXPECT_EQ(refused.Get_FTPSite(), QString());
    EXPECT_EQ(refused.Get_FTPUserName(), QString::fromLatin1(InstallerSettings::kDefaultUserName));
    // Stops the test here when nothing was shown, since front() on an empty list is undefined.
    ASSERT_FALSE(boxes.messages().isEmpty());
    EXPECT_EQ(boxes.messages().front(), QStringLiteral("The settings file \"") + iniPath() +
                                            QStringLiteral("\" is refused: it has more than 10000 sections"));
    EXPECT_EQ(boxes.messages().count(boxes.messages().front()), 1) << boxes.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(fileBytes(iniPath()), text);
}

// An empty value counts as missing for this key: the first read returns the default and stores it.
// The second read finds the stored name, so the bytes of the file must stay as they were.
TEST_F(InstallerSettingsTest, EmptyDataAnalysisNameIsWrittenBackOnceOnly)
{
    ASSERT_TRUE(IniFile(iniPath()).write(QStringLiteral("Params"), QStringLiteral("WendDataAnalysisFilename_Excel"),
                                         QString()).ok());
    EXPECT_EQ(settings().Get_DataAnalysisFilename_Excel(), QStringLiteral("WendDataAnalysis.xls"));
    const QByteArray afterFirst = fileBytes(iniPath());
    EXPECT_TRUE(afterFirst.contains("WendDataAnalysisFilename_Excel=WendDataAnalysis.xls"));
    EXPECT_EQ(settings().Get_DataAnalysisFilename_Excel(), QStringLiteral("WendDataAnalysis.xls"));
    EXPECT_EQ(fileBytes(iniPath()), afterFirst);
}

TEST_F(InstallerSettingsTest, FileListHasThirtyEntries)
{
    // Entries are numbered from 1, and the two reads below take both ends of the range, 1 and 30.
    for (int n = 1; n <= 31; ++n)
        ASSERT_TRUE(IniFile(iniPath()).write(QStringLiteral("FileList"), QStringLiteral("File%1").arg(n),
                                             QStringLiteral("f%1.bin").arg(n)).ok());
    EXPECT_EQ(InstallerSettings::kFileListSize, 30);
    EXPECT_EQ(settings().Get_FileListEntry(1), QStringLiteral("f1.bin"));
    EXPECT_EQ(settings().Get_FileListEntry(30), QStringLiteral("f30.bin"));
}

TEST_F(InstallerSettingsTest, ValuesAreCutTo254Characters)
{
    const QString longName = QString(300, QLatin1Char('n'));
    ASSERT_TRUE(IniFile(iniPath()).write(QStringLiteral("Params"), QStringLiteral("SourcePath"), longName).ok());
    // Of 300 characters the first 254 remain. The comparison is exact, so it also shows that
    // SourcePath gets no closing "/", unlike InstallPath.
    EXPECT_EQ(settings().Get_SourcePath(), longName.left(254));
}

TEST_F(InstallerSettingsTest, PasswordTypedInTheClearIsSealedOnFirstRead)
{
    ASSERT_TRUE(
        IniFile(iniPath()).write(QStringLiteral("Params"), QStringLiteral("FTPPassword"), QStringLiteral("s3cret pw")).ok());
    EXPECT_EQ(settings().Get_FTPPassword().value(), QStringLiteral("s3cret pw"));
    // Searches the raw bytes of the whole file, so the clear text may not survive under another
    // key or in a comment either.
    EXPECT_FALSE(fileBytes(iniPath()).contains("s3cret"));
    const QString stored = IniFile(iniPath()).read(QStringLiteral("Params"), QStringLiteral("FTPPassword"));
    EXPECT_TRUE(zym::SecretStore::isEncrypted(stored));
    // This read goes through a new object and has to open the sealed value, which works only if
    // the key was kept in the key file.
    EXPECT_EQ(settings().Get_FTPPassword().value(), QStringLiteral("s3cret pw"));
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(InstallerSettingsTest, MissingPasswordIsEmptyAndMakesNoKey)
{
    // Reading a password that is not there has nothing to seal, so it must not create a key file
    // as a side effect.
    EXPECT_EQ(settings().Get_FTPPassword().value(), QString());
    EXPECT_FALSE(QFile::exists(temp.filePath(QStringLiteral("key"))));
}

// Without a key of its own the installer seals under the office key in the install folder (the
// office's shared folder), which every account that runs it can read, and still opens a value
// that an account sealed under its own key before.
TEST_F(InstallerSettingsTest, WithoutAKeyOfItsOwnThePasswordIsSealedUnderTheOfficeKey)
{
    const QString install = temp.filePath(QStringLiteral("server"));
    ASSERT_TRUE(QDir().mkpath(install));
    const QString own = temp.filePath(QStringLiteral("home/secret.key"));
    // The default key path is shared by the whole process; it is remembered here and put back at
    // the end for the tests that follow.
    const QString previousDefault = zym::SecretStore::defaultKeyFilePath();
    zym::SecretStore::setDefaultKeyFilePath(own);
    // Seals under the account's own key, to leave a value like one from before the office key was
    // used.
    const QString sealedBefore = zym::SecretStore(own).encrypt(QStringLiteral("old pw")).value();
    IniFile ini(iniPath());
    ASSERT_TRUE(ini.write(QStringLiteral("Params"), QStringLiteral("InstallPath"), install).ok());
    ASSERT_TRUE(ini.write(QStringLiteral("Params"), QStringLiteral("FTPPassword"), sealedBefore).ok());

    // Without a key path the object takes the key's place from InstallPath, which is why that
    // setting is written first.
    const InstallerSettings shared(iniPath());
    const QString officeKey = install + QStringLiteral("/office.key");
    EXPECT_EQ(shared.keyFilePath(), officeKey);
    EXPECT_EQ(shared.Get_FTPPassword().value(), QStringLiteral("old pw"));

    // Changes the file behind the existing object; the next read must return the new password, not
    // the one read before.
    ASSERT_TRUE(ini.write(QStringLiteral("Params"), QStringLiteral("FTPPassword"), QStringLiteral("new pw")).ok());
    EXPECT_EQ(shared.Get_FTPPassword().value(), QStringLiteral("new pw"));
    // The mask leaves the owner's bits out. Of the three bits tested only ReadGroup may remain:
    // the group reads the key but cannot write it, and others cannot read it.
    EXPECT_EQ(QFileInfo(officeKey).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther),
              QFile::ReadGroup);
    // Opens the value with the office key alone. Reading through the settings would prove less, as
    // they also accept a value sealed under the account's key.
    const QString sealed = ini.read(QStringLiteral("Params"), QStringLiteral("FTPPassword"));
    EXPECT_EQ(zym::SecretStore(officeKey, zym::SecretStore::KeyScope::Office).decrypt(sealed).value(),
              QStringLiteral("new pw"));
    zym::SecretStore::setDefaultKeyFilePath(previousDefault);
}

} // namespace
