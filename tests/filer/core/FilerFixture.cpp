// FilerFixture: the in-memory data source, and setting up and putting back the filer's services.
#include "tests/filer/core/FilerFixture.h"

#include "filer/core/FilerServices.h"
#include "filer/core/FilerSettings.h"
#include "filer/core/Globals.h"

#include "common/FileHelpers.h"
#include "common/LogWriter.h"
#include "common/Messages.h"
#include "common/MessageService.h"
#include "common/ValueHelpers.h"

#include "platform/ini/IniFile.h"

#include <QCoreApplication>

namespace zym::test {

// An in-memory data source stands in for the database here, and FilerFixture installs it along
// with a scripted UI and a recording opener. Reads come from plain maps, and a non-empty parameter
// name that is unknown is added with a null value on its first read; writes are also logged as
// text for the tests to compare. With failing set, param shows an error and returns a null. SetUp
// puts the test's objects behind the global pointers, and TearDown must take them out again before
// they are destroyed.
QVariant MemoryDataSource::param(const QString &name)
{
    if (failing) {
        ShowErr(QStringLiteral("Fn: Get_Param(). The database is locked"));
        return QVariant();
    }
    if (!params.contains(name) && !name.isEmpty())
        params.insert(name, nullValue());
    return params.value(name, nullValue());
}

void MemoryDataSource::setParam(const QString &name, const QVariant &value)
{
    paramWrites.append(name + QLatin1Char('=') + valueText(value));
    // The value is stored as text whatever its type was, so a later read gives back a string.
    params.insert(name, valueText(value));
}

QVariant MemoryDataSource::mailboxField(qint32 mailboxId, const QString &field)
{
    // An unknown mailbox reads as an empty string, the same as a known mailbox whose field is
    // missing or null.
    if (!mailboxes.contains(mailboxId))
        return QString();
    return Nz(mailboxes.value(mailboxId).value(field, nullValue()), QString());
}

void MemoryDataSource::setMailboxField(qint32 mailboxId, const QString &field, const QVariant &value)
{
    // The attempt is logged even when the mailbox is unknown; only the map is left alone then.
    mailboxWrites.append(QString::number(mailboxId) + QLatin1Char('.') + field + QLatin1Char('=') + valueText(value));
    if (mailboxes.contains(mailboxId))
        mailboxes[mailboxId].insert(field, value);
}

QVariant MemoryDataSource::groupIdByName(const QString &groupName)
{
    // The map's own lookup is case-sensitive, so the keys are compared one by one: a group stored
    // as "Client" is found by "client". No match gives a null, not 0.
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        if (it.key().compare(groupName, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return nullValue();
}

void FilerFixture::SetUp()
{
    m_previousName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("ZymFiler"));
    m_previousUi = UiServices::setCurrent(&m_ui);
    m_previousOpener = DesktopOpener::setCurrent(&m_opener);
    FilerDataSource::setCurrent(&m_data);
    clearFilerGlobals();
    clearFilerSettingsCaches();
    setAppPathOverride(m_tmp.path());
    installFilerServices();
}

void FilerFixture::TearDown()
{
    // The global pointers are dropped while m_data, m_ui and m_opener still exist, as these
    // members outlive TearDown only briefly.
    MessageService::setCurrent(nullptr);
    LogWriter::setCurrent(nullptr);
    FilerDataSource::setCurrent(nullptr);
    setAppPathOverride(QString());
    clearFilerGlobals();
    clearFilerSettingsCaches();
    DesktopOpener::setCurrent(m_previousOpener);
    UiServices::setCurrent(m_previousUi);
    QCoreApplication::setApplicationName(m_previousName);
}

QString FilerFixture::appFolder() const { return m_tmp.path() + QLatin1Char('/'); }

QString FilerFixture::readIni(const QString &section, const QString &key) const
{
    // Each call reads through a new IniFile, so it sees what the code under test has written to
    // disk.
    return IniFile(iniPath()).read(section, key);
}

QStringList FilerFixture::shown(UiCallKind kind) const
{
    QStringList texts;
    for (const UiCall &call : m_ui.callsOf(kind))
        texts.append(call.text);
    return texts;
}

} // namespace zym::test
