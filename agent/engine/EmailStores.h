// EmailStores: the agent's stores and standard folders are the shared ones.
#pragma once

#include "common/mail/MailStoreAccess.h"
