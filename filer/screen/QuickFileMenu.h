// QuickFileMenu: the main window's "Quick-File" menu, which is also the filing list's pop-up menu.
#pragma once

#include <QtGlobal>

class QMenu;
class QMenuBar;

// Adds "Quick-File" with its entries (kQuickFileMenu) to the menu bar and returns it. Each entry
// acts on the filing screen's selected e-mails: Junk and Personal allocate them to the favourites'
// node of that name; File-It, UnAllocate, Delete and UnFile ask first (Filer_SelectedEmails_Ask);
// Edit-Email-Record opens the focused e-mail's record; Close does nothing.
QMenu *addQuickFileMenu(QMenuBar *menuBar);

// Switches the entries whose names begin "mnuoptQuickFile" on, then off where quickFileItemsOff
// says so for the status; the dividers keep their state.
void setQuickFileItems(QMenu *menu, qint32 filedStatusId);
