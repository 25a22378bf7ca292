// StatusWindow: the small one-line window that long steps show while they run.
#pragma once

#include <QWidget>

class QLabel;

namespace zym {

// A frameless window kept above the others, holding one line of text (frmMessage / lblMessage).
// It takes no focus, so typing goes on in the window the user works in.
class StatusWindow : public QWidget {
public:
    explicit StatusWindow(QWidget *parent = nullptr);

    void setLine(const QString &text);
    QString line() const;

    // Places the window a third of the free width from the screen's left edge and two thirds of
    // the free height from its top, out of the way of the window being worked in.
    void placeOnScreen();

private:
    QLabel *m_label = nullptr;
};

} // namespace zym
