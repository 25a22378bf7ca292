// frmParams: the agent's parameter dialog ("System Paremeters") for its data files, system folder and switches.
#pragma once

#include "agent/core/ParamsForm.h"

#include <QDialog>

namespace zym::agent {

// The controls carry the names ParamsForm binds (txtDataFilePath, chkDebugModeYN, ...) and their
// INI section as their "Tag" property. Save stores every control and closes; Cancel and the
// window's close box close without storing; Options shows the options dialog modally.
class frmParams : public QDialog {
    Q_OBJECT
public:
    explicit frmParams(QWidget *parent = nullptr);
    ~frmParams() override;

    // Whether a parameter dialog is open in this program.
    static bool isOpen();

    const ParamsForm &form() const { return m_form; }

    // Unloads the form, whatever closed it: the controls are stored when Save set the flag.
    void done(int result) override;

private:
    void zLoad();
    void zSave();

    ParamsForm m_form;
    bool m_unloaded = false;
};

} // namespace zym::agent
