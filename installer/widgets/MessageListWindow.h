// MessageListWindow: shows the installer's message list in its window, made when first needed.
#pragma once

#include "installer/MessageListView.h"

#include <QPointer>

namespace zym::installer {

class frmMessageList;

class MessageListWindow : public MessageListView {
public:
    MessageListWindow() = default;
    ~MessageListWindow() override;
    MessageListWindow(const MessageListWindow &) = delete;
    MessageListWindow &operator=(const MessageListWindow &) = delete;

    void open() override;
    void show(const QString &header, const QString &lines, const QString &footer) override;
    void close() override;

    // The window while it is open, else nullptr.
    frmMessageList *window() const;

private:
    QPointer<frmMessageList> m_window;
};

} // namespace zym::installer
