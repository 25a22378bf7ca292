// CopyDownDriver: whether the local copy of an application is out of date, and bringing it up to date.
#include "startup/CopyDownDriver.h"

#include "common/StringHelpers.h"
#include "platform/db/Database.h"
#include "platform/files/FileOps.h"
#include "platform/version/ProgramFile.h"
#include "platform/version/VersionReader.h"
#include "startup/CopyDownMethods.h"
#include "startup/LauncherContext.h"
#include "startup/OnLineUpdate.h"
#include "startup/ProgramStartCheck.h"
#include "startup/StagedCopy.h"
#include "common/VersionNumbers.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zym {

namespace {

const QByteArray kSqliteHeader("SQLite format 3", 16);

bool isSqliteFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(kSqliteHeader.size()) == kSqliteHeader;
}

} // namespace

CopyDownDriver::CopyDownDriver(LauncherContext &context) : m_context(context) {}

QString CopyDownDriver::localTriggerPath(const QString &localPath) const
{
    return localPath + m_context.settings().Get_TriggerFile();
}

ApplicationVersion CopyDownDriver::readApplicationVersion(const QString &path)
{
    ApplicationVersion result;
    QFile probe(path);
    if (path.isEmpty() || !probe.open(QIODevice::ReadOnly)) {
        result.error = probe.errorString();
        return result;
    }
    probe.close();
    if (!isSqliteFile(path)) {
        result.opened = true;
        result.version = readVersionMarker(path);
        result.hasVersion = true; // a program without a marker has version 0
        return result;
    }
    Result<Database> database = Database::open(path);
    if (!database) {
        result.error = database.errorText();
        return result;
    }
    result.opened = true;
    const Result<QList<QVariantMap>> rows =
        database.value().query(QStringLiteral("SELECT xVersionNo FROM xVersionNos"));
    if (!rows) {
        result.error = rows.errorText();
        return result;
    }
    result.listed = true;
    for (const QVariantMap &row : rows.value()) {
        const QString version = row.value(QStringLiteral("xVersionNo")).toString();
        if (!result.hasVersion || compareDottedVersions(version, result.version) > 0)
            result.version = version;
        result.hasVersion = true;
    }
    if (!result.hasVersion)
        result.error = QStringLiteral("The xVersionNos table holds no version.");
    return result;
}

bool CopyDownDriver::readsTriggerFile(const QString &isUpToDateMethod)
{
    bool numeric = false;
    const double methodNumber = isUpToDateMethod.trimmed().toDouble(&numeric);
    return numeric && qRound(methodNumber) != 2;
}

bool CopyDownDriver::IsUpToDate(const QString &localTriggerPath, const QString &serverTriggerPath)
{
    if (!m_context.files().File_Exists(localTriggerPath))
        return false;
    // A side whose version cannot be read is neither older nor newer: nothing is copied down, and
    // the box says which file stopped it.
    const LauncherMessages &messages = m_context.messages();
    const auto versionOf = [&messages](const QString &path) {
        const Result<QString> version = readVersionFile(path);
        if (!version && version.error().code == VersionFileNotOpened)
            messages.ShowBox(QStringLiteral("File Open Failure on ") + path + QLatin1Char('!'), true);
        else if (!version)
            messages.ShowBox(QStringLiteral("IsUpToDate() - ") + version.errorText() +
                                 QStringLiteral("; nothing is copied down."),
                             true);
        return version;
    };
    const Result<QString> local = versionOf(localTriggerPath);
    const Result<QString> server = versionOf(serverTriggerPath);
    return !local || !server || compareDottedVersions(local.value(), server.value()) >= 0;
}

