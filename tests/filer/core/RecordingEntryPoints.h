// RecordingEntryPoints: the filer's entry points for tests: each call is recorded, and the checks answer as the test says.
#pragma once

#include "filer/core/FilerAgentControl.h"
#include "filer/core/FilerMailStoreChecks.h"
#include "filer/core/FilerRecordRoutines.h"
#include "filer/core/FilerWindows.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace zym::test {

// The filer's windows, mail-store checks, agent control and record routines in one recording,
// so that a test sees the order of all their calls. Calls are recorded as text: the entry point's
// name and, where it has any, its arguments in brackets ("emTest_MailboxLink(3)",
// "showFrmParams(modal)", "ZymAgent_Import(3, auto)"). The record dialogs record the id they open
// on (gnEditMailboxID, gnEditUserIDNo).
class RecordingEntryPoints : public FilerWindows,
                             public FilerMailStoreChecks,
                             public FilerAgentControl,
                             public FilerRecordRoutines {
public:
    // Makes this recording current for all four while it lives (as the program does with its own);
    // the ones current before come back when it goes.
    RecordingEntryPoints();
    ~RecordingEntryPoints() override;
    RecordingEntryPoints(const RecordingEntryPoints &) = delete;
    RecordingEntryPoints &operator=(const RecordingEntryPoints &) = delete;

    // Answers in order; when a list runs out the check succeeds.
    QList<bool> sessionObject;
    QList<bool> mailboxLink;
    bool rdoSession = true;
    bool profileRead = true;
    OutlookSettings profile;
    // What an import answers, after doing what the test gives it to do in the agent's place.
    bool importEndsWell = true;
    std::function<void(qint32 mailboxId)> importDoes;

    QStringList calls;

    Status emTest_SessionObject() override;
    bool emTest_MailboxLink(qint32 mailboxId) override;
    bool emTest_RDOSession(qint32 mailboxId) override;
    bool emGetf_OutlookSettings(OutlookSettings &settings) override;
    bool emMessages_ImportFolders_Create(qint32 mailboxId) override;
    bool ZymAgent_Import(qint32 mailboxId, bool fAuto) override;
    void ZymAgent_FileAll(qint32 mailboxId) override;
    void ZymAgent_TaskSetOrDelete(bool on) override;
    void showMDIForm1() override;
    void Filer_ShowAdminMenu() override;
    void showFrmFiler() override;
    void showFrmMailbox_Edit() override;
    void showFrmUser_Edit() override;
    void Update_PrimaryGroupID(qint32 companyId, qint32 groupId) override;
    void showFrmParams(bool modal) override;
    void showFrmOptions(bool modal) override;
    void showFrmOptionsMy(bool modal) override;
    void zShow_HelpOverview() override;
    void zShow_VideoHelp() override;
    void zCheckAndSetAllocations(bool confirm) override;
    void zNewRecords_TakeAwayStray() override;
    void ShowBannerPage() override;
    void ShowAlertMessageOrFile() override;

private:
    FilerWindows *m_previousWindows = nullptr;
    FilerMailStoreChecks *m_previousMailStore = nullptr;
    FilerAgentControl *m_previousAgentControl = nullptr;
    FilerRecordRoutines *m_previousRecords = nullptr;
};

} // namespace zym::test
