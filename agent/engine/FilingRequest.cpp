// FilingRequest: what filing one e-mail needs to know, and reading it from the filer's hand-off record "Vars.Ini".
#include "agent/engine/FilingRequest.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentRecords.h"
#include "agent/core/AgentSettings.h"
#include "agent/core/AgentUser.h"
#include "agent/engine/EmailLogon.h"
#include "agent/engine/EngineEntryPoints.h"
#include "agent/engine/FileOne.h"
#include "common/FileHelpers.h"
#include "common/GroupSwitches.h"
#include "common/RecordHelpers.h"
#include "common/Log.h"
#include "common/Messages.h"
#include "common/ValueHelpers.h"
#include "common/VarsIni.h"
#include "platform/db/Database.h"
#include "platform/ini/IniFile.h"

#include <QDate>
#include <QHash>
#include <QLocale>

#include <limits>

namespace {

// The keys of one request, all taken from one read of the file: a request that another replaced
// meanwhile is read whole or not at all, never half of each.
class VarsReader {
public:
    // The keys of values must be in lower case, since text() lowers the name before it looks it
    // up. The path serves only to name the file in an error.
    VarsReader(QString path, QHash<QString, QString> values) : m_path(std::move(path)), m_values(std::move(values)) {}

    // Each typed read below goes through here, so the step is recorded before the value is judged
    // and fail() can name it. A key that is not in the section gives an empty text and no error of
    // its own.
    QString text(const char *step, const char *key)
    {
        m_step = QLatin1String(step);
        return m_values.value(QString::fromLatin1(key).toLower());
    }
    // Gives 0 when the text is no number or does not fit 32 bits, and notes the failure. The 0
    // cannot be told from a real 0, so the caller must ask failed() before it uses what was read.
    qint32 whole(const char *step, const char *key)
    {
        const QString value = text(step, key);
        const std::optional<double> number = zym::strictNumber(value);
        const std::optional<qint32> result = number ? zym::toLong(*number) : std::nullopt;
        if (!result)
            fail(key, value);
        return result.value_or(0);
    }
    // Takes "True" or "False" in any case, or else a number in the 16-bit range where anything but
    // zero is true: "-1" gives true, "0" gives false, and "40000" is a failure that reads as
    // false.
    bool flag(const char *step, const char *key)
    {
        const QString value = text(step, key);
        if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        const std::optional<double> number = zym::strictNumber(value);
        if (!number || *number < std::numeric_limits<qint16>::min() || *number > std::numeric_limits<qint16>::max()) {
            fail(key, value);
            return false;
        }
        return *number != 0.0;
    }
    // The number the text starts with: the filer writes "False" here, which reads as 0.
    bool leadingFlag(const char *step, const char *key) { return zym::leadingNumber(text(step, key)) != 0.0; }
    // Tries the ISO form first, with the space made a "T" ("2024-03-05 14:30:00" becomes
    // "2024-03-05T14:30:00"), then the machine's own formats, then fixed day-first ones. The order
    // matters for a text that fits several: "05/03/2024" alone, if no earlier format takes it, is
    // 5 March at midnight.
    QDateTime dateTime(const char *step, const char *key)
    {
        const QString value = text(step, key);
        QString iso = value;
        iso.replace(QLatin1Char(' '), QLatin1Char('T'));
        QDateTime when = QDateTime::fromString(iso, Qt::ISODate);
        const QLocale locale = QLocale::system();
        for (const QString &format : {locale.dateTimeFormat(QLocale::ShortFormat), locale.dateTimeFormat(QLocale::LongFormat),
                                      QStringLiteral("dd/MM/yyyy HH:mm:ss"), QStringLiteral("dd/MM/yyyy HH:mm"),
                                      QStringLiteral("dd/MM/yyyy")}) {
            // Tested at the top, so a valid ISO date skips the whole list and the first format
            // that fits ends it. What the last format gives is judged after the loop.
            if (when.isValid())
                break;
            when = locale.toDateTime(value, format);
        }
        if (!when.isValid())
            fail(key, value);
        return when;
    }
    bool failed() const { return !m_error.isEmpty(); }
    const QString &error() const { return m_error; }

private:
    // Only the first failure is kept, as later reads go on regardless. Whether the text says date
    // or number follows the key's first letter, "d" being a date. The values go in with one arg()
    // call, so a "%2" inside a bad value is not taken for a place marker.
    void fail(const char *key, const QString &value)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("emFileIt_One_A(): Step:%1 Error: the key %2 of %3 holds \"%4\", which is not a %5")
                          .arg(m_step, QLatin1String(key), m_path, value,
                               QLatin1String(key).startsWith(QLatin1Char('d')) ? QStringLiteral("date") : QStringLiteral("number"));
    }
    QString m_path;
    QHash<QString, QString> m_values;
    // The step of the latest text() call, which is the read that fail() reports on.
    QString m_step;
    // Empty as long as no read has failed; failed() rests on that.
    QString m_error;
};

