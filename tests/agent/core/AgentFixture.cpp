// AgentFixture: building the office, installing and removing the agent's services around each case.
#include "tests/agent/core/AgentFixture.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentServices.h"
#include "agent/core/AgentSettings.h"
#include "agent/core/MailboxParams.h"
#include "agent/core/MessageList.h"
#include "agent/core/RunStop.h"

#include "common/FileHelpers.h"

#include "platform/ini/IniFile.h"
#include "platform/process/LoginName.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QFile>

namespace zym::test {

// Puts the process into a known state before each case and takes it back afterwards. SetUp builds
// the office on disk, clears the agent's global state, points the agent at the office folder and
// installs its services; TearDown undoes this. The other methods let a case change settings, read
// the log and the recorded boxes, and reach the data files over connections separate from the
// agent's own.
void AgentFixture::SetUp()
{
    // Name and UI services are process-wide. They are saved before the first assertion, because
    // googletest runs TearDown even when SetUp fails.
    m_previousName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("ZymAgent"));
    m_previousUi = UiServices::setCurrent(&m_ui);

    m_office = std::make_unique<demo::OfficeBuilder>(m_tmp.path());
    ASSERT_TRUE(m_office->createDataFiles().ok());
    ASSERT_TRUE(m_office->writeSettings().ok());
    // The agent takes its work template from the code folder under the work file's own name.
    ASSERT_TRUE(QFile::exists(layout().serverFolder + defaultFileName(DatabaseKind::Work)));

    clearAgentGlobals();
    clearRunStop();
    clearAgentSettingsCaches();
    clearMailboxParamCaches();
    MessageList::current().reset();
    // Needs the office built above, since agentFolder() comes from its layout.
    setAppPathOverride(agentFolder());
    setAgentWorkTemplatePause(0);
    installAgentServices();
}

void AgentFixture::TearDown()
{
    // The test's own connections close first, then the agent's, all before the temporary folder
    // goes away.
    m_main.reset();
    m_email.reset();
    m_action.reset();
    closeAgentDataFiles();
    // The message list outlives the case, so it must not keep a pointer to a view the case owned.
    MessageList::current().setView(nullptr);
    MessageList::current().reset();
    uninstallAgentServices();
    clearAgentGlobals();
    clearRunStop();
    clearAgentSettingsCaches();
    clearMailboxParamCaches();
    // An empty function removes any clock the case had set.
    setAgentFileClock({});
    setAppPathOverride(QString());
    UiServices::setCurrent(m_previousUi);
    QCoreApplication::setApplicationName(m_previousName);
}

QString AgentFixture::readIni(const QString &path, const QString &section, const QString &key) const
{
    return IniFile(path).read(section, key);
}

bool AgentFixture::iniHas(const QString &path, const QString &section, const QString &key) const
{
    return IniFile(path).contains(section, key);
}

void AgentFixture::writeIni(const QString &path, const QString &section, const QString &key, const QString &value) const
{
    // A failed ASSERT leaves only this helper; the calling case runs on, marked as failed.
    ASSERT_TRUE(IniFile(path).write(section, key, value).ok());
}

void AgentFixture::removeIniKey(const QString &path, const QString &section, const QString &key) const
{
    // The INI layer writes values only; a key is removed by rewriting the file without its line.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The same QFile is opened again for writing below, which fails while it is still open.
    file.close();
    QStringList kept;
    QString current;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        // Remembers the section the following lines belong to: "[DataLink]" gives "DataLink".
        if (trimmed.startsWith(QLatin1Char('[')))
            current = trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1);
        // The whole name before the first "=" is compared, so removing DataFileName leaves
        // DataFileName_Action. Every match in the section goes, and case is ignored.
        if (current.compare(section, Qt::CaseInsensitive) == 0 &&
            trimmed.section(QLatin1Char('='), 0, 0).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            continue;
        // Keeps the line untrimmed, so the rest of the file is written back unchanged.
        kept << line;
    }
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(kept.join(QLatin1Char('\n')).toUtf8());
}

QStringList AgentFixture::logLines() const
{
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The newline that ends the file yields an empty last piece; blank lines further up stay.
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        line = line.trimmed();
    return lines;
}

QStringList AgentFixture::logTexts() const
{
    QStringList texts;
    // Takes everything from the third column on, so a text that itself contains " | " stays whole:
    // "time | user | a | b" gives "a | b".
    for (const QString &line : logLines())
        texts << line.section(QStringLiteral(" | "), 2);
    return texts;
}

QStringList AgentFixture::shown(UiCallKind kind) const
{
    QStringList texts;
    for (const UiCall &call : m_ui.callsOf(kind))
        texts << call.text;
    return texts;
}

Database &AgentFixture::open(std::unique_ptr<Database> &slot, const QString &path)
{
    // Opened on first use and then kept, so the returned reference holds until TearDown resets the
    // slot.
    if (!slot) {
        Result<Database> opened = Database::open(path);
        EXPECT_TRUE(opened.ok()) << opened.errorText().toStdString();
        slot = std::make_unique<Database>(std::move(opened).value());
    }
    return *slot;
}

Database &AgentFixture::mainDb() { return open(m_main, layout().mainFile()); }

Database &AgentFixture::emailDb() { return open(m_email, layout().emailFile()); }

Database &AgentFixture::actionDb() { return open(m_action, layout().actionFile()); }

QVariant AgentFixture::mainValue(const QString &sql, const QVariantList &binds)
{
    Result<QVariant> value = mainDb().queryValue(sql, binds);
    // Not an ASSERT, which can only be used in functions returning void.
    EXPECT_TRUE(value.ok()) << value.errorText().toStdString();
    return value.ok() ? value.value() : QVariant();
}

qint64 AgentFixture::mainExec(const QString &sql, const QVariantList &binds)
{
    Result<qint64> changed = mainDb().execute(sql, binds);
    EXPECT_TRUE(changed.ok()) << changed.errorText().toStdString();
    // -1 marks a failed statement, as 0 can mean that no row was changed.
    return changed.ok() ? changed.value() : -1;
}

QString AgentFixture::loginName()
{
    const Result<QString> name = processLoginName();
    // Empty when the name cannot be found out; no failure is recorded here.
    return name.ok() ? name.value() : QString();
}

} // namespace zym::test
