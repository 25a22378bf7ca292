// frmHelpAbout: the about box with the versions of the filer and of the agent program it runs.
#pragma once

#include <QDialog>

class QLabel;

// Shown without waiting; stores nothing. Its fields are shown for reading only, never as boxes to
// type into.
class frmHelpAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmHelpAbout(QWidget *parent = nullptr);

    void zSave() {}
    // The running filer's version, and the agent program's (empty when the program is missing or
    // carries no version).
    void zLoad();

    // Shows the one about box, making it when there is none, and brings it forward.
    static frmHelpAbout *showOne();

private:
    QLabel *m_filerVersion = nullptr;
    QLabel *m_agentVersion = nullptr;
};
