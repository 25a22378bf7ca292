// EmailLogon: the agent's mail-store sessions and log-on are the shared ones.
#pragma once

#include "common/mail/MailLogon.h"
#include "common/mail/MailStoreAccess.h"
