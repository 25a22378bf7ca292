// StoreFiling: putting a filed e-mail's message away in the mail store: the group and company folders, the move, the public-folder copy.
#include "agent/engine/StoreFiling.h"

#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentRecords.h"
#include "agent/core/DocumentFolders.h"
#include "agent/core/FilingParams.h"
#include "agent/core/GroupSwitches.h"
#include "agent/core/MailboxParams.h"
#include "agent/core/MessageList.h"
#include "agent/engine/EmailLogon.h"
#include "agent/engine/EmailStores.h"
#include "agent/engine/FileSpecial.h"
#include "agent/engine/MailFolderCreate.h"
#include "agent/engine/MessageLookup.h"
#include "common/Log.h"
#include "common/LogWriter.h"
#include "common/Messages.h"
#include "common/ValueHelpers.h"

namespace {

void debugLine(const QString &text)
{
    if (gfDebugModeYN)
        ShowMessageList(true, text, 1);
}

} // namespace

namespace zym {

namespace {

// The group and company folders below the parent, made when missing.
void makeStoreFolders(SessionRef &session, const QString &storeName, const StoreFolderNames &n, qint32 mailboxId)
{
    // The group folder is made first because the company folder lies inside it. An empty folder
    // name means that the message goes into the parent itself, and nothing is made.
    if (!n.folder.isEmpty()) {
        emMessages_ImportFolder_One_Folder_Create(session, storeName, n.parent, n.folder, QString(), mailboxId);
        emMessages_ImportFolder_One_Folder_Create(session, storeName, n.parent, n.folder, n.subFolder, mailboxId);
    }
}

} // namespace

// Besides giving the names, this makes the folders in the mail store. Callers that only want to
// know the names use storeFolderNamesOf.
StoreFolderNames emFileIt_One_2_ToOutlook_FolderNames(SessionRef &session, const QString &storeName, bool inbound,
                                                      bool personal, qint32 companyId, qint32 mailboxId)
{
    const StoreFolderNames n = storeFolderNamesOf(inbound, personal, companyId, mailboxId);
    makeStoreFolders(session, storeName, n, mailboxId);
    return n;
}

// Works out names from the settings and records alone and makes no folder. Take parent "Filed",
// group "Alpha" and company folder "Beta": the result is Filed / Alpha / Beta. Filing at group
// level leaves out Beta. With the common-folder flag the names move up one level, to Alpha / Beta
// with no subfolder. Each early return leaves the deeper names empty, which the users of the
// result read as "stop at this level".
StoreFolderNames storeFolderNamesOf(bool inbound, bool personal, qint32 companyId, qint32 mailboxId)
{
    StoreFolderNames n;
    // In capitals, unlike the source in filedMessageFolderPath: this name is for the message
    // scans, which take the known folder names in any letter case.
    n.source = inbound ? Getx_FolderName_InboxHold().toUpper() : Getx_FolderName_SentItems().toUpper();
    if (personal)
        n.parent = inbound ? Getx_FolderName_Inbox() : Getx_FolderName_SentItems();
    else
        n.parent = inbound ? prmGetf_Folder_Inbox() : prmGetf_Folder_SentItems();
    // Without a setting the standard folder of the direction stands: a move to no folder at all
    // could not succeed.
    if (n.parent.isEmpty())
        n.parent = inbound ? Getx_FolderName_Inbox() : Getx_FolderName_SentItems();
    // With both the public and the private option off no group folders are wanted, so source and
    // parent are the whole answer.
    if (!prmGetf_FileToOutlookPublicFolderYN() && !prmGetf_FileToOutlookPrivateFolderYN())
        return n;
    const qint32 group = Getf_PrimaryGroupID_FromID(companyId);
    // The mailbox's own switch for the group is enough by itself. The group's general switch
    // counts only together with the overall option for filing to the mail store.
    const bool groupFolders = prmGetf_MailboxGroup_FileToOutlookYN(mailboxId, group) ||
                              (Getf_Group_FileToOutlookYN(group) && prmGetf_FileToOutlookYN());
    if (!groupFolders)
        return n;
    // A group without a name, or no group found, leaves the folder empty, and the message goes
    // into the parent.
    n.folder = valueText(Getf_Find(QStringLiteral("zmtGroup"), QStringLiteral("GroupName"), group, QStringLiteral("GroupID")));
    if (n.folder.isEmpty())
        return n;
    // Either switch, the group's or the mailbox's for that group, is enough to leave out the
    // company level.
    if (!Getf_Group_FileToGroupLevelYN(group) && !prmGetf_MailboxGroup_FileToGroupLevelYN(mailboxId, group))
        n.subFolder = Getf_CompanyFolderName(companyId);
    const QVariant common =
        Getf_Find(QStringLiteral("zmtGroup"), QStringLiteral("Outlook_CommonFolderYN"), group, QStringLiteral("GroupID"));
    // The group folder takes the place of the direction's parent, and the others move up. The
    // order of the three assignments matters: each name is copied before it is overwritten. With
    // filing at group level subFolder was already empty, so folder becomes empty too and the group
    // folder is itself the target.
    if (common.toInt() != 0) {
        n.parent = n.folder;
        n.folder = n.subFolder;
        n.subFolder.clear();
    }
    return n;
}

// Gives the folder names from the top of the mailbox down to where a message with these properties
// is filed, without opening the mail store. The cases are taken in the order no move, internal,
// then group and company, and must agree with the choices emFileIt_One_2_ToOutlook makes when it
// moves the message.
QStringList filedMessageFolderPath(bool inbound, bool personal, bool internal, qint32 companyId, qint32 mailboxId)
{
    const QString source = inbound ? Getx_FolderName_InboxHold() : Getx_FolderName_SentItems();
    // Without mail-store filing, and for personal mail that stays (its row is gone otherwise), the
    // message is not moved.
    if (!prmGetf_FileToOutlookYN() || personal)
        return {source};
    if (internal)
        return {inbound ? prmGetf_Folder_InboxInternal() : Getx_FolderName_Internal()};
    // Personal mail has returned above, so false is passed here as a constant.
    const StoreFolderNames n = storeFolderNamesOf(inbound, false, companyId, mailboxId);
    QStringList path{n.parent};
    if (prmGetf_FileToOutlookPrivateFolderYN()) {
        // Stops at the first empty name, so the path has no gap. Parent "Filed", folder "Alpha"
        // and an empty subfolder give Filed, Alpha. With private folders off the path is the
        // parent alone.
        for (const QString &name : {n.folder, n.subFolder}) {
            if (name.isEmpty())
                break;
            path << name;
        }
    }
    return path;
}

} // namespace zym

