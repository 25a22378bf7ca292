// DialogControls: reaching a real dialog's controls by their names, as the tests of the filer's dialogs do.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace zym::test {

class DialogControls {
protected:
    // A control of the dialog by its name; the test fails when there is none.
    template <typename Control>
    static Control *control(const QWidget &dialog, const QString &name)
    {
        auto *found = dialog.findChild<Control *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    static QLineEdit *edit(const QWidget &dialog, const QString &name) { return control<QLineEdit>(dialog, name); }
    static QComboBox *combo(const QWidget &dialog, const QString &name) { return control<QComboBox>(dialog, name); }
    static QCheckBox *check(const QWidget &dialog, const QString &name) { return control<QCheckBox>(dialog, name); }
    static void click(const QWidget &dialog, const QString &name) { control<QPushButton>(dialog, name)->click(); }
};

} // namespace zym::test
