// DialogFixture: the record dialogs opened for real on an office's files, with the user's actions scripted.
#pragma once

#include "filer/lists/RecordDialogs.h"
#include "tests/filer/records/RecordsFixture.h"
#include "tests/filer/records/ui/DialogControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

class QDialog;

namespace zym::test {

// Opens each dialog for real, shown, and runs the script for it as the user's actions; a dialog the
// script leaves open is then closed with the window's close box. Every opening is recorded as in
// ScriptedDialogs.
class DrivenDialogs : public RecordDialogs {
public:
    void show(RecordDialog dialog, bool modal) override;

    QStringList calls;
    // Runs as the caller shows a dialog, before the dialog is made: what another workstation does
    // just then.
    std::function<void()> beforeOpening;
    std::function<void(QDialog &)> company;
    std::function<void(QDialog &)> contact;
    std::function<void(QDialog &)> job;
    std::function<void(QDialog &)> group;
    std::function<void(QDialog &)> extra;
    std::function<void(QDialog &)> user;
};

class DialogFixture : public RecordsFixture, protected DialogControls {
protected:
    void SetUp() override;
    // The focus coming into or leaving a control as the user moves it.
    static void enter(QWidget *control);
    static void leave(QWidget *control);
    // The user clicks into the combo box, picks the entry of that text and leaves the box.
    static void choose(QComboBox *combo, const QString &text);
    // The entries of a combo box as "text=key", and its selected text (empty: none).
    static QStringList entries(const QComboBox *combo);
    static QString selected(const QComboBox *combo);
    // The screen showing the e-mails not allocated, as a test sets it before a dialog's button that
    // shows another list; then, after that button's save was refused, the dialog is still open, one
    // box said why (its text beginning with said), and the screen shows what it showed.
    static void showTheEmailsNotAllocated();
    void expectOpenWithTheScreenAsItWas(const QWidget &dialog, const QString &said);

    DrivenDialogs m_driven;
};

} // namespace zym::test
