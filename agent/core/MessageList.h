// MessageList: what the agent's progress list window (frmMessageList) holds, and ShowMessageList that fills it.
#pragma once

#include <QString>

namespace zym {

// The window that shows a MessageList: a header line, the growing block of progress lines and a
// footer line. The widget lives in the agent's widget library; logic and tests use this interface.
class MessageListView {
public:
    virtual ~MessageListView() = default;
    // Shows the window without waiting, when it is not shown already.
    virtual void open() = 0;
    // The texts to show; lines are separated by CR LF.
    virtual void display(const QString &header, const QString &lines, const QString &footer) = 0;
    virtual void close() = 0;
    // Lets the window system handle what is pending, so the window repaints and clicks are
    // answered while a long step runs.
    virtual void processEvents() = 0;
};

// The list's texts and the count of lines appended since it was opened.
class MessageList {
public:
    // The lines kept: the 26 most recent once more than 25 have been appended.
    static constexpr int kKeptLines = 26;

    // show: opens the window when needed; mode 1 (0 counts as 1) appends text as a new line,
    // dropping the oldest line once more than 24 have been appended; mode 2 sets the header, mode 3
    // the footer; any other mode changes nothing. !show: empties the count and closes the window.
    void show(bool show, const QString &text, int mode);

    bool isOpen() const { return m_open; }
    const QString &header() const { return m_header; }
    const QString &lines() const { return m_lines; }
    const QString &footer() const { return m_footer; }
    int appendedCount() const { return m_appended; }

    // The window that shows the list (nullptr: none, the list is only kept). The caller keeps
    // ownership and keeps the view alive while set.
    void setView(MessageListView *view) { m_view = view; }

    // Back to a list that was never opened.
    void reset();

    // The list of the program.
    static MessageList &current();

private:
    void refresh();

    QString m_header;
    QString m_lines;
    QString m_footer;
    int m_appended = 0;
    bool m_open = false;
    MessageListView *m_view = nullptr;
};

} // namespace zym

// The progress list of an interactive run. Under AUTO nothing happens at all; otherwise the text
// goes to the log when the logging flag is on (the text of a closing call too), then to the list.
void ShowMessageList(bool show, const QString &text, int mode = 1);
