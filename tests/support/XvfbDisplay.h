// XvfbDisplay: a virtual X display of the test's own, on which a test answers a program's boxes with a person's keys.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace zym::test {

// An Xvfb server on the first free display, ended with the object. A program started with
// environment() shows its real windows there; typeInto() waits for one of them and presses keys
// in it through the X test extension, as a person at the keyboard would. Every wait is bounded.
class XvfbDisplay {
public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    // Whether the server runs; error says why not.
    bool running(QString *error) const;
    // ":N"
    QString name() const { return m_name; }
    // base with the display set and Qt sent to it.
    QProcessEnvironment environment(QProcessEnvironment base) const;
    // Waits for a visible window whose title is exactly title, gives it the keyboard and presses
    // each key (xdotool's key names: "y", "Return"); false with the reason when no such window
    // comes within the bound or a key cannot be sent.
    bool typeInto(const QString &title, const QStringList &keys, QString *error) const;

    // The visible windows whose title is exactly title, as they are on the display now (no wait).
    QStringList windows(const QString &title) const;
    // Gives the window (one of windows()) the keyboard and presses each key in it.
    bool typeIntoWindow(const QString &window, const QStringList &keys, QString *error) const;

private:
    // Runs xdotool on this display; its standard output into output when given.
    bool xdotool(const QStringList &arguments, QString *output, QString *error) const;

    mutable QProcess m_server;
    QString m_name;
    QString m_startError;
};

} // namespace zym::test
