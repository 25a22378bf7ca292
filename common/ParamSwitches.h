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

// One switch of the Param table. Each program keeps the form in which it reads a stored text, but
// a switch that holds no value (Null: a new office, never set) means one thing in both programs and
// in every dialog that shows it: nullOn. A switch that only one program reads has the same reading
// in both columns.
struct ParamSwitch {
    QLatin1String name;
    SwitchReading filerReading;
    SwitchReading agentReading;
    bool nullOn;
};

namespace switches {

using R = SwitchReading;

// Each row: the name, the filer's reading, the agent's reading, and what Null means.
//   name                                                   filer              agent      Null
inline constexpr ParamSwitch kExchangeServerYN{
    QLatin1String("ExchangeServerYN"),                     R::Integer,        R::Number, false};
inline constexpr ParamSwitch kHostedExchangeYN{
    QLatin1String("HostedExchangeYN"),                     R::Integer,        R::Number, false};
inline constexpr ParamSwitch kFileToExploreYN{
    QLatin1String("FileToExploreYN"),                      R::LeadingNumber,  R::Number, false};
inline constexpr ParamSwitch kFileToCRMYN{
    QLatin1String("FileToCRMYN"),                          R::LeadingNumber,  R::Number, false};
// The screen offers "By Job" and the agent files a job's mail as a job's (the import marks it so,
// and its folder lies where the filer's job dialog shows it).
inline constexpr ParamSwitch kFileToJobYN{
    QLatin1String("FileToJobYN"),                          R::Integer,        R::Integer, true};
// The screen offers "By Client/Job", and both programs place a client's job folder inside the
// client's document folder, as an office set up by the filer has it.
inline constexpr ParamSwitch kFileToClientJobYN{
    QLatin1String("FileToClientJobYN"),                    R::Integer,        R::Number, true};
inline constexpr ParamSwitch kExplore_File_InternalYN{
    QLatin1String("Explore_File_InternalYN"),              R::Number,         R::Number, true};
inline constexpr ParamSwitch kFileToOutlookYN{
    QLatin1String("FileToOutlookYN"),                      R::Number,         R::Number, false};
inline constexpr ParamSwitch kFileToOutlookPublicFolderYN{
    QLatin1String("FileToOutlookPublicFolderYN"),          R::Number,         R::Number, false};
inline constexpr ParamSwitch kFileToOutlookPrivateFolderYN{
    QLatin1String("FileToOutlookPrivateFolderYN"),         R::Number,         R::Number, false};
inline constexpr ParamSwitch kExplore_FileAttachments_Inbox{
    QLatin1String("Explore_FileAttachments_Inbox"),        R::Number,         R::Number, true};
inline constexpr ParamSwitch kExplore_FileAttachments_SentItems{
    QLatin1String("Explore_FileAttachments_SentItems"),    R::Number,         R::Number, true};
// The other roots of the destination tree: each is shown until it is switched off.
inline constexpr ParamSwitch kFileToJobStaffGroupYN{
    QLatin1String("FileToJobStaffGroupYN"),                R::Integer,        R::Integer, true};
inline constexpr ParamSwitch kFileToSupplierYN{
    QLatin1String("FileToSupplierYN"),                     R::Integer,        R::Integer, true};
inline constexpr ParamSwitch kFileToProspectYN{
    QLatin1String("FileToProspectYN"),                     R::Integer,        R::Integer, true};
inline constexpr ParamSwitch kFileToAllCo{
    QLatin1String("FileToAllCo"),                          R::Integer,        R::Integer, true};
// Disciplines: the "By Job/Discipline" root, a job's disciplines in the favourites and the
// discipline asked for when filing; all shown until switched off.
inline constexpr ParamSwitch kActivateStaffGroupYN{
    QLatin1String("ActivateStaffGroupYN"),                 R::Integer,        R::Integer, true};
// The log-on treats an office as stand-alone until it is told otherwise.
inline constexpr ParamSwitch kStandAloneYN{
    QLatin1String("StandAloneYN"),                         R::Integer,        R::Integer, true};
inline constexpr ParamSwitch kUseDescriptorInFileNameYN{
    QLatin1String("UseDescriptorInFileNameYN"),            R::Integer,        R::Integer, false};
inline constexpr ParamSwitch kAutoJobNoYN{
    QLatin1String("AutoJobNoYN"),                          R::Integer,        R::Integer, false};
inline constexpr ParamSwitch kActivateAutoJobNamingFromFolderYN{
    QLatin1String("ActivateAutoJobNamingFromFolderYN"),    R::Integer,        R::Integer, false};
inline constexpr ParamSwitch kZymTimerActivatedYN{
    QLatin1String("ZymTimerActivatedYN"),                  R::Integer,        R::Integer, false};
inline constexpr ParamSwitch kAutoFileYN{
    QLatin1String("AutoFileYN"),                           R::Number,         R::Number, false};
inline constexpr ParamSwitch kFileUnReadYN{
    QLatin1String("FileUnReadYN"),                         R::Number,         R::Number, false};
// Shown by the options dialogs; neither program acts on them.
inline constexpr ParamSwitch kSingleOutlookProfile{
    QLatin1String("SingleOutlookProfile"),                 R::Number,         R::Number, false};
inline constexpr ParamSwitch kOutlookPSTYN{
    QLatin1String("OutlookPSTYN"),                         R::Number,         R::Number, false};

// Every row above.
inline constexpr ParamSwitch kAll[] = {
    kExchangeServerYN, kHostedExchangeYN, kFileToExploreYN, kFileToCRMYN, kFileToJobYN, kFileToClientJobYN,
    kExplore_File_InternalYN, kFileToOutlookYN, kFileToOutlookPublicFolderYN, kFileToOutlookPrivateFolderYN,
    kExplore_FileAttachments_Inbox, kExplore_FileAttachments_SentItems, kFileToJobStaffGroupYN, kFileToSupplierYN,
    kFileToProspectYN, kFileToAllCo, kActivateStaffGroupYN, kStandAloneYN, kUseDescriptorInFileNameYN, kAutoJobNoYN,
    kActivateAutoJobNamingFromFolderYN, kZymTimerActivatedYN, kAutoFileYN, kFileUnReadYN, kSingleOutlookProfile,
    kOutlookPSTYN,
};

} // namespace switches

// The row of a Param name (compared without case, as the Param table compares names); nullptr
// for a name that is no switch of the table.
const ParamSwitch *findParamSwitch(const QString &name);
// Whether a switch of the table shows ticked while it holds Null; false for any other name.
bool paramSwitchNullOn(const QString &name);

// The switch as the program in force reads it (common/ProgramRules.h). Nothing is cached: each
// call reads the table again, unless a run keeps a snapshot of its settings.
bool paramSwitch(const ParamSwitch &row);

// One Param name read in one way. A switch of the table is read through its row (paramSwitch),
// so that its Null means what the row says.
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
bool prmGetf_FileToJobStaffGroupYN();
// Both FileToClientJobYN and FileToJobYN: a job's document folder lies inside its company's.
bool prmGetf_FileToJobAndClientJobYN();
