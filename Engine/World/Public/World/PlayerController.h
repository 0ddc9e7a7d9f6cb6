#pragma once

#include "World/Controller.h"

#include <string>
#include <string_view>

class APlayerCameraManager;

// The local player's controller: its pawn, its camera manager and console commands. Input,
// haptics and the view are served by the input, render and XR modules, which read the player
// controller of the world.
class APlayerController : public AController
{
public:
    using Super = AController;

    APlayerController();

    bool IsLocalPlayerController() const override { return true; }
    void PostInitializeComponents() override;
    void BeginPlay() override;
    void EndPlay(EEndPlayReason::Type Reason) override;
    void Destroyed() override;

    // Runs an engine console command ("quit" / "exit" ask the engine to quit). False when unknown.
    bool ConsoleCommand(std::string_view Command);

    APlayerCameraManager* PlayerCameraManager = nullptr;
    bool bShowMouseCursor = false;
};
