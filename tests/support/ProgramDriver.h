// ProgramDriver: the test's side of the driver preloaded into the real filer program (FilerDriver.cpp): commands sent, answers read, each wait bounded.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zym::test {

// Makes the two pipes in a folder of the test's own; a program started with environment() loads
// the driver library and takes commands through them. Every wait is bounded; none depends on how
// fast the program is, only on what it shows.
class ProgramDriver {
public:
    // folder: an empty folder of the test's; driverLibrary: the path of zym_test_filerdriver.
    ProgramDriver(const QString &folder, const QString &driverLibrary);
    ~ProgramDriver();
    ProgramDriver(const ProgramDriver &) = delete;
    ProgramDriver &operator=(const ProgramDriver &) = delete;

    // Whether the pipes could be made; error says why not.
    bool ready(QString *error) const;
    // base with the driver preloaded and pointed at the pipes.
    QProcessEnvironment environment(QProcessEnvironment base) const;

    // Sends the command's fields and waits for its answer: the fields after "ok", or nullopt with
    // error set (the program answered "error", or not at all within the bound).
    std::optional<QStringList> ask(const QStringList &command, QString *error);
    // Asks "windows" until seen holds for the answer, or the bound passes; the last answer.
    std::optional<QStringList> waitForWindows(const std::function<bool(const QStringList &)> &seen, QString *error,
                                              int boundMs = 60000);
    // Waits for a box and presses its button so captioned; the box's text.
    std::optional<QString> answerBox(const QString &button, QString *error, int boundMs = 60000);

    // Whether a window of that object name is among the answer's windows.
    static bool shows(const QStringList &windows, const QString &objectName);
    // The boxes among them: "<title>|<text>" each.
    static QStringList boxes(const QStringList &windows);

private:
    QString m_folder;
    QString m_library;
    int m_commands = -1;
    int m_answers = -1;
    QString m_error;
    QByteArray m_pending;
};

} // namespace zym::test
