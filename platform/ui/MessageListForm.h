// MessageListForm: the progress list window (frmMessageList) that the agent and the installer show, and the look each gives it.
#pragma once

#include "platform/ui/WindowPlacement.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;

namespace zym {

// What sets one program's progress list window apart from another's: its caption, its sizes
// (pixels at 96 dots per inch) and how it behaves as a window.
struct MessageListLook {
    // The window's title; empty leaves the title to the window system.
    QString caption;
    QSize size;
    QRect header;  // lblHeader
    QRect back;    // Label1, the empty label behind the lines
    QRect lines;   // lblMessage
    QRect footer;  // lblFooter
    // A window that the user cannot resize.
    bool fixedSize = false;
    // Label1 drawn as a sunken panel, so that the lines stand in a well.
    bool sunkenBack = false;
    // Nothing in the window asks for input; false keeps the focus in the window the user works in.
    bool activatesOnShow = true;
    WindowPlacement placement = WindowPlacement::WindowSystem;
};

// A window of four plain-text labels: a header line, the list of lines on the empty Label1 behind
// them, and a footer line. It is shown without waiting and only shows what it is given; the
// message list that feeds it decides what the lines are.
class MessageListForm : public QWidget {
public:
    explicit MessageListForm(const MessageListLook &look, QWidget *parent = nullptr);

    // Shows the window, placed as its look says, when it is not shown yet, and paints it at once:
    // the caller usually goes straight on with a long step.
    void open();
    // Lines come joined by CR LF, as the message lists keep them.
    void showContent(const QString &header, const QString &lines, const QString &footer);

    QLabel *lblHeader = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *lblMessage = nullptr;
    QLabel *lblFooter = nullptr;

private:
    WindowPlacement m_placement;
};

} // namespace zym
