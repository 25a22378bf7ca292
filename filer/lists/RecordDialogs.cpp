// RecordDialogs: the record-dialog seam, its default, and which dialog each list opens.
#include "filer/lists/RecordDialogs.h"

#include "filer/core/Globals.h"

#include "common/KeyHelpers.h"
#include "common/Messages.h"

#include <QString>

namespace zym {

namespace {

// Leads from a click on a list line to a record dialog. recordOpening looks up the list type, then
// Filer_ListView1_OpenRecord writes the id from the line's key into that entry's global and shows
// the dialog through the current RecordDialogs. The dialog finds its record by the global, so the
// id must be written first.
class DialogsNotYetAvailable : public RecordDialogs {
public:
    void show(RecordDialog, bool) override { zOptionNotAvailable(); }
};

// A static inside a function exists from its first use on, whatever the order of start-up; the
// reference lets setCurrent assign through it.
RecordDialogs *&currentDialogs()
{
    static RecordDialogs *current = nullptr;
    return current;
}

} // namespace

RecordDialogs &RecordDialogs::current()
{
    static DialogsNotYetAvailable fallback;
    RecordDialogs *set = currentDialogs();
    return set ? *set : fallback;
}

// A nullptr result means the fallback was in use, and passing it back later restores that.
RecordDialogs *RecordDialogs::setCurrent(RecordDialogs *dialogs)
{
    RecordDialogs *previous = currentDialogs();
    currentDialogs() = dialogs;
    return previous;
}

std::optional<RecordOpening> recordOpening(qint32 listType)
{
    switch (listType) {
    case 2:
        return RecordOpening{&gnEditMailboxGroupID, RecordDialog::MailboxGroup, true};
    case 4:
        return RecordOpening{&gnCurCompanyID, RecordDialog::Company, true};
    case 5:
        return RecordOpening{&gnCurCompanyContactID, RecordDialog::Contact, true};
    case 6:
        // The only entry shown without waiting, so show can return while this dialog is still
        // open.
        return RecordOpening{&gnEditMailboxID, RecordDialog::Mailbox, false};
    case 7:
        return RecordOpening{&gnEditGroupID, RecordDialog::Group, true};
    case 8:
        return RecordOpening{&gnCurJobID, RecordDialog::Job, true};
    case 9:
        return RecordOpening{&gnEditUserIDNo, RecordDialog::User, true};
    case 11:
        return RecordOpening{&gnEditStaffGroupID, RecordDialog::StaffGroup, true};
    default:
        return std::nullopt;
    }
}

} // namespace zym

void Filer_ListView1_OpenRecord(qint32 listType, const QString &itemKey)
{
    const std::optional<zym::RecordOpening> opening = zym::recordOpening(listType);
    if (!opening)
        return;
    *opening->idGlobal = Getx_KeyID(itemKey, QStringLiteral("mta"));
    zym::RecordDialogs::current().show(opening->dialog, opening->modal);
}
