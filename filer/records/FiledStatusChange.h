// FiledStatusChange: which changes of an e-mail's filed status its record dialog may save by itself.
#pragma once

#include <QString>
#include <QtGlobal>

namespace zym {

// Why the e-mail's record may not take the filed status chosen in place of the one it was loaded
// with; empty when it may. Filed (2) stands for what filing did: the document in its company or
// job folder, its action, its message in the store's folder. Only Unfile takes those back and only
// the agent's filing makes them, so the status never goes to or from Filed without them.
QString filedStatusChangeRefusal(qint32 loaded, qint32 chosen);

} // namespace zym
