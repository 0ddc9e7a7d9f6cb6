#include "Render/WindowEvents.h"

#include "RenderDevice.h"
#include "WindowEventsInternal.h"

#include <mutex>
#include <utility>
#include <vector>

namespace
{
struct FListenerEntry
{
    int Handle = 0;
    FWindowEvents::FListener Listener;
};

std::vector<FListenerEntry>& Listeners()
{
    static std::vector<FListenerEntry> Entries;
    return Entries;
}

int& NextHandle()
{
    static int Handle = 1;
    return Handle;
}

bool& CloseRequested()
{
    static bool bRequested = false;
    return bRequested;
}
} // namespace

int FWindowEvents::AddListener(FListener Listener)
{
    const int Handle = NextHandle()++;
    Listeners().push_back({Handle, std::move(Listener)});
    return Handle;
}

void FWindowEvents::RemoveListener(int Handle)
{
    auto& Entries = Listeners();
    for (auto It = Entries.begin(); It != Entries.end(); ++It)
    {
        if (It->Handle == Handle)
        {
            Entries.erase(It);
            return;
        }
    }
}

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

void RBLDispatchWindowEvent(const void* NativeEvent)
{
    // A listener may remove itself: dispatch over a copy.
    const std::vector<FListenerEntry> Entries = Listeners();
    for (const FListenerEntry& Entry : Entries)
    {
        if (Entry.Listener)
        {
            Entry.Listener(NativeEvent);
        }
    }
}

void RBLNoteWindowCloseRequest()
{
    CloseRequested() = true;
}
