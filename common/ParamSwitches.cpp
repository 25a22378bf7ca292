// ParamSwitches: reading a Param switch the way the program in force reads it.
#include "common/ParamSwitches.h"

#include "common/Messages.h"
#include "common/ProgramRules.h"
#include "common/SettingsSource.h"
#include "common/ValueHelpers.h"

#include <optional>

namespace zym {

// Turns the stored text of a Param setting into on or off, by one of three readings. Table
// switches come in through paramSwitch, which picks the reading for the running program and takes
// the Null default from the row; the other wrappers fix the reading themselves. The order of tests
// matters: a failed read comes first, then the leading-number form, then Null, the words True and
// False, and last the strict number. Text that the strict readings cannot use is reported and
// counts as off, whatever the default.
bool paramFlag(const QString &name, SwitchReading reading, bool defaultValue)
{
    const QVariant value = SettingsSource::current().param(name);
    if (isEmptyValue(value)) // the read failed and has been reported
        return false;
    // Decided before the Null and word tests, so defaultValue plays no part and "True" is off,
    // while "1 x" is on.
    if (reading == SwitchReading::LeadingNumber)
        return !isNullValue(value) && leadingNumber(valueText(value)) != 0.0;
    if (isNullValue(value))
        return defaultValue;
    const QString text = valueText(value).trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    const std::optional<double> number = strictNumber(text);
    // No range applies here: 40000 is on, whereas the Integer reading below reports it as an
    // overflow and gives off.
    if (reading == SwitchReading::Number) {
        if (!number) {
            ShowErr(QStringLiteral("Type mismatch: the setting %1 holds \"%2\", which is not a number").arg(name, text));
            return false;
        }
        return *number != 0.0;
    }
    if (!number) {
        ShowErr(QStringLiteral("Type mismatch: the setting %1 holds \"%2\", which is neither a number nor True or False")
                    .arg(name, text));
        return false;
    }
    // The range is checked after the conversion because a 32-bit value can still be too large for
    // a switch; -1 passes and is on.
    const std::optional<qint32> whole = toLong(*number);
    if (!whole || *whole < -32768 || *whole > 32767) {
        ShowErr(QStringLiteral("Overflow: the setting %1 holds %2, which is too large for a switch").arg(name, text));
        return false;
    }
    return *whole != 0;
}

bool paramSwitch(const ParamSwitch &row)
{
    // The same stored text can differ by program: "True" in FileToExploreYN is on for the agent
    // but off for the filer, which reads a leading number. Null means the same in both.
    if (programRules().program == ProgramRules::Program::Agent)
        return paramFlag(row.name, row.agentReading, row.nullOn);
    return paramFlag(row.name, row.filerReading, row.nullOn);
}

const ParamSwitch *findParamSwitch(const QString &name)
{
    // The loop variable must stay a reference: the address returned is that of an element of kAll,
    // valid for the whole run. The elements are copies of the named constants, so compare names,
    // not addresses.
    for (const ParamSwitch &row : switches::kAll) {
        if (name.compare(row.name, Qt::CaseInsensitive) == 0)
            return &row;
    }
    return nullptr;
}

bool paramSwitchNullOn(const QString &name)
{
    const ParamSwitch *row = findParamSwitch(name);
    return row && row->nullOn;
}

bool paramFlagInteger(const QString &name, bool defaultValue)
{
    // The switch table is not consulted, so the caller's defaultValue alone decides what Null
    // means, even for a name that has a row.
    return paramFlag(name, SwitchReading::Integer, defaultValue);
}

bool paramFlagNumber(const QString &name) { return paramFlag(name, SwitchReading::LeadingNumber, false); }

// Uses the agent's form whichever program is running.
bool agentParamFlag(const QString &name, bool defaultValue) { return paramFlag(name, SwitchReading::Number, defaultValue); }

} // namespace zym

namespace sw = zym::switches;

bool prmGetf_ExchangeServerYN() { return zym::paramSwitch(sw::kExchangeServerYN); }

bool prmGetf_HostedExchangeYN() { return zym::paramSwitch(sw::kHostedExchangeYN); }

bool prmGetf_FileToExploreYN() { return zym::paramSwitch(sw::kFileToExploreYN); }

bool prmGetf_FileToCRMYN() { return zym::paramSwitch(sw::kFileToCRMYN); }

bool prmGetf_FileToJobYN() { return zym::paramSwitch(sw::kFileToJobYN); }

bool prmGetf_FileToClientJobYN() { return zym::paramSwitch(sw::kFileToClientJobYN); }

bool prmGetf_Explore_File_InternalYN() { return zym::paramSwitch(sw::kExplore_File_InternalYN); }

bool prmGetf_FileToOutlookYN() { return zym::paramSwitch(sw::kFileToOutlookYN); }

bool prmGetf_FileToOutlookPublicFolderYN() { return zym::paramSwitch(sw::kFileToOutlookPublicFolderYN); }

bool prmGetf_FileToOutlookPrivateFolderYN() { return zym::paramSwitch(sw::kFileToOutlookPrivateFolderYN); }

bool prmGetf_Explore_FileAttachments_Inbox() { return zym::paramSwitch(sw::kExplore_FileAttachments_Inbox); }

bool prmGetf_Explore_FileAttachments_SentItems() { return zym::paramSwitch(sw::kExplore_FileAttachments_SentItems); }

bool prmGetf_FileToJobStaffGroupYN() { return zym::paramSwitch(sw::kFileToJobStaffGroupYN); }

// The second switch is read only when the first is on, so a bad text in FileToJobYN goes
// unreported while FileToClientJobYN is off. With both Null the result is true, as both rows
// default to on.
bool prmGetf_FileToJobAndClientJobYN() { return prmGetf_FileToClientJobYN() && prmGetf_FileToJobYN(); }
