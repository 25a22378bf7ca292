// EngineFixture: the agent's office with one mailbox whose store is a real Maildir, a mail profile and a key file of the test's own.
#pragma once

#include "tests/agent/core/AgentFixture.h"

#include "agent/core/MailboxOpen.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zym::test {

// On top of AgentFixture: a user (the account the tests run as) owning the mailbox "Pat Lee",
// whose EmailStore is "pat" and whose personal-folder path is its Maildir with Inbox and Sent
// Items. The default mail profile and the secrets key file point into the temporary folder (the
// profile is written only by tests that want one). Each case ends with the run's mailbox closed.
class EngineFixture : public AgentFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    QString storePath() const { return layout().mailFolder + QStringLiteral("pat"); }
    QString profilePath() const { return m_tmp.path() + QStringLiteral("/config/MailProfile.ini"); }
    // A profile whose default store is another Maildir ("Other Box", made here), and, when asked,
    // a public-folders store and the mailbox's own store ("pat"); returns the default store's path.
    QString writeProfile(bool withPublicFolders = false, bool withMailboxStore = false);

    void setMailboxField(const QString &field, const QVariant &value);
    void setParam(const QString &name, const QString &value);
    void removeParam(const QString &name);
    bool hasParamRow(const QString &name);

    // Delivers a message into a folder of the mailbox's store; the n-th delivery is n minutes
    // after a fixed start, so positions follow the order of delivery.
    QString deliver(const QString &folder, const QString &subject);

    // Error boxes shown so far, and everything shown or logged in one text.
    QStringList errors() const { return shown(UiCallKind::Error); }
    QString everything() const;

    qint64 m_user = 0;
    qint32 m_mailbox = 0;

private:
    QString m_previousProfile;
    QString m_previousKeyFile;
    int m_delivered = 0;
};

// A scoped session logged on to one Maildir path, for tests that hand sessions in.
SessionRef pstSession(const QString &path);

} // namespace zym::test
