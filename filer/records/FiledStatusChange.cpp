// FiledStatusChange: the status changes that only the filing steps make.
#include "filer/records/FiledStatusChange.h"

namespace zym {

namespace {

constexpr qint32 kFiled = 2;

} // namespace

QString filedStatusChangeRefusal(qint32 loaded, qint32 chosen)
{
    if (loaded == chosen)
        return QString();
    if (loaded == kFiled)
        return QStringLiteral("the e-mail is filed, and only Unfile in the filing screen takes its document, its action "
                              "and its message back (Unallocate then makes it Not Allocated)");
    if (chosen == kFiled)
        return QStringLiteral("only the agent files an e-mail, with its document, its action and its message: File-It in "
                              "the filing screen hands it to the agent");
    return QString();
}

} // namespace zym
