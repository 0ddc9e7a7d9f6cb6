#pragma once

#include <cstdint>
#include <memory>

class FInputApplication;

// The platform's event source (SDL2): once per frame, the keyboard, mouse, text, game-controller
// and quit events SDL queued since the last frame go to the application. The window may drain
// SDL's queue itself: the input sees events as they are queued.
class FInputPlatform
{
public:
    virtual ~FInputPlatform() = default;
    virtual void Poll(FInputApplication& Application) = 0;
    // See FInputApplication::SetMouseCaptureWanted.
    virtual void SetMouseCaptureWanted(bool bWanted) = 0;
};

// Null when SDL's event subsystem cannot start.
std::unique_ptr<FInputPlatform> CreateSdlInputPlatform();
