// AgentStatusWindow: the agent's one-line status window (frmMessage), centred on the screen.
#pragma once

#include <QWidget>

class QLabel;

namespace zym {

// A frameless window kept above the others on a silver ground, holding one line (lblMessage).
// It takes no focus, so typing goes on in the window the user works in.
class AgentStatusWindow : public QWidget {
public:
    explicit AgentStatusWindow(QWidget *parent = nullptr);

    void setLine(const QString &text);
    QString line() const;

private:
    QLabel *m_label = nullptr;
};

} // namespace zym
