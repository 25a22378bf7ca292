// QuickFileMenu: the Quick-File entries and their handlers.
#include "filer/screen/QuickFileMenu.h"

#include "filer/screen/frmFiler.h"

#include "filer/filing/FileOne.h"
#include "filer/filing/SelectedEmails.h"
#include "filer/filing/TreeClick.h"

#include "filer/lists/TreeKeys.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <functional>

namespace {

// Maps an entry's name to what it does. The filing screen is looked up when the entry is
// triggered, not when the menu is built, so no handler holds a pointer to a screen that may have
// gone.
std::function<void()> handlerOf(const QString &name)
{
    using zym::SelectedEmailsAction;
    // Builds a handler for one action. The action is captured by value because the handler
    // outlives this function.
    const auto ask = [](SelectedEmailsAction action) {
        return [action] { Filer_SelectedEmails_Ask(*frmFiler::instance(), action); };
    };
    if (name == QLatin1String("mnuoptQuickFile_Junk"))
        return [] { Filer_QuickFile_JunkOrPersonal(*frmFiler::instance(), zym::kKeyJunk); };
    if (name == QLatin1String("mnuoptQuickFile_Personal"))
        return [] { Filer_QuickFile_JunkOrPersonal(*frmFiler::instance(), zym::kKeyPersonal); };
    if (name == QLatin1String("mnuoptQuickFile_File"))
        return ask(SelectedEmailsAction::FileIt);
    if (name == QLatin1String("mnuoptQuickFile_EditEmail"))
        return [] { frmFiler::instance()->zLoadEmailRecord(); };
    if (name == QLatin1String("mnuoptQuickFile_LoadEmail"))
        return [] { frmFiler::instance()->zLoadMessage(); };
    if (name == QLatin1String("mnuoptQuickFile_UnAllocate"))
        return ask(SelectedEmailsAction::UnAllocate);
    if (name == QLatin1String("mnuoptQuickFile_Delete"))
        return ask(SelectedEmailsAction::Delete);
    if (name == QLatin1String("mnuoptQuickFile_UnFile"))
        return ask(SelectedEmailsAction::UnFile);
    // An empty function tests as false, so addQuickFileMenu leaves the entry unconnected. Dividers
    // and entries without a handler, such as Close, end up here.
    return {};
}

} // namespace

QMenu *addQuickFileMenu(QMenuBar *menuBar)
{
    QMenu *menu = menuBar->addMenu(QStringLiteral("Quick-File"));
    menu->setObjectName(QStringLiteral("mnuQuickFile"));
    for (const zym::QuickFileItem &entry : zym::kQuickFileMenu) {
        const QString name = QLatin1String(entry.name);
        // A name that begins "mnuoptBlank" makes a divider, and its caption is not used.
        QAction *item = name.startsWith(QLatin1String("mnuoptBlank")) ? menu->addSeparator()
                                                                       : menu->addAction(QLatin1String(entry.caption));
        // setQuickFileItems recognises the entries by this object name, so it has to be the name
        // from the table.
        item->setObjectName(name);
        // The menu is the context object, so the connections end when it is destroyed.
        if (const std::function<void()> handler = handlerOf(name))
            QObject::connect(item, &QAction::triggered, menu, handler);
    }
    return menu;
}

// Sets every matching entry both ways, so one that was off for the former status comes back on
// when the new status allows it. The menu must not be null.
void setQuickFileItems(QMenu *menu, qint32 filedStatusId)
{
    const QStringList off = zym::quickFileItemsOff(filedStatusId);
    for (QAction *item : menu->actions()) {
        if (item->objectName().startsWith(QLatin1String("mnuoptQuickFile")))
            item->setEnabled(!off.contains(item->objectName()));
    }
}
