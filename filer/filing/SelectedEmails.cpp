// SelectedEmails: the walk over the selected lines, the per-e-mail steps of unallocate, unfile and delete, and the holding-area clean-up.
#include "filer/filing/SelectedEmails.h"

#include "filer/filing/Allocation.h"
#include "filer/filing/FileOne.h"
#include "filer/filing/FilingForm.h"
#include "filer/filing/ReportedRow.h"

#include "filer/lists/DestTree.h"
#include "filer/lists/FilerEmailList.h"
#include "filer/lists/FilerGets.h"
#include "filer/lists/FilerList.h"
#include "filer/lists/KeyedTree.h"
#include "filer/lists/MailboxMarks.h"
#include "filer/lists/TreeKeys.h"

#include "filer/core/AllocationSave.h"
#include "filer/core/ChangedMeanwhile.h"
#include "filer/core/DataFiles.h"
#include "filer/core/FiledMessageFile.h"
#include "filer/core/Globals.h"
#include "filer/core/MailboxUserGets.h"
#include "filer/core/SqlExecute.h"

#include "common/DocumentFolders.h"
#include "common/MessageService.h"
#include "common/FileContent.h"
#include "common/FileIdentity.h"
#include "common/FilingPlanText.h"
#include "common/OfficeFolders.h"
#include "common/OfficeMove.h"
#include "common/FileHelpers.h"
#include "common/KeyHelpers.h"
#include "common/Messages.h"
#include "common/PathChecks.h"
#include "common/SafePath.h"
#include "common/StringHelpers.h"
#include "common/ValueHelpers.h"
#include "common/WriteScope.h"
#include "common/mail/EmailFileProof.h"

#include "platform/files/FileOps.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <QSet>

#include <cerrno>
#include <functional>

#include <unistd.h>

