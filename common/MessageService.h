// MessageService: how a program reports errors, warnings, questions and progress, with its error count.
#pragma once

#include <QString>
#include <QVariant>

#include <functional>

namespace zym {

// What the programs do differently when they report. The filer keeps the defaults; the agent
// passes its own (silent under AUTO, "Error Text:", its box title, its error limit).
struct MessageRules {
    // An unattended run: errors, warnings and the status line show nothing and never wait.
    // Questions are still asked.
    bool silent = false;
    // Title of the error box; empty: the program's title.
    QString errorTitle;
    // What stands before an error's text in its log line.
    QString errorLogPrefix = QStringLiteral("Error: ");
    // Whether an error goes to the log at all (the log writer still applies its own switch);
    // empty: always.
    std::function<bool()> logErrors;
    // Where an error's log line goes; empty: LogIt.
    std::function<void(const QString &)> log;
    // Where the count of errors is kept, so a program can hold it with its other run-wide state;
    // nullptr: inside the service.
    qint32 *errorCounter = nullptr;
    // When the count passes this number, errorLimitReached is called after the report (a run that
    // keeps failing must end rather than fill its log); 0: no limit.
    qint32 errorLimit = 0;
    std::function<void()> errorLimitReached;
};

// The reports go through UiServices::current(); the service adds the beep, the titles, the log
// line and the count.
class MessageService {
public:
    explicit MessageService(MessageRules rules = {});

    const MessageRules &rules() const { return m_rules; }
    void setRules(MessageRules rules);

    // Beep and exclamation box with the text as given; "Error: " and the text to the log; one more
    // in the count.
    void showErr(const QString &text);
    // The same with a text read when its box is shown, and logged then: a box held until a scope
    // or a walk over selected e-mails ends tells what is so when the user reads it, not what was so
    // when it was reported. Counted at once.
    void showErr(std::function<QString()> text);
    // The log line of an error, by the rules (showErr writes it for each box).
    void logError(const QString &text);
    // Beep and exclamation box; nothing logged or counted.
    void showWarning(const QString &text);
    // Yes/No box titled "Confirmation", No being the default; a Null question shows an empty one.
    bool showConfirm(const QVariant &question);
    // show: opens the status line when needed and replaces its text; otherwise closes it.
    void showMessage(bool show, const QString &text);
    // A plain box for a menu entry that leads nowhere yet.
    void optionNotAvailable();

    qint32 errorCount() const;

    // The service the system routines use; a service with the default rules until a program sets
    // its own.
    static MessageService &current();
    // Makes a service current (nullptr: back to the default) and returns the previous one. The
    // caller keeps ownership and keeps it alive while current.
    static MessageService *setCurrent(MessageService *service);

private:
    void count();

    MessageRules m_rules;
    qint32 m_ownCount = 0;
};

// While one is alive, error and warning boxes wait: their log lines and counts happen at once, the
// boxes are shown in order when the last hold ends. A write scope holds them, so that no box waits
// for the user while this program keeps a data file locked and every other user and the agent
// wait for it too.
//
// A hold made to gather (a loop over the e-mails a user selected, each of which may be refused)
// shows what it held as one box, so that a thousand refusals do not ask for a thousand clicks.
class BoxHold {
public:
    enum class Release { EachBox, OneBox };
    explicit BoxHold(Release release = Release::EachBox);
    ~BoxHold();

    // Asks one Yes/No question (No the default) in place of the boxes held so far: their texts, then
    // the question. They are not shown again. Only a hold that no other hold surrounds asks: inside
    // another, the boxes stay held and the answer is No.
    bool askInstead(const QString &question);
    BoxHold(const BoxHold &) = delete;
    BoxHold &operator=(const BoxHold &) = delete;
};

} // namespace zym
