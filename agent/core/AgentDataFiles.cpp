// AgentDataFiles: where the agent's data files lie, how a failed opening ends the run, and the work database from its template.
#include "agent/core/AgentDataFiles.h"

#include "agent/core/AgentFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentLog.h"
#include "agent/core/AgentSettings.h"
#include "agent/core/RunStop.h"

#include "common/FileHelpers.h"
#include "common/Log.h"
#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/SystemHelpers.h"
#include "common/ZymAgentIni.h"

#include "platform/ui/UiServices.h"

namespace {

using zym::DatabaseKind;

double &templatePause()
{
    static double seconds = 7.0;
    return seconds;
}

std::unique_ptr<zym::Database> &mailboxHandle()
{
    static std::unique_ptr<zym::Database> handle;
    return handle;
}

QString tempFileName() { return Get_ParamINI(QString(), QString(), zym::ini::kDataLink, zym::ini::kTempFileName); }

QString workFilePath()
{
    const QString name = tempFileName();
    return name.isEmpty() ? QString() : Get_AppPath() + name;
}

// A workstation without its work database gets a fresh copy of the template that lies, under the
// same name, in the code folder.
void prepareWorkFile(const QString &path)
{
    if (File_Exists(path))
        return;
    if (File_Copy(prmGetf_CodeFilePath() + tempFileName(), path))
        zWait(templatePause());
}

zym::DataFileRules agentRules()
{
    zym::DataFileRules rules;
    rules.path = [](DatabaseKind kind) {
        switch (kind) {
        case DatabaseKind::Main:
            return prmGetf_DataFileRef();
        case DatabaseKind::Email:
            return prmGetf_EmailDataFileRef2();
        case DatabaseKind::Action:
            return prmGetf_ActionDataFileRef();
        case DatabaseKind::Work:
            break;
        }
        return workFilePath();
    };
    rules.beforeOpen = [](DatabaseKind kind, const QString &path) {
        if (kind == DatabaseKind::Work)
            prepareWorkFile(path);
    };
    return rules;
}

// The main and the action file hold what every step of a run reads and writes.
void dataFileFailed(const QString &path, const zym::Error &error)
{
    // Set first: the report's own log line asks for the user, whose lookup must not try the file again.
    gfDBOpenFailedYN = true;
    if (zym::dbErrorKind(error) != zym::DbErrorKind::FileLocked)
        ShowErr(error.text);
    LogIt(QStringLiteral("Failed open database - ") + path);
    Run_RequestStop(QStringLiteral("the data file ") + path + QStringLiteral(" could not be opened"));
}

zym::Database *runHandle(DatabaseKind kind)
{
    zym::DataFileRegistry &files = zym::agentDataFiles();
    if (zym::Database *open = files.cached(kind))
        return files.handle(kind).valueOr(open);
    if (gfDBOpenFailedYN)
        return nullptr;
    zym::Result<zym::Database *> handle = files.handle(kind);
    if (!handle) {
        dataFileFailed(kind == DatabaseKind::Main ? prmGetf_DataFileRef() : prmGetf_ActionDataFileRef(), handle.error());
        return nullptr;
    }
    return handle.value();
}

// The e-mail and work databases report in a plain box naming the handle.
zym::Database *reportedHandle(DatabaseKind kind, const QString &handleName)
{
    zym::Result<zym::Database *> handle = zym::agentDataFiles().handle(kind);
    if (!handle) {
        zym::UiServices::current().message(handle.errorText() + QLatin1Char(' ') + handleName);
        return nullptr;
    }
    return handle.value();
}

} // namespace

zym::Database *CurrentDB() { return runHandle(DatabaseKind::Main); }

std::unique_ptr<zym::Database> CurrentDB_NewHandle()
{
    if (gfDBOpenFailedYN)
        return nullptr;
    zym::Result<std::unique_ptr<zym::Database>> opened = zym::agentDataFiles().openSeparate(DatabaseKind::Main);
    if (!opened) {
        dataFileFailed(prmGetf_DataFileRef(), opened.error());
        return nullptr;
    }
    return std::move(opened).value();
}

zym::Database *CurrentDB_Lookup() { return gfDBOpenFailedYN ? nullptr : CurrentDB(); }

zym::Database *ActionDB() { return runHandle(DatabaseKind::Action); }

zym::Database *EmailDB() { return reportedHandle(DatabaseKind::Email, QStringLiteral("EmailDB()")); }

zym::Database *TempDB()
{
    zym::Database *work = reportedHandle(DatabaseKind::Work, QStringLiteral("TempDB()"));
    if (work)
        gsTempDBFile = work->path();
    return work;
}

QString prmGetf_TempDataFileRef() { return workFilePath(); }

zym::Database *MailboxDB()
{
    std::unique_ptr<zym::Database> &handle = mailboxHandle();
    if (handle)
        return handle.get();
    const QString path = prmGetf_MailboxDataFileRef();
    if (!File_ExistsYN1(path))
        zym::UiServices::current().message(QStringLiteral("Mailbox Data File: ") + path + QStringLiteral(" does not exist!!"));
    zym::Result<std::unique_ptr<zym::Database>> opened = zym::agentDataFiles().openSeparate(DatabaseKind::Email);
    if (!opened) {
        ShowErr(QStringLiteral("MailboxDB() error on file ") + path + QStringLiteral(": Error: ") + opened.errorText());
        return nullptr;
    }
    handle = std::move(opened).value();
    return handle.get();
}

namespace zym {

DataFileRegistry &agentDataFiles()
{
    // Never destroyed: the program closes its handles at its end (closeAgentDataFiles), and a
    // registry torn down after the application object would outlive Qt's connection list.
    static DataFileRegistry *registry = new DataFileRegistry(agentRules());
    return *registry;
}

void closeAgentDataFiles()
{
    mailboxHandle().reset();
    agentDataFiles().releaseAll();
}

void setAgentWorkTemplatePause(double seconds) { templatePause() = seconds; }

} // namespace zym
