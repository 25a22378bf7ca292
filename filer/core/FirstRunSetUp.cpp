// FirstRunSetUp: new-PC and new-site set-ups, data set-up, demonstration data, and the search for the data folder.
#include "filer/core/FirstRunSetUp.h"

#include "filer/core/DataFiles.h"
#include "filer/core/EmailSchemaUpgrade.h"
#include "filer/core/FilerAgentControl.h"
#include "filer/core/FilerRecordRoutines.h"
#include "filer/core/FilerSettings.h"
#include "filer/core/Globals.h"
#include "filer/core/Logon.h"
#include "filer/core/MailboxFieldValue.h"
#include "filer/core/MailboxUserGets.h"
#include "filer/core/ParamTable.h"
#include "filer/core/RecordHelpers.h"
#include "filer/core/SqlExecute.h"

#include "common/FileHelpers.h"
#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/ParamStore.h"
#include "common/ValueHelpers.h"
#include "common/ZymAgentIni.h"

#include <QDate>
#include <QDateTime>
#include <QDir>

namespace {

// Data that holds this many e-mails or more is live, whatever its mark says.
constexpr qint64 kLiveEmailCount = 100;

// One row of the defaults table. zSetUpData_Params turns the name into a QString, and the value
// keeps its own type, so -1 and 15 go to Set_Param as numbers and the folder name as text.
struct ParamDefault {
    const char *name;
    QVariant value;
};

// Flags as the Param table keeps them: -1 on, 0 off.
const ParamDefault kParamDefaults[] = {
    {"ZymTimerActivatedYN", -1},
    {"ZymTimerIntervalMinutes", 15},
    {"SingleOutlookProfile", -1},
    {"StandAloneYN", -1},
    {"HostedExchangeYN", 0},
    {"OutlookPSTYN", 0},
    {"ExchangeServerYN", 0},
    {"ActivateStaffGroupYN", 0},
    {"UseDescriptorInFileNameYN", 0},
    {"FileToOutlookYN", -1},
    {"FileToOutlookPrivateFolderYN", -1},
    {"FileToExploreYN", -1},
    {"FileToCRMYN", -1},
    {"FileToJobYN", -1},
    {"FileToClientJobYN", -1},
    {"FileToJobStaffGroupYN", 0},
    {"FileToProspectYN", -1},
    {"FileToSupplierYN", -1},
    {"FileToAllCo", -1},
    {"CompanyID_Internal", 1},
    {"Explore_File_InternalYN", -1},
    {"ExploreFolderName_Mail_Internal", QStringLiteral("Internal")},
};

// Turns a Null Param into an empty text, which createFolderAndParent takes as "no folder set" and
// skips.
QString paramText(const QString &name) { return zym::valueText(Nz(Get_Param(name), QString())); }

// A field of the mailbox's row holds nothing (Null or an empty text); false when it could not be read.
bool mailboxFieldUnset(qint32 mailboxId, const QString &field)
{
    // A failed reading gives the empty value and so answers false, which makes zSetUpData_Mailbox
    // leave the field alone. The text is not trimmed here, so a field of only spaces counts as
    // set, unlike in zSetUpData_Params.
    const QVariant value = prmGetf_Mailbox_FieldValue2(mailboxId, field);
    return !zym::isEmptyValue(value) && zym::valueText(value).isEmpty();
}

void createFolderAndParent(const QString &folder)
{
    if (folder.isEmpty())
        return;
    // The parent goes first so that it is there when the folder itself is made: for
    // /srv/docs/company, /srv/docs comes before company.
    Folder_CreatePath(fleGet_ParentFolder(folder));
    Folder_CreatePath(folder);
}

} // namespace

// The log-on must come first: it fills gnMailboxID, which zSetUpData checks and the import is
// given. The result carries no step's outcome; a caller who needs to know whether a mailbox was
// found has to look at gnMailboxID.
bool zNewPC_SetUp()
{
    ShowMessage(true, QStringLiteral("Setting Demo File Defaults..."));
    zLogon_Auto();
    zSetUpData();
    ShowMessage(true, QStringLiteral("Importing emails..."));
    zym::FilerAgentControl::current().ZymAgent_Import(gnMailboxID, true);
    ShowMessage(false);
    return true;
}

