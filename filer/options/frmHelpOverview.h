// frmHelpOverview: the help window that explains the filing screen's work flow to a new user.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;

// The help text, one line per step with blank lines between; it ends without a line break. What
// filing does with unread mail follows the agent's FileUnReadYN (off: it waits until it is read).
QString helpOverviewText(bool fileUnread);
QString helpOverviewText();

// Shown without waiting; stores nothing.
class frmHelpOverview : public QDialog {
    Q_OBJECT
public:
    explicit frmHelpOverview(QWidget *parent = nullptr);

    void zSave() {}
    void zLoad();

    // Shows the one help window, making it when there is none, and brings it forward.
    static frmHelpOverview *showOne();

private:
    QPlainTextEdit *m_text = nullptr;
    QLabel *m_hiddenText = nullptr;
};
