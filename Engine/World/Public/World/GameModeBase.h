#pragma once

#include "World/Class.h"
#include "World/Info.h"

#include <string>

class AController;
class APawn;
class APlayerController;
class APlayerStart;

// The rules of a level: which pawn and player controller the player gets and where the pawn starts.
// Made by the world before the level's actors; begins play first and ticks first in its group.
class AGameModeBase : public AInfo
{
public:
    using Super = AInfo;

    AGameModeBase();

    static void DeclareProperties(UClass& Class);

    // Called once the game mode is spawned, before the level's actors exist. OutErrorMessage set
    // (non-empty) refuses the level.
    virtual void InitGame(const std::string& MapName, const std::string& Options, std::string& OutErrorMessage);
    // The world asks for play to start: the world's actors get BeginPlay after this.
    virtual void StartPlay();
    // Makes a player controller for a joining player and gives it a pawn.
    virtual APlayerController* Login(std::string& OutErrorMessage);
    virtual void PostLogin(APlayerController* NewPlayer);
    // Spawns (or respawns) the controller's pawn at a player start and possesses it.
    virtual void RestartPlayer(AController* NewPlayer);
    // The first player start of the world in iteration order; null when the level has none.
    virtual AActor* FindPlayerStart(AController* Player, const std::string& IncomingName = {});
    virtual AActor* ChoosePlayerStart(AController* Player);
    // Spawns DefaultPawnClass at StartSpot (its location, yaw only); null without a class.
    virtual APawn* SpawnDefaultPawnFor(AController* NewPlayer, AActor* StartSpot);
    virtual APawn* SpawnDefaultPawnAtTransform(AController* NewPlayer, const FTransform& SpawnTransform);
    virtual UClass* GetDefaultPawnClassForController(AController* InController)
    {
        (void)InController;
        return DefaultPawnClass;
    }

    // The options the level was opened with ("?Key=Value?...").
    std::string OptionsString;
    TSubclassOf<APawn> DefaultPawnClass;
    TSubclassOf<APlayerController> PlayerControllerClass;
};
