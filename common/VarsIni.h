// VarsIni: the one-e-mail filing request "Vars.Ini" that the filer hands to the agent: its keys, value forms and the unread-request marker.
#pragma once

#include "platform/base/Result.h"

#include <QDateTime>
#include <QLatin1String>
#include <QString>

#include <chrono>
#include <optional>

namespace zym::vars {

// The file lies in the agent's program folder; the filer writes it there (ZymAgentSystemPath).
inline constexpr QLatin1String kFileName("Vars.Ini");
inline constexpr QLatin1String kSection("vars");

// The keys, in the order the filer writes them. Value forms: "n" keys are whole numbers in
// decimal, "f" keys flags written "-1" or "0" (fInternalYN is always written "False", which reads
// as 0), "s" keys text as it stands, dEmailDateTime a date (dateTimeText below).
inline constexpr QLatin1String kEmailID("nEmailID");
inline constexpr QLatin1String kActionID("nActionID");
inline constexpr QLatin1String kCompanyID("nCompanyID");
inline constexpr QLatin1String kCompanyContactID("nCompanyContactID");
inline constexpr QLatin1String kJobID("nJobID");
inline constexpr QLatin1String kUniqueID("sUniqueID");
inline constexpr QLatin1String kMailboxID("nMailboxID");
inline constexpr QLatin1String kFileToExploreYN("fFileToExploreYN");
inline constexpr QLatin1String kFileToCRMYN("fFileToCRMYN");
inline constexpr QLatin1String kDiscardYN("fDiscardYN");
inline constexpr QLatin1String kPersonalYN("fPersonalYN");
inline constexpr QLatin1String kInboundYN("fInboundYN");
inline constexpr QLatin1String kEmailDocPath("sEmailDocPath");
inline constexpr QLatin1String kEmailDocFileName("sEmailDocFileName");
inline constexpr QLatin1String kAddressTypeID("nAddressTypeID");
inline constexpr QLatin1String kRecCount("nRecCount");
inline constexpr QLatin1String kShowErrYN("fShowErrYN");
inline constexpr QLatin1String kEmailDateTime("dEmailDateTime");
inline constexpr QLatin1String kSubjectForFilename("sSubjectForFilename");
inline constexpr QLatin1String kDuplicateYN("fDuplicateYN");
inline constexpr QLatin1String kInternalYN("fInternalYN");
inline constexpr QLatin1String kJobNo("sJobNo");
inline constexpr QLatin1String kStaffGroupCode("sStaffGroupCode");

inline constexpr int kKeyCount = 23;
// All keys in writing order.
const QLatin1String *keys();

// The text the internal flag is always written as.
inline constexpr QLatin1String kInternalText("False");

// "-1" for true, "0" for false.
QString flagText(bool flag);

// The subject for the file name as the filer writes it: a line break (which cannot stand in the
// file) becomes a blank, and it is cut to the longest value the file holds rather than refused.
QString subjectText(const QString &subject);

// The e-mail's date as written: "yyyy-MM-dd HH:mm:ss", or "yyyy-MM-dd" alone at midnight. One form
// for every workstation, so that a request never reads back with day and month swapped.
QString dateTimeText(const QDateTime &dateTime);
// Reads that form (and "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm"); nullopt for any other text.
std::optional<QDateTime> parseDateTime(const QString &text);

// One file serves one request at a time. While the marker file beside it exists, the request in
// "Vars.Ini" has been written but not yet read by the agent, and the filer must not replace it.
// The filer makes the marker (atomically) before it writes a request; the agent removes it
// (acknowledgeRequest) as soon as it has read every key, whatever it then does with them.
inline constexpr QLatin1String kPendingFileName("Vars.Ini.pending");

// folder ends in "/".
QString requestPath(const QString &folder);
QString pendingMarkerPath(const QString &folder);

// The agent's side: the request in folder has been read. A missing marker is fine (a request
// written before the marker existed, or a FILEONE run started by hand).
Status acknowledgeRequest(const QString &folder);

// The filer's side.
struct ClaimRules {
    // How long to wait for the agent to read a pending request.
    std::chrono::milliseconds wait{std::chrono::seconds(30)};
    // A marker this old belongs to a request no agent run is going to read (its run never
    // started, or ended before reading); it is taken over.
    std::chrono::milliseconds staleAfter{std::chrono::minutes(10)};
};

// Claims the file for a new request: makes the marker, naming emailId, when none is there; waits
// (keeping the caller's events handled) while an unread request's marker is there, and takes over
// a stale one. An error when a pending request is still unread after the wait, or the marker
// cannot be made.
Status claimRequestSlot(const QString &folder, qint32 emailId, const ClaimRules &rules = {});

// The filer withdraws its own marker when the agent could not be started for the request.
void withdrawRequest(const QString &folder);

} // namespace zym::vars