// A null field, or a column the row does not have, counts as 0.
qint32 wholeOf(const QVariantMap &row, const char *field) { return Nz(row.value(QLatin1String(field)), 0).toInt(); }
// Any value but 0 is set, so a flag stored as -1 and one stored as 1 compare alike.
bool flagOf(const QVariantMap &row, const char *field) { return wholeOf(row, field) != 0; }

// The fields of the request that differ from the e-mail's row (and the lookups it names); empty
// when the request describes the row as it stands. The message file's place is not compared: the
// filing takes it from the row.
QStringList fieldsUnlikeTheRow(const zym::FilingRequest &r)
{
    // A data file that is not open, a failed query and a missing row each come back as an entry in
    // the list, so that the caller refuses the request instead of taking an empty list for a
    // match.
    zym::Database *email = EmailDB();
    if (!email)
        return {QStringLiteral("the e-mail data file is not open")};
    const zym::Result<QList<QVariantMap>> rows = email->query(
        QStringLiteral("SELECT OutlookMsgUniqueID, MailboxID, CompanyID_TEMP, CompanyContactID, JobID, DiscardYN, PersonalYN, "
                       "InboundYN, DuplicateYN, EmailSentDateTime, EmailSubjectForFilename, StaffGroupID FROM Email "
                       "WHERE EmailID = ?"),
        {r.emailId});
    if (!rows)
        return {rows.errorText()};
    if (rows.value().isEmpty())
        return {QStringLiteral("nEmailID (there is no such e-mail)")};
    const QVariantMap &row = rows.value().first();
    QStringList unlike;
    // Notes the key and goes on, so the message names every field that differs and not just the
    // first.
    const auto compare = [&](bool same, QLatin1String key) {
        if (!same)
            unlike << QString(key);
    };
    using namespace zym::vars;
    compare(r.uniqueId == zym::valueText(row.value(QStringLiteral("OutlookMsgUniqueID"))), kUniqueID);
    compare(r.mailboxId == wholeOf(row, "MailboxID"), kMailboxID);
    // With company 0 in the row and contact 12, the request may hold 0 or the company of contact
    // 12; any other company is a mismatch. Once the row has a company of its own, only that one
    // matches.
    const qint32 company = wholeOf(row, "CompanyID_TEMP");
    const qint32 contact = wholeOf(row, "CompanyContactID");
    // A row without a company files under its contact's, as the filing of all ready e-mails takes it.
    compare(r.companyId == company || (company == 0 && contact != 0 && r.companyId == Getf_CompanyID_FromCoCoID(contact)),
            kCompanyID);
    compare(r.companyContactId == contact, kCompanyContactID);
    compare(r.jobId == wholeOf(row, "JobID"), kJobID);
    compare(r.discard == flagOf(row, "DiscardYN"), kDiscardYN);
    compare(r.personal == flagOf(row, "PersonalYN"), kPersonalYN);
    compare(r.inbound == flagOf(row, "InboundYN"), kInboundYN);
    compare(r.duplicate == flagOf(row, "DuplicateYN"), kDuplicateYN);
    QString stored = zym::valueText(row.value(QStringLiteral("EmailSentDateTime")));
    stored.replace(QLatin1Char(' '), QLatin1Char('T'));
    const QDateTime sent = QDateTime::fromString(stored, Qt::ISODate);
    // Two unreadable dates do not count as equal. secsTo() drops fractions, so times less than a
    // second apart still match.
    compare(sent.isValid() && r.emailDateTime.isValid() && sent.secsTo(r.emailDateTime) == 0, kEmailDateTime);
    // The request's text has been through the ini file, so the row's text is given the same shape
    // before the two are compared; otherwise an unchanged subject could look different. The job
    // number and staff group code below are treated likewise.
    compare(r.subjectForFilename ==
                zym::IniFile::shapedValue(subjectText(zym::valueText(row.value(QStringLiteral("EmailSubjectForFilename"))))),
            kSubjectForFilename);
    // Job 0 is no job: nothing is looked up, and the request is expected to carry an empty number.
    const QString jobNo = r.jobId == 0 ? QString()
                                       : zym::valueText(Getf_Find(QStringLiteral("Job"), QStringLiteral("JobNo"), r.jobId,
                                                                  QStringLiteral("JobID")));
    compare(r.jobNo == zym::IniFile::shapedValue(jobNo), kJobNo);
    const qint32 staffGroup = wholeOf(row, "StaffGroupID");
    const QString code = staffGroup == 0 ? QString()
                                         : zym::valueText(Getf_Find(QStringLiteral("zmtStaffGroup"),
                                                                    QStringLiteral("StaffGroupCode"), staffGroup,
                                                                    QStringLiteral("StaffGroupID")));
    compare(r.staffGroupCode == zym::IniFile::shapedValue(code), kStaffGroupCode);
    // Some keys are not tested above, among them nActionID, nAddressTypeID, nRecCount and
    // fInternalYN: a difference there does not show in this list.
    return unlike;
}

} // namespace

