// ListMenu: the main window's View entries that choose what the multi-purpose list shows.
#pragma once

#include <QtGlobal>

namespace zym {

// A View entry that shows a record list: its menu name and caption, whether the settings lock
// guards it, the list type and the sort it opens with.
struct RecordListMenuEntry {
    const char *name;
    const char *caption;
    bool locked;
    qint32 listType;
    const char *sortField;
};

// In menu order, after "Email List".
inline constexpr RecordListMenuEntry kRecordListMenu[] = {
    {"mnuOptMailboxList", "Mailbox List", true, 6, "SynchActiveYN ASC, MailboxName"},
    {"mnuMailboxGroupSettings", "Mailbox Group Settings", false, 2, "GroupName"},
    {"mnuOptGroupList", "Group List", true, 7, "GroupName"},
    {"mnuOptUserList", "User List", true, 9, "DeactivatedYN DESC, UserID"},
    {"mnuOptCompanyList", "Company List", false, 4, "CompanyName"},
    {"mnuOptCompanyContactList", "Company Contact List", false, 5, "Email"},
    {"mnuOptJobList", "Job List", false, 8, "JobNo"},
    {"mnuOptDisciplines", "Disciplines / Staff Groups", true, 11, "StaffGroupName"},
    {"mnuOptEmailFolderList", "Favourite-Folder-List", false, 3, "Email"},
};

} // namespace zym

// Chooses the entry's record list: after the settings lock (for a locked entry) lets the user in,
// sets gnListMode and gsSortField, and for the contact list gnCurCompanyID 0 (all companies).
// False, with nothing changed, when the lock refuses; the caller then rebuilds the list.
bool Filer_ChooseRecordList(const zym::RecordListMenuEntry &entry);

// The list state of the "Email List" entry: no record filters, the e-mail list by sent date,
// Not Allocated of both directions, the age window of the FilterAgeDays setting. The caller then
// empties the search box, selects "Not Allocated", and refreshes with a reload.
void Filer_ChooseEmailList();
