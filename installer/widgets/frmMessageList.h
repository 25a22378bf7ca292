// frmMessageList: the installer's progress window, the shared message-list form in the installer's sizes.
#pragma once

#include "platform/ui/MessageListForm.h"

namespace zym::installer {

// A window of fixed size, left where the window system puts it, that never takes the focus:
// downloads run while the user goes on working elsewhere.
class frmMessageList : public MessageListForm {
public:
    explicit frmMessageList(QWidget *parent = nullptr);
};

} // namespace zym::installer