namespace zym {

// Reads the section once and takes each field from that copy through VarsReader. No read stops the
// function, so the order of the reads decides which error is told: with both nJobID and fInboundYN
// bad, it is nJobID at step 1.2.
Result<FilingRequest> readFilingRequest(const QString &iniPath)
{
    const std::optional<QHash<QString, QString>> values = IniFile(iniPath).readSection(vars::kSection);
    if (!values)
        return makeError(QStringLiteral("emFileIt_One_A(): Step:1 Error: the filing request %1 cannot be read").arg(iniPath));
    VarsReader v(iniPath, *values);
    FilingRequest r;
    v.text("1", "nEmailID");
    r.emailId = v.whole("1.1", "nEmailID");
    r.actionId = v.whole("1.11", "nActionID");
    r.companyId = v.whole("1.12", "nCompanyID");
    r.companyContactId = v.whole("1.2", "nCompanyContactID");
    r.jobId = v.whole("1.2", "nJobID");
    r.uniqueId = v.text("1.2", "sUniqueID");
    r.mailboxId = v.whole("1.2", "nMailboxID");
    r.fileToExplore = v.flag("1.5", "fFileToExploreYN");
    r.fileToCRM = v.flag("1.5", "fFileToCRMYN");
    r.discard = v.flag("1.5", "fDiscardYN");
    r.personal = v.flag("1.5", "fPersonalYN");
    r.internal = v.leadingFlag("1.5", "fInternalYN");
    r.inbound = v.flag("1.5", "fInboundYN");
    r.emailDocPath = v.text("1.5", "sEmailDocPath");
    r.emailDocFileName = v.text("1.7", "sEmailDocFileName");
    r.addressTypeId = v.whole("1.72", "nAddressTypeID");
    r.recCount = v.whole("1.73", "nRecCount");
    r.showErr = v.flag("1.74", "fShowErrYN");
    r.emailDateTime = v.dateTime("1.75", "dEmailDateTime");
    r.subjectForFilename = v.text("1.76", "sSubjectForFilename");
    r.duplicate = v.flag("1.77", "fDuplicateYN");
    r.jobNo = v.text("1.78", "sJobNo");
    r.staffGroupCode = v.text("1.79", "sStaffGroupCode");
    r.recordNo = 1;
    // The one test for all the reads above. Without it a request with a bad key would go on with
    // 0, false or an invalid date in that field.
    if (v.failed())
        return makeError(v.error());
    return r;
}

} // namespace zym