// Unlike zNewPC_SetUp this does not log on; it works on the gnMailboxID that an earlier log-on
// left, and runs neither the folder set-up nor the Param defaults.
bool zNewSite_SetUp()
{
    zym::FilerAgentControl &agent = zym::FilerAgentControl::current();
    ShowMessage(true, QStringLiteral("Setting new Mailbox..."));
    ShowMessage(true, QStringLiteral("Setting Up Data - Mailbox..."));
    zSetUpData_Mailbox(gnMailboxID);
    ShowMessage(true, QStringLiteral("Setting Up Task Scheduler..."));
    // This Param is separate from the mailbox's own ZymTimerOnYN, which zSetUpData_Mailbox may
    // just have switched on. With the Param off, or with no mailbox, no task is set but the import
    // below is still started.
    if (zym::paramSwitch(zym::switches::kZymTimerActivatedYN) && gnMailboxID != 0)
        agent.ZymAgent_TaskSetOrDelete(true);
    ShowMessage(true, QStringLiteral("Importing emails..."));
    agent.ZymAgent_Import(gnMailboxID, true);
    ShowMessage(false);
    return true;
}

void zSetUpData()
{
    // None of the steps below takes the mailbox number, yet without a mailbox the whole set-up is
    // refused, so folders and Params stay as they are until a log-on has succeeded.
    if (gnMailboxID == 0) {
        ShowErr(QStringLiteral("No Mailbox is connected yet to your Windows User ID"));
        return;
    }
    ShowMessage(true, QStringLiteral("Setting Up Data.."));
    ShowMessage(true, QStringLiteral("Setting Up Data - Paths..."));
    // Running this before zSetUpData_Params loses nothing, as kParamDefaults holds neither of the
    // two document folder Params.
    zSetUpData_Paths();
    ShowMessage(true, QStringLiteral("Setting Up Data Structure..."));
    zDBStructure_Upgrade(false);
    ShowMessage(true, QStringLiteral("Setting Up Data - Parameters..."));
    zSetUpData_Params();
}

void zClearLocalTables()
{
    // The tests run from left to right, so the user is asked only when the mark is on and the
    // count is low: 99 e-mails still lead to the question, 100 do not. The mark is taken off after
    // the deletes, so a run broken off halfway leaves it on and the next call can ask again.
    if (zym::isDemonstrationData() && Getf_RecordCount_DB(EmailDB(), QStringLiteral("Email")) < kLiveEmailCount &&
        ShowConfirm(QStringLiteral("This installation still holds the demonstration e-mails and actions. "
                                   "Clear them before your own mail is imported?"))) {
        // Email comes last, so that a stop between two deletes leaves no detail rows behind whose
        // e-mail is gone. The names are joined into the statement because SQL cannot bind a table
        // name as a parameter. The action tables below follow the same order.
        for (const char *table : {"EmailFolder", "EmailCompanyContact", "EmailFile", "Email"})
            DB_Email_Execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        for (const char *table : {"ActionFile", "ActionCompanyContact", "Action"})
            DB_Action_Execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        // An e-mail file may lack this table, and a DELETE on a missing table would fail.
        if (Getf_TableExistsYN(EmailDB(), QStringLiteral("zmtMailboxGroup")))
            DB_Email_Execute(QStringLiteral("DELETE FROM zmtMailboxGroup"));
        // What is imported from now on is the office's own mail.
        Set_Param(zym::kDemoDataParam, 0);
    }
    // Runs in every case, also when the data is live or the user answered no.
    zym::FilerRecordRoutines::current().Update_PrimaryGroupID(0, 0);
}

void zSetUpData_Paths()
{
    createFolderAndParent(paramText(QStringLiteral("DocPathCompany")));
    createFolderAndParent(paramText(QStringLiteral("DocPathJob")));
}

void zSetUpData_Params()
{
    // This switch lives in the ini file and not in the Param table, so it is checked on its own
    // before the loop.
    if (Get_ParamINI(QString(), QString(), zym::ini::kParams, zym::ini::kActivateLoggingYN).isEmpty())
        Set_ParamINI(QString(), zym::ini::kParams, zym::ini::kActivateLoggingYN, zym::ini::kNo);
    for (const ParamDefault &setting : kParamDefaults) {
        const QString name = QLatin1String(setting.name);
        const QVariant current = Get_Param(name);
        // A reading that failed has been reported; nothing is written over a value not seen.
        if (zym::isEmptyValue(current) || !zym::valueText(current).trimmed().isEmpty())
            continue;
        // Reached only for a Null or blank Param. A ZymTimerActivatedYN stored as 0 has the text
        // "0", so it is kept and not turned back to -1.
        Set_Param(name, setting.value);
    }
}

