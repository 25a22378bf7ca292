// StoreData: what the layer's objects share about one open store (its entry and its backend).
#pragma once

#include "platform/mail/MailBackend.h"
#include "platform/mail/StoreKind.h"

#include <QString>

#include <memory>

namespace zym::mail {

struct StoreData {
    QString name;
    StoreKind kind = StoreKind::Unknown;
    QString path;
    QString server;
    std::shared_ptr<MailBackend> backend;
};

} // namespace zym::mail
