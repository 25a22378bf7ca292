// frmOptions: the agent's options dialog ("Velto-Zym - Options") for the filing switches, account type and document base folders.
#pragma once

#include "agent/core/OptionsForm.h"

#include <QDialog>

namespace zym::agent {

// The controls carry the names OptionsForm binds; every click goes to the form, which decides
// which boxes are ticked and enabled, and the widgets then show what it holds. Closing the dialog,
// by Close or by its close box, stores what was changed.
class frmOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmOptions(QWidget *parent = nullptr);

    const OptionsForm &form() const { return m_form; }

    void done(int result) override;

private:
    void showForm();

    OptionsForm m_form;
    bool m_unloaded = false;
};

} // namespace zym::agent