namespace {

using zym::FilingForm;
using zym::KeyedTree;

// Runs the step for the e-mail of every selected line, from the last line to the first; the lines
// whose step succeeded leave the list together at the end, in one pass over it however many there
// are. False when no line is selected (nothing is done).
bool forEachSelectedEmail(FilingForm &form, const std::function<bool(qint32)> &step)
{
    zym::FilerList &list = form.listView1();
    if (list.selectedRow() < 0)
        return false;
    // What each e-mail's step refused is said once, in one box, after the last one.
    const zym::BoxHold refusals(zym::BoxHold::Release::OneBox);
    {
        // Also when an error ends the walk early: the lines already done leave the list.
        struct WalkEnd {
            zym::FilerListModel &model;
            QSet<QString> done;
            ~WalkEnd() { model.removeRowsOfKeys(done); }
        } end{list.model(), {}};
        for (const QString &key : list.selectedKeysFromLast()) {
            if (!key.startsWith(zym::kKeyEmail))
                continue;
            if (step(Getx_KeyID(key, zym::kKeyEmail)))
                end.done.insert(key);
        }
    }
    form.setRecordCount(list.rowCount());
    return true;
}

// The selection loops of the four actions, each over its per-e-mail step.
bool zUnAllocate_2_AllSelected(FilingForm &form)
{
    return forEachSelectedEmail(form, [](qint32 id) { return zUnAllocate_2_One(nullptr, id); });
}

bool zUnFile_2_AllSelected(FilingForm &form)
{
    return forEachSelectedEmail(form, [](qint32 id) { return zUnFile_2_One(nullptr, id); });
}

bool zDeleteEmails_2_AllSelected(FilingForm &form)
{
    return forEachSelectedEmail(form, [](qint32 id) { return zDeleteEmails_2_One(nullptr, id); });
}

// Filing one e-mail is the screen's zFileOne: it saves the pending allocations and hands the e-mail
// to the agent.
bool zFile_2_One(qint32 nEmailID) { return zFileOne(nEmailID); }

// Each e-mail's agent run has ended when zFile_2_One returns; whether it was filed is the agent's
// word, in Email, so no line is taken off here: the caller loads the list again.
bool zFile_2_AllSelected(FilingForm &form)
{
    const QStringList keys = form.listView1().selectedKeysFromLast();
    const zym::BoxHold refusals(zym::BoxHold::Release::OneBox);
    for (const QString &key : keys) {
        if (key.startsWith(zym::kKeyEmail))
            zFile_2_One(Getx_KeyID(key, zym::kKeyEmail));
    }
    return !keys.isEmpty();
}

void rebuildDestinationTree(FilingForm &form)
{
    form.destinationTree().clear();
    Filer_BuildTreeDEST2_NEW(form, form.destinationTree(), false, gnTreeMode);
}

qint32 intValue(const QVariant &value) { return static_cast<qint32>(Nz(value, 0).toLongLong()); }

// Whether the e-mail has a filing plan in the holding area: its files are on their way to the
// folder of the allocation it is filed with, so it is left as it is until that filing is saved,
// and the user is told what was not done. A run of the agent that holds the e-mail's mailbox is
// filing it just now; without one, the plan is one a run that stopped part way left, which only
// the mailbox's next run finishes or clears, and the box names it.
bool beingFiled(qint32 emailId, const QVariantMap &row, const QString &notDone)
{
    if (!emailsWithFilingPlans().contains(emailId))
        return false;
    const QString subject = zym::valueText(row.value(QStringLiteral("EmailSubject")));
    if (agentRunHoldsMailbox(intValue(row.value(QStringLiteral("MailboxID")))))
        ShowErr(QStringLiteral("The agent is filing \"%1\" just now, so it was not %2. Please try again once the filing is "
                               "done.")
                    .arg(subject, notDone));
    else
        ShowErr(QStringLiteral("\"%1\" was not %2: a run of the agent that stopped part way through filing it left its "
                               "filing plan %3, and no run of the agent is working on its mailbox now. The agent's next "
                               "run for the mailbox (the scheduled one, or File It of this e-mail) finishes or clears the "
                               "plan; please try again after it.")
                    .arg(subject, notDone, filingPlanFolder() + filingPlanFileName(emailId)));
    return true;
}

// What the actions read of the e-mail's Email row.
const QString kEmailRowColumns = QStringLiteral("FiledStatusID, ActionID, EmailDocPath, EmailDocFileName, InboundYN, MailboxID, "
                                                "OriginatedInActionLogYN, EmailSubject");

// What became of an action (notDone: "unallocated", "unfiled", "deleted") on an e-mail another user
// deleted meanwhile: nothing; a delete's line goes at the next Refresh.
QString goneOutcome(const QString &notDone)
{
    if (notDone == QLatin1String("deleted"))
        return QStringLiteral("Refresh takes its line off the list");
    return QStringLiteral("it was not ") + notDone;
}

// The e-mail's Email row, or nullopt after one box: the row is gone since the list was loaded (named
// by the subject the list holds, the action changing nothing), or could not be read.
std::optional<QVariantMap> emailRowOrSayGone(qint32 emailId, const QString &notDone)
{
    return zym::emailRowOrSayGone(emailId, kEmailRowColumns, goneOutcome(notDone));
}

// Tells why the screen's write to the e-mail changed no row: it is gone, filed, or holds what
// another user or the agent gave it after the screen read it, each named as the box finds it when
// it is shown (the boxes of a walk over selected lines are shown after the walk). The write changed
// nothing.
void reportRefusedWrite(qint32 emailId, const QVariantMap &read, const QString &notDone)
{
    const QString subject = zym::valueText(read.value(QStringLiteral("EmailSubject")));
    const qint32 readStatus = intValue(read.value(QStringLiteral("FiledStatusID")));
    ShowErrRead([emailId, subject, readStatus, notDone] {
        const std::optional<zym::EmailChange> now = zym::emailChangedMeanwhile(emailId, QVariant(), readStatus);
        if (now && now->gone)
            return zym::emailDeletedMeanwhileText(subject, goneOutcome(notDone));
        if (now && now->filed && notDone == QLatin1String("unallocated"))
            return QStringLiteral("\"%1\" is filed: unfile it before it is unallocated.").arg(subject);
        return QStringLiteral("\"%1\" %2 after your list was loaded, so it was not %3. Refresh shows it as it is now.")
            .arg(subject, now ? now->what : QStringLiteral("was changed by another user or by the agent"), notDone);
    });
}

// Runs the write to the e-mail's Email row, whose WHERE carries the condition that the row is
// still as the screen read it (emList_UnchangedSql): exactly one row must change. Anything else
// leaves the write undone (the caller's transaction rolls back) and is reported.
bool writtenAsRead(const QString &sql, const QVariantList &binds, qint32 emailId, const QVariantMap &read,
                   const QString &notDone)
{
    const qint64 changed = DB_Email_Execute(sql, binds);
    if (changed < 0)
        return false;
    if (changed != 1) {
        reportRefusedWrite(emailId, read, notDone);
        return false;
    }
    return true;
}

// The e-mail's attachment rows: their ids and file names.
QList<std::pair<qint64, QString>> attachmentFiles(qint32 emailId)
{
    QList<std::pair<qint64, QString>> files;
    zym::Database *email = EmailDB();
    if (!email)
        return files;
    const zym::Result<QList<QVariantMap>> rows = email->query(
        QStringLiteral("SELECT EmailFileID, FileName FROM EmailFile WHERE EmailID = ? ORDER BY EmailFileID"), {emailId});
    if (!rows) {
        ShowErr(rows.errorText());
        return files;
    }
    for (const QVariantMap &row : rows.value())
        files.append({row.value(QStringLiteral("EmailFileID")).toLongLong(),
                      zym::valueText(row.value(QStringLiteral("FileName")))});
    return files;
}

// A name for the file in the folder that no file there has, that no other e-mail's row or plan left
// for it holds (holdingNameHeld, planned: sourcesOfLeftPlans) and that is not among taken (names
// chosen already for files still to come): the name itself, else "base_2.ext", ...
QString freeNameIn(const QString &folder, const QString &name, const QSet<QString> &taken, qint32 emailId,
                   const QList<zym::LeftPlanSource> &planned)
{
    zym::Database *email = EmailDB();
    const auto free = [&](const QString &candidate) {
        return !taken.contains(candidate) && !zym::files::fileExists(folder + candidate) &&
               !(email && zym::holdingNameHeld(*email, emailId, folder + candidate, planned));
    };
    if (free(name))
        return name;
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate;
    for (int n = 2;; ++n) {
        candidate = base + QLatin1Char('_') + QString::number(n) + suffix;
        if (free(candidate))
            return candidate;
    }
}

// Whether the path lies in the holding area, where the import keeps the files of e-mails not yet filed.
bool insideHoldingArea(const QString &path)
{
    const QString root = emGetf_DocPathHoldingArea();
    return zym::isFullPath(root) && zym::pathInsideFolder(path, root);
}

// The same by the path's text alone, links not followed.
bool holdingAreaByText(const QString &path)
{
    const QString root = emGetf_DocPathHoldingArea();
    return zym::isFullPath(root) && zym::pathTextInsideFolder(path, root);
}

// Whether something stands at the path: a file, a folder, or a link (even one leading nowhere).
bool presentOrLink(const QString &path)
{
    const QFileInfo file(path);
    return file.exists() || file.isSymLink();
}

// What the user is told of an e-mail (by its subject) that was not unfiled or deleted (notDone) as
// the file its row names was not found: which file, where it was looked for, and what to do.
QString filedFileNotFound(const QString &subject, const QString &document, const QString &notDone)
{
    const QString folder = fleGet_Path(document);
    const QString away = zym::placeNotInOffice(folder);
    return QStringLiteral("\"%1\" was not %2: its file \"%3\" was looked for in \"%4\", %5, so nothing was changed. If the "
                          "office's folders were moved, name them where they are now in the settings (the holding area and "
                          "the document folders); if the file was moved, put it back there. Then %6 the e-mail again.")
        .arg(subject, notDone, document, folder,
             away.isEmpty() ? QStringLiteral("and it is not there") : QStringLiteral("which ") + away,
             notDone == QLatin1String("unfiled") ? QStringLiteral("unfile") : QStringLiteral("delete"));
}

QVariantList stamps() { return {QDateTime::currentDateTime(), Get_UserIDNo()}; }

// A file unfile moved, and where from.
struct MovedFile {
    QString from;           // the filed file
    QString to;             // its copy in the holding area
    qint64 emailFileId = 0; // 0: the message file
    zym::FileIdentity original; // the filed file as it was copied
    zym::FileIdentity copy;
    zym::FileContent content;   // what the copy holds
};

// The unfile's own plan in the agent's plans' folder: the moves from the copies in the holding area
// to the filed files, as a filing plan of the e-mail names them. Written before the first copy and
// deleted once the filed files are gone: a filer that ends between the rows that name the copies
// and the removal of the filed files leaves the plan, and the agent's next run for the mailbox
// finishes the unfile from it (the filed file goes, as a copy and its original both recorded as the
// e-mail's own), so that the next filing files the message once.
zym::Status writeUnfilePlan(qint32 emailId, const QList<MovedFile> &files)
{
    QList<zym::PlannedMove> moves;
    for (const MovedFile &file : files)
        moves.append({file.to, file.from, file.emailFileId, {}});
    const QByteArray text = zym::filingPlanText(emailId, moves);
    ZYM_TRY_ASSIGN(const zym::files::FolderHandle plans,
                   zym::openOfficeFolder(filingPlanFolder(), zym::officeBaseFolders(), zym::files::FolderHandle::Make::Yes));
    // One an unfile that ended before its rows were written left (the e-mail is filed still) is
    // replaced.
    ZYM_TRY_ASSIGN(const int written, plans.replaceWithNew(unfilePlanFileName(emailId), [&text](int fd) {
        return zym::files::writeAll(fd, text) && ::fsync(fd) == 0 ? QString() : qt_error_string(errno);
    }));
    ::close(written);
    return plans.sync();
}

void dropUnfilePlan(qint32 emailId)
{
    const zym::Result<zym::files::FolderHandle> plans = zym::openOfficeFolder(filingPlanFolder(), zym::officeBaseFolders());
    const zym::Status removed = plans ? plans.value().remove(unfilePlanFileName(emailId)) : zym::Status(plans.error());
    if (!removed && removed.error().code != static_cast<int>(zym::files::FileError::NotFound))
        ShowErr(QStringLiteral("The unfile's plan %1 could not be deleted: %2. The agent's next run for the mailbox clears it.")
                    .arg(filingPlanFolder() + unfilePlanFileName(emailId), removed.errorText()));
}

// Takes back the copies an unfile made in the holding area, each only while it is the copy made,
// and its plan; the filed files are where they were. Each goes through its folder opened from the
// holding area with no link followed.
void dropCopies(qint32 emailId, const QList<MovedFile> &moved)
{
    const QStringList bases = zym::officeBaseFolders();
    for (const MovedFile &file : moved)
        (void)zym::removeOfficeFileIf(file.to, bases, [&file](int fd) { return zym::identityOfOpenFile(fd) == file.copy; });
    dropUnfilePlan(emailId);
}

// The last step of an unfile whose rows are written: the filed files go from the document folder,
// through the folder opened from its document folder root with no link followed, and each only
// while it is the very file that was copied and holds the bytes of its copy: a file put in its
// place since stays, whatever it holds. One the agent has removed already (it finished a stopped
// unfile) is gone. Then the unfile's plan goes, unless a filed file that is still the e-mail's
// could not go: the plan stays for the agent to finish the unfile.
void dropFiledFiles(qint32 emailId, const QList<MovedFile> &moved)
{
    const QStringList bases = zym::officeBaseFolders();
    bool unfinished = false;
    for (const MovedFile &file : moved) {
        const zym::Status gone = zym::removeOfficeFileIf(file.from, bases, [&file](int fd) {
            if (zym::identityOfOpenFile(fd) != file.original)
                return false;
            const zym::Result<zym::FileContent> filed = zym::contentOfOpenFile(fd);
            return filed && filed.value() == file.content;
        });
        if (gone || gone.error().code == static_cast<int>(zym::files::FileError::NotFound))
            continue;
        const bool another = gone.error().code == static_cast<int>(zym::files::FileError::NotOwn);
        unfinished = unfinished || !another;
        ShowErr(QStringLiteral("\"%1\" is back in the holding area, but could not be removed from where it was filed: %2%3")
                    .arg(file.from, gone.errorText(),
                         another ? QString()
                                 : QStringLiteral(". The agent's next run for the mailbox removes it, before the e-mail is "
                                                  "filed again.")));
    }
    if (!unfinished)
        dropUnfilePlan(emailId);
}

// The document step of unfile: copies the filed document and the attachment files filed beside it
// into the holding folder; the filed files go only once the rows name the copies (dropFiledFiles),
// so a filer that ends before leaves the e-mail filed with its files in place, and one that ends
// after leaves the unfile's plan for the agent to finish (writeUnfilePlan). False, after a report
// and with no copy left, when one of them cannot be copied.
bool zUnFile_Document(qint32 emailId, const QVariantMap &row, QList<MovedFile> &moved)
{
    const QString docFolder = zym::withSlash(zym::valueText(row.value(QStringLiteral("EmailDocPath"))));
    const QString docName = zym::valueText(row.value(QStringLiteral("EmailDocFileName")));
    const QString document = docFolder + docName;
    // Nothing named: nothing goes back. One in the holding area is there already.
    if ((docFolder.isEmpty() && docName.isEmpty()) ||
        (insideHoldingArea(document) && emFiledFile_Refusal(emailId, docFolder, docName).isEmpty()))
        return true;
    // A filed file that is not where its row names it may lie in the office under another path: the
    // e-mail stays filed, and the user is told where it was looked for.
    if (!presentOrLink(document)) {
        ShowErr(filedFileNotFound(zym::valueText(row.value(QStringLiteral("EmailSubject"))), document, QStringLiteral("unfiled")));
        return false;
    }
    // Only the message file filing put into a mail folder for this e-mail moves: a "Filed To"
    // that names anything else (a company's document, another e-mail's message, a link) is left
    // where it is, and the e-mail stays filed.
    if (const QString refusal = emFiledFile_Refusal(emailId, docFolder, docName); !refusal.isEmpty()) {
        // A file nothing can prove the e-mail's, or one reached through a link, is no wrong "Filed
        // To": only the advice differs.
        const QString advice =
            emFiledFile_RefusedForLink(refusal)
                ? QStringLiteral("\"Filed To\" is right: the link is the cause. The system moves files only through "
                                 "the folders themselves; put the folder in the link's place, or move the file by hand.")
            : zym::refusedForWantOfProof(refusal)
                ? QStringLiteral("The system moves a file as the e-mail's only once it is proven so; move it by hand if "
                                 "it is the e-mail's.")
                : QStringLiteral("Correct \"Filed To\" in the e-mail's record if it names the wrong file.");
        ShowErr(QStringLiteral("\"%1\" was not unfiled: the file it names as filed to, \"%2\", %3, so it was left "
                               "where it is. %4")
                    .arg(zym::valueText(row.value(QStringLiteral("EmailSubject"))), document, refusal, advice));
        return false;
    }
    const bool inbound = intValue(row.value(QStringLiteral("InboundYN"))) != 0;
    const QString holding = emGetf_HoldingFolder(inbound, intValue(row.value(QStringLiteral("MailboxID"))));
    if (!zym::isFullPath(holding) || !insideHoldingArea(holding)) {
        ShowErr(QStringLiteral("The holding folder \"%1\" is not set up: \"%2\" stays where it was filed.").arg(holding, document));
        return false;
    }
    // The holding folder and the filed files' folders are opened from their base folders with no
    // link followed: a link put in the way copies nothing out of the office or into it.
    const QStringList bases = zym::officeBaseFolders();
    if (const zym::Result<zym::files::FolderHandle> made = zym::openOfficeFolder(holding, bases, zym::files::FolderHandle::Make::Yes);
        !made) {
        ShowErr(made.errorText());
        return false;
    }
    // What goes back, each under a name free in the holding folder.
    QList<MovedFile> files;
    QSet<QString> chosen;
    const QList<zym::LeftPlanSource> leftPlans = zym::sourcesOfLeftPlans();
    const auto take = [&](const QString &from, const QString &name, qint64 emailFileId) {
        const QString free = freeNameIn(holding, name, chosen, emailId, leftPlans);
        chosen.insert(free);
        files.append({from, holding + free, emailFileId, {}, {}, {}});
    };
    take(document, docName, 0);
    const QString sub = zym::safePathComponent(inbound ? prmGetf_ExploreFolderName_Mail_Inbox_Attach()
                                                       : prmGetf_ExploreFolderName_Mail_SentItems_Attach());
    const QString attachFolder = sub.isEmpty() ? docFolder : docFolder + sub + QLatin1Char('/');
    for (const auto &[fileId, name] : attachmentFiles(emailId)) {
        if (!zym::isPlainFileName(name) || !zym::files::fileExists(attachFolder + name))
            continue;
        if (const QString refusal = zym::attachmentFileRefusal(emailId, fileId, attachFolder + name, {document}); !refusal.isEmpty()) {
            ShowErr(QStringLiteral("\"%1\" stays where it is while \"%2\" is unfiled: it %3.")
                        .arg(attachFolder + name, zym::valueText(row.value(QStringLiteral("EmailSubject"))), refusal));
            continue;
        }
        take(attachFolder + name, name, fileId);
    }
    if (const zym::Status planned = writeUnfilePlan(emailId, files); !planned) {
        ShowErr(QStringLiteral("\"%1\" was not unfiled: its unfile could not be written down first: %2")
                    .arg(zym::valueText(row.value(QStringLiteral("EmailSubject"))), planned.errorText()));
        return false;
    }
    for (MovedFile &file : files) {
        const zym::Status done = zym::copyOfficeFile(file.from, file.to, bases, [&file](int original, int copy) -> QString {
            file.original = zym::identityOfOpenFile(original);
            file.copy = zym::identityOfOpenFile(copy);
            const zym::Result<zym::FileContent> content = zym::contentOfOpenFile(copy);
            if (!content)
                return content.errorText();
            file.content = content.value();
            return file.original.isNull() || file.copy.isNull() ? QStringLiteral("the copy cannot be told apart from other files")
                                                                : QString();
        });
        if (!done) {
            ShowErr(QStringLiteral("\"%1\" could not be moved back to the holding area: %2").arg(file.from, done.errorText()));
            dropCopies(emailId, moved);
            moved.clear();
            return false;
        }
        moved.append(file);
    }
    return true;
}

// Deletes the e-mail's message and attachment files that were found in the holding area before its
// rows went; a file already gone is passed over.
void zDeleteEmails_Document(const QString &subject, const QStringList &files)
{
    // Each through its folder opened from the holding area with no link followed; a read-only
    // file stays, as ever. One that cannot go for another reason (a link put in the way since it
    // was checked) is said: the e-mail's rows are gone, the file is left.
    const QStringList bases = zym::officeBaseFolders();
    for (const QString &file : files) {
        if (!zym::files::fileExists(file) || zym::files::isReadOnly(file))
            continue;
        if (const zym::Status removed = zym::removeOfficeFile(file, bases);
            !removed && removed.error().code != static_cast<int>(zym::files::FileError::NotFound))
            ShowErr(QStringLiteral("\"%1\" was deleted, but its file \"%2\" was left where it is: %3")
                        .arg(subject, file, removed.errorText()));
    }
}

} // namespace

