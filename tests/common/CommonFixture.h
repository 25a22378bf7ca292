// CommonFixture: scripted boxes, a temporary program folder, and a message service and log writer of the test's own.
#pragma once

#include "common/LogWriter.h"
#include "common/MessageService.h"

#include "platform/ui/ScriptedUiServices.h"
#include "tests/common/QStringPrinter.h"
#include "tests/support/TestSupport.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>


namespace zym::test {

// Every case starts with: the program named "ZymFiler", its folder a fresh temporary folder,
// boxes answered by a ScriptedUiServices, errors counted by a fresh message service, and a log
// writer (off until logging is set) that writes to <folder>/Log/Log2.txt at a fixed time for user 7.
class CommonFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The program folder with its closing "/".
    QString appFolder() const;
    QString logPath() const;
    // The log file's lines (empty when there is no file).
    QStringList logLines() const;
    // Texts of the boxes of one kind, in order.
    QStringList shown(UiCallKind kind) const;

    TempFolder m_tmp;
    ScriptedUiServices m_ui;
    MessageService m_messages;
    LogWriter m_log;
    bool m_logging = false;
    QString m_logFolder;  // "<folder>/Log/"
    QString m_logName = QStringLiteral("Log2.txt");
    int m_fallbackNumber = 42;

private:
    UiServices *m_previousUi = nullptr;
    MessageService *m_previousMessages = nullptr;
    LogWriter *m_previousLog = nullptr;
    QString m_previousName;
};

} // namespace zym::test
