// QtFilingScreenLink: each call handed to the open filing screen.
#include "filer/screen/QtFilingScreenLink.h"

#include "filer/screen/SourceSelectors.h"
#include "filer/screen/frmFiler.h"

#include "filer/lists/FilerEmailList.h"
#include "filer/lists/ScreenRules.h"

#include <QLineEdit>
#include <QTreeWidget>

namespace zym {

// A null existing() means no filing screen is open, and the call then ends quietly. Record dialogs
// can therefore report changes without checking for the screen first; the other methods follow the
// same pattern.
void QtFilingScreenLink::rebuildDestinationTree()
{
    if (frmFiler *screen = frmFiler::existing())
        screen->rebuildDestinationTree();
}

void QtFilingScreenLink::zBuildTreeSOURCE()
{
    if (frmFiler *screen = frmFiler::existing())
        screen->zBuildTreeSOURCE();
}

void QtFilingScreenLink::clearListSelection()
{
    if (frmFiler *screen = frmFiler::existing())
        screen->listView1().selection().clear();
}

void QtFilingScreenLink::setAgeDaysFiled(const QString &days)
{
    if (frmFiler *screen = frmFiler::existing())
        screen->setAgeDaysText(days);
}

// QLineEdit::setText emits textChanged when the text differs, so whatever is connected to that
// signal runs as if the user had typed.
void QtFilingScreenLink::setSearchText(const QString &text)
{
    if (frmFiler *screen = frmFiler::existing())
        screen->txtSearchText()->setText(text);
}

// Finds the entry by its key, not its position: status 3 gives "Key3", which is the first entry,
// "Not Allocated". A status without an entry leaves both the selection and the bold mark as they
// were.
void QtFilingScreenLink::selectFiledStatus(qint32 filedStatusId)
{
    frmFiler *screen = frmFiler::existing();
    if (!screen)
        return;
    QTreeWidget *statuses = screen->ListView2();
    const QString key = QLatin1String(kSelectorKeyPrefix) + QString::number(filedStatusId);
    for (int i = 0; i < statuses->topLevelItemCount(); ++i) {
        if (selectorKey(statuses->topLevelItem(i)) == key) {
            // The entry must be selected before the marking call, which reads the selector's
            // selected entry to decide what becomes bold.
            statuses->setCurrentItem(statuses->topLevelItem(i));
            Filer_ListView2_SetBold(*screen);
            return;
        }
    }
}

// Passes both ids on without moving the selectors itself; selectFiledStatus is the call that moves
// the status mark.
void QtFilingScreenLink::zListView1_Refresh1(qint32 inOutId, qint32 filedStatusId)
{
    if (frmFiler *screen = frmFiler::existing())
        screen->zListView1_Refresh1(inOutId, filedStatusId);
}

void QtFilingScreenLink::zSetLabels()
{
    if (frmFiler *screen = frmFiler::existing())
        screen->zSetLabels();
}

void QtFilingScreenLink::reloadEmailListRow(qint32 emailId)
{
    if (frmFiler *screen = frmFiler::existing())
        Filer_EmailList_Load(*screen, 0, emailId);
}

// Takes the line out of the list's model by its key; this method itself changes no stored record.
void QtFilingScreenLink::removeListLine(const QString &key)
{
    if (frmFiler *screen = frmFiler::existing())
        screen->listView1().model().removeRow(key);
}

} // namespace zym
