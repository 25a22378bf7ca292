// FolderContents: a folder's message count and newest message, as far as the store knows them without a listing.
#pragma once

#include "platform/mail/Message.h"

namespace zym::mail {

struct FolderContents {
    qint64 count = 0;
    // The newest message (the last item a listing would give). Null when the folder is empty, or
    // when it has changed since the store last listed it: then only a listing can tell.
    Message newest;
};

} // namespace zym::mail