bool CopyDownDriver::IsUpToDate_Method2(const QString &codeFile, const QString &serverPath, const QString &localPath,
                                        const QString &user, const QString &password, bool &workspaceError)
{
    Q_UNUSED(user);
    Q_UNUSED(password);
    workspaceError = false;
    const LauncherMessages &messages = m_context.messages();
    const QString serverFile = withSlash(serverPath) + codeFile;
    const QString localFile = withSlash(localPath) + codeFile;

    const ApplicationVersion server = readApplicationVersion(serverFile);
    if (!server.opened)
        messages.ShowBox(QStringLiteral("StartUp Error 11 - Error in opening Code File Database ") + serverFile);

    const ApplicationVersion local = readApplicationVersion(localFile);
    if (!local.opened) {
        if (m_context.files().File_Exists(localFile))
            messages.ShowBox(QStringLiteral("Error opening ") + localFile + QStringLiteral("!!  (Error Ref: Nuv122)"));
        return false;
    }
    if (server.opened && !server.hasVersion && !server.listed)
        messages.ShowBox(server.error + QStringLiteral(".\nError opening xVersionNos table on Server  - ") + serverFile);
    if (!local.hasVersion && !local.listed)
        messages.ShowBox(local.error + QStringLiteral(".\nError opening xVersionNos table on Local PC  - ") + localFile);
    if (!server.hasVersion || !local.hasVersion) {
        const QString error = !server.hasVersion ? server.error : local.error;
        messages.ShowBox(error + QLatin1Char('\n') + QStringLiteral("Error at Version Check - Method 2.  Stage 4"));
        return false;
    }
    const int compared = compareDottedVersions(local.version, server.version);
    // A local program of the server's version is up to date only while it starts: a copy that was
    // put in place while the server's was still being written carries the new version and crashes.
    // Starting it with its version query costs a moment; comparing it with the server's bytes would
    // read the whole program off the share at every start.
    if (compared == 0 && !local.listed && !server.listed) {
        if (const std::optional<QString> refused = checkLocalProgram(localPath, codeFile)) {
            messages.LogWarning(*refused + QStringLiteral(" It is copied down again."));
            return false;
        }
    }
    return compared >= 0;
}

std::optional<QString> CopyDownDriver::checkLocalProgram(const QString &localPath, const QString &codeFile) const
{
    const ProgramStartCheck check = startCheckTelling(m_context, QStringLiteral("Checking the program %1 before it starts..."));
    const std::optional<StagedCopy::Refusal> refused =
        StagedCopy(localPath).checkInPlace({codeFile}, [&check](const QList<StagedCopy::Staged> &files, const QString &scratch) {
            return check.checkAll(files, scratch);
        });
    // A local folder with no room for the check says nothing about the program.
    if (refused && refused->index >= 0)
        return refused->reason;
    return std::nullopt;
}

QString CopyDownDriver::crashMarkPath(const QString &localPath, const QString &codeFile)
{
    return withSlash(localPath) + QLatin1Char('.') + QFileInfo(codeFile).fileName() + QStringLiteral(".crashed");
}

void CopyDownDriver::noteCrashedRun(const QString &localPath, const QString &codeFile, const QString &how)
{
    QSaveFile mark(crashMarkPath(localPath, codeFile));
    if (mark.open(QIODevice::WriteOnly)) {
        mark.write(how.toUtf8() + '\n');
        (void)mark.commit();
    }
}

bool CopyDownDriver::crashedProgramHolds(const QString &serverPath, const QString &localPath, const QString &codeFile) const
{
    const QString localFile = withSlash(localPath) + codeFile;
    const QString serverFile = withSlash(serverPath) + codeFile;
    std::optional<QString> why;
    if (const Status whole = checkProgramWhole(localFile); !whole)
        why = whole.errorText();
    else
        why = checkLocalProgram(localPath, codeFile);
    if (!why && files::fileExists(serverFile) && !files::sameContent(localFile, serverFile))
        why = QStringLiteral("The program \"%1\" is not the server's copy \"%2\".").arg(localFile, serverFile);
    if (!why)
        return true;
    m_context.messages().LogWarning(QStringLiteral("The program \"%1\" ended abnormally at its last run. ").arg(localFile) +
                                    *why + QStringLiteral(" It is copied down again."));
    return false;
}

void CopyDownDriver::Get_CopyDownMsgs(QString &complete, QString &failed, bool display)
{
    const StartUpSettings &settings = m_context.settings();
    const QString announcement = settings.Get_Message(QStringLiteral("msgCodeFileToBeCopiedDown"));
    complete = settings.Get_Message(QStringLiteral("msgInstallationComplete"));
    failed = settings.Get_Message(QStringLiteral("msgInstallationFailed"));
    if (!announcement.isEmpty() && display)
        m_context.messages().ShowWarning(announcement);
}