// Finds the target folder without making anything. The caller must pass failure empty, since it is
// also what tells a completed walk from a broken one. A null folder with failure still empty means
// that the names led to no usable folder, and callers supply their own text for that.
zym::mail::Folder emFileIt_One_FileIt_MoveTarget(const zym::mail::Store &store, const QString &parent,
                                                 const QString &folder, const QString &subFolder,
                                                 const QString &subSubFolder, QString &failure)
{
    zym::mail::Folder target;
    // A parent standing alone may be one of the known folders, so it is looked up that way first.
    // If that gives nothing, it is walked from the root like any other name.
    if (folder.isEmpty() && subFolder.isEmpty() && subSubFolder.isEmpty())
        target = emGetf_Folder(parent);
    if (target.isNull()) {
        zym::mail::Folder at = store.ipmRootFolder();
        for (const QString &name : {parent, folder, subFolder, subSubFolder}) {
            // The names are levels of one path: the first empty one ends it, and any name after it
            // is ignored.
            if (name.isEmpty())
                break;
            zym::Result<zym::mail::Folder> next = at.folder(name);
            if (!next) {
                failure = next.errorText();
                break;
            }
            at = next.value();
        }
        // After a failed step, at still points to the last folder that was found. Taking it would
        // file the message one level too high, so target stays null.
        if (failure.isEmpty())
            target = at;
    }
    // With all names empty the walk does not leave the root, which is refused as a place to file
    // into.
    if (target.isNull() || target.isRoot())
        return {};
    return target;
}

