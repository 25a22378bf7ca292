// Matching: the import's matching of contacts, actions and groups, and the ready-to-file decision, for one batch.
#pragma once

#include "platform/base/Result.h"

#include <QtGlobal>

#include <limits>

namespace zym {
class Database;
} // namespace zym

// One import's e-mails: the rows of its batch from the first EmailID the import added on. The
// table's ids only grow (AUTOINCREMENT: a new row's id is above every id the table ever held), so
// every row the import adds lies in that range and no row of an earlier import does, whatever
// batch it names; the statements find the rows by the primary key instead of reading every e-mail
// of the mailbox. firstEmailId stays at its largest value while the import has added no row: the
// range is then empty.
struct ImportBatch {
    qint64 id = 0;
    qint64 firstEmailId = std::numeric_limits<qint64>::max();
};

// Each runs its statements on the given e-mail data handle (the other files are reached by their
// schema names), inside the import's transaction, and stops at the first that fails: the error,
// named "<routine>(): ", comes back for the import run to report, and the transaction rolls the
// step back with the rest. None of them overwrites an id or a value that is already set, and none
// touches a row of another batch except where a message's own unique id ties it to an action. A
// batch of 0 changes nothing.

// The contact of each e-mail of the batch by its address, and of each staged recipient.
zym::Status emEmails_Contact_Match(zym::Database &email, const ImportBatch &batch);
// Gives an e-mail action of the CRM without a message id the id of the staged message of the same
// contact received in the same hundredth of a day.
zym::Status emEmails_ActionLink_ByReceivedTime(zym::Database &email);
// Action, contact and job of the action that carries a staged message's unique id, where the
// e-mail has none yet.
zym::Status emEmails_ActionLink_ByUniqueID(zym::Database &email);
// The primary group of each e-mail's company and that group's job-filing flag (only with the
// FileToJobYN option on, prmGetf_FileToJobYN, which the caller reads before its transaction).
zym::Status emEmails_GroupFileToJob_Update(zym::Database &email, const ImportBatch &batch, bool fileToJobOption);
// ReadyToFileYN and FiledStatusID (1 ready, 3 not allocated) of the batch's e-mails of a staged
// message; with autoFile (the run's gfAutoFileYN) an e-mail with a contact is ready as well.
zym::Status emEmails_ReadyToFile_Update(zym::Database &email, const ImportBatch &batch, bool autoFile);