namespace zym {

QString selectedEmailsQuestion(SelectedEmailsAction action)
{
    switch (action) {
    case SelectedEmailsAction::UnAllocate:
        return QStringLiteral("Unallocate selected emails back to 'Not Allocated'. ");
    case SelectedEmailsAction::UnFile:
        // Filing again finds the message in its FILED folder and moves it on: the user moves nothing.
        return QStringLiteral("Unfile selected emails back to 'Allocated Not Filed'. Their messages stay in the FILED "
                              "folders of your mailbox until they are filed again. ");
    case SelectedEmailsAction::Delete:
        return QStringLiteral("Delete selected email records (this does NOT delete them from the Inbox or Sent Items of "
                              "your mailbox)");
    case SelectedEmailsAction::FileIt:
        return QStringLiteral("File selected emails");
    }
    return QString();
}

} // namespace zym

void zUnAllocate(zym::FilingForm &form)
{
    if (zUnAllocate_2_AllSelected(form))
        rebuildDestinationTree(form);
}

void zUnFile(zym::FilingForm &form)
{
    // The files are looked for where the office's folders are now.
    zym::followMovedOffice(zym::FirstRecord::Wait);
    if (zUnFile_2_AllSelected(form))
        rebuildDestinationTree(form);
}

void zDeleteEmails(zym::FilingForm &form)
{
    zym::followMovedOffice(zym::FirstRecord::Wait);
    if (zDeleteEmails_2_AllSelected(form))
        rebuildDestinationTree(form);
}

