// VarsIni: value forms of the filing request and the marker that keeps an unread request from being replaced.
#include "common/VarsIni.h"

#include "common/Log.h"
#include "common/ZymAgentIni.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <array>

namespace zym::vars {

namespace {

// The order here is the writing order. keys() hands out a bare pointer into this array, so callers
// step through it with kKeyCount, which must change together with the list.
constexpr std::array<QLatin1String, kKeyCount> kKeys{
    kEmailID,         kActionID,      kCompanyID,      kCompanyContactID, kJobID,          kUniqueID,
    kMailboxID,       kFileToExploreYN, kFileToCRMYN,  kDiscardYN,        kPersonalYN,     kInboundYN,
    kEmailDocPath,    kEmailDocFileName, kAddressTypeID, kRecCount,       kShowErrYN,      kEmailDateTime,
    kSubjectForFilename, kDuplicateYN, kInternalYN,    kJobNo,            kStaffGroupCode,
};

} // namespace

const QLatin1String *keys() { return kKeys.data(); }

QString flagText(bool flag) { return flag ? QStringLiteral("-1") : QStringLiteral("0"); }

QString subjectText(const QString &subject)
{
    QString text = subject;
    // CR and LF are replaced one by one, so a CR LF pair leaves two blanks. Trimming comes after
    // the cut, so a blank left at the cut goes too.
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.left(ini::kMaxValueLength).trimmed();
}

QString dateTimeText(const QDateTime &dateTime)
{
    // A time of exactly midnight is left out; parseDateTime turns the bare date back into the
    // start of that day.
    if (dateTime.time() == QTime(0, 0))
        return dateTime.date().toString(QStringLiteral("yyyy-MM-dd"));
    return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::optional<QDateTime> parseDateTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Each form has to match the whole text, so a bare date fails all three and is read below.
    for (const QString &form : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
                                QStringLiteral("yyyy-MM-dd HH:mm")}) {
        const QDateTime value = QDateTime::fromString(trimmed, form);
        if (value.isValid())
            return value;
    }
    const QDate date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    if (date.isValid())
        return date.startOfDay();
    return std::nullopt;
}

QString requestPath(const QString &folder) { return folder + kFileName; }

QString pendingMarkerPath(const QString &folder) { return folder + kPendingFileName; }

Status acknowledgeRequest(const QString &folder)
{
    QFile marker(pendingMarkerPath(folder));
    // A marker that stays behind is an error, because claimRequestSlot would go on taking the
    // request for unread.
    if (!marker.exists() || marker.remove())
        return {};
    return makeError(QStringLiteral("The filing request marker %1 could not be removed: %2")
                         .arg(marker.fileName(), marker.errorString()));
}

// Each round tries to create the marker, then finds out why it could not: no folder, marker just
// gone, marker stale, or request still pending. Only the last case waits.
Status claimRequestSlot(const QString &folder, qint32 emailId, const ClaimRules &rules)
{
    const QString path = pendingMarkerPath(folder);
    const QDateTime deadline = QDateTime::currentDateTimeUtc().addMSecs(rules.wait.count());
    int uncreatable = 0;
    for (;;) {
        QFile marker(path);
        // NewOnly fails when the file exists, so testing and creating are one step and two filers
        // cannot both make the marker.
        if (marker.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            marker.write(QStringLiteral("nEmailID=%1\nWritten=%2\n")
                             .arg(emailId)
                             .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate))
                             .toUtf8());
            marker.close();
            return {};
        }
        const QFileInfo info(path);
        if (!info.exists()) {
            if (!QFileInfo(folder).isDir())
                return makeError(QStringLiteral("The folder %1 for the filing request does not exist").arg(folder));
            // The agent may have removed it between the two looks; a marker that cannot be made
            // at all (no right to write there) ends the claim.
            if (++uncreatable > 3)
                return makeError(QStringLiteral("The filing request marker %1 cannot be made: %2")
                                     .arg(path, marker.errorString()));
            // Tries again without a pause. The count is not reset between rounds, so the fourth
            // such failure ends the claim.
            continue;
        }
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Age is taken from the marker's modification time, not from the text in it. A time in the
        // future gives a negative age and counts as fresh.
        if (info.lastModified().toUTC().msecsTo(now) > rules.staleAfter.count()) {
            LogIt(QStringLiteral("Filing request left unread since %1 is replaced")
                      .arg(info.lastModified().toString(Qt::ISODate)));
            if (!QFile::remove(path))
                return makeError(QStringLiteral("The old filing request marker %1 could not be removed").arg(path));
            // Removing the old marker only frees the name. The claim still has to be won by
            // creating the file at the top of the loop, and another filer may get there first.
            continue;
        }
        // Tested after an attempt, so even a wait of zero makes one try.
        if (now >= deadline)
            return makeError(QStringLiteral("The agent has not yet read the previous filing request in %1 "
                                            "(handed over at %2), so this e-mail was not handed over. "
                                            "Please file it again in a moment.")
                                 .arg(requestPath(folder), info.lastModified().toString(QStringLiteral("HH:mm:ss"))));
        // Handlers of the caller's program can run inside this call, so its state may have changed
        // by the time the claim returns. Without an application object the loop just sleeps.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

// The marker is removed whatever e-mail it names, so this is only for a filer whose own claim
// succeeded.
void withdrawRequest(const QString &folder) { QFile::remove(pendingMarkerPath(folder)); }

} // namespace zym::vars
