// CommonFixture: setting up and putting back the process-wide services around each case.
#include "tests/common/CommonFixture.h"

#include "common/FileHelpers.h"

#include <QCoreApplication>
#include <QFile>

namespace zym::test {

// Swaps the application name, UI services, message service and log writer of the process for the
// fixture's own and keeps the previous ones, which TearDown puts back in the opposite order. The
// log settings are callbacks that read members, so a case can change m_logging, m_logName or
// m_fallbackNumber midway and the next call sees the new value. logLines() and shown() read back
// what a case produced.
void CommonFixture::SetUp()
{
    m_previousName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("ZymFiler"));
    m_previousUi = UiServices::setCurrent(&m_ui);
    m_previousMessages = MessageService::setCurrent(&m_messages);

    // Built from m_tmp itself, so it does not depend on the path override set further down.
    m_logFolder = appFolder() + QStringLiteral("Log/");
    LogSettings settings;
    settings.enabled = [this] { return m_logging; };
    settings.logFile = [this] { return m_logFolder + m_logName; };
    settings.logFolder = [this] { return m_logFolder; };
    settings.logFileName = [this] { return m_logName; };
    settings.userIdNo = [] { return qint64(7); };
    settings.clock = [] { return QDateTime(QDate(2024, 3, 7), QTime(14, 2, 9)); };
    settings.fallbackNumber = [this] { return m_fallbackNumber; };
    m_log.setSettings(settings);
    m_previousLog = LogWriter::setCurrent(&m_log);

    setAppPathOverride(m_tmp.path());
    setFileHelperRules(FileHelperRules());
}

void CommonFixture::TearDown()
{
    setFileHelperRules(FileHelperRules());
    setAppPathOverride(QString());
    LogWriter::setCurrent(m_previousLog);
    MessageService::setCurrent(m_previousMessages);
    UiServices::setCurrent(m_previousUi);
    QCoreApplication::setApplicationName(m_previousName);
}

QString CommonFixture::appFolder() const { return m_tmp.path() + QLatin1Char('/'); }

QString CommonFixture::logPath() const { return m_logFolder + m_logName; }

QStringList CommonFixture::logLines() const
{
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Text that ends in a newline splits into one extra empty piece: "a\nb\n" gives "a", "b" and
    // "". That last piece alone is dropped, so blank lines inside the log stay.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList CommonFixture::shown(UiCallKind kind) const
{
    QStringList texts;
    for (const UiCall &call : m_ui.callsOf(kind))
        texts.append(call.text);
    return texts;
}

} // namespace zym::test
