// OptionsFixture: the settings dialogs opened for real over an office's files, with the files' bytes to compare and the filing screen recorded.
#pragma once

#include "tests/filer/core/FilerWorkFixture.h"
#include "tests/filer/lists/RecordingScreen.h"

#include <QByteArray>
#include <QCheckBox>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QWidget>

namespace zym::test {

class OptionsFixture : public FilerWorkFixture {
protected:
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

    template <typename Control>
    static Control *control(const QWidget &dialog, const QString &name)
    {
        auto *found = dialog.findChild<Control *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    static QLineEdit *edit(const QWidget &dialog, const QString &name) { return control<QLineEdit>(dialog, name); }
    static QCheckBox *check(const QWidget &dialog, const QString &name) { return control<QCheckBox>(dialog, name); }
    static void click(const QWidget &dialog, const QString &name) { control<QPushButton>(dialog, name)->click(); }

    RecordingScreen m_screen;

private:
    FilingScreenLink *m_previousScreen = nullptr;
};

} // namespace zym::test