void zFileSelected(zym::FilingForm &form)
{
    // An e-mail the agent left unfiled stays in the list, with the reason the agent gave.
    if (zFile_2_AllSelected(form)) {
        zTree_RemoveFiledEmailNodes(form);
        zListView1_Reload(form, gnSelFiledStatusID);
    }
}

void Filer_SelectedEmails_Ask(zym::FilingForm &form, zym::SelectedEmailsAction action)
{
    using zym::SelectedEmailsAction;
    if (!ShowConfirm(zym::selectedEmailsQuestion(action)))
        return;
    switch (action) {
    case SelectedEmailsAction::UnAllocate:
        zUnAllocate(form);
        return;
    case SelectedEmailsAction::UnFile:
        zUnFile(form);
        return;
    case SelectedEmailsAction::Delete:
        zDeleteEmails(form);
        Mailbox_ResetLastImported(false);
        return;
    case SelectedEmailsAction::FileIt:
        zFileSelected(form);
        return;
    }
}

void cmdUnAllocate_Click(zym::FilingForm &form)
{
    zym::runTrapped(QStringLiteral("Fn: cmdUnAllocate_Click () "),
                    [&form] { Filer_SelectedEmails_Ask(form, zym::SelectedEmailsAction::UnAllocate); });
}

bool zUnAllocate_2_One(zym::KeyedTree *tree, qint32 nEmailID)
{
    zym::Database *email = EmailDB();
    if (!email)
        return false;
    // Gone from Email since the list was loaded: said, and nothing changes.
    const std::optional<QVariantMap> row = emailRowOrSayGone(nEmailID, QStringLiteral("unallocated"));
    if (!row)
        return false;
    // A filed e-mail is refused by the write itself, which finds it filed however late that came.
    if (beingFiled(nEmailID, *row, QStringLiteral("unallocated")) || !emList_LoadedTableMake())
        return false;
    zym::WriteScope scope(*email);
    if (!scope.started()) {
        ShowErr(scope.started().errorText());
        return false;
    }
    // The agent may file the e-mail, or another user allocate it, at any moment after the row was
    // read: the write itself holds to what this screen knows of it.
    if (!writtenAsRead(QStringLiteral("UPDATE Email SET FiledStatusID = 3, ReadyToFileYN = 0, LastUpdatedTS = ?, "
                                      "LastUpdatedBYUserID = ? WHERE EmailID = ? AND coalesce(FiledStatusID, 3) <> 2 AND ") +
                           emList_UnchangedSql(QStringLiteral("Email")),
                       stamps() << nEmailID, nEmailID, *row, QStringLiteral("unallocated")))
        return false;
    if (DB_Email_Execute(QStringLiteral("UPDATE work.yyEmail_List SET FiledStatusID = 3, ReadyToFileYN = 0, "
                                        "LastUpdatedTS = ?, LastUpdatedBYUserID = ? WHERE EmailID = ?"),
                         stamps() << nEmailID) < 0)
        return false;
    emList_LoadedNote(nEmailID);
    if (const zym::Status saved = scope.commit(); !saved) {
        ShowErr(saved.errorText());
        return false;
    }
    zTree_RemoveEmailNode(tree, nEmailID);
    return true;
}

