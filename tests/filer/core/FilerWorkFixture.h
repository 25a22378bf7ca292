// FilerWorkFixture: an office's data files with the filer's services, recording entry points, and e-mail rows made to measure.
#pragma once

#include "tests/filer/core/FilerDataFixture.h"
#include "tests/filer/core/RecordingEntryPoints.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace zym::test {

// One Email row; fields left alone keep these values.
struct EmailRow {
    qint64 mailboxId = 0;
    qint64 inOutId = 1;
    QVariant filedStatus = 3;      // Null: no status
    QString sent = QStringLiteral("2024-03-10 09:30:00");
    QString created{};             // empty: now
    QVariant contactId{};          // Null unless set
    QVariant jobId{};
    QVariant companyTemp{};
    QVariant staffGroupId{};
    QString subject = QStringLiteral("Subject");
    QString body = QStringLiteral("Body");
    QString address = QStringLiteral("someone@example.com");
    QString uniqueId{};            // empty: one of its own
    bool fileToJob = false;
    bool readyToFile = false;
};

// The FilerDataFixture with RecordingEntryPoints current, an empty command line and a running
// program at the start of every case.
class FilerWorkFixture : public FilerDataFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    qint64 addEmail(const EmailRow &row);
    QVariant emailField(qint64 emailId, const QString &field) const;
    QVariant listField(qint64 emailId, const QString &field) const;
    qint64 countIn(const QString &file, const QString &sql, const QVariantList &binds = {}) const;
    // Runs a statement on the work file from outside, after the filer has made the file.
    void runInWork(const QString &sql, const QVariantList &binds = {});
    // The logged-on user with a mailbox of its own; sets nothing in the globals.
    qint64 addLoggedOnUserWithMailbox();
    // Writes a marker file into the program folder.
    void placeMarker(const QString &name);

    RecordingEntryPoints m_entry;
    qint64 m_user = 0;
    qint64 m_mailbox = 0;

private:
    int m_emails = 0;
};

} // namespace zym::test
