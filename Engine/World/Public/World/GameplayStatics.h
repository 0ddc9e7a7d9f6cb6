#pragma once

#include "World/Class.h"
#include "World/Object.h"

#include "Core/Transform.h"

#include <string>
#include <string_view>
#include <vector>

class AActor;
class AGameModeBase;
class APawn;
class APlayerController;
class UGameInstance;
class UWorld;

// The engine's static helpers for game code; each takes any object of the world as context and
// returns null / false / 0 without a world.
struct FGameplayStatics
{
    // Requests a level change, performed at the end of this frame. LevelName is a map path or a
    // short map name; Options ("Key=Value?Flag" or "?Key=Value") are appended after a "?".
    static void OpenLevel(const UObject* WorldContextObject, FName LevelName, bool bAbsolute = true,
                          std::string_view Options = {});
    static void OpenLevel(const UObject* WorldContextObject, std::string_view LevelName, bool bAbsolute = true,
                          std::string_view Options = {});

    static UGameInstance* GetGameInstance(const UObject* WorldContextObject);
    static APlayerController* GetPlayerController(const UObject* WorldContextObject, int32_t PlayerIndex);
    static APawn* GetPlayerPawn(const UObject* WorldContextObject, int32_t PlayerIndex);

    // URL option strings ("?A=1?B"), keys without regard to case.
    static bool HasOption(std::string_view Options, std::string_view Key);
    static std::string ParseOption(std::string_view Options, std::string_view Key);
    static int32_t GetIntOption(std::string_view Options, std::string_view Key, int32_t DefaultValue);
};

// Quitting the game: asks the engine to quit at the end of the frame.
struct FSystemLibrary
{
    static void QuitGame(const UObject* WorldContextObject, APlayerController* SpecificPlayer = nullptr);
};
