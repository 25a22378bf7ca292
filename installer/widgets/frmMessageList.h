// frmMessageList: the installer's progress window: a header, the list of lines and a footer.
#pragma once

#include <QWidget>

class QLabel;

namespace zym::installer {

class frmMessageList : public QWidget {
    Q_OBJECT

public:
    explicit frmMessageList(QWidget *parent = nullptr);

    // Lines come joined by CR LF, as the message list keeps them.
    void showContent(const QString &header, const QString &lines, const QString &footer);

    QLabel *lblHeader = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *lblMessage = nullptr;
    QLabel *lblFooter = nullptr;
};

} // namespace zym::installer
