// LauncherCommandLine: the launcher's own arguments, its tokens, and what it passes on.
#pragma once

#include "platform/process/WindowStyle.h"

#include <QString>
#include <QStringList>

namespace zym {

// The arguments the launcher was started with. Tokens are looked for in the arguments joined by
// blanks: "TEST", "ADMIN" and "SETUP" must be the whole line, the others may stand anywhere, also
// inside a word ("AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=5"). The arguments themselves are passed
// on to the started program unchanged, one by one.
class LauncherCommandLine {
public:
    enum class Dispatch { Test, Admin, SetUp, Run };

    explicit LauncherCommandLine(QStringList arguments);

    const QStringList &arguments() const { return m_arguments; }
    QString text() const { return m_text; }

    // TEST exactly; ADMIN and SETUP in any letter case; anything else runs a start.
    Dispatch dispatch() const;
    // A token anywhere in the line, letter case counting.
    bool contains(const QString &token) const;
    // Nobody watches the run: AUTO (the scheduled task's and AUTO_COMPACT's runs) or **HIDE**.
    // Nothing may then wait for a person.
    bool isUnattended() const;
    // **MIN-NOFOCUS**: minimized without focus; else **HIDE**: hidden; else maximized with focus.
    WindowStyle windowStyle() const;

private:
    QStringList m_arguments;
    QString m_text;
};

} // namespace zym
