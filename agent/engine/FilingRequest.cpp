// FilingRequest: what filing one e-mail needs to know, and reading it from the filer's hand-off record "Vars.Ini".
#include "agent/engine/FilingRequest.h"

#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentRecords.h"
#include "agent/core/AgentSettings.h"
#include "agent/core/AgentUser.h"
#include "agent/engine/EmailLogon.h"
#include "agent/engine/EngineEntryPoints.h"
#include "agent/engine/FileOne.h"
#include "common/FileHelpers.h"
#include "common/Log.h"
#include "common/Messages.h"
#include "common/ValueHelpers.h"
#include "common/VarsIni.h"

#include <QDate>
#include <QLocale>

#include <limits>

namespace {

class VarsReader {
public:
    explicit VarsReader(QString path) : m_path(std::move(path)) {}

    QString text(const char *step, const char *key)
    {
        m_step = QLatin1String(step);
        return Get_ParamINI_File(m_path, zym::vars::kSection, QLatin1String(key));
    }
    qint32 whole(const char *step, const char *key)
    {
        const QString value = text(step, key);
        const std::optional<double> number = zym::strictNumber(value);
        const std::optional<qint32> result = number ? zym::toLong(*number) : std::nullopt;
        if (!result)
            fail(key, value);
        return result.value_or(0);
    }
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
    void fail(const char *key, const QString &value)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("emFileIt_One_A(): Step:%1 Error: the key %2 of %3 holds \"%4\", which is not a %5")
                          .arg(m_step, QLatin1String(key), m_path, value,
                               QLatin1String(key).startsWith(QLatin1Char('d')) ? QStringLiteral("date") : QStringLiteral("number"));
    }
    QString m_path;
    QString m_step;
    QString m_error;
};

} // namespace

namespace zym {

Result<FilingRequest> readFilingRequest(const QString &iniPath)
{
    VarsReader v(iniPath);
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
    if (v.failed())
        return makeError(v.error());
    return r;
}

} // namespace zym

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

void emFileIt_One_A(zym::FilingRequest request)
{
    if (request.mailboxId == 0) {
        ShowErr(QStringLiteral("emFileIt_One_A():- No Mailbox ID!!!! Filing Cancelled!!!"));
        return;
    }
    if (gnMailboxID != 0 && request.mailboxId != gnMailboxID) {
        // The run's session belongs to its own mailbox; a message of another would not be found in it.
        ShowErr(QStringLiteral("emFileIt_One_A(): the filing request is for mailbox %1, this run works on mailbox %2: "
                               "nothing was filed.")
                    .arg(request.mailboxId)
                    .arg(gnMailboxID));
        return;
    }
    zym::SessionRef session = emGetf_Session2(request.mailboxId);
    if (session)
        Set_rdoSession(session);
    if (!session || !session->loggedOn()) {
        LogIt(QStringLiteral("Failed Outlook Log On 2"));
        return;
    }
    LogIt(QStringLiteral("Step No 6"));
    const qint32 user = Nz(Getf_Find_MailboxDB(QStringLiteral("zmtMailbox"), QStringLiteral("UserIDNo"), request.mailboxId,
                                               QStringLiteral("MailboxID")),
                           0)
                            .toInt();
    zUser_Load(user);
    LogIt(QStringLiteral("Step No 7"));
    request.session = session;
    emFileIt_One(request);
}
