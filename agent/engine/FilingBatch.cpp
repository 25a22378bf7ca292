// FilingBatch: the database writes of several filings held in one transaction of the e-mail data file, with the files they moved flushed once before it commits.
#include "agent/engine/FilingBatch.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/engine/FileOne.h"
#include "agent/engine/FilingPlan.h"
#include "common/Messages.h"
#include "common/OfficeFolders.h"
#include "common/RecordHelpers.h"
#include "common/WriteScope.h"
#include "platform/db/Database.h"
#include "platform/files/FileOps.h"

#include <QFile>
#include <QFileInfo>

#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace zym {

namespace {

FilingBatch *g_open = nullptr;

} // namespace

FilingBatch::FilingBatch(Database &email) : m_email(email)
{
    g_open = this;
    begin();
}

FilingBatch::~FilingBatch()
{
    (void)commit();
    dropOldTexts();
    m_scope.reset();
    m_lookups.reset();
    dropSparePlans();
    g_open = nullptr;
}

FilingBatch *FilingBatch::current() { return g_open; }

const QStringList &FilingBatch::officeBases()
{
    if (!m_officeBases)
        m_officeBases = officeBaseFolders();
    return *m_officeBases;
}

Result<files::FolderHandle> FilingBatch::sourceFolder(const QString &folder)
{
    if (const auto open = m_sourceFolders.constFind(folder); open != m_sourceFolders.constEnd())
        return open.value();
    ZYM_TRY_ASSIGN(const files::FolderHandle opened, openOfficeFolder(folder, officeBases()));
    m_sourceFolders.insert(folder, opened);
    return opened;
}

QStringList FilingBatch::filingOfficeBases() { return g_open ? g_open->officeBases() : officeBaseFolders(); }

void FilingBatch::begin()
{
    m_lookups = std::make_unique<MainLookupMemo>();
    m_scope = std::make_unique<WriteScope>(m_email);
    m_age.start();
    m_emails = 0;
    m_locked = false;
}

void FilingBatch::nextEmail()
{
    if (m_emails >= kMostEmails || (m_emails > 0 && m_age.elapsed() >= kMostMilliseconds))
        (void)commit();
    ++m_emails;
    if (m_locked)
        return;
    // A failure shows in the e-mail's own writes, which report it.
    m_locked = m_scope->lockFileOf(QStringLiteral("Email")).ok();
}

void FilingBatch::keepPlan(const QString &planPath, const QStringList &folders)
{
    if (!m_plans.contains(planPath))
        m_plans << planPath;
    for (const QString &folder : folders)
        if (!m_folders.contains(folder))
            m_folders << folder;
}

void FilingBatch::keepUntilFlushed(const QString &oldText)
{
    m_flushedAway << oldText;
    const QString folder = QFileInfo(oldText).path();
    if (!m_folders.contains(folder))
        m_folders << folder;
}

void FilingBatch::linkJobContact(qint32 emailId) { m_jobContacts << emailId; }

void FilingBatch::dropOldTexts()
{
    if (m_dropping.joinable())
        m_dropping.join();
}

Status FilingBatch::save()
{
    // The links only add what is missing, so written ahead of the e-mails they stand the same
    // when the e-mails' commit fails and the next run files them again.
    if (!m_jobContacts.isEmpty()) {
        if (Database *main = CurrentDB()) {
            WriteScope links(*main);
            JobCompanyContact_Append(m_jobContacts);
            if (Status linked = links.commit(); !linked)
                ShowErr(QStringLiteral("DB_Execute:- ") + linked.errorText());
        }
    }
    // One flush for each file system that the moved files and their plans lie on.
    std::set<dev_t> flushed;
    for (const QString &folder : std::as_const(m_folders)) {
        struct stat st;
        if (::stat(QFile::encodeName(folder).constData(), &st) == 0 && !flushed.insert(st.st_dev).second)
            continue;
        ZYM_TRY(files::flushFileSystem(folder));
    }
    // The old texts go on a thread of their own: deleting a large file takes the system a while,
    // and one that is left (the run ends first) lies in a Maildir's tmp folder, where no reader
    // takes it for a message.
    // A batch that flushed no old text (its e-mails were all left as they were) starts no thread.
    dropOldTexts();
    if (!m_flushedAway.isEmpty()) {
        m_dropping = std::thread([texts = std::move(m_flushedAway)] {
            for (const QString &oldText : texts)
                ::unlink(QFile::encodeName(oldText).constData());
        });
        m_flushedAway.clear();
    }
    ZYM_TRY(m_scope->commit());
    for (const QString &plan : finishFilingPlans(m_plans))
        ShowErr(QStringLiteral("Cannot delete the finished filing plan %1").arg(plan));
    return Ok();
}

Status FilingBatch::saveNow()
{
    const Status saved = commit();
    // The e-mail under way counts in the batch that follows.
    m_emails = 1;
    m_locked = m_scope->lockFileOf(QStringLiteral("Email")).ok();
    return saved;
}

Status FilingBatch::commit()
{
    const int emails = m_emails;
    const Status saved = save();
    if (!saved)
        ShowErr(QStringLiteral("The filing of the last %1 e-mail(s) could not be saved: %2. They stay ready to file, and "
                               "the next run files them.")
                    .arg(emails)
                    .arg(saved.errorText()));
    // A failed batch is rolled back whole; its plans stay for the next run.
    m_scope.reset();
    m_lookups.reset();
    m_plans.clear();
    m_folders.clear();
    m_flushedAway.clear();
    m_jobContacts.clear();
    begin();
    return saved;
}

const QList<LeftPlanSource> &FilingBatch::leftPlanSources()
{
    if (!m_leftPlanSources)
        m_leftPlanSources = sourcesOfLeftPlans();
    return *m_leftPlanSources;
}

} // namespace zym
