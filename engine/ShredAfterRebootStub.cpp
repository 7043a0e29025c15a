#include "TraceEngine.h"

// Nothing is left over from earlier runs until files are scheduled for
// shredding at restart.
void CTraceEngine::ShredAfterReboot() {}
