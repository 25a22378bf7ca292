// frmParams: the dialog for the filer's settings file "ZymAgent.Ini".
#pragma once

#include "filer/options/IniParamsDialog.h"

// The filer's own "ZymAgent.Ini" in its program folder: the data files, the agent's folders and
// programs, the server system folder, the filed-mail filter's age, the debug and logging switches,
// and the server database connection. The "SQL Server" box (fchkConnect_Database) chooses which
// data fields can be edited: the SQLite data files or the server database's connection.
class frmParams : public IniParamsDialog {
    Q_OBJECT
public:
    explicit frmParams(QWidget *parent = nullptr);

    // The database-kind rule: with "SQL Server" ticked the four connection boxes are enabled and
    // the data-file boxes disabled, the reverse otherwise. Disabled boxes keep and save their values.
    void SetFormRights();

protected:
    void zLoad() override;
    bool zSave() override;

private:
    QString m_loadedConnectDatabase;
};
