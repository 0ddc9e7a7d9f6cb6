/*
 * Holds one process-wide close flag: noting a request sets it, consuming returns and clears it, so
 * repeated requests merge.
 */
#include "Render/WindowEvents.h"

#include "RenderDevice.h"
#include "WindowEventsInternal.h"

#include <utility>

namespace
{
bool& CloseRequested()
{
    static bool bRequested = false;
    return bRequested;
}
} // namespace

bool FWindowEvents::ConsumeCloseRequest()
{
    return std::exchange(CloseRequested(), false);
}

void RBLNoteWindowCloseRequest()
{
    CloseRequested() = true;
}
