// FilingBatch: the database writes of several filings held in one transaction of the e-mail data file, with the files they moved flushed once before it commits.
#pragma once

#include "common/FilingPlanText.h"
#include "platform/base/Result.h"
#include "platform/files/FolderHandle.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <thread>

namespace zym {

class Database;
class MainLookupMemo;
class WriteScope;

// While a batch is open, everything filing writes goes through the e-mail data file's handle
// inside one transaction: the e-mail rows, and the action data file's rows through its attached
// schema. Each e-mail's own writes stay savepoints or single statements, so an e-mail that fails
// undoes only its own part. The transaction commits once the batch holds kMostEmails e-mails or
// has been open kMostMilliseconds, so the filer's users never wait long for the files. The
// companies, contacts and groups the filings look up are read once per batch (MainLookupMemo).
//
// Before the commit names them, the files that the e-mails moved and their filing plans are
// flushed to the disk with one flush per file system; the plans are deleted only after the
// commit. A run stopped before the commit leaves the plans, and the next run finishes each e-mail
// from its plan and files it once.
class FilingBatch {
public:
    static constexpr int kMostEmails = 100;
    static constexpr qint64 kMostMilliseconds = 500;

    // Opens the batch on the e-mail handle and makes it the open one; batches do not nest (open
    // one only where current() gives none). The file is locked for writing by the first e-mail
    // (nextEmail), before anything of the batch is read.
    explicit FilingBatch(Database &email);
    // Commits what is still open.
    ~FilingBatch();

    FilingBatch(const FilingBatch &) = delete;
    FilingBatch &operator=(const FilingBatch &) = delete;

    // The batch open now; nullptr outside one.
    static FilingBatch *current();

    // Called before each e-mail, before it reads anything: commits the e-mails before it once the
    // batch is full or old enough, counts this one, and takes the file's write lock where the batch
    // has none yet, waiting (up to the busy timeout) for another program that writes the file. A
    // batch that read first and then wrote would find a filer's write under way and fail at once,
    // each of its e-mails in turn, as SQLite never waits to turn a read lock into a write lock.
    void nextEmail();

    // The plan at planPath stays until the commit; the folders the plan moved files into are
    // flushed before it.
    void keepPlan(const QString &planPath, const QStringList &folders);
    // The file at oldText (a message's text before filing changed it, kept while the new text is
    // left to the system's write-back) is deleted once the flush before the commit is done; a
    // flush that fails leaves it.
    void keepUntilFlushed(const QString &oldText);
    // The e-mail's job and contact are linked (JobCompanyContact) before the commit.
    void linkJobContact(qint32 emailId);

    // Flushes the moved files, links the job contacts, commits and deletes the finished plans;
    // reports a failure itself. The batch stays open for further e-mails.
    Status commit();
    // The same in the middle of an e-mail, for a record that must be on the disk before its next
    // step (the copy of a move across file systems, known to the rows before it takes its name):
    // the e-mail goes on in the batch that follows, which takes the file's write lock at once.
    // Called only while no scope of the e-mail's own is open inside the batch.
    Status saveNow();

    // The office's base folders that filing moves files through (officeBaseFolders), read once
    // for all the batches of the run.
    const QStringList &officeBases();
    // Whether the unfiles the filer began for the mailbox's e-mails were finished when the run
    // began (clearFinishedFilingPlans): a filing run's e-mails were ready then, and an unfile is
    // begun only for a filed e-mail, so none of them can have one since.
    void unfilesFinished() { m_unfilesFinished = true; }
    bool unfilesWereFinished() const { return m_unfilesFinished; }

    // A holding folder the batch's e-mails take their files from, opened once for the batch from
    // the holding area with no link followed (openOfficeFolder); the e-mails' files are taken from
    // the folder that was opened, wherever it is moved meanwhile. Never a folder files are put in.
    Result<files::FolderHandle> sourceFolder(const QString &folder);
    // The same for the filing under way: the open batch's, or read now outside one.
    static QStringList filingOfficeBases();

    // The sources of the plans left in the plans' folder when the batch first asked
    // (sourcesOfLeftPlans): a file one of them takes from is that plan's e-mail's.
    const QList<LeftPlanSource> &leftPlanSources();

private:
    void begin();
    Status save();
    // Waits for the old texts of the last flush to be deleted.
    void dropOldTexts();

    Database &m_email;
    std::unique_ptr<WriteScope> m_scope;
    std::unique_ptr<MainLookupMemo> m_lookups;
    QElapsedTimer m_age;
    int m_emails = 0;
    bool m_locked = false;
    QStringList m_plans;
    QStringList m_folders;
    QStringList m_flushedAway;
    QList<qint32> m_jobContacts;
    std::thread m_dropping;
    std::optional<QStringList> m_officeBases;
    QHash<QString, files::FolderHandle> m_sourceFolders;
    std::optional<QList<LeftPlanSource>> m_leftPlanSources;
    bool m_unfilesFinished = false;
};

} // namespace zym
