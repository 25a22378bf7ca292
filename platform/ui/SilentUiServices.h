// SilentUiServices: the UI services of an unattended run, which show nothing and never wait.
#pragma once

#include "platform/ui/LoggingUiServices.h"

namespace zym {

// Shows no box and no status window and keeps no line of them. A question gets the answer that
// pressing Enter at once would give: No for a confirmation (its default button), the offered text
// for an input box.
class SilentUiServices : public LoggingUiServices {
public:
    SilentUiServices() : LoggingUiServices(LineSink()) {}
};

} // namespace zym