void zSetUpData_Mailbox(qint32 mailboxId)
{
    if (mailboxId == 0)
        return;
    // The switch and its interval go together: a mailbox whose interval was never set has never
    // had its timer set up, while a switch that is off may be a user's choice.
    if (mailboxFieldUnset(mailboxId, QStringLiteral("ZymTimerIntervalMinutes"))) {
        // The switch is written before the interval because the interval is what marks the timer
        // as set up: if the run stops between the two, the next one finds the interval unset and
        // writes both.
        prmSet_Mailbox_FieldValue(mailboxId, QStringLiteral("ZymTimerOnYN"), true);
        prmSet_Mailbox_FieldValue(mailboxId, QStringLiteral("ZymTimerIntervalMinutes"), 15);
    }
    // The start is midnight of the day before: a set-up on 10 March at 14:30 stores 9 March 00:00,
    // so the whole of yesterday is included.
    if (mailboxFieldUnset(mailboxId, QStringLiteral("EmailActionLink_StartDate")))
        prmSet_Mailbox_FieldValue(mailboxId, QStringLiteral("EmailActionLink_StartDate"),
                                  QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0)));
    if (mailboxFieldUnset(mailboxId, QStringLiteral("EmailListAgeDays")))
        prmSet_Mailbox_FieldValue(mailboxId, QStringLiteral("EmailListAgeDays"), 90);
    if (mailboxFieldUnset(mailboxId, QStringLiteral("MailboxPassword")))
        prmSet_Mailbox_FieldValue(mailboxId, QStringLiteral("MailboxPassword"), QStringLiteral(""));
}

void zSetDefaultPaths()
{
    // A data file that can be reached ends the search, so a working setting is never replaced by
    // another copy found elsewhere.
    if (File_Exists(prmGetf_DataFileRef()))
        return;
    // Only the folder is searched for; the file name stays the one the settings give. When nothing
    // is found, both ini keys keep their values.
    const QString found = Getf_DataDrive(zym::kDefaultDataFolder, prmGetf_DataFileName());
    if (found.isEmpty())
        return;
    // The value is a folder with its closing "/" and no file name, such as /srv/velto/data/, and
    // both keys get the same one.
    Set_ParamINI(QString(), zym::ini::kDataLink, zym::ini::kDataFilePath, found);
    Set_ParamINI(QString(), zym::ini::kDataLink, zym::ini::kZymDataPath, found);
}

QString Getf_DataDrive(const QString &folder, const QString &file)
{
    // Without a file name the test below would look at the bare folder instead of a data file.
    if (file.isEmpty())
        return QString();
    for (QString base : zym::dataSearchFolders()) {
        // The folder brings its own leading "/", so those at the end of the base are cut: "/mnt/"
        // gives /mnt/velto/data/, and the root "/" becomes empty and gives /velto/data/.
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        const QString candidate = base + folder;
        // Folder and file are joined without a separator, so the folder passed in must end with
        // "/".
        if (File_Exists(candidate + file))
            return candidate;
    }
    return QString();
}

namespace zym {

// The order matters, as Getf_DataDrive stops at the first hit. A setting of "/data; shared;/srv"
// gives /data and /srv: blanks are trimmed and the relative entry is dropped.
QStringList dataSearchFolders()
{
    QStringList folders;
    const QString setting = Get_ParamINI(QString(), QString(), ini::kDataLink, kDataSearchFolders);
    for (const QString &entry : setting.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString folder = entry.trimmed();
        // A relative folder would depend on where the program was started from.
        if (folder.startsWith(QLatin1Char('/')))
            folders.append(folder);
    }
    // The built-in places replace the setting only when no full path is left in it; they are never
    // added to a list the user gave.
    if (folders.isEmpty())
        folders = {QStringLiteral("/mnt"), QStringLiteral("/media"), QStringLiteral("/srv"), QDir::homePath(),
                   QStringLiteral("/")};
    return folders;
}

// Every doubtful case answers false, because a true lets zClearLocalTables offer to delete: no
// open data file, a failed reading, a missing row, or a text that is neither "True" nor a number.
bool isDemonstrationData()
{
    Database *mainData = CurrentDB();
    if (!mainData)
        return false;
    // Read without adding the row: a real office's Param table stays as it is.
    const Result<std::optional<QVariant>> mark = ParamStore::read(*mainData, kDemoDataParam);
    if (!mark || !mark.value().has_value())
        return false;
    const QString text = valueText(*mark.value()).trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    // Both 1 and -1 count as marked; the 0 that zClearLocalTables writes does not.
    const std::optional<double> number = strictNumber(text);
    return number.has_value() && *number != 0;
}

} // namespace zym
