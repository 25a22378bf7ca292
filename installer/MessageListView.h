// MessageListView: what shows the message list on screen; the installer's window or nothing at all.
#pragma once

#include <QString>

namespace zym::installer {

// The message list keeps its content itself and tells its view what to show. An unattended run
// has no view, so nothing is shown and nothing waits.
class MessageListView {
public:
    virtual ~MessageListView() = default;

    // Opens the window when it is not open yet.
    virtual void open() = 0;
    virtual void show(const QString &header, const QString &lines, const QString &footer) = 0;
    // Closes the window; the next open() makes it afresh.
    virtual void close() = 0;
};

} // namespace zym::installer
