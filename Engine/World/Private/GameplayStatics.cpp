/*
 * Static helpers through which gameplay code reaches the world, its players and the engine from an
 * object in that world. World lookups go through WorldOf, so a null context gives a null result.
 * Opening a level and quitting are requests handed to GEngine, and option parsing is passed on to
 * RBLUrlOptions.
 */
#include "World/GameplayStatics.h"

#include "World/ActorIterator.h"
#include "World/Engine.h"
#include "World/GameModeBase.h"
#include "World/Pawn.h"
#include "World/PlayerController.h"
#include "World/Url.h"
#include "World/World.h"

namespace
{
UWorld* WorldOf(const UObject* Context)
{
    return Context ? Context->GetWorld() : nullptr;
}
} // namespace

void FGameplayStatics::OpenLevel(const UObject* WorldContextObject, FName LevelName, bool bAbsolute,
                                 std::string_view Options)
{
    // A None name becomes an empty string, which the other overload ignores. The temporary string
    // lives until that call returns, so the view into it stays valid.
    OpenLevel(WorldContextObject, std::string_view(LevelName.IsNone() ? std::string() : LevelName.ToString()),
              bAbsolute, Options);
}

void FGameplayStatics::OpenLevel(const UObject* WorldContextObject, std::string_view LevelName, bool bAbsolute,
                                 std::string_view Options)
{
    (void)bAbsolute;
    // The context only has to prove that a world exists; the travel itself is asked of the global
    // engine.
    if (!GEngine || !WorldOf(WorldContextObject) || LevelName.empty())
    {
        return;
    }
    std::string Url(LevelName);
    if (!Options.empty())
    {
        // Both "x=1" and "?x=1" give "L_A?x=1" for level L_A.
        Url += Options.front() == '?' ? std::string(Options) : "?" + std::string(Options);
    }
    GEngine->SetClientTravel(Url);
}

UGameInstance* FGameplayStatics::GetGameInstance(const UObject* WorldContextObject)
{
    const UWorld* World = WorldOf(WorldContextObject);
    return World ? World->GetGameInstance() : nullptr;
}

APlayerController* FGameplayStatics::GetPlayerController(const UObject* WorldContextObject, int32_t PlayerIndex)
{
    const UWorld* World = WorldOf(WorldContextObject);
    if (!World || PlayerIndex < 0)
    {
        return nullptr;
    }
    int32_t Index = 0;
    for (APlayerController* PC : World->GetPlayerControllers())
    {
        // The index advances only for live controllers, because the earlier tests short-circuit.
        // With the list null, A, B, index 1 returns B: A is compared as 0 and B as 1.
        if (PC && !PC->IsPendingKill() && Index++ == PlayerIndex)
        {
            return PC;
        }
    }
    return nullptr;
}

APawn* FGameplayStatics::GetPlayerPawn(const UObject* WorldContextObject, int32_t PlayerIndex)
{
    APlayerController* PC = GetPlayerController(WorldContextObject, PlayerIndex);
    // May be null even for a valid index, when that player has no pawn.
    return PC ? PC->GetPawn() : nullptr;
}

bool FGameplayStatics::HasOption(std::string_view Options, std::string_view Key)
{
    return RBLUrlOptions::HasOption(Options, Key);
}

std::string FGameplayStatics::ParseOption(std::string_view Options, std::string_view Key)
{
    return RBLUrlOptions::ParseOption(Options, Key);
}

int32_t FGameplayStatics::GetIntOption(std::string_view Options, std::string_view Key, int32_t DefaultValue)
{
    return RBLUrlOptions::GetIntOption(Options, Key, DefaultValue);
}

void FSystemLibrary::QuitGame(const UObject* WorldContextObject, APlayerController* SpecificPlayer)
{
    (void)WorldContextObject;
    (void)SpecificPlayer;
    if (GEngine)
    {
        GEngine->RequestExit();
    }
}