namespace {

// The move itself, on any thread: a filing that stopped after its move finds the message in the
// target already (the lookup by id found it where it lies now), so the target is not listed to
// see it.
zym::Status moveInto(zym::mail::Message &message, const zym::mail::Folder &target)
{
    // An ok status here makes a repeated filing count as moved, so the e-mail's row can still be
    // completed.
    if (message.liesIn(target))
        return {};
    return message.move(target);
}

// What the move leaves in the log.
bool reportMove(const zym::Status &status)
{
    // A failure goes to the log in every case, but is shown to the user only in debug mode. The
    // caller learns of it from the result.
    if (!status) {
        LogIt(QStringLiteral("Message FAILED to Move. Error: ") + status.errorText());
        if (gfDebugModeYN)
            ShowErr(QStringLiteral("Message FAILED to Move. Error: ") + status.errorText());
    }
    ShowMessageList(true, QString(), 3);
    if (!status && gfDebugModeYN)
        ShowErr(QStringLiteral("Failed to move this message!!"));
    return status.ok();
}

} // namespace

// Does the move and its report in one go on the calling thread. Where the two are kept apart,
// emFileIt_One_2_ToOutlook_Move does the first half and emFileIt_One_2_ToOutlook_Moved the second.
bool emFileIt_One_Move(const zym::mail::Folder &target, zym::mail::Message &message)
{
    return reportMove(moveInto(message, target));
}

// Finds the target and moves the message into it; it makes no folders, so the caller does that
// beforehand. When missingFolder is given, the reason for a missing target is put there instead of
// being shown. A store that is not open is shown either way, and a failed move is left to
// reportMove.
bool emFileIt_One_FileIt_MoveMessage(const zym::mail::Store &store, zym::mail::Message &message, const QString &parent,
                                     const QString &folder, const QString &subFolder, const QString &subSubFolder,
                                     QString *missingFolder)
{
    if (gfDebugModeYN)
        ShowErr(QStringLiteral("Moving to ParentFolder: ") + parent + QStringLiteral("  Folder: ") + folder +
                QStringLiteral("    SubFolder:") + subFolder + QStringLiteral("    SubSubFolder:") + subSubFolder);
    ShowMessageList(true, QStringLiteral("Getting Folder Store..."), 3);
    if (store.isNull()) {
        ShowErr(QStringLiteral("No mail store is open   emFileIt_One_FileIt_MoveMessage(): Parent Folder: ") + parent +
                QStringLiteral("   Folder: ") + folder);
        return false;
    }
    // Must start empty, as emFileIt_One_FileIt_MoveTarget takes any text in it for a failed step.
    QString failure;
    const zym::mail::Folder target = emFileIt_One_FileIt_MoveTarget(store, parent, folder, subFolder, subSubFolder, failure);
    if (target.isNull()) {
        const QString text = (failure.isEmpty() ? QStringLiteral("No target folder") : failure) +
                             QStringLiteral("   emFileIt_One_FileIt_MoveMessage(): Parent Folder: ") + parent +
                             QStringLiteral("   Folder: ") + folder;
        if (missingFolder)
            *missingFolder = text;
        else
            ShowErr(text);
        return false;
    }
    ShowMessageList(true, QStringLiteral("Moving Message..."), 3);
    return emFileIt_One_Move(target, message);
}

