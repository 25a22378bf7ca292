// MailboxParams: the agent's personal switch, import cut-off, mailbox number and settled INI values.
#include "agent/core/MailboxParams.h"

#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentLog.h"
#include "agent/core/AgentParams.h"
#include "agent/core/AgentRecords.h"
#include "agent/core/FilingParams.h"

#include "common/FileHelpers.h"
#include "common/Log.h"
#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/ValueHelpers.h"
#include "common/ZymAgentIni.h"

#include "platform/secrets/SecretStore.h"
#include "platform/ui/UiServices.h"

#include <optional>

namespace {

// A whole number read from a setting; nullopt (after a report) when the text is no number.
std::optional<qint32> wholeSetting(const QString &text, const QString &what)
{
    if (text.trimmed().isEmpty())
        return 0;
    const std::optional<double> number = zym::strictNumber(text);
    const std::optional<qint32> whole = number ? zym::toLong(*number) : std::nullopt;
    if (!whole) {
        ShowErr(what + QStringLiteral("Type mismatch: \"") + text + QStringLiteral("\" is not a whole number"));
        return std::nullopt;
    }
    return whole;
}

QString iniPathOf(const QString &iniFileName)
{
    if (iniFileName.isEmpty())
        return Get_AppPath() + Get_ParamINIFileName();
    return fleGet_Path(iniFileName).isEmpty() ? Get_AppPath() + iniFileName : iniFileName;
}

} // namespace

namespace zym {

void clearMailboxParamCaches() { clearSettingsCaches(); }

} // namespace zym

bool prmGetf_PersonalYN()
{
    const QVariant value = prmGet_ParamINI_Value(zym::ini::kPersonalYN, zym::ini::kDefaultPersonalYN,
                                                 Get_ParamINIFileName(), zym::ini::kParams, true);
    return zym::valueText(value).toUpper() == zym::ini::kYes;
}

QDateTime prmGetf_ImportStartDate()
{
    const QDateTime date = prmGetf_EmailActionLink_StartDate(gnMailboxID);
    // A mailbox without a row has no cut-off of its own; the zero date would let a run reach back
    // to the oldest mail of the store.
    if (date == zym::zeroDateTime())
        return QDateTime(QDate::currentDate().addDays(-15), QTime(0, 0));
    return date;
}

qint32 prmGetf_MailboxNo(qint32 mailboxId)
{
    const QString text = zym::valueText(prmGetf_Mailbox_FieldValue(mailboxId, QStringLiteral("MailboxNo")));
    return wholeSetting(text, QStringLiteral("prmGetf_MailboxNo(): ")).value_or(0);
}

QVariant prmGet_ParamINI_Value(const QString &key, const QString &defaultValue, const QString &iniFileName,
                               const QString &section, bool ask)
{
    const QString sectionName = section.isEmpty() ? QString(zym::ini::kParams) : section;
    const QString path = iniPathOf(iniFileName);
    const QString value = zym::readParamIni(path, sectionName, key);
    if (!value.isEmpty() || !ask)
        return value;

    QString settled = defaultValue;
    if (!gfDebugModeYN && !gfAutoYN) {
        const std::optional<QString> answer = zym::UiServices::current().input(
            QStringLiteral("No value set up for parameter ") + key + QStringLiteral(" in the ") +
                (iniFileName.isEmpty() ? Get_ParamINIFileName() : iniFileName) +
                QStringLiteral(" INI file. Please enter a value"),
            QString(), defaultValue);
        if (answer && !answer->isEmpty())
            settled = *answer;
    }
    // What was settled is what the next run reads, so that a person's answer is not undone.
    zym::writeParamIni(path, sectionName, key, settled);
    return settled;
}
