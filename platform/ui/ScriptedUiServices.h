// ScriptedUiServices: UI services for tests that record every call and answer from a queue.
#pragma once

#include "platform/ui/UiServices.h"

#include <deque>
#include <functional>
#include <vector>

namespace zym {

// One call made to the scripted services, as the user would have seen it.
struct UiCall {
    UiCallKind kind = UiCallKind::Message;
    QString title;       // the settled title; empty for status and beep calls
    QString text;        // the box's text, the question, the prompt or the status line
    QString defaultText; // input boxes: the offered text; the folder picker: the folder it opens at
    InputEcho echo = InputEcho::Normal;
    // Questions: true when the answer came from the queue, false when the queue held no answer of
    // this kind at its front and the default was taken (No, or cancel).
    bool scripted = false;
    bool confirmed = false;       // confirmations: the answer given
    std::optional<QString> input; // input boxes and the folder picker: the answer given (nullopt: cancelled)
};

// Shows nothing. Confirmations and input boxes take their answers in order from one queue, so a
// test also notices when the code asks its questions in another order: a question whose kind does
// not match the front of the queue, like a question met by an empty queue, gets the default answer
// (No, or cancel) and leaves the queue as it is; the call is recorded with scripted = false. The
// folder picker counts as a question.
class ScriptedUiServices : public UiServices {
public:
    void queueConfirm(bool yes);
    void queueInput(const QString &text);
    void queueInputCancel();
    // Answers of the folder picker, in the same queue.
    void queueFolder(const QString &path);
    void queueFolderCancel();

    const std::vector<UiCall> &calls() const { return m_calls; }
    std::vector<UiCall> callsOf(UiCallKind kind) const;
    // Questions that found no fitting answer in the queue.
    int defaultedAnswers() const;
    int pendingAnswers() const { return static_cast<int>(m_answers.size()); }

    // The status window as the calls left it.
    bool statusVisible() const { return m_statusVisible; }
    QString statusText() const { return m_statusText; }

    // Lets the events that are waiting run at each status line, as the window program's status
    // window does to paint its line at once (off until set; reset leaves it as it is).
    void setStatusRunsEvents(bool run) { m_statusRunsEvents = run; }
    // Called with each status line as it is shown, from inside the call that shows it: a test acts
    // at a given step of a long task without depending on how fast that task runs.
    void setStatusShown(std::function<void(const QString &)> shown) { m_statusShown = std::move(shown); }

    // Forgets the record, the queue and the status window.
    void reset();

protected:
    void showBox(UiCallKind kind, const QString &text, const QString &title) override;
    bool askConfirm(const QString &question, const QString &title) override;
    std::optional<QString> askInput(const QString &prompt, const QString &title, const QString &defaultText,
                                    InputEcho echo) override;
    std::optional<QString> askFolder(const QString &title, const QString &startFolder) override;
    void setStatusLine(const QString &text) override;
    void closeStatusLine() override;
    void soundBeep() override;

private:
    // Records an input box or folder picker with the answer from the queue's front, when it fits.
    std::optional<QString> answerText(UiCall call);

    struct Answer {
        UiCallKind kind;
        bool yes = false;
        std::optional<QString> text;
    };

    std::vector<UiCall> m_calls;
    std::deque<Answer> m_answers;
    bool m_statusVisible = false;
    QString m_statusText;
    bool m_statusRunsEvents = false;
    std::function<void(const QString &)> m_statusShown;
};

} // namespace zym
