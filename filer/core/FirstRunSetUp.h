// FirstRunSetUp: the set-ups of a new workstation and a new site, the data set-up, the clearing of demonstration data and the data folder search.
#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The new-PC set-up: the silent log-on, the data set-up and a first import; true when it ran to its end.
bool zNewPC_SetUp();
// The new-site set-up: the mailbox defaults, the agent's scheduled task (when the timer is on) and
// a first import; true when it ran to its end.
bool zNewSite_SetUp();

// Folders, schema upgrade and parameter defaults for the logged-on mailbox.
void zSetUpData();
// Clears the demonstration e-mails, favourites and actions, then recomputes the companies'
// primary groups. Only data marked as demonstration data (the Param DemoDataYN) and holding fewer
// than 100 e-mails is cleared, and only after the user confirms; the mark is then taken off, so a
// real office's e-mails and actions are never touched.
void zClearLocalTables();
// Creates the company and job document folders the Params DocPathCompany and DocPathJob name.
void zSetUpData_Paths();
// The logging switch and the Param defaults, each written only where no value is set yet, so a
// second run never overwrites a setting made since.
void zSetUpData_Params();
// The mailbox defaults, each written only where the row holds none: the timer (on, every 15
// minutes) when its interval was never set, the filing start date (yesterday), the list age (90
// days) and an empty mail-store password. A stored password is never replaced.
void zSetUpData_Mailbox(qint32 mailboxId);
// When the main data file is missing, looks for the default data folder below the base folders
// and writes the one found into "DataLink" DataFilePath and ZymDataPath.
void zSetDefaultPaths();
// The base folder and folder (folder begins with "/") of the first base folder, in the order of
// zym::dataSearchFolders(), below which the file exists; empty when none has it.
QString Getf_DataDrive(const QString &folder, const QString &file);

namespace zym {

// The Param that marks the data files as demonstration data (set by the demo office).
inline constexpr QLatin1String kDemoDataParam("DemoDataYN");
// The folder below each base folder where a workstation looks for the data files.
inline constexpr QLatin1String kDefaultDataFolder("/velto/data/");
// "DataLink" key of the filer's "ZymAgent.Ini": the base folders searched for the data folder,
// full paths separated by ";", searched in their order.
inline constexpr QLatin1String kDataSearchFolders("DataSearchFolders");

// The base folders Getf_DataDrive searches: the setting's full paths, or when it names none the
// places a shared disk is mounted (/mnt, /media, /srv), the home folder and the root.
QStringList dataSearchFolders();

// Whether the main data file is marked as demonstration data.
bool isDemonstrationData();

} // namespace zym
