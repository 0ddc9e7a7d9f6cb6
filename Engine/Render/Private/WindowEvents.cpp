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

bool FWindowEvents::HasWindow()
{
    FRenderDevice* Device = FRenderDevice::Get();
    return Device && Device->IsWindowed();
}

void FWindowEvents::GetWindowSize(int& OutWidth, int& OutHeight)
{
    OutWidth = 0;
    OutHeight = 0;
    if (FRenderDevice* Device = FRenderDevice::Get())
    {
        Device->GetContext().GetDrawableSize(OutWidth, OutHeight);
    }
}

void RBLNoteWindowCloseRequest()
{
    CloseRequested() = true;
}
