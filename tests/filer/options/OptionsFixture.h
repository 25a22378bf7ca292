// OptionsFixture: the settings dialogs opened for real over an office's files, with the files' bytes to compare and the filing screen recorded.
#pragma once

#include "tests/filer/core/FilerWorkFixture.h"
#include "tests/filer/options/SettingsRefusals.h"
#include "tests/filer/lists/RecordingScreen.h"
#include "tests/filer/records/ui/DialogControls.h"

#include <QByteArray>
#include <QMap>

namespace zym::test {

class OptionsFixture : public FilerWorkFixture, protected DialogControls {
protected:
    // The reasons given in the boxes of the settings windows' refused closes.
    QStringList refusedCloses() const { return settingsCloseRefusals(m_ui); }
    void SetUp() override;
    void TearDown() override;

    // Every file of the office, by path, with its bytes.
    QMap<QString, QByteArray> officeFiles() const;
    // The paths whose bytes differ between two takes (added and removed files too).
    static QStringList changedFiles(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after);
    // ParamValue of the row (Null: no value; "<none>": no row).
    QVariant param(const QString &name) const;
    qint64 paramRows(const QString &name) const;
    QString agentIniPath() const { return layout().agentFolder + QStringLiteral("ZymAgent.Ini"); }
    // A key's value ("<none>": no such key).
    QString iniValue(const QString &path, const QString &section, const QString &key) const;

    RecordingScreen m_screen;

private:
    FilingScreenLink *m_previousScreen = nullptr;
};

} // namespace zym::test