// Puts a copy into the job's folder below the public folders; the message itself stays where it
// is. Failures are shown but not returned, so they do not hold up the filing that called it.
void emFileIt_One_2_PublicStore(const zym::SessionRef &session, const zym::mail::Message &message, qint32 jobId,
                                bool personal)
{
    // The session is tested for null before it is asked whether it is logged on. Personal mail is
    // not copied to the public folders, and a job id of 0 means there is no job folder to copy to.
    if (!session || !session->loggedOn() || personal || !prmGetf_FileToOutlookPublicFolderYN() || jobId == 0)
        return;
    const QString jobFolder = Getf_JobDocFolder(jobId);
    if (jobFolder.isEmpty())
        return;
    const zym::mail::Store store = emGetf_PublicFolderStore(session);
    const QString all = QStringLiteral("All Public Folders");
    const QString projects = QStringLiteral("PROJECTS");
    if (store.isNull()) {
        ShowErr(QStringLiteral("Fn: emFileIt_One_2_PublicStore()  Folder Name: ") + all +
                QStringLiteral("   no public-folders store is open"));
        return;
    }
    // Made from the top down, since the job folder lies inside the projects folder. Whether this
    // worked shows in the lookup that follows.
    emMessages_ImportFolder_One_Folder_Add(store, all, projects, QString());
    emMessages_ImportFolder_One_Folder_Add(store, all, projects, jobFolder);
    zym::Result<zym::mail::Folder> a = store.ipmRootFolder().folder(all);
    // An error is handed on from level to level, so that the one test of j covers all three
    // lookups and reports the first that failed.
    zym::Result<zym::mail::Folder> p = a ? a.value().folder(projects) : zym::Result<zym::mail::Folder>(a.error());
    zym::Result<zym::mail::Folder> j = p ? p.value().folder(jobFolder) : zym::Result<zym::mail::Folder>(p.error());
    if (!j) {
        ShowErr(QStringLiteral("Fn: emFileIt_One_2_PublicStore()  Folder Name: ") + all + QStringLiteral("   ") +
                j.errorText());
        return;
    }
    if (zym::Result<zym::mail::Message> copied = message.copyTo(j.value()); !copied)
        ShowErr(QStringLiteral("Fn: emFileIt_One_2_PublicStore()  Folder Name: ") + all + QStringLiteral("   ") +
                copied.errorText());
}

