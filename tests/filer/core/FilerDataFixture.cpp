// FilerDataFixture: an office's data files, the filer's services over them, and looking at the files from outside.
#include "tests/filer/core/FilerDataFixture.h"

#include "filer/core/DataFiles.h"
#include "filer/core/FilerDatabaseSource.h"
#include "filer/core/FilerServices.h"
#include "filer/core/FilerSettings.h"
#include "filer/core/Globals.h"
#include "filer/core/MailboxUserGets.h"

#include "common/FileHelpers.h"
#include "common/LogWriter.h"
#include "common/MessageService.h"
#include "common/SystemHelpers.h"

#include "platform/ini/IniFile.h"
#include "platform/secrets/SecretStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace zym::test {

// The fixture swaps the process-wide state of the filer for a test office and puts it back
// afterwards. SetUp remembers the previous application name, UI services and key file, clears
// globals and caches, creates the data files and settings, and only then points the program folder
// at them and installs the services and data source. TearDown closes the files and undoes all of
// this, so that no case sees another's state. The helpers look at the files through connections of
// their own, apart from the one the filer uses, and putWorkFileState arranges what stands at the
// work file's name before a start.
void FilerDataFixture::SetUp()
{
    m_previousName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("ZymFiler"));
    m_previousUi = UiServices::setCurrent(&m_ui);
    m_previousKeyFile = SecretStore::defaultKeyFilePath();
    SecretStore::setDefaultKeyFilePath(m_tmp.path() + QStringLiteral("/keys/secret.key"));
    clearFilerGlobals();
    clearFilerSettingsCaches();
    clearFilerUserCache();

    const Status files = m_office.createDataFiles();
    ASSERT_TRUE(files) << files.errorText().toStdString();
    const Status settings = m_office.writeSettings();
    ASSERT_TRUE(settings) << settings.errorText().toStdString();

    setAppPathOverride(layout().filerFolder);
    installFilerServices();
    installFilerDataSource();
    setWorkTemplateCopyPause(0);
}

void FilerDataFixture::TearDown()
{
    // The filer's connections are closed while the fixture's folder and services are still in
    // place, since the members they rely on are destroyed after TearDown.
    closeFilerDataFiles();
    filerDataFiles().setRules(filerDataFileRules());
    FilerDataSource::setCurrent(nullptr);
    MessageService::setCurrent(nullptr);
    LogWriter::setCurrent(nullptr);
    // SetUp turned the pause off to keep the cases quick; 7 is put back for whatever runs next in
    // this process.
    setWorkTemplateCopyPause(7);
    setAppPathOverride(QString());
    clearFilerGlobals();
    clearFilerSettingsCaches();
    clearFilerUserCache();
    SecretStore::setDefaultKeyFilePath(m_previousKeyFile);
    // The previous services must return before m_ui is destroyed, or the global pointer would be
    // left dangling.
    UiServices::setCurrent(m_previousUi);
    QCoreApplication::setApplicationName(m_previousName);
}

QString FilerDataFixture::workFile() const
{
    return layout().filerFolder + defaultFileName(DatabaseKind::Work);
}

QString FilerDataFixture::workTemplate() const
{
    // The template lies beside the work file under the same name with TEMP in front. The folder is
    // joined without a separator, so filerFolder has to end with a slash.
    return layout().filerFolder + QStringLiteral("TEMP") + defaultFileName(DatabaseKind::Work);
}

void FilerDataFixture::setIni(const QString &section, const QString &key, const QString &value)
{
    const Status written = IniFile(iniPath()).write(section, key, value);
    ASSERT_TRUE(written) << written.errorText().toStdString();
}

// A function that returns a value cannot use ASSERT, so a failure is recorded and a null QVariant
// returned. A null from a NULL column looks the same to the caller, but records no failure.
QVariant FilerDataFixture::valueIn(const QString &file, const QString &sql, const QVariantList &binds) const
{
    Result<Database> own = Database::open(file);
    if (!own) {
        ADD_FAILURE() << own.errorText().toStdString();
        return QVariant();
    }
    Result<QVariant> value = own.value().queryValue(sql, binds);
    EXPECT_TRUE(value) << value.errorText().toStdString();
    return value ? value.value() : QVariant();
}

// A failed ASSERT leaves only this function; the test is marked as failed but its next lines still
// run.
void FilerDataFixture::runIn(const QString &file, const QString &sql, const QVariantList &binds) const
{
    Result<Database> own = Database::open(file);
    ASSERT_TRUE(own) << own.errorText().toStdString();
    Result<qint64> ran = own.value().execute(sql, binds);
    ASSERT_TRUE(ran) << ran.errorText().toStdString();
}

qint64 FilerDataFixture::addLoggedOnUser()
{
    // The row takes the login name from the same getter the program uses, so that a lookup of the
    // current user finds it.
    const QString login = Get_WindowsUserName();
    Result<qint64> id = m_office.addUser(login, QStringLiteral("Pat"), QStringLiteral("Jones"),
                                         QStringLiteral("pat@example.com"), true);
    if (!id) {
        ADD_FAILURE() << id.errorText().toStdString();
        return 0;
    }
    return id.value();
}

QStringList FilerDataFixture::shown(UiCallKind kind) const
{
    QStringList texts;
    for (const UiCall &call : m_ui.callsOf(kind))
        texts.append(call.text);
    return texts;
}

QString FilerDataFixture::everythingShown() const
{
    QStringList texts;
    for (const UiCall &call : m_ui.calls())
        texts << call.title << call.text << call.defaultText;
    return texts.join(QLatin1Char('\n'));
}

QString FilerDataFixture::logText() const
{
    QString all;
    // A folder that does not exist lists no files, so the result is then an empty string and not a
    // failure.
    for (const QString &name : QDir(layout().logFolder + QStringLiteral("filer")).entryList(QDir::Files)) {
        QFile file(layout().logFolder + QStringLiteral("filer/") + name);
        if (file.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(file.readAll());
    }
    return all;
}

void putWorkFileState(WorkFileState state, const QString &work, const QString &templ)
{
    // The template must exist and the work file's name must be free, because the cases below link
    // to, copy or remove the one and create the other.
    ASSERT_TRUE(QFileInfo(templ).isFile());
    ASSERT_FALSE(QFileInfo::exists(work));
    switch (state) {
    case WorkFileState::MissingWithoutTemplate:
        ASSERT_TRUE(QFile::remove(templ));
        return;
    case WorkFileState::Folder:
        ASSERT_TRUE(QDir().mkdir(work));
        return;
    case WorkFileState::LinkToTemplate:
        // On Unix this makes a symbolic link: work is the new name and points to templ.
        ASSERT_TRUE(QFile::link(templ, work));
        return;
    case WorkFileState::TemplateUnderASecondName:
        // Both names now lead to the same file, so a write through one shows under the other,
        // although neither is a link by its type.
        ASSERT_EQ(::link(QFile::encodeName(templ).constData(), QFile::encodeName(work).constData()), 0);
        return;
    case WorkFileState::MadeBefore:
        ASSERT_TRUE(QFile::copy(templ, work));
        return;
    }
}

} // namespace zym::test
