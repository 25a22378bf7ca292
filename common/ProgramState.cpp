// ProgramState: putting the shared run-wide values back to their program-start values.
#include "common/ProgramState.h"

namespace zym {

void clearProgramState() { g_programState = ProgramState(); }

} // namespace zym
