// ParamSwitches: the Param switches both programs read, one row each with the filer's and the agent's reading and default.
#pragma once

#include <QLatin1String>
#include <QString>

namespace zym {

// How a switch's text is read. Every reading gives off after a failed read (the read has
// reported it).
enum class SwitchReading {
    // "True" and "False" (any case) and numbers count, non-zero being on; Null gives the default;
    // any other text (an empty one too) is reported ("... which is not a number") and reads as off.
    Number,
    // The filer's integer form: the same, but the number must be whole within a switch's range
    // (-32768 to 32767), else "Overflow" is reported and it reads as off; another text is reported
    // as "neither a number nor True or False".
    Integer,
    // The filer's number form: the leading number of the text, non-zero being on; Null and any text
    // that does not start with a number read as off, without a report; there is no default.
    LeadingNumber,
};

// One switch of the Param table. A switch that only one program reads today has the same reading
// in both columns.
struct ParamSwitch {
    QLatin1String name;
    SwitchReading filerReading;
    bool filerDefault;
    SwitchReading agentReading;
    bool agentDefault;
};

namespace switches {

using R = SwitchReading;

// Each row: the name, then the filer's reading and default, then the agent's.
//   name                                                   filer                     agent
inline constexpr ParamSwitch kExchangeServerYN{
    QLatin1String("ExchangeServerYN"),                     R::Integer, false,        R::Number, false};
inline constexpr ParamSwitch kHostedExchangeYN{
    QLatin1String("HostedExchangeYN"),                     R::Integer, false,        R::Number, false};
inline constexpr ParamSwitch kFileToExploreYN{
    QLatin1String("FileToExploreYN"),                      R::LeadingNumber, false,  R::Number, false};
inline constexpr ParamSwitch kFileToCRMYN{
    QLatin1String("FileToCRMYN"),                          R::LeadingNumber, false,  R::Number, false};
inline constexpr ParamSwitch kFileToJobYN{
    QLatin1String("FileToJobYN"),                          R::Integer, true,         R::Integer, true};
inline constexpr ParamSwitch kFileToClientJobYN{
    QLatin1String("FileToClientJobYN"),                    R::Number, false,         R::Number, false};
inline constexpr ParamSwitch kExplore_File_InternalYN{
    QLatin1String("Explore_File_InternalYN"),              R::Number, true,          R::Number, true};
inline constexpr ParamSwitch kFileToOutlookYN{
    QLatin1String("FileToOutlookYN"),                      R::Number, false,         R::Number, false};
inline constexpr ParamSwitch kFileToOutlookPublicFolderYN{
    QLatin1String("FileToOutlookPublicFolderYN"),          R::Number, false,         R::Number, false};
inline constexpr ParamSwitch kFileToOutlookPrivateFolderYN{
    QLatin1String("FileToOutlookPrivateFolderYN"),         R::Number, false,         R::Number, false};
inline constexpr ParamSwitch kExplore_FileAttachments_Inbox{
    QLatin1String("Explore_FileAttachments_Inbox"),        R::Number, true,          R::Number, true};
inline constexpr ParamSwitch kExplore_FileAttachments_SentItems{
    QLatin1String("Explore_FileAttachments_SentItems"),    R::Number, true,          R::Number, true};

} // namespace switches

// The switch as the program in force reads it (common/ProgramRules.h). Nothing is cached: each
// call reads the table again, unless a run keeps a snapshot of its settings.
bool paramSwitch(const ParamSwitch &row);

// One Param name read in one way, for switches that have no row above.
bool paramFlag(const QString &name, SwitchReading reading, bool defaultValue);
// The filer's integer form and number form, and the agent's reading.
bool paramFlagInteger(const QString &name, bool defaultValue);
bool paramFlagNumber(const QString &name);
bool agentParamFlag(const QString &name, bool defaultValue);

} // namespace zym

// The switches of the table.
bool prmGetf_ExchangeServerYN();
bool prmGetf_HostedExchangeYN();
bool prmGetf_FileToExploreYN();
bool prmGetf_FileToCRMYN();
bool prmGetf_FileToJobYN();
bool prmGetf_FileToClientJobYN();
bool prmGetf_Explore_File_InternalYN();
bool prmGetf_FileToOutlookYN();
bool prmGetf_FileToOutlookPublicFolderYN();
bool prmGetf_FileToOutlookPrivateFolderYN();
bool prmGetf_Explore_FileAttachments_Inbox();
bool prmGetf_Explore_FileAttachments_SentItems();
// Both FileToClientJobYN and FileToJobYN: a job's document folder lies inside its company's.
bool prmGetf_FileToJobAndClientJobYN();
