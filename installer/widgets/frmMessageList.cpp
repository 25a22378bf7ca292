// frmMessageList: the installer's sizes and window behaviour for the shared message-list form.
#include "installer/widgets/frmMessageList.h"

#include "installer/widgets/Twips.h"

namespace zym::installer {

namespace {

MessageListLook installerLook()
{
    MessageListLook look;
    look.size = QSize(twips(5910), twips(4935));
    look.header = twipsRect(360, 360, 5055, 255);
    look.back = twipsRect(360, 840, 5055, 3255);
    look.lines = twipsRect(480, 960, 4935, 3255);
    look.footer = twipsRect(360, 4440, 5055, 255);
    look.fixedSize = true;
    look.activatesOnShow = false;
    return look;
}

} // namespace

frmMessageList::frmMessageList(QWidget *parent) : MessageListForm(installerLook(), parent) {}

} // namespace zym::installer
