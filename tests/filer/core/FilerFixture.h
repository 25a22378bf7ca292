// FilerFixture: the filer's services set up over a temporary program folder and an in-memory data source.
#pragma once

#include "filer/core/FilerDataSource.h"

#include "platform/process/RecordingDesktopOpener.h"
#include "platform/ui/ScriptedUiServices.h"
#include "tests/common/QStringPrinter.h"
#include "tests/support/TestSupport.h"

#include <QMap>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>


namespace zym::test {

// Param rows, mailbox rows, groups and the user number held in maps. A Param name without a row
// reads as Null and gets a row, as the real table does; failing makes every read a reported Empty.
class MemoryDataSource : public FilerDataSource {
public:
    QVariant param(const QString &name) override;
    void setParam(const QString &name, const QVariant &value) override;
    QVariant mailboxField(qint32 mailboxId, const QString &field) override;
    void setMailboxField(qint32 mailboxId, const QString &field, const QVariant &value) override;
    QVariant groupIdByName(const QString &groupName) override;
    qint32 currentUserIdNo() override { return userIdNo; }

    QMap<QString, QVariant> params;                   // name -> value (Null: a row without value)
    QMap<qint32, QMap<QString, QVariant>> mailboxes;  // id -> field -> value
    QMap<QString, qint32> groups;
    qint32 userIdNo = 0;
    bool failing = false;
    QStringList paramWrites;                          // "name=value" of every setParam
    QStringList mailboxWrites;                        // "id.field=value" of every setMailboxField
};

// Every case starts from the program-start state: empty globals and caches, the program named
// "ZymFiler" in a fresh temporary folder, scripted boxes, a recording desktop opener, the data
// source above, and the filer's services installed.
class FilerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString appFolder() const;
    QString iniPath() const { return appFolder() + QStringLiteral("ZymAgent.Ini"); }
    void writeIni(const QByteArray &content) { m_tmp.write(QStringLiteral("ZymAgent.Ini"), content); }
    QString readIni(const QString &section, const QString &key) const;
    QStringList shown(UiCallKind kind) const;

    TempFolder m_tmp;
    ScriptedUiServices m_ui;
    RecordingDesktopOpener m_opener;
    MemoryDataSource m_data;

private:
    UiServices *m_previousUi = nullptr;
    DesktopOpener *m_previousOpener = nullptr;
    QString m_previousName;
};

} // namespace zym::test