bool zUnFile_2_One(zym::KeyedTree *tree, qint32 nEmailID)
{
    zym::Database *email = EmailDB();
    if (!email)
        return false;
    const std::optional<QVariantMap> row = emailRowOrSayGone(nEmailID, QStringLiteral("unfiled"));
    if (!row)
        return false;
    if (intValue(row->value(QStringLiteral("FiledStatusID"))) != 2) {
        ShowErr(QStringLiteral("\"%1\" is not filed: there is nothing to unfile.")
                    .arg(zym::valueText(row->value(QStringLiteral("EmailSubject")))));
        return false;
    }
    // A plan names the filed files where filing put them: moved back under it, they are where
    // the plan no longer finds them, and the agent could neither finish nor clear it.
    if (beingFiled(nEmailID, *row, QStringLiteral("unfiled")))
        return false;
    QList<MovedFile> moved;
    if (!emList_LoadedTableMake() || !zUnFile_Document(nEmailID, *row, moved))
        return false;

    QVariant docPath = row->value(QStringLiteral("EmailDocPath"));
    QVariant docName = row->value(QStringLiteral("EmailDocFileName"));
    if (!moved.isEmpty()) {
        docPath = fleGet_Path(moved.first().to);
        docName = fleGet_FileName(moved.first().to);
    }
    const qint32 actionId = intValue(row->value(QStringLiteral("ActionID")));
    // An e-mail that came from a CRM action was linked to that action by filing, not given one:
    // the action is the user's and stays.
    const bool ownAction = actionId != 0 && intValue(row->value(QStringLiteral("OriginatedInActionLogYN"))) == 0;

    const auto rowsWritten = [&] {
        zym::WriteScope scope(*email);
        if (!scope.started()) {
            ShowErr(scope.started().errorText());
            return false;
        }
        // The files were copied from where the row named them: the row must still name them, filed,
        // with the action read, and hold what this screen knows of it.
        const QString set = QStringLiteral("SET FiledStatusID = 1, ActionID = NULL, EmailDocPath = ?, EmailDocFileName = ?, "
                                           "LastUpdatedTS = ?, LastUpdatedBYUserID = ? WHERE EmailID = ?");
        const QVariantList binds = QVariantList{docPath, docName} + stamps() << nEmailID;
        if (!writtenAsRead(QStringLiteral("UPDATE Email ") + set +
                               QStringLiteral(" AND FiledStatusID = 2 AND EmailDocPath IS ? AND EmailDocFileName IS ? "
                                              "AND ActionID IS ? AND ") +
                               emList_UnchangedSql(QStringLiteral("Email")),
                           binds + QVariantList{row->value(QStringLiteral("EmailDocPath")),
                                                row->value(QStringLiteral("EmailDocFileName")),
                                                row->value(QStringLiteral("ActionID"))},
                           nEmailID, *row, QStringLiteral("unfiled")) ||
            DB_Email_Execute(QStringLiteral("UPDATE work.yyEmail_List ") + set, binds) < 0)
            return false;
        for (const MovedFile &file : moved) {
            if (file.emailFileId != 0 &&
                DB_Email_Execute(QStringLiteral("UPDATE EmailFile SET FileName = ?, LastUpdatedTS = ?, "
                                                "LastUpdatedBYUserID = ? WHERE EmailFileID = ?"),
                                 QVariantList{QVariant(fleGet_FileName(file.to))} + stamps() << file.emailFileId) < 0)
                return false;
            // The copy is the e-mail's own file from now on, and the filed file is too until it
            // has gone: a filer that ends before it goes leaves both known as the e-mail's, and the
            // agent finishes the unfile from its plan.
            if (const zym::Status recorded = zym::recordFileIdentities(*email, nEmailID, file.emailFileId,
                                                                      zym::identitiesText({file.copy, file.original}));
                !recorded) {
                ShowErr(recorded.errorText());
                return false;
            }
        }
        if (ownAction) {
            for (const QString &table : {QStringLiteral("ActionCompanyContact"), QStringLiteral("ActionFile"),
                                         QStringLiteral("Action")}) {
                if (DB_Email_Execute(QStringLiteral("DELETE FROM action.%1 WHERE ActionID = ?").arg(table), {actionId}) < 0)
                    return false;
            }
        }
        emList_LoadedNote(nEmailID);
        if (const zym::Status saved = scope.commit(); !saved) {
            ShowErr(saved.errorText());
            return false;
        }
        return true;
    };
    if (!rowsWritten()) {
        if (!moved.isEmpty())
            dropCopies(nEmailID, moved);
        return false;
    }
    if (!moved.isEmpty())
        dropFiledFiles(nEmailID, moved);
    zTree_RemoveEmailNode(tree, nEmailID);
    return true;
}

