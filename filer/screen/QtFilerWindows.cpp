// QtFilerWindows: each window or dialog handed to its own part of the filer.
#include "filer/screen/QtFilerWindows.h"

#include "filer/screen/MDIForm1.h"
#include "filer/screen/frmFiler.h"

#include "filer/options/MakerMessages.h"
#include "filer/options/OneWindow.h"
#include "filer/options/OptionsActions.h"
#include "filer/options/frmOptions.h"
#include "filer/options/frmOptionsMy.h"
#include "filer/options/frmParams.h"
#include "filer/records/ui/frmMailbox_Edit.h"
#include "filer/records/ui/frmUser_Edit.h"

#include "filer/core/FilerStartUp.h"

#include <QApplication>
#include <QMdiSubWindow>

namespace zym {

namespace {

// Dialogs open over the main window once it is there.
QWidget *dialogParent() { return MDIForm1::existing(); }

template <typename Dialog>
void showModal()
{
    Dialog dialog(dialogParent());
    dialog.exec();
}

} // namespace

void QtFilerWindows::showMDIForm1() { MDIForm1::instance()->show(); }

void QtFilerWindows::Filer_ShowAdminMenu() { ::Filer_ShowAdminMenu(); }

void QtFilerWindows::showFrmFiler()
{
    frmFiler *screen = frmFiler::instance();
    if (auto *window = qobject_cast<QMdiSubWindow *>(screen->parentWidget()))
        window->showMaximized();
    else
        screen->show();
}

void QtFilerWindows::showFrmMailbox_Edit() { showModal<frmMailbox_Edit>(); }

void QtFilerWindows::showFrmUser_Edit() { showModal<frmUser_Edit>(); }

void QtFilerWindows::showFrmParams(bool modal)
{
    if (modal) {
        showModal<frmParams>();
        return;
    }
    // Without waiting: the dialog lives until it is closed. When the start-up leaves it as the
    // program's only window, closing it ends the program.
    auto *dialog = new frmParams(dialogParent());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog] {
        for (const QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget != dialog && widget->isVisible())
                return;
        }
        zQUIT_2();
    });
    dialog->show();
}

void QtFilerWindows::showFrmOptions(bool modal)
{
    if (modal)
        showModal<frmOptions>();
    else
        showOneWindow<frmOptions>(dialogParent());
}

void QtFilerWindows::showFrmOptionsMy(bool modal)
{
    if (modal)
        showModal<frmOptionsMy>();
    else
        showOneWindow<frmOptionsMy>(dialogParent());
}

void QtFilerWindows::zShow_HelpOverview() { ::zShow_HelpOverview(); }

void QtFilerWindows::zShow_VideoHelp() { ::zShow_VideoHelp(); }

void QtFilerWindows::ShowBannerPage() { ::ShowBannerPage(); }

void QtFilerWindows::ShowAlertMessageOrFile() { ::ShowAlertMessageOrFile(); }

} // namespace zym
