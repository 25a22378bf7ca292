// FilingScreenLink: the link in use, and the list refresh after a record dialog's save.
#include "filer/lists/FilingScreenLink.h"

#include "filer/core/Globals.h"

#include "common/Messages.h"

#include <QList>

namespace zym {

namespace {

FilingScreenLink *&currentLink()
{
    static FilingScreenLink *current = nullptr;
    return current;
}

int &holds()
{
    static int depth = 0;
    return depth;
}

QList<std::function<void()>> &heldMoves()
{
    static QList<std::function<void()>> moves;
    return moves;
}

} // namespace

FilingScreenLink &FilingScreenLink::current()
{
    static FilingScreenLink nothing;
    FilingScreenLink *set = currentLink();
    return set ? *set : nothing;
}

FilingScreenLink *FilingScreenLink::setCurrent(FilingScreenLink *link)
{
    FilingScreenLink *previous = currentLink();
    currentLink() = link;
    return previous;
}

void zRefreshSourceList(qint32 listType)
{
    if (listType == 0 || gnListMode != listType)
        return;
    FilingScreenLink::current().zBuildTreeSOURCE();
    FilingScreenLink::current().clearListSelection();
}

void zMoveScreenAfterDialog(std::function<void()> move)
{
    if (!move)
        return;
    if (holds() > 0) {
        heldMoves().append(std::move(move));
        return;
    }
    move();
}

ScreenMoveHold::ScreenMoveHold() { ++holds(); }

ScreenMoveHold::~ScreenMoveHold()
{
    if (--holds() > 0)
        return;
    // A move may itself open what holds moves again: what it asks for then waits for that.
    // A destructor passes no error on: one a move raises is reported as the move's own.
    while (holds() == 0 && !heldMoves().isEmpty())
        runTrapped(QString(), heldMoves().takeFirst());
}

} // namespace zym
