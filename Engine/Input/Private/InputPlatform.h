#pragma once

#include <cstdint>
#include <memory>

class FInputApplication;

// The platform's event source (SDL2): drains SDL's event queue once per frame and hands the
// events to the application. Other SDL users (the window) see every event through
// SDL_AddEventWatch, which runs as SDL queues them.
class FInputPlatform
{
public:
    virtual ~FInputPlatform() = default;
    virtual void Poll(FInputApplication& Application) = 0;
    virtual void SetTextInputEnabled(bool bEnabled) = 0;
    virtual int32_t GetNumGameControllers() const = 0;
};

// Null when SDL's event subsystem cannot start.
std::unique_ptr<FInputPlatform> CreateSdlInputPlatform();
