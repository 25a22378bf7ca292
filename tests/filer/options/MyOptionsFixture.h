// MyOptionsFixture: an office's files with the logged-on user's mailbox current, a recording desktop opener, the maker's site set and a crontab of the test's own.
#pragma once

#include "filer/mailstore/CronTable.h"

#include "platform/process/RecordingDesktopOpener.h"
#include "tests/filer/core/FilerWorkFixture.h"
#include "tests/filer/options/SettingsRefusals.h"

#include <QString>
#include <QStringList>

class QMenuBar;

namespace zym::test {

class MyOptionsFixture : public FilerWorkFixture {
protected:
    // The reasons given in the boxes of the settings windows' refused closes.
    QStringList refusedCloses() const { return settingsCloseRefusals(m_ui); }
    void SetUp() override;
    void TearDown() override;

    // A field of the mailbox's row, read from outside.
    QVariant mailboxField(const QString &field) const;
    void setMailboxField(const QString &field, const QVariant &value);
    QString crontabText() const;
    // The captions of a dialog's menus, each followed by the names of its items.
    static QStringList menuNames(const QMenuBar *bar);
    // Writes a program file of the test's own that leaves a marker file when it runs.
    void writeMarkingProgram(const QString &relativePath, const QString &marker);

    RecordingDesktopOpener m_opener;
    QString m_crontab;

private:
    DesktopOpener *m_previousOpener = nullptr;
    CronTableTarget m_previousTarget;
};

} // namespace zym::test
