// FilerServices: the filer's message service and log writer.
#include "filer/core/FilerServices.h"

#include "filer/core/DataFiles.h"
#include "filer/core/FilerDataSource.h"
#include "filer/core/FilerSettings.h"
#include "filer/core/FilerStartUp.h"
#include "filer/core/Globals.h"

#include "common/FileHelpers.h"
#include "common/LogWriter.h"
#include "common/MessageService.h"
#include "common/Messages.h"
#include "common/ProgramRules.h"

#include "platform/process/DesktopOpener.h"

namespace zym {

namespace {

MessageService &filerMessages()
{
    static MessageService service;
    return service;
}

LogWriter &filerLog()
{
    static LogWriter writer;
    return writer;
}

} // namespace

void installFilerServices()
{
    MessageRules rules;
    rules.errorCounter = &gnErrorCount;
    filerMessages().setRules(rules);
    MessageService::setCurrent(&filerMessages());

    LogSettings log;
    log.enabled = [] { return gfLoggingYN; };
    log.logFile = [] {
        // Fixed at the first line of the run: a changed setting takes effect at the next start.
        if (gsLogFile.isEmpty())
            gsLogFile = prmGetf_LogFilePath(1) + prmGetf_LogFileName();
        return gsLogFile;
    };
    log.logFolder = [] { return prmGetf_LogFilePath(1); };
    log.logFileName = [] { return prmGetf_LogFileName(); };
    log.userIdNo = [] { return static_cast<qint64>(FilerDataSource::current().currentUserIdNo()); };
    filerLog().setSettings(log);
    LogWriter::setCurrent(&filerLog());

    setFileHelperRules(FileHelperRules());

    // A file or folder the desktop could not open (no program for ".eml" files, say) is said in a
    // box, like any other error, not only on the error output.
    DesktopOpener::setFailureReport([](const QString &text) { ShowErr(text); });

    ProgramRules program = filerProgramRules();
    // Set_Param checks that a main data file is set, and keeps its path for the start-up's checks.
    program.mainFileForParamWrites = [] {
        if (gsDataFile.isEmpty())
            gsDataFile = prmGetf_DataFileRef(true);
        return gsDataFile;
    };
    // The one failure the shared code ends a run for here is a work file that cannot be used and
    // cannot be replaced: the filing screen has nothing to show its list in, and the report said why.
    program.endRun = [](const QString & /*reason*/) { zQUIT_2(); };
    program.holdsWorkFileAlone = [](const QString &workFile) { return filerHoldsWorkFile(workFile); };
    installProgramRules(std::move(program));
}

} // namespace zym