// Gives nothing when the request is missing or cannot be read, having shown the error already, so
// callers need not report it again.
std::optional<zym::FilingRequest> emFileIt_One_Read()
{
    const QString folder = Get_AppPathSlash();
    const QString path = zym::vars::requestPath(folder);
    if (!File_Exists(path)) {
        ShowErr(QStringLiteral("emFileIt_One_A(): Step:1.1 Error: the filing request %1 is missing: nothing was filed.").arg(path));
        return std::nullopt;
    }
    zym::Result<zym::FilingRequest> read = zym::readFilingRequest(path);
    // Every key has been read, whatever comes of it: the filer may now hand over its next request.
    if (zym::Status acknowledged = zym::vars::acknowledgeRequest(folder); !acknowledged)
        LogIt(QStringLiteral("emFileIt_One_A(): ") + acknowledged.errorText());
    // A failed acknowledgement is only logged and the filing goes on; a failed read ends it here.
    if (!read) {
        ShowErr(read.errorText());
        return std::nullopt;
    }
    return std::move(read).value();
}

void emFileIt_One_A()
{
    if (std::optional<zym::FilingRequest> request = emFileIt_One_Read())
        emFileIt_One_A(std::move(*request));
}

// The checks run before any session is opened or user loaded, so a refused request leaves both as
// they were. The request is taken by value because its session is filled in here.
void emFileIt_One_A(zym::FilingRequest request)
{
    if (request.mailboxId == 0) {
        ShowErr(QStringLiteral("emFileIt_One_A():- No Mailbox ID!!!! Filing Cancelled!!!"));
        return;
    }
    // A run whose gnMailboxID is 0 is bound to no mailbox and takes any request; a run on mailbox
    // 3 refuses one for mailbox 4.
    if (gnMailboxID != 0 && request.mailboxId != gnMailboxID) {
        // The run's session belongs to its own mailbox; a message of another would not be found in it.
        ShowErr(QStringLiteral("emFileIt_One_A(): the filing request is for mailbox %1, this run works on mailbox %2: "
                               "nothing was filed.")
                    .arg(request.mailboxId)
                    .arg(gnMailboxID));
        return;
    }
    // The request must describe the e-mail's row as it stands, in every field the filing takes from
    // it: one that does not (the filer's list was older than the row, or two requests were mixed)
    // would file the e-mail under another's details.
    if (const QStringList unlike = fieldsUnlikeTheRow(request); !unlike.isEmpty()) {
        ShowErr(QStringLiteral("emFileIt_One_A(): the filing request for the e-mail with EmailID %1 (%2) does not match "
                               "the e-mail as it stands (%3): nothing was filed. Please refresh the list and file it again.")
                    .arg(request.emailId)
                    .arg(request.subjectForFilename, unlike.join(QStringLiteral(", "))));
        return;
    }
    zym::SessionRef session = emGetf_Session2(request.mailboxId);
    if (session)
        Set_rdoSession(session);
    // Covers both no session at all and one that did not log on. This goes to the log only, with
    // no message shown, and nothing is filed.
    if (!session || !session->loggedOn()) {
        LogIt(QStringLiteral("Failed Outlook Log On 2"));
        return;
    }
    LogIt(QStringLiteral("Step No 6"));
    // A mailbox without a user number gives 0, which is passed on to zUser_Load as it is.
    const qint32 user = Nz(Getf_Find_MailboxDB(QStringLiteral("zmtMailbox"), QStringLiteral("UserIDNo"), request.mailboxId,
                                               QStringLiteral("MailboxID")),
                           0)
                            .toInt();
    zUser_Load(user);
    LogIt(QStringLiteral("Step No 7"));
    // readFilingRequest leaves the session unset, so it must be put in before emFileIt_One gets
    // the request.
    request.session = session;
    emFileIt_One(request);
}
