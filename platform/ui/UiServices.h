// UiServices: the boxes and the one-line status window through which the programs talk to their user.
#pragma once

#include <QString>

#include <optional>

namespace zym {

// What a box or status call was; the scripted services record calls by it.
enum class UiCallKind { Error, Warning, Message, Confirm, Input, StatusShow, StatusHide, Beep, SelectFolder, Information };

// How an input box shows what the user types.
enum class InputEcho { Normal, Masked };

// Message, warning, confirmation and input boxes, the folder picker, the status line and the beep.
//
// The boxes wait for the user's answer. An empty title stands for the program's title, as a box
// without a title of its own bears it; the title is settled here once, so every implementation
// shows and records the same text. Logic code reaches the services through current(), which a
// program sets once at start: the Qt services when it shows windows, the silent ones when it runs
// unattended, the scripted ones in a test.
class UiServices {
public:
    virtual ~UiServices() = default;

    // A box with the exclamation icon and an OK button. error() and warning() look the same; they
    // are kept apart because callers treat them differently (an error is counted and logged).
    void error(const QString &text, const QString &title = QString());
    void warning(const QString &text, const QString &title = QString());
    // A plain box with an OK button and no icon.
    void message(const QString &text, const QString &title = QString());
    // A box with the information icon and an OK button: it tells of something that went well.
    void information(const QString &text, const QString &title = QString());
    // A question box with Yes and No, No being the default button; true only for Yes.
    bool confirm(const QString &question, const QString &title = QStringLiteral("Confirmation"));
    // An input box offering defaultText; the typed text, or nullopt when the box was cancelled.
    std::optional<QString> input(const QString &prompt, const QString &title = QString(),
                                 const QString &defaultText = QString(), InputEcho echo = InputEcho::Normal);
    // The folder picker: the full path of the folder the user chose, or nullopt when the picker was
    // cancelled. It opens at startFolder when that is given.
    std::optional<QString> selectFolder(const QString &title, const QString &startFolder = QString());
    // The one-line status window: showStatus() opens it when needed and replaces its line,
    // hideStatus() closes it (the next showStatus() opens it afresh).
    void showStatus(const QString &text);
    void hideStatus();
    void beep();

    // The services the process uses now; silent services until a program sets others.
    static UiServices &current();
    // Makes services current (nullptr: back to the silent ones) and returns the previous ones, so
    // that a test can put them back. The caller keeps ownership and keeps them alive while current.
    static UiServices *setCurrent(UiServices *services);

    // The title of a box shown without one: the application's name ("ZymFiler", "startup", ...).
    static QString programTitle();

protected:
    // The implementations receive the title already settled (never empty).
    virtual void showBox(UiCallKind kind, const QString &text, const QString &title) = 0;
    virtual bool askConfirm(const QString &question, const QString &title) = 0;
    virtual std::optional<QString> askInput(const QString &prompt, const QString &title, const QString &defaultText,
                                            InputEcho echo) = 0;
    virtual std::optional<QString> askFolder(const QString &title, const QString &startFolder) = 0;
    virtual void setStatusLine(const QString &text) = 0;
    virtual void closeStatusLine() = 0;
    virtual void soundBeep() = 0;
};

} // namespace zym
