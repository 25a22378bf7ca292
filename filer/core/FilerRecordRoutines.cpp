// FilerRecordRoutines: the record routines in use, and the ones in use before the program sets its own.
#include "filer/core/FilerRecordRoutines.h"

#include "filer/core/CurrentOf.h"

namespace zym {

namespace {

// Before the program's routines are in place nothing is done.
class Nothing : public FilerRecordRoutines {
public:
    void Update_PrimaryGroupID(qint32, qint32) override {}
    void zCheckAndSetAllocations(bool) override {}
    void zNewRecords_TakeAwayStray() override {}
};

} // namespace

FilerRecordRoutines &FilerRecordRoutines::current() { return CurrentOf<FilerRecordRoutines, Nothing>::get(); }

FilerRecordRoutines *FilerRecordRoutines::setCurrent(FilerRecordRoutines *routines)
{
    return CurrentOf<FilerRecordRoutines, Nothing>::set(routines);
}

} // namespace zym
