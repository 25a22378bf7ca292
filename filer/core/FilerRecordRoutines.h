// FilerRecordRoutines: the record and utility routines of the dialogs that the core's start-up and set-up call, as one small interface.
#pragma once

#include <QtGlobal>

namespace zym {

// The record dialogs and the options actions are built on the core, so the core reaches their
// routines only through this interface; the program makes its implementation current before Main
// runs, and a test replaces it with a recording one. Until then every call does nothing.
class FilerRecordRoutines {
public:
    virtual ~FilerRecordRoutines() = default;

    // Recomputes the primary group of the company (of all when 0) from its group memberships and
    // the groups' rankings (a group id of 0: all groups).
    virtual void Update_PrimaryGroupID(qint32 companyId, qint32 groupId) = 0;
    // With confirm, asks first; then fills the missing contact and company of the e-mails not yet
    // filed from the contacts with their address.
    virtual void zCheckAndSetAllocations(bool confirm) = 0;
    // Takes away the records added for a dialog that the last run of the filer ended without
    // closing (a company of "<New Client>", a new job), and tells what it found.
    virtual void zNewRecords_TakeAwayStray() = 0;

    // The routines in use.
    static FilerRecordRoutines &current();
    // Makes routines current (nullptr: back to the ones that do nothing) and returns the previous
    // ones. The caller keeps ownership and keeps them alive while current.
    static FilerRecordRoutines *setCurrent(FilerRecordRoutines *routines);
};

} // namespace zym
