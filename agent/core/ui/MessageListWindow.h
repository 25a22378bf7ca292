// MessageListWindow: the agent's progress list window (frmMessageList), the shared form in the agent's sizes.
#pragma once

#include "agent/core/MessageList.h"
#include "platform/ui/MessageListForm.h"

namespace zym {

// A window without caption text, shown without waiting and centred as it opens, that shows the
// agent's MessageList: lblHeader, lblMessage (the lines, on the empty Label1 behind them) and
// lblFooter. Closing hides it; the list fills it afresh when it opens again.
class MessageListWindow : public MessageListForm, public MessageListView {
public:
    explicit MessageListWindow(QWidget *parent = nullptr);

    void open() override;
    void display(const QString &header, const QString &lines, const QString &footer) override;
    void close() override;
    void processEvents() override;
};

} // namespace zym