bool zDeleteEmails_2_One(zym::KeyedTree *tree, qint32 nEmailID)
{
    zym::Database *email = EmailDB();
    if (!email || !emList_LoadedTableMake())
        return false;
    // The files go after the rows: a row never names a file that is gone. Only the e-mail's own
    // files of the holding area are deleted; a document filed into a company or job folder stays
    // there, and a file the row names that is not the e-mail's message is left alone (said).
    QStringList files;
    // One another user deleted since the list was loaded is said, and its line stays until Refresh.
    const std::optional<QVariantMap> row = emailRowOrSayGone(nEmailID, QStringLiteral("deleted"));
    if (!row)
        return false;
    if (beingFiled(nEmailID, *row, QStringLiteral("deleted")))
        return false;
    const QString folder = zym::valueText(row->value(QStringLiteral("EmailDocPath")));
    const QString docName = zym::valueText(row->value(QStringLiteral("EmailDocFileName")));
    const QString document = zym::withSlash(folder) + docName;
    // A file its row names in a folder that is no place of the office as it stands may lie in the
    // office under another path: deleting the rows would leave it named by none. A file gone from
    // its folder leaves nothing to lose.
    if (!docName.isEmpty() && !presentOrLink(document) && !zym::placeNotInOffice(folder).isEmpty()) {
        ShowErr(filedFileNotFound(zym::valueText(row->value(QStringLiteral("EmailSubject"))), document, QStringLiteral("deleted")));
        return false;
    }
    // Judged by the path's text: a file named in the holding area that a link leads elsewhere
    // is left where it is, and said (emFiledFile_Refusal names the link).
    if (holdingAreaByText(document) && presentOrLink(document)) {
        if (const QString refusal = emFiledFile_Refusal(nEmailID, folder, docName); refusal.isEmpty())
            files << document;
        else
            ShowErr(QStringLiteral("\"%1\" names \"%2\" as its message file, which %3: that file was left where "
                                   "it is.")
                        .arg(zym::valueText(row->value(QStringLiteral("EmailSubject"))), document, refusal));
    }
    const QString holding = zym::withSlash(emGetf_HoldingFolder(intValue(row->value(QStringLiteral("InboundYN"))) != 0,
                                                                intValue(row->value(QStringLiteral("MailboxID")))));
    const QString link = zym::officeLinkOnTheWay(holding);
    for (const auto &[fileId, name] : attachmentFiles(nEmailID)) {
        if (!zym::isPlainFileName(name) || !holdingAreaByText(holding + name) || !presentOrLink(holding + name))
            continue;
        // Only the e-mail's own attachment goes, never a file put there under its name, nor one
        // reached through a link.
        if (const QString refusal = link.isEmpty() ? zym::attachmentFileRefusal(nEmailID, fileId, holding + name, {document})
                                                   : emFiledFile_LinkRefusal(link);
            refusal.isEmpty())
            files << holding + name;
        else
            ShowErr(QStringLiteral("\"%1\" was left where it is as \"%2\" was deleted: it %3.")
                        .arg(holding + name, zym::valueText(row->value(QStringLiteral("EmailSubject"))), refusal));
    }
    zym::WriteScope scope(*email);
    if (!scope.started()) {
        ShowErr(scope.started().errorText());
        return false;
    }
    // The row must still be as the screen read it: what another user or the agent did to it since
    // (filed it, allocated it) is not deleted unseen.
    if (!writtenAsRead(QStringLiteral("DELETE FROM Email WHERE EmailID = ? AND EmailDocPath IS ? AND "
                                             "EmailDocFileName IS ? AND ") +
                                  emList_UnchangedSql(QStringLiteral("Email")),
                              {nEmailID, row->value(QStringLiteral("EmailDocPath")),
                               row->value(QStringLiteral("EmailDocFileName"))},
                              nEmailID, *row, QStringLiteral("deleted")))
        return false;
    for (const QString &table : {QStringLiteral("EmailFile"), QStringLiteral("EmailCompanyContact"),
                                 QStringLiteral("Email"), QStringLiteral("work.yyEmail_List"),
                                 QStringLiteral("work.yyEmail_Loaded")}) {
        if (DB_Email_Execute(QStringLiteral("DELETE FROM %1 WHERE EmailID = ?").arg(table), {nEmailID}) < 0)
            return false;
    }
    if (const zym::Status saved = scope.commit(); !saved) {
        ShowErr(saved.errorText());
        return false;
    }
    zDeleteEmails_Document(zym::valueText(row->value(QStringLiteral("EmailSubject"))), files);
    zTree_RemoveEmailNode(tree, nEmailID);
    return true;
}

