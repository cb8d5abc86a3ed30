#include "StartupHooks.h"

// The place where subsystems join the start-up sequence. Each subsystem that
// lands fills its hooks here (see StartupHooks.h); until then its step is
// skipped with a console line.
void installStartupHooks(StartupHooks& hooks)
{
    Q_UNUSED(hooks);
}
