// AgentFixture: a small office on disk with the agent's services installed over it, scripted boxes and a fixed clock.
#pragma once

#include "demo/OfficeBuilder.h"

#include "platform/db/Database.h"
#include "platform/ui/ScriptedUiServices.h"
#include "tests/common/QStringPrinter.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace zym::test {

// Every case starts from the program-start state: empty globals, caches and stop request, the
// program named "ZymAgent" with its folder the office's agent folder, boxes answered by a
// ScriptedUiServices, and the agent's services installed. The office has its main, e-mail and
// action files, the settings of the filer, the agent and the server folder (logging switched on,
// the agent logging into <root>/logs/agent/), and the work template in the server folder under
// the agent's work file name. The work database itself is made on first use, without the pause.
class AgentFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    demo::OfficeBuilder &office() { return *m_office; }
    const demo::OfficeLayout &layout() const { return m_office->layout(); }
    QString agentFolder() const { return layout().agentFolder; }
    QString agentIni() const { return agentFolder() + QStringLiteral("ZymAgent.Ini"); }
    QString serverIni() const { return layout().serverFolder + QStringLiteral("ZymAgent.Ini"); }
    QString readIni(const QString &path, const QString &section, const QString &key) const;
    bool iniHas(const QString &path, const QString &section, const QString &key) const;
    void writeIni(const QString &path, const QString &section, const QString &key, const QString &value) const;
    void removeIniKey(const QString &path, const QString &section, const QString &key) const;

    // The agent's log file of this office and its lines (empty when there is none).
    QString logPath() const { return layout().logFolder + QStringLiteral("agent/Log2.txt"); }
    QStringList logLines() const;
    // The log lines' texts, without the time and user columns.
    QStringList logTexts() const;

    // Texts of the boxes of one kind, in order; every call the services saw.
    QStringList shown(UiCallKind kind) const;
    int uiCallCount() const { return static_cast<int>(m_ui.calls().size()); }

    // A connection of the test's own on a data file, to set up rows and look at them.
    Database &mainDb();
    Database &emailDb();
    Database &actionDb();
    QVariant mainValue(const QString &sql, const QVariantList &binds = {});
    qint64 mainExec(const QString &sql, const QVariantList &binds = {});

    // The login name of the account the tests run as.
    static QString loginName();

    TempFolder m_tmp;
    ScriptedUiServices m_ui;

private:
    Database &open(std::unique_ptr<Database> &slot, const QString &path);

    std::unique_ptr<demo::OfficeBuilder> m_office;
    std::unique_ptr<Database> m_main;
    std::unique_ptr<Database> m_email;
    std::unique_ptr<Database> m_action;
    UiServices *m_previousUi = nullptr;
    QString m_previousName;
};

} // namespace zym::test