void zTree_RemoveEmailNode(zym::KeyedTree *tree, qint32 nEmailID)
{
    if (tree)
        zTree_RemoveNodeByKey(*tree, Getx_NodeKey(nEmailID, QString(zym::kKeyEmail)));
}

void zTree_RemoveFiledEmailNodes(zym::FilingForm &form)
{
    zym::Database *email = EmailDB();
    if (!email)
        return;
    for (KeyedTree *tree : {&form.destinationTree(), &form.favouritesTree()}) {
        QList<qint32> filed;
        for (int index = 1; index <= tree->nodeCount(); ++index) {
            const QString key = tree->nodeKey(index);
            if (!key.startsWith(zym::kKeyEmail))
                continue;
            const qint32 emailId = Getx_KeyID(key, zym::kKeyEmail);
            const zym::Result<QList<QVariantMap>> rows =
                email->query(QStringLiteral("SELECT FiledStatusID FROM Email WHERE EmailID = ?"), {emailId});
            // Junk and personal mail leaves Email altogether when it is filed.
            if (rows && (rows.value().isEmpty() ||
                         intValue(rows.value().first().value(QStringLiteral("FiledStatusID"))) == 2))
                filed << emailId;
        }
        for (qint32 emailId : filed)
            zTree_RemoveEmailNode(tree, emailId);
    }
}

void zTree_RemoveNodeByKey(zym::KeyedTree &tree, const QString &key)
{
    const int index = tree.indexOfKey(key);
    if (index != 0 && tree.parentIndex(index) != 0)
        tree.removeNode(index);
}

void zListView1_Reload(zym::FilingForm &form, qint32 nFiledStatusID)
{
    form.listView1().model().clearRows();
    Filer_EmailList_Refresh(form, gnSelInOutID, nFiledStatusID);
    Filer_ListView1_Load_Emails(form, gnSelInOutID, nFiledStatusID);
}
