#pragma once

// The play window as the rest of the engine sees it. The renderer pumps the window's events once
// per frame before the world ticks (the input module watches SDL's queue for its own events);
// a close request of the window asks the engine to quit and is kept until asked for.
struct FWindowEvents
{
    // True once the window was asked to close (cleared by the call).
    static bool ConsumeCloseRequest();
};
