// ChangedMeanwhile: what another hand made of an e-mail after this workstation's list loaded it, read from Email as it is now.
#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace zym {

// What an e-mail's Email row shows now, against what the list loaded of it.
struct EmailChange {
    bool gone = false;  // the row is there no longer
    bool filed = false; // filed now
    // The words after the e-mail's subject in a box: "was deleted by another user", "was filed by
    // the agent", "was filed as Junk by the agent, or deleted by another user," (junk and personal
    // mail leave Email as they are filed), "was allocated to the company "Northgate" by another user or by the agent", "was
    // unallocated by another user or by the agent", "was given the contact "Ann Lee" by another
    // user or by the agent".
    QString what;
};

// What became of the e-mail, read now. loaded: the allocation the workstation knew of it
// (emList_AllocationSql's value, as yyEmail_Loaded keeps it); a null value: what yyEmail_Loaded
// holds now, and where it holds nothing, an allocation of status listedStatus. lastSeenJunkOrPersonal:
// "Junk" or "Personal" where the row was last seen ready to file as such mail, which filing takes
// out of Email: a row gone may then have been filed as well as deleted. nullopt when the e-mail file cannot be
// read (the caller's box then says what it can).
std::optional<EmailChange> emailChangedMeanwhile(qint32 emailId, const QVariant &loaded, qint32 listedStatus,
                                                 const QString &lastSeenJunkOrPersonal = QString());

} // namespace zym
