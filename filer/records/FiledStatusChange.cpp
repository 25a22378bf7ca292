// FiledStatusChange: the status changes that only the filing steps make, and the fields a filed e-mail keeps.
#include "filer/records/FiledStatusChange.h"

namespace zym {

namespace {

// The one status that both refusals test; a change between two other values, such as 0 to 1,
// passes.
constexpr qint32 kFiled = 2;

} // namespace

QString filedStatusChangeRefusal(qint32 loaded, qint32 chosen)
{
    // Tested first, so that a filed e-mail saved with its status untouched (2 to 2) is not refused
    // by the next test.
    if (loaded == chosen)
        return QString();
    if (loaded == kFiled)
        return QStringLiteral("the e-mail is filed, and only Unfile in the filing screen takes its document, its action "
                              "and its message back (Unallocate then makes it Not Allocated)");
    // The loaded status is known not to be 2 here, so this catches only a move into Filed, such as
    // 1 to 2.
    if (chosen == kFiled)
        return QStringLiteral("only the agent files an e-mail, with its document, its action and its message: File-It in "
                              "the filing screen hands it to the agent");
    return QString();
}

const QStringList &filingFields()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QStringList fields{QStringLiteral("CompanyID_TEMP"), QStringLiteral("CompanyContactID"),
                                    QStringLiteral("JobID"),          QStringLiteral("StaffGroupID"),
                                    QStringLiteral("EmailSubjectForFilename"), QStringLiteral("PersonalYN"),
                                    QStringLiteral("DiscardYN"),      QStringLiteral("FileToJobYN"),
                                    QStringLiteral("ReadyToFileYN")};
    return fields;
}

QString filingFieldChangeRefusal(qint32 status, const QString &field)
{
    // Both conditions must hold to refuse: status 2 with "jobid" is refused, status 1 with "JobID"
    // is not.
    if (status != kFiled || !filingFields().contains(field, Qt::CaseInsensitive))
        return QString();
    return QStringLiteral("the e-mail is filed, and what it was filed by changes only after Unfile in the filing screen "
                          "has taken its document, its action and its message back");
}

} // namespace zym
