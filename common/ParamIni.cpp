// ParamIni: the settings-file routines over the INI layer, with the checks that keep bad input out.
#include "common/ParamIni.h"

#include "common/FileHelpers.h"
#include "common/Messages.h"
#include "common/SettingsSnapshot.h"
#include "common/ValueHelpers.h"
#include "common/ZymAgentIni.h"

#include "platform/ini/IniFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace zym {

namespace {

// The value from the file itself; readable is cleared when the path or the file could not be read.
QString readFile(const QString &path, const QString &section, const QString &key, bool report, bool &readable)
{
    readable = false;
    if (const QString problem = pathCharacterProblem(path); !problem.isEmpty()) {
        if (report)
            ShowErr(problem);
        return QString();
    }
    const QFileInfo info(path);
    if (info.exists()) {
        // A missing file is only a file not yet written; one that is there and cannot be read
        // would otherwise pass for a file without settings, and its defaults be written over it.
        // access() answers as an open would, without the cost of one on every setting read.
        if (info.isDir() || ::access(QFile::encodeName(path).constData(), R_OK) != 0) {
            if (report) {
                ShowErr(QStringLiteral("Cannot read the settings file \"%1\": %2")
                            .arg(path, info.isDir() ? QStringLiteral("it is a folder") : qt_error_string(errno)));
            }
            return QString();
        }
    }
    static QSet<QString> refusalsReported;
    const std::function<void(const QString &)> show = [](const QString &text) { ShowErr(text); };
    const std::optional<QString> value =
        readSettingOrShowRefusal(IniFile(path), section, key, refusalsReported, report ? show : nullptr);
    readable = value.has_value();
    return value.value_or(QString());
}

} // namespace

std::optional<QString> readSettingOrShowRefusal(const IniFile &ini, const QString &section, const QString &key,
                                                QSet<QString> &shown, const std::function<void(const QString &)> &show)
{
    if (const Status usable = ini.check(); !usable) {
        if (show && !shown.contains(ini.path())) {
            shown.insert(ini.path());
            show(usable.errorText());
        }
        return std::nullopt;
    }
    shown.remove(ini.path());
    return ini.read(section, key);
}

QString readParamIni(const QString &path, const QString &section, const QString &key, bool report)
{
    SettingsSnapshot *snapshot = SettingsSnapshot::current();
    if (snapshot) {
        if (const std::optional<QString> kept = snapshot->iniValue(path, section, key))
            return *kept;
        // A file this run has read already was found readable then: the checks are not made again.
        if (snapshot->knowsIniFile(path)) {
            const QString value = IniFile(path).read(section, key);
            snapshot->keepIniValue(path, section, key, value);
            return value;
        }
    }
    bool readable = true;
    const QString value = readFile(path, section, key, report, readable);
    // A file that could not be read is not kept: the next call tries again and reports again.
    if (snapshot && readable)
        snapshot->keepIniValue(path, section, key, value);
    return value;
}

Status writeParamIniValues(const QString &path, const QList<IniValue> &values)
{
    if (const QString problem = pathCharacterProblem(path); !problem.isEmpty())
        return makeError(problem);
    for (const IniValue &value : values) {
        if (value.value.size() > ini::kMaxValueLength)
            return makeError(QStringLiteral("The value of %1 in [%2] of \"%3\" is %4 characters long; a setting holds at "
                                            "most %5, so it was not saved")
                                 .arg(value.key, value.section, path)
                                 .arg(value.value.size())
                                 .arg(ini::kMaxValueLength));
    }
    // What the run reads next of this file comes from the file again.
    if (SettingsSnapshot *snapshot = SettingsSnapshot::current())
        snapshot->dropIniFile(path);
    return IniFile(path).write(values);
}

bool writeParamIni(const QString &path, const QString &section, const QString &key, const QVariant &value)
{
    const Status written = writeParamIniValues(path, {IniValue{section, key, valueText(value)}});
    if (!written)
        ShowErr(written.errorText());
    return written.ok();
}

} // namespace zym

QString Get_ParamINI(const QString &folder, const QString &file, const QString &section, const QString &key)
{
    const QString base = folder.isEmpty() ? Get_AppPath() : folder;
    return zym::readParamIni(base + (file.isEmpty() ? Get_ParamINIFileName() : file), section, key);
}

bool Set_ParamINI(const QString &file, const QString &section, const QString &key, const QVariant &value)
{
    QString path = file;
    if (path.isEmpty()) {
        path = Get_AppPath();
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        path += Get_ParamINIFileName();
    }
    return zym::writeParamIni(path, section, key, value);
}

QString Get_ParamINIFileName() { return zym::ini::kFileName; }
