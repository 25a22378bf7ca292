// SetUpActions: the set-up programs of the set-up window, and running one as the administrator.
#pragma once

#include <QList>
#include <QString>

namespace zym {

class LauncherContext;

// One button of the set-up window and the program it runs.
struct SetUpProgram {
    QString objectName;  // the button's name
    QString caption;
    QString title;       // the component's name in the question
    QString settingKey;  // [SetUp] key naming the program, relative to the server folder
    QString defaultProgram;
    QString folder;      // the program's folder, with its trailing "/"
    QString program;     // the program's file name
    QString toolTip;
};

class SetUpActions {
public:
    explicit SetUpActions(LauncherContext &context);

    // The install buttons in their tab order: PDF printer, mail library, calendar control.
    QList<SetUpProgram> programs() const;
    // frmSetUp.zRunAs: asks "Install <title>  (<path>)" and on Yes starts the program with
    // administrator rights, maximized, without waiting. True when it was started.
    bool zRunAs(const QString &folder, const QString &program, const QString &title);

private:
    LauncherContext &m_context;
};

} // namespace zym
