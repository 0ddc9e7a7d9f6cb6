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

    APlayerCameraManager* PlayerCameraManager = nullptr;
    bool bShowMouseCursor = false;
};
