// SettingsRefusals: the boxes in which settings windows refused to close, as a test reads them.
#pragma once

#include "filer/options/SettingsDialog.h"

#include "platform/ui/ScriptedUiServices.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace zym::test {

// The reasons the settings windows gave in the boxes of their refused closes: each such box is a
// question that ends with SettingsDialog's question, which is taken off here. A question that does
// not end so is none of theirs, and fails the test.
inline QStringList settingsCloseRefusals(const ScriptedUiServices &ui)
{
    const QString question = QStringLiteral("\n\n") + SettingsDialog::closeWithoutSavingQuestion();
    QStringList reasons;
    for (const UiCall &call : ui.callsOf(UiCallKind::Confirm)) {
        EXPECT_TRUE(call.text.endsWith(question)) << call.text.toStdString();
        reasons << call.text.chopped(call.text.endsWith(question) ? question.size() : 0);
    }
    return reasons;
}

} // namespace zym::test
