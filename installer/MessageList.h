// MessageList: the content of the installer's progress window: a header, the last lines and a footer.
#pragma once

#include <QString>

namespace zym::installer {

class MessageListView;

// The window's content lives here, so that it is the same with or without a window. Lines are
// joined by CR LF; as the list starts empty, the first line follows an empty one.
class MessageList {
public:
    // What the header shows in a window that has just been made.
    static constexpr const char *kInitialHeader = "Msg";
    // Once more lines than this have been appended since the window was last hidden, each new
    // line pushes the oldest out.
    static constexpr qint16 kLinesBeforeScrolling = 24;

    enum Mode : qint16 { AppendLine = 1, SetHeader = 2, SetFooter = 3 };

    // Without a view the content is kept but shown nowhere.
    explicit MessageList(MessageListView *view = nullptr);

    void setView(MessageListView *view);

    // show: opens the window when needed, then by mode appends a line (1), sets the header (2) or
    // the footer (3); mode 0 counts as 1 and the caller's mode becomes 1. Other modes change
    // nothing. Not show: empties the list and closes the window.
    void ShowMessageList(bool show, const QString &text, qint16 &mode);
    // The same for callers that keep no mode variable of their own.
    void ShowMessageList(bool show, const QString &text, Mode mode);
    void hide();

    bool isOpen() const { return m_open; }
    QString header() const { return m_header; }
    QString lines() const { return m_lines; }
    QString footer() const { return m_footer; }
    qint16 count() const { return m_count; }

private:
    void reset();

    MessageListView *m_view = nullptr;
    bool m_open = false;
    QString m_header;
    QString m_lines;
    QString m_footer;
    qint16 m_count = 0;
};

} // namespace zym::installer