// Files one message in the mail store. True means that the e-mail may count as filed, which
// includes a message that is gone from a store that can be read and a personal one that is to
// stay. False leaves the e-mail for a later filing. The request is changed on the way: uniqueId
// follows the message's id, messageGone and filingNote carry the reason back, and session is set
// for the personal and internal handlers.
bool emFileIt_One_2_ToOutlook(zym::FilingRequest &r, const zym::mail::Message *saved)
{
    debugLine(QStringLiteral(" Getting Outlook Session.."));
    // A copy: a session logged on here reaches the request only in the branches that hand the
    // request on.
    zym::SessionRef session = r.session;
    if (!session) {
        debugLine(QStringLiteral(" Logging on to Outlook...."));
        session = emGetf_Session2(r.mailboxId);
    }
    bool result = false;
    if (session && session->loggedOn()) {
        debugLine(QStringLiteral(" Opening Mail Item.."));
        const QString storeName = emGetf_EmailStore(r.mailboxId);
        LogIt(QStringLiteral("Getting Folder Names.. "));
        // This also makes the group and company folders, so they are there before the move further
        // down looks for them.
        const zym::StoreFolderNames names = zym::emFileIt_One_2_ToOutlook_FolderNames(
            session, storeName, r.inbound, r.personal, r.companyId, r.mailboxId);
        const QString footer = QStringLiteral(" Email: %1 of %2. Filing To Disk...").arg(r.recordNo).arg(r.recCount);
        ShowMessageList(true, footer, 3);
        LogIt(QStringLiteral("Getting Message.. "));
        bool ambiguous = false;
        // The save found the message on the server a moment ago; the move finds it there again.
        zym::mail::Message message =
            saved && !saved->isNull() ? *saved
                                      : emGetf_Message_Find(session, names.source, r.uniqueId, r.inbound, r.mailboxId, &ambiguous);
        ShowMessageList(true, footer + QStringLiteral("  Getting Message..."), 3);
        // Has to come before the tests for a null message. It answers true for one, so a message
        // that was not found goes on to the next two branches, while one whose id belongs to
        // another e-mail stops here.
        if (ambiguous || !emEmail_EntryId_Follow(r.emailId, r.uniqueId, message)) {
            LogIt(QStringLiteral("The message cannot be told apart in the mail store: it is left where it is."));
            result = false;
        } else if (message.isNull() && !mailStoreReachable(session, r.mailboxId)) {
            // Not found in a store that does not answer proves nothing, so this must be settled
            // before the message is taken for deleted.
            LogIt(QStringLiteral("The mail store cannot be reached: the message is left for the next filing."));
            result = false;
        } else if (message.isNull()) {
            LogIt(QStringLiteral("Message Not Found with other Updating Email Status.. "));
            // Deleted from the mail store since the import: the e-mail is filed all the same, and
            // said once when it is (emFileIt_One); the batch goes on.
            r.messageGone = true;
            LogIt(QStringLiteral("Updating Email Status.. "));
            result = true;
        } else {
            LogIt(QStringLiteral("Message Found.. "));
            if (r.personal && prmGetf_PersonalYN()) {
                LogIt(QStringLiteral("Filing Personal.."));
                // The handler gets nothing but the request, so the session in use here, perhaps
                // newly logged on, has to be put into it first.
                r.session = session;
                result = emFileIt_One_Personal(r);
                LogIt(QStringLiteral("Filed Personal2......"));
            } else if (r.personal) {
                // Personal mail with the personal option off stays in its folder, and that counts
                // as done.
                result = true;
            } else if (r.internal) {
                LogIt(QStringLiteral("Filing Internal.."));
                // As for personal mail, the request must carry the session before it is handed on.
                r.session = session;
                result = emFileIt_One_Internal(r);
                LogIt(QStringLiteral("Filed Internal2......"));
            } else {
                LogIt(QStringLiteral("Filing to Pvt Folders .."));
                // The copy is made while the message is still in its source folder. It has no
                // result, so the move goes ahead whether or not the copy worked.
                if (prmGetf_FileToOutlookPublicFolderYN())
                    emFileIt_One_2_PublicStore(session, message, r.jobId, r.personal);
                ShowMessageList(true, QStringLiteral(" Email: %1 of %2. Moving Message...").arg(r.recordNo).arg(r.recCount), 3);
                ShowMessageList(true, QStringLiteral(" Moving Message in Outlook..."), 1);
                QString folder = names.folder;
                QString subFolder = names.subFolder;
                // Without private folders the group and company levels are dropped and the message
                // goes into the parent only.
                if (!prmGetf_FileToOutlookPrivateFolderYN()) {
                    folder.clear();
                    subFolder.clear();
                }
                debugLine(QStringLiteral("DEBUG -  MOVING MESSAGE IN OUTLOOK.."));
                const zym::mail::Store store = emGetf_FolderStore_2(session, r.mailboxId);
                // A folder that is not there stays missing until someone makes it: the e-mail
                // is left unfiled with that reason.
                result = emFileIt_One_FileIt_MoveMessage(store, message, names.parent, folder, subFolder, QString(),
                                                         &r.filingNote);
                // A mail server gives the moved message a new id.
                if (result)
                    emEmail_EntryId_Follow(r.emailId, r.uniqueId, message);
            }
        }
    }
    LogIt(QStringLiteral("Finished emFileIt_One_2_ToOutlook.. "));
    return result;
}

