// EngineFixture: the mailbox, its Maildir, the test's own mail profile and key file, and the run's mailbox closed after each case.
#include "tests/agent/engine/EngineFixture.h"

#include "agent/core/AgentGlobals.h"
#include "demo/MaildirWriter.h"
#include "demo/MailMessage.h"

#include "platform/mail/MailProfile.h"
#include "platform/secrets/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

namespace zym::test {

// Builds and tears down the surroundings of an engine test: the defaults for the mail profile and
// the key file are redirected into the temporary folder, then a user and that user's mailbox are
// added, and their ids are kept for the helpers. The helpers change mailbox fields and Param rows,
// write a profile or deliver messages, so a test sets its case up with them before it calls the
// engine. Both defaults are global to the process, which is why the old values are saved first and
// restored at the end.
void EngineFixture::SetUp()
{
    AgentFixture::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the setup would go on without its office.
    if (HasFatalFailure())
        return;
    m_previousProfile = mail::MailProfile::defaultPath();
    mail::MailProfile::setDefaultPath(profilePath());
    m_previousKeyFile = SecretStore::defaultKeyFilePath();
    SecretStore::setDefaultKeyFilePath(m_tmp.path() + QStringLiteral("/keys/secret.key"));

    Result<qint64> user = office().addUser(loginName(), QStringLiteral("Pat"), QStringLiteral("Lee"),
                                           QStringLiteral("pat@example.com"), false);
    ASSERT_TRUE(user) << user.errorText().toStdString();
    m_user = user.value();
    Result<qint64> mailbox =
        office().addMailbox(m_user, QStringLiteral("Pat Lee"), QStringLiteral("pat@example.com"), QStringLiteral("pat"));
    ASSERT_TRUE(mailbox) << mailbox.errorText().toStdString();
    m_mailbox = static_cast<qint32>(mailbox.value());
}

// Undoes SetUp in reverse: the run's mailbox is closed while the test's own paths still apply, and
// the base fixture goes last.
void EngineFixture::TearDown()
{
    Mailbox_Close();
    mail::MailProfile::setDefaultPath(m_previousProfile);
    SecretStore::setDefaultKeyFilePath(m_previousKeyFile);
    AgentFixture::TearDown();
}

// Each call replaces the whole profile, so a later call without a flag drops that store again.
// Section numbers are fixed: with only the mailbox store asked for, the file holds Store1 and
// Store3.
QString EngineFixture::writeProfile(bool withPublicFolders, bool withMailboxStore)
{
    const QString other = m_tmp.path() + QStringLiteral("/mail-other/Other Box");
    EXPECT_TRUE(demo::MaildirWriter::createFolder(other + QStringLiteral("/Inbox")).ok());
    QByteArray text = "[Profile]\nUserName=Pat Lee\nDefaultStore=Other Box\n\n[Store1]\nName=Other Box\nKind=Mailbox\nPath=" +
                      other.toUtf8() + "\n";
    if (withPublicFolders) {
        const QString shared = m_tmp.path() + QStringLiteral("/mail-public/Public Folders");
        EXPECT_TRUE(demo::MaildirWriter::createFolder(shared + QStringLiteral("/All Public Folders")).ok());
        text += "\n[Store2]\nName=Public Folders\nKind=PublicFolders\nPath=" + shared.toUtf8() + "\n";
    }
    if (withMailboxStore)
        text += "\n[Store3]\nName=pat\nKind=PersonalFolders\nPath=" + storePath().toUtf8() + "\n";
    // QFile creates no missing folders, so the config folder must exist before the open.
    QDir().mkpath(QFileInfo(profilePath()).path());
    QFile file(profilePath());
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    return other;
}

void EngineFixture::setMailboxField(const QString &field, const QVariant &value)
{
    // The field name is one of the test's own constants.
    Result<qint64> changed =
        emailDb().execute(QStringLiteral("UPDATE zmtMailbox SET %1 = ? WHERE MailboxID = ?").arg(field), {value, m_mailbox});
    ASSERT_TRUE(changed) << changed.errorText().toStdString();
}

void EngineFixture::setParam(const QString &name, const QString &value)
{
    // Deleting first leaves no older row of that name beside the new value.
    removeParam(name);
    ASSERT_TRUE(office().setParam(name, value).ok());
}

void EngineFixture::removeParam(const QString &name) { mainExec(QStringLiteral("DELETE FROM Param WHERE ParamName = ?"), {name}); }

bool EngineFixture::hasParamRow(const QString &name)
{
    return mainValue(QStringLiteral("SELECT COUNT(*) FROM Param WHERE ParamName = ?"), {name}).toInt() > 0;
}

QString EngineFixture::deliver(const QString &folder, const QString &subject)
{
    // The counter goes up before it is used, so the first delivery is dated 09:01 UTC and the
    // second 09:02.
    const QDateTime when = QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc()).addSecs(60 * ++m_delivered);
    demo::MailMessage message;
    message.from(QStringLiteral("Sam Client"), QStringLiteral("sam@client.example"))
        .to(QStringLiteral("Pat Lee"), QStringLiteral("pat@example.com"))
        .subject(subject)
        .date(when)
        .body(QStringLiteral("Text of ") + subject);
    Result<QString> id = office().deliver(QStringLiteral("pat"), folder, message, false);
    EXPECT_TRUE(id) << id.errorText().toStdString();
    // A failed delivery is recorded as a test failure and gives an empty id.
    return id ? id.value() : QString();
}

// Box titles and texts come first, then the log lines, so the order is not that of events.
QString EngineFixture::everything() const
{
    QStringList texts;
    for (const UiCall &call : m_ui.calls())
        texts << call.title << call.text;
    texts << logLines();
    return texts.join(QLatin1Char('\n'));
}

SessionRef pstSession(const QString &path)
{
    auto session = std::make_shared<mail::Session>();
    EXPECT_TRUE(session->logonPstStore(path).ok());
    return session;
}

} // namespace zym::test
