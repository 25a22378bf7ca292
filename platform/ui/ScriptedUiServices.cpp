// ScriptedUiServices: the record of calls and the queue of answers.
#include "platform/ui/ScriptedUiServices.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>

namespace zym {

// Stands in for the real boxes: each call that reaches it is stored as a UiCall, and a question
// takes its answer from the front of one queue. The queue functions fill that queue before the
// code under test asks; askConfirm() takes from it directly, while askInput() and askFolder()
// build their record and leave the taking to answerText(). An answer is removed only when its kind
// fits the question, so one that does not fit stays in front and holds back those behind it.
void ScriptedUiServices::queueConfirm(bool yes)
{
    m_answers.push_back(Answer{UiCallKind::Confirm, yes, std::nullopt});
}

void ScriptedUiServices::queueInput(const QString &text)
{
    m_answers.push_back(Answer{UiCallKind::Input, false, text});
}

void ScriptedUiServices::queueInputCancel()
{
    // A queued cancel is an answer without text. The call returns nullopt just as an unanswered
    // one does, but is recorded as scripted.
    m_answers.push_back(Answer{UiCallKind::Input, false, std::nullopt});
}

void ScriptedUiServices::queueFolder(const QString &path)
{
    m_answers.push_back(Answer{UiCallKind::SelectFolder, false, path});
}

void ScriptedUiServices::queueFolderCancel()
{
    m_answers.push_back(Answer{UiCallKind::SelectFolder, false, std::nullopt});
}

std::vector<UiCall> ScriptedUiServices::callsOf(UiCallKind kind) const
{
    std::vector<UiCall> found;
    std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(found),
                 [kind](const UiCall &call) { return call.kind == kind; });
    return found;
}

int ScriptedUiServices::defaultedAnswers() const
{
    // Boxes, status lines and beeps leave scripted false too, so the kind is tested first. A
    // message, an answered confirmation and an unanswered input box count as 1.
    return static_cast<int>(std::count_if(m_calls.begin(), m_calls.end(), [](const UiCall &call) {
        return (call.kind == UiCallKind::Confirm || call.kind == UiCallKind::Input ||
                call.kind == UiCallKind::SelectFolder) &&
               !call.scripted;
    }));
}

void ScriptedUiServices::reset()
{
    m_calls.clear();
    // The settings for running events and the callback of setStatusShown() outlive a reset.
    m_answers.clear();
    m_statusVisible = false;
    m_statusText.clear();
}

void ScriptedUiServices::showBox(UiCallKind kind, const QString &text, const QString &title)
{
    UiCall call;
    call.kind = kind;
    call.title = title;
    call.text = text;
    m_calls.push_back(call);
}

bool ScriptedUiServices::askConfirm(const QString &question, const QString &title)
{
    UiCall call;
    call.kind = UiCallKind::Confirm;
    call.title = title;
    call.text = question;
    // Only the front is looked at: with an input answer queued before a Yes, a confirmation gets
    // No and both answers stay.
    if (!m_answers.empty() && m_answers.front().kind == UiCallKind::Confirm) {
        call.scripted = true;
        call.confirmed = m_answers.front().yes;
        m_answers.pop_front();
    }
    m_calls.push_back(call);
    return call.confirmed;
}

std::optional<QString> ScriptedUiServices::askInput(const QString &prompt, const QString &title,
                                                    const QString &defaultText, InputEcho echo)
{
    UiCall call;
    call.kind = UiCallKind::Input;
    call.title = title;
    call.text = prompt;
    call.defaultText = defaultText;
    call.echo = echo;
    return answerText(call);
}

std::optional<QString> ScriptedUiServices::askFolder(const QString &title, const QString &startFolder)
{
    UiCall call;
    call.kind = UiCallKind::SelectFolder;
    call.title = title;
    call.defaultText = startFolder;
    return answerText(call);
}

std::optional<QString> ScriptedUiServices::answerText(UiCall call)
{
    if (!m_answers.empty() && m_answers.front().kind == call.kind) {
        call.scripted = true;
        call.input = m_answers.front().text;
        m_answers.pop_front();
    }
    // Recorded after the answer is filled in, because the record holds its own copy of the call.
    m_calls.push_back(call);
    return call.input;
}

void ScriptedUiServices::setStatusLine(const QString &text)
{
    UiCall call;
    call.kind = UiCallKind::StatusShow;
    call.text = text;
    m_calls.push_back(call);
    // The record and the status are brought up to date before events or the callback run, so code
    // called from either already finds this line.
    m_statusVisible = true;
    m_statusText = text;
    if (m_statusRunsEvents)
        QCoreApplication::processEvents();
    if (m_statusShown)
        m_statusShown(text);
}

void ScriptedUiServices::closeStatusLine()
{
    UiCall call;
    call.kind = UiCallKind::StatusHide;
    m_calls.push_back(call);
    m_statusVisible = false;
    m_statusText.clear();
}

void ScriptedUiServices::soundBeep()
{
    UiCall call;
    call.kind = UiCallKind::Beep;
    m_calls.push_back(call);
}

} // namespace zym