void CopyDownDriver::CopyDown_OnLine(const QString &serverPath, const QString &localPath, const QString &codeFile,
                                     const QString &user, const QString &password, bool onLine, bool release)
{
    Q_UNUSED(serverPath);
    Q_UNUSED(localPath);
    Q_UNUSED(codeFile);
    Q_UNUSED(user);
    Q_UNUSED(password);
    Q_UNUSED(release);
    if (m_context.messages().debugMode())
        m_context.messages().ShowBox(QStringLiteral("On Line YN: ") + (onLine ? QStringLiteral("-1") : QStringLiteral("0")));
    OnLineUpdate(m_context).OnLine_UpdateCheck();
}

bool CopyDownDriver::CopyDown_Latest(const QString &serverPath, const QString &localPath, const QString &codeFile,
                                     const QString &user, const QString &password, bool onLine, bool release)
{
    const StartUpSettings &settings = m_context.settings();
    const LauncherMessages &messages = m_context.messages();

    const bool display = settings.Get_DisplayCopyDownMsgYN();
    const int method = settings.Get_CopyDownMethod();
    const QString localTrigger = localTriggerPath(localPath);
    const QString serverTrigger = settings.Get_ServerPathSlash(settings.Get_ServerSystemPath()) + settings.Get_TriggerFile();
    const QString upToDateMethod = settings.Get_IsUpToDateMethod();

    if (onLine) {
        CopyDown_OnLine(serverPath, localPath, codeFile, user, password, onLine, release);
        messages.ShowMessage(false);
        return true;
    }

    // What a launcher killed during an earlier copy-down left in the local folder goes first.
    StagedCopy::removeAbandoned(localPath);

    bool upToDate = true;
    bool workspaceError = false;
    if (release && serverTrigger != localTrigger) {
        bool numeric = false;
        (void)upToDateMethod.trimmed().toDouble(&numeric);
        if (!numeric)
            messages.ShowWarning(QStringLiteral("Type mismatch: IsUpToDateMethod \"%1\"").arg(upToDateMethod));
        upToDate = readsTriggerFile(upToDateMethod)
                       ? IsUpToDate(localTrigger, serverTrigger)
                       : IsUpToDate_Method2(codeFile, serverPath, localPath, user, password, workspaceError);
    }
    // A program that crashed at its last run is checked again, whichever way the versions are compared.
    const QString crashMark = codeFile.isEmpty() ? QString() : crashMarkPath(localPath, codeFile);
    const bool crashed = !crashMark.isEmpty() && files::fileExists(crashMark);
    if (release && upToDate && !workspaceError && crashed && serverTrigger != localTrigger) {
        upToDate = crashedProgramHolds(serverPath, localPath, codeFile);
        if (upToDate)
            (void)files::deleteFile(crashMark);
    }
    if (messages.debugMode())
        messages.ShowBox(QStringLiteral("fIsUptoDateYN% : ") + (upToDate ? QStringLiteral("-1") : QStringLiteral("0")));
    if (workspaceError) {
        messages.ShowMessage(false);
        return false;
    }
    if (upToDate) {
        messages.ShowMessage(false);
        return true;
    }

    QString complete;
    QString failed;
    Get_CopyDownMsgs(complete, failed, display);
    CopyDownMethods methods(m_context);
    bool copied = true;
    QString resultText;
    switch (method) {
    case 1:
        copied = methods.CopyDown1(localPath, codeFile);
        resultText = copied ? complete : failed;
        break;
    case 2:
        copied = methods.CopyDown2_Files(serverPath, localPath, serverTrigger, localTrigger);
        resultText = copied ? complete : failed;
        break;
    case 3:
        messages.ShowMessage(true, QStringLiteral("Copying down latest version.."));
        copied = methods.CopyDown3_All(serverPath, localPath);
        resultText = copied ? complete : failed;
        break;
    default:
        break;
    }

    if (copied && crashed)
        (void)files::deleteFile(crashMark);
    if (copied) {
        messages.ShowMessage(true, QStringLiteral("Copying down latest version...."));
        m_context.waiter().zWait(settings.Get_WaitSecs());
    }
    if (!resultText.isEmpty())
        messages.ShowBox(resultText + QStringLiteral(". Press any key to continue"));
    messages.ShowMessage(false);
    return copied;
}

} // namespace zym
