// LauncherMessages: the launcher's warning, question and plain boxes, its status window and its two flags.
#pragma once

#include <QString>

#include <functional>

namespace zym {

class UiServices;

// Every launcher routine reports through these. The boxes go to the UI services that are current
// (real windows, a log in an unattended run, a script in a test).
class LauncherMessages {
public:
    // gfDebugModeYN: debug mode shows every warning and the launch command instead of starting it.
    bool debugMode() const { return m_debugMode; }
    void setDebugMode(bool on) { m_debugMode = on; }
    // gfSuppressErrorMsgs: off until the run routine loads it, so earlier warnings always show.
    bool suppressErrorMsgs() const { return m_suppressErrorMsgs; }
    void setSuppressErrorMsgs(bool on) { m_suppressErrorMsgs = on; }

    // A beep and a box with an OK button and no icon, unless messages are suppressed and debug
    // mode is off.
    void ShowWarning(const QString &text) const;
    // Yes and No, No the default, titled "Confirmation"; never silenced. True only for Yes.
    bool ShowConfirm(const QString &text) const;
    // With show on: the one-line status window, opened when needed, showing text. Off: closed.
    void ShowMessage(bool show, const QString &text = QString()) const;
    // A box with an OK button that the warning switches do not silence; with beep, a beep first.
    void ShowBox(const QString &text, bool beep = false) const;
    // ShowWarning, and the text in the launcher's log whatever the warning switches say: for what
    // an administrator must be able to find out afterwards.
    void LogWarning(const QString &text) const;
    // The text in the launcher's log alone: for what an administrator may look for afterwards and
    // no person needs to act on now.
    void LogLine(const QString &text) const;

    // Where LogWarning writes; boxesLogged: the current UI services write every box to the same
    // log already (a run without windows), so a warning that shows is not written twice.
    void setLog(std::function<void(const QString &)> log, bool boxesLogged);

private:
    static UiServices &ui();
    bool warningsShow() const { return !m_suppressErrorMsgs || m_debugMode; }

    bool m_debugMode = false;
    bool m_suppressErrorMsgs = false;
    std::function<void(const QString &)> m_log;
    bool m_boxesLogged = false;
};

} // namespace zym