// The first of three steps that together do the ordinary move of emFileIt_One_2_ToOutlook: this
// finds the target, emFileIt_One_2_ToOutlook_Move moves, emFileIt_One_2_ToOutlook_Moved reports.
// It does not log on by itself, so r.session should be ready. missingFolder is written only on
// failure and must come in empty, because the last step takes any text in it as "no target".
zym::mail::Folder emFileIt_One_2_ToOutlook_Target(zym::FilingRequest &r, QString &missingFolder)
{
    const zym::StoreFolderNames names = zym::storeFolderNamesOf(r.inbound, r.personal, r.companyId, r.mailboxId);
    QString folder = names.folder;
    QString subFolder = names.subFolder;
    // The same rule as in emFileIt_One_2_ToOutlook; the two must stay alike, or the same e-mail
    // would land in different folders depending on the way it was filed.
    if (!prmGetf_FileToOutlookPrivateFolderYN()) {
        folder.clear();
        subFolder.clear();
    }
    const zym::mail::Store store = emGetf_FolderStore_2(r.session, r.mailboxId);
    QString failure;
    const auto find = [&] {
        // Cleared for each try: the text of a failed first lookup would otherwise make the second
        // one fail as well, even with the folders now made.
        failure.clear();
        return store.isNull() ? zym::mail::Folder()
                              : emFileIt_One_FileIt_MoveTarget(store, names.parent, folder, subFolder, QString(), failure);
    };
    // Folders that are there already are not made again; missing ones are made as the whole step
    // makes them.
    zym::mail::Folder target = find();
    if (target.isNull()) {
        zym::makeStoreFolders(r.session, Getf_EmailStoreName(r.mailboxId), names, r.mailboxId);
        target = find();
    }
    // Worded like the text of emFileIt_One_FileIt_MoveMessage, so the filing note reads the same
    // whichever way the e-mail was filed.
    if (target.isNull())
        missingFolder = (failure.isEmpty() ? QStringLiteral("No target folder") : failure) +
                        QStringLiteral("   emFileIt_One_FileIt_MoveMessage(): Parent Folder: ") + names.parent +
                        QStringLiteral("   Folder: ") + folder;
    return target;
}

// Only moves: it writes no log or progress line and leaves the e-mail's row alone. Its status has
// to be passed to emFileIt_One_2_ToOutlook_Moved, which does both.
zym::Status emFileIt_One_2_ToOutlook_Move(zym::mail::Message &message, const zym::mail::Folder &target)
{
    return moveInto(message, target);
}

// Completes a move that was already made. It repeats the log and progress lines of
// emFileIt_One_2_ToOutlook in their order, so a change to the lines there belongs here too. The id
// is followed only after a successful move.
bool emFileIt_One_2_ToOutlook_Moved(zym::FilingRequest &r, zym::mail::Message &message, const zym::Status &moved,
                                    const QStringList &targetLines, const QString &missingFolder)
{
    debugLine(QStringLiteral(" Getting Outlook Session.."));
    debugLine(QStringLiteral(" Opening Mail Item.."));
    (void)emGetf_EmailStore(r.mailboxId);
    LogIt(QStringLiteral("Getting Folder Names.. "));
    // The lines held back while the target was being found are written at this point, where
    // emFileIt_One_2_ToOutlook would log the making of the folders.
    zym::LogWriter::current().writeHeld(targetLines);
    const QString footer = QStringLiteral(" Email: %1 of %2. Filing To Disk...").arg(r.recordNo).arg(r.recCount);
    ShowMessageList(true, footer, 3);
    LogIt(QStringLiteral("Getting Message.. "));
    ShowMessageList(true, footer + QStringLiteral("  Getting Message..."), 3);
    LogIt(QStringLiteral("Message Found.. "));
    LogIt(QStringLiteral("Filing to Pvt Folders .."));
    ShowMessageList(true, QStringLiteral(" Email: %1 of %2. Moving Message...").arg(r.recordNo).arg(r.recCount), 3);
    ShowMessageList(true, QStringLiteral(" Moving Message in Outlook..."), 1);
    ShowMessageList(true, QStringLiteral("Getting Folder Store..."), 3);
    // A folder that is not there stays missing until someone makes it: the e-mail is left unfiled
    // with that reason.
    bool result = false;
    // Without a target there was nothing to move into, so moved is not looked at and the reason
    // goes into the filing note.
    if (!missingFolder.isEmpty()) {
        r.filingNote = missingFolder;
    } else {
        ShowMessageList(true, QStringLiteral("Moving Message..."), 3);
        result = reportMove(moved);
    }
    // A mail server gives the moved message a new id.
    if (result)
        emEmail_EntryId_Follow(r.emailId, r.uniqueId, message);
    LogIt(QStringLiteral("Finished emFileIt_One_2_ToOutlook.. "));
    return result;
}

