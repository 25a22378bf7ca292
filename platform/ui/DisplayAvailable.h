// DisplayAvailable: whether a program can show windows here.
#pragma once

namespace zym {

// Whether a program started from this one can show windows: the environment names a display or a
// Qt platform. A started program inherits the environment, so both ends answer alike.
bool displayAvailable();

} // namespace zym
