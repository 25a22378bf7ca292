// MessageListWindow: the agent's progress list window (frmMessageList) with its header, lines and footer.
#pragma once

#include "agent/core/MessageList.h"

#include <QWidget>

class QLabel;

namespace zym {

// A window without caption text, shown without waiting, that shows a MessageList: lblHeader,
// lblMessage (the lines, on the empty Label1 behind them) and lblFooter. It opens centred.
class MessageListWindow : public QWidget, public MessageListView {
public:
    explicit MessageListWindow(QWidget *parent = nullptr);

    void open() override;
    void display(const QString &header, const QString &lines, const QString &footer) override;
    void close() override;
    void processEvents() override;

    QString headerText() const;
    QString linesText() const;
    QString footerText() const;

private:
    QLabel *m_header = nullptr;
    QLabel *m_lines = nullptr;
    QLabel *m_footer = nullptr;
};

} // namespace zym