// Moves a message to a folder that the caller names, at most two levels deep. The session is taken
// by value, so one logged on here is not seen by the caller, whereas uniqueId is a reference and
// follows the message. Note the order of the last two parameters: subFolder comes before folder,
// the level that contains it, and as both are strings a mix-up would still compile.
bool emFileIt_One_DiscardOrPersonalorInternal_MoveInOutlook(zym::SessionRef session, bool inbound, qint32 emailId,
                                                            QString &uniqueId, qint32 mailboxId,
                                                            const QString &sourceFolder, const QString &subFolder,
                                                            const QString &folder)
{
    if (!session)
        session = emGetf_Session2(mailboxId);
    if (!session || !session->loggedOn())
        return false;
    if (sourceFolder.isEmpty()) {
        ShowErr(QStringLiteral("No source folder!!"));
        return false;
    }
    // The direct open by id finds the message wherever it lies, the hold folder included.
    bool ambiguous = false;
    zym::mail::Message message = emGetf_Message_Find(session, sourceFolder, uniqueId, inbound, mailboxId, &ambiguous);
    // Runs before the null tests, since it answers true for a message that was not found.
    if (ambiguous || !emEmail_EntryId_Follow(emailId, uniqueId, message))
        return false;
    if (message.isNull() && !mailStoreReachable(session, mailboxId)) {
        LogIt(QStringLiteral("The mail store cannot be reached: the message %1 is left for the next filing.").arg(uniqueId));
        return false;
    }
    if (message.isNull()) {
        LogIt(QStringLiteral("The message %1 is no longer in the mail store: nothing to move.").arg(uniqueId));
        // A message that is gone leaves nothing to do, which counts as success. This is settled
        // before the target folder is checked, so a missing setting does not hold back such an
        // e-mail.
        return true;
    }
    if (folder.isEmpty()) {
        ShowErr(QStringLiteral("No mail-store folder is set up to move \"%1\" into: it was left where it is.")
                    .arg(message.subject()));
        return false;
    }
    const zym::mail::Store store = emGetf_FolderStore_2(session, mailboxId);
    // The upper folder is added first, directly below the top of the store, and then the subfolder
    // inside it. An empty subFolder means that the message goes into folder itself.
    if (!emGetf_FolderExistsYN(store, folder, subFolder, QString())) {
        emMessages_ImportFolder_One_Folder_Add(store, QString(), folder, QString());
        if (!subFolder.isEmpty())
            emMessages_ImportFolder_One_Folder_Add(store, folder, subFolder, QString());
    }
    // The folder takes the parent's place and subFolder the next level. No missingFolder is
    // passed, so a target that is still missing is shown at once.
    const bool moved = emFileIt_One_FileIt_MoveMessage(store, message, folder, subFolder, QString(), QString());
    // The message has been moved by now, so the answer of this call does not change the result.
    if (moved)
        emEmail_EntryId_Follow(emailId, uniqueId, message);
    LogIt(message.subject() + QStringLiteral("  moved to ") + folder + QStringLiteral(" - ") + subFolder +
          (moved ? QString() : QStringLiteral(": FAILED")));
    return moved;
}
