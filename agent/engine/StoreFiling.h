// StoreFiling: putting a filed e-mail's message away in the mail store: the group and company folders, the move, the public-folder copy.
#pragma once

#include "agent/engine/FilingRequest.h"

#include "platform/mail/Message.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace zym {

// The folders one filing moves the message between.
struct StoreFolderNames {
    QString source;    // where the import left it: the hold folder (inbound) or Sent Items, upper-cased
    QString parent;    // FolderLorn_Inbox / FolderLorn_SentItems ("Inbox" / "Sent Items" when empty)
    QString folder;    // the company's primary group
    QString subFolder; // the company's folder name, unless the group files at group level
};

// Works the names out and creates the group and company folders below the parent when mail-store
// filing to private or public folders is on.
StoreFolderNames emFileIt_One_2_ToOutlook_FolderNames(SessionRef &session, const QString &storeName, bool inbound,
                                                      bool personal, qint32 companyId, qint32 mailboxId);
// The names alone, nothing created.
StoreFolderNames storeFolderNamesOf(bool inbound, bool personal, qint32 companyId, qint32 mailboxId);

// The folder path below the store's top where filing leaves the message of a filed e-mail under the
// present settings: where the mail-store step moves it, or where it stays when that step does not
// move it (mail-store filing off, personal mail kept).
QStringList filedMessageFolderPath(bool inbound, bool personal, bool internal, qint32 companyId, qint32 mailboxId);

} // namespace zym

// The mail-store step. True when the message was put away, or is not in the store any more;
// personal and internal mail go to their own folders (FileSpecial.h), and a personal filing sets
// request.emailId to 0. A message the filing has just saved (flagged) is taken as the save left
// it, not looked for again.
bool emFileIt_One_2_ToOutlook(zym::FilingRequest &request, const zym::mail::Message *saved = nullptr);

// Moves the message into root / parent / folder / subFolder / subSubFolder (the deepest one
// named); a folder missing on the way gives false and is reported, or with missingFolder given
// written there instead.
bool emFileIt_One_FileIt_MoveMessage(const zym::mail::Store &store, zym::mail::Message &message, const QString &parent,
                                     const QString &folder, const QString &subFolder, const QString &subSubFolder,
                                     QString *missingFolder = nullptr);

// Moves the message into the target folder (nothing to do when it lies there already); a failure
// is logged as "Message FAILED to Move. Error: ..." (and shown in debug mode). True when moved.
bool emFileIt_One_Move(const zym::mail::Folder &target, zym::mail::Message &message);

// The folder that emFileIt_One_FileIt_MoveMessage moves into; null (failure says why when a
// folder on the way is missing) when there is none.
zym::mail::Folder emFileIt_One_FileIt_MoveTarget(const zym::mail::Store &store, const QString &parent,
                                                 const QString &folder, const QString &subFolder,
                                                 const QString &subSubFolder, QString &failure);

// The mail-store step of a company's message (not personal nor internal, no public-folder copy)
// in parts, so that the batch filing's workers do the move. On the main thread: the folder it
// moves into, made as the whole step makes it; null, with the reason in missingFolder, when it is
// not there.
zym::mail::Folder emFileIt_One_2_ToOutlook_Target(zym::FilingRequest &request, QString &missingFolder);
// On any thread, with a message of a store whose steps may run there: the move.
zym::Status emFileIt_One_2_ToOutlook_Move(zym::mail::Message &message, const zym::mail::Folder &target);
// On the main thread after the move (moved: its outcome; none when missingFolder says why there was
// no folder to move into): the step's log lines (with targetLines, those said while the target
// was found, in their place), the message's id followed, and its result, as
// emFileIt_One_2_ToOutlook gives them.
bool emFileIt_One_2_ToOutlook_Moved(zym::FilingRequest &request, zym::mail::Message &message, const zym::Status &moved,
                                    const QStringList &targetLines, const QString &missingFolder);

// Copies a job's message into the public folder "All Public Folders" / "PROJECTS" / JobDocFolder
// when public-folder filing is on and the job has a folder.
void emFileIt_One_2_PublicStore(const zym::SessionRef &session, const zym::mail::Message &message, qint32 jobId,
                                bool personal);

// The move of a discarded, personal or internal message into folder / subFolder (created when
// missing). True only when the message was moved there, or lies there already: callers delete
// nothing unless the move is confirmed. The e-mail's row (emailId) and uniqueId keep the id the
// message has after the move (emEmail_EntryId_Follow).
bool emFileIt_One_DiscardOrPersonalorInternal_MoveInOutlook(zym::SessionRef session, bool inbound, qint32 emailId,
                                                            QString &uniqueId, qint32 mailboxId,
                                                            const QString &sourceFolder, const QString &subFolder,
                                                            const QString &folder);
