// MailboxParams: the agent's own mailbox and INI parameters: the personal switch, the import cut-off, the mailbox number and settled INI values.
#pragma once

#include "common/MailboxSettings.h"
#include "common/ParamSwitches.h"
#include "common/SettingsGetters.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

// Sources: the Param table (Get_Param, Set_Param), the agent's own "ZymAgent.Ini" and the mailbox's
// zmtMailbox row in the e-mail data file. Every getter reports its own failure through ShowErr and
// returns its neutral value (false, an empty text, 0, the zero date).

// "Params" PersonalYN, any letter case of "YES" being on; when missing it is settled by
// prmGet_ParamINI_Value with the default "Yes" (asked in an interactive run).
bool prmGetf_PersonalYN();
// The import cut-off of the run's mailbox (gnMailboxID): its EmailActionLink_StartDate, or today
// less 15 days at midnight when the field is Null or the mailbox has no row. Nothing is written.
QDateTime prmGetf_ImportStartDate();

// The Exchange switches and server name, the mailbox's zmtMailbox fields (emGetf_EmailStore,
// Getf_EmailStoreName, prmGetf_MailboxName, prmGetf_OutlookPSTFile, prmGetf_Mailbox_FieldValue,
// prmGetf_MailboxPassword), the mail-store folder names and prmGetf_RowNoMax are the shared
// getters (common/ParamSwitches.h, common/SettingsGetters.h, common/MailboxSettings.h), under the
// agent's rules.

// A value that is not a whole number is reported as "prmGetf_MailboxNo(): ..." and gives 0.
qint32 prmGetf_MailboxNo(qint32 mailboxId);

// A key of an INI file in the program folder (an empty section is "Params"). A missing or empty
// value is returned as it is unless ask is set; then it is settled: the default, without asking,
// in debug mode or under AUTO; otherwise the user is asked ("No value set up for parameter <key>
// in the <file> INI file. Please enter a value", the default offered; an empty answer or a cancel
// takes the default). What was settled is written to the key, so that the next run reads the
// same value, and returned.
QVariant prmGet_ParamINI_Value(const QString &key, const QString &defaultValue, const QString &iniFileName,
                               const QString &section, bool ask);

namespace zym {

// Forgets the kept settings (tests start each case from the program-start state).
void clearMailboxParamCaches();

} // namespace zym
