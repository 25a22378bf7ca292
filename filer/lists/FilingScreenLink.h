// FilingScreenLink: what the record dialogs change on the filing screen after they have changed data.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace zym {

// The record dialogs are built below the filing screen, so they reach it only through this small
// interface, which the screen makes current once it is there. Until then (and in a program part
// without the screen) every call does nothing.
class FilingScreenLink {
public:
    virtual ~FilingScreenLink() = default;

    // frmFiler.zBuildTreeSOURCE: rebuilds the main list for gnListMode and refreshes its labels.
    virtual void zBuildTreeSOURCE() {}
    // Leaves no line of the main list selected.
    virtual void clearListSelection() {}
    // The age box of the filed-mail window (txtAgeDays_Filed) and the search box (txtSearchText).
    virtual void setAgeDaysFiled(const QString & /*days*/) {}
    virtual void setSearchText(const QString & /*text*/) {}
    // Selects the filed status in the status selector (ListView2): 3 not allocated, 1 allocated, 2 filed.
    virtual void selectFiledStatus(qint32 /*filedStatusId*/) {}
    // frmFiler.zListView1_Refresh1: reloads the work list and shows that direction and status.
    virtual void zListView1_Refresh1(qint32 /*inOutId*/, qint32 /*filedStatusId*/) {}
    // frmFiler.zSetLabels.
    virtual void zSetLabels() {}
    // Reloads one e-mail's row of the work list from Email (Filer_EmailList_Load with its id).
    virtual void reloadEmailListRow(qint32 /*emailId*/) {}
    // Takes the line with that key ("Ema12") out of the main list.
    virtual void removeListLine(const QString & /*key*/) {}
    // Empties the destination tree (TreeView2) and builds it again, its roots too, ungrouped.
    virtual void rebuildDestinationTree() {}

    static FilingScreenLink &current();
    // Makes a link current (nullptr: back to the one that does nothing) and returns the previous
    // one. The caller keeps ownership and keeps it alive while current.
    static FilingScreenLink *setCurrent(FilingScreenLink *link);
};

// After a record dialog saved or deleted a row of a table whose list type is listType: when the
// filing screen shows that list (gnListMode), it is rebuilt and left without a selection.
void zRefreshSourceList(qint32 listType);

// A record dialog's button that closes it to show something else on the screen (its Email List, a
// company's Contacts) makes that move through this, once the dialog has closed having saved. The
// move is made at once, unless an action of the screen that opened the dialog holds moves
// (ScreenMoveHold) to finish first what the dialog was opened for (the allocation of the selected
// e-mails to a new company or job): the move then waits until the last hold has gone, so that the
// action works on the list as the user left it, and the screen moves on after it.
void zMoveScreenAfterDialog(std::function<void()> move);

// While one lives, the screen moves of record dialogs wait; the last one to go makes them, in the
// order they were asked for. They nest.
class ScreenMoveHold {
public:
    ScreenMoveHold();
    ~ScreenMoveHold();
    ScreenMoveHold(const ScreenMoveHold &) = delete;
    ScreenMoveHold &operator=(const ScreenMoveHold &) = delete;
};

} // namespace zym
