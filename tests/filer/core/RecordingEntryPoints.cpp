// RecordingEntryPoints: records the entry points' calls and answers the checks from the test's lists.
#include "tests/filer/core/RecordingEntryPoints.h"

#include "filer/core/Globals.h"

namespace zym::test {

namespace {

// Stands in for the filer's windows, mail-store checks, agent control and record routines during a
// test. On construction one object becomes current for all four, so calls the filer makes through
// them end up in a single list in the order they happen. Most methods only add their line to that
// list; the checks and the import also give the answer the test has set. Answers kept in a list
// are used up one per call, and an empty list means success. The destructor puts the earlier
// objects back.
bool nextAnswer(QList<bool> &answers) { return answers.isEmpty() ? true : answers.takeFirst(); }

QString withId(const char *name, qint64 id) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(id); }

} // namespace

// Each setCurrent hands back the object it replaces, so installing this one and remembering the
// earlier one is a single step.
RecordingEntryPoints::RecordingEntryPoints()
    : m_previousWindows(FilerWindows::setCurrent(this)),
      m_previousMailStore(FilerMailStoreChecks::setCurrent(this)),
      m_previousAgentControl(FilerAgentControl::setCurrent(this)),
      m_previousRecords(FilerRecordRoutines::setCurrent(this))
{
}

// Recordings that overlap have to end in the reverse order of their making. Otherwise one that
// ends late would put back an object that is already gone.
RecordingEntryPoints::~RecordingEntryPoints()
{
    FilerWindows::setCurrent(m_previousWindows);
    FilerMailStoreChecks::setCurrent(m_previousMailStore);
    FilerAgentControl::setCurrent(m_previousAgentControl);
    FilerRecordRoutines::setCurrent(m_previousRecords);
}

Status RecordingEntryPoints::emTest_SessionObject()
{
    // Recorded before the answer is taken, so a failed check shows in the list too. With answers
    // {false, true} the first call fails, the second succeeds, and later ones succeed because the
    // list has run out.
    calls << QStringLiteral("emTest_SessionObject");
    if (nextAnswer(sessionObject))
        return {};
    return makeError(QStringLiteral("No session object"));
}

bool RecordingEntryPoints::emTest_MailboxLink(qint32 mailboxId)
{
    calls << withId("emTest_MailboxLink", mailboxId);
    return nextAnswer(mailboxLink);
}

bool RecordingEntryPoints::emTest_RDOSession(qint32 mailboxId)
{
    calls << withId("emTest_RDOSession", mailboxId);
    // One fixed answer for each call, unlike the two checks above; a test changes it by setting
    // the field between calls.
    return rdoSession;
}

bool RecordingEntryPoints::emGetf_OutlookSettings(OutlookSettings &settings)
{
    calls << QStringLiteral("emGetf_OutlookSettings");
    // The settings are handed over even when the answer is false, so a caller that ignores the
    // result still gets the profile.
    settings = profile;
    return profileRead;
}

bool RecordingEntryPoints::emMessages_ImportFolders_Create(qint32 mailboxId)
{
    calls << withId("emMessages_ImportFolders_Create", mailboxId);
    // Creating the folders cannot be made to fail here; a test can only see that it was asked for.
    return true;
}

bool RecordingEntryPoints::ZymAgent_Import(qint32 mailboxId, bool fAuto)
{
    // The line goes in before importDoes runs, so whatever that function triggers is listed after
    // the import that caused it.
    calls << QStringLiteral("ZymAgent_Import(%1, %2)").arg(mailboxId).arg(fAuto ? QStringLiteral("auto") : QStringLiteral("shown"));
    // Calling an empty std::function throws, hence the test; without one the import is only
    // recorded and answered.
    if (importDoes)
        importDoes(mailboxId);
    return importEndsWell;
}

void RecordingEntryPoints::ZymAgent_FileAll(qint32 mailboxId)
{
    calls << QStringLiteral("ZymAgent_FileAll(%1)").arg(mailboxId);
}

void RecordingEntryPoints::ZymAgent_TaskSetOrDelete(bool on)
{
    calls << QStringLiteral("ZymAgent_TaskSetOrDelete(%1)").arg(on ? QStringLiteral("on") : QStringLiteral("off"));
}

void RecordingEntryPoints::showMDIForm1() { calls << QStringLiteral("showMDIForm1"); }

void RecordingEntryPoints::Filer_ShowAdminMenu() { calls << QStringLiteral("Filer_ShowAdminMenu"); }

void RecordingEntryPoints::showFrmFiler() { calls << QStringLiteral("showFrmFiler"); }

// The dialog takes no argument, so the id is read from the global at the moment of the call. The
// caller must have set it by then.
void RecordingEntryPoints::showFrmMailbox_Edit() { calls << withId("showFrmMailbox_Edit", gnEditMailboxID); }

void RecordingEntryPoints::showFrmUser_Edit() { calls << withId("showFrmUser_Edit", gnEditUserIDNo); }

void RecordingEntryPoints::Update_PrimaryGroupID(qint32 companyId, qint32 groupId)
{
    calls << QStringLiteral("Update_PrimaryGroupID(%1, %2)").arg(companyId).arg(groupId);
}

void RecordingEntryPoints::showFrmParams(bool modal)
{
    // Both forms are marked in brackets here, while the two options dialogs below mark only the
    // modeless one and record the modal form as the bare name.
    calls << (modal ? QStringLiteral("showFrmParams(modal)") : QStringLiteral("showFrmParams(modeless)"));
}

void RecordingEntryPoints::showFrmOptions(bool modal)
{
    calls << (modal ? QStringLiteral("showFrmOptions") : QStringLiteral("showFrmOptions(modeless)"));
}

void RecordingEntryPoints::showFrmOptionsMy(bool modal)
{
    calls << (modal ? QStringLiteral("showFrmOptionsMy") : QStringLiteral("showFrmOptionsMy(modeless)"));
}

void RecordingEntryPoints::zShow_HelpOverview() { calls << QStringLiteral("zShow_HelpOverview"); }

void RecordingEntryPoints::zShow_VideoHelp() { calls << QStringLiteral("zShow_VideoHelp"); }

void RecordingEntryPoints::zNewRecords_TakeAwayStray() { calls << QStringLiteral("zNewRecords_TakeAwayStray"); }

void RecordingEntryPoints::zCheckAndSetAllocations(bool confirm)
{
    // The flag is recorded as a word: "ask" when the user is to confirm, "silent" otherwise.
    calls << QStringLiteral("zCheckAndSetAllocations(%1)").arg(confirm ? QStringLiteral("ask") : QStringLiteral("silent"));
}

void RecordingEntryPoints::ShowBannerPage() { calls << QStringLiteral("ShowBannerPage"); }

void RecordingEntryPoints::ShowAlertMessageOrFile() { calls << QStringLiteral("ShowAlertMessageOrFile"); }

} // namespace zym::test
