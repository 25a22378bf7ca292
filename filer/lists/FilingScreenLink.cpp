// FilingScreenLink: the link in use, and the list refresh after a record dialog's save.
#include "filer/lists/FilingScreenLink.h"

#include "filer/core/Globals.h"

namespace zym {

namespace {

FilingScreenLink *&currentLink()
{
    static FilingScreenLink *current = nullptr;
    return current;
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

} // namespace zym
