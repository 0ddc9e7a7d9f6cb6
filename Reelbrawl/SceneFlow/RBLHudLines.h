#pragma once

#include "SceneFlow/RBLLevelKind.h"
#include "SceneFlow/RBLPhase.h"

#include "Core/Color.h"

#include <cstdint>
#include <string>

// What the HUD shows is decided by the game mode once per Tick from its own fields; this is that
// decision as a pure rule. The game mode gathers the state, RBLComposeHudLines gives the texts.

// The game mode's state the HUD is composed from.
struct FRBLHudState
{
    ERBLPhase Phase = ERBLPhase::Slate;
    float PhaseTimer = 0.f; // s
    std::string MessageText;
    FColor MessageColor = FColor(255, 255, 255, 255);
    float MessageSeconds = 0.f; // shown while above 0
    std::string HintText;
    float HintSeconds = 0.f; // shown while above 0
    std::string CutReason;
    int32_t TakeNumber = 0;
    float FilmTime = 0.f; // scaled seconds used
    float FilmSeconds = 60.f;
    int32_t LastTakeNumber = 0;
    float LastTakeSeconds = 0.f;
    int32_t LastTakeKills = 0;
    int32_t LastTakeEdits = 0;
    ERBLLevelKind LevelKind = ERBLLevelKind::Scene;
    bool bGeneratedLevel = false;
    bool bVRPlay = false;
    bool bMakingRunMovie = false;
    int32_t Hearts = 3;
    int32_t MaxHearts = 3;
    std::string WeaponWord = "BARE HANDS";
    std::string RoundsText;      // "   ROUNDS %d", "   BOSS PHASE %d" or empty
    std::string RunHudLine;      // the run's line in a generated location
    std::string SetupResultText; // the run's result text of the setup
    int32_t EditsUsed = 0;
    int32_t EditBudget = 3;
    std::string PostProductionStatus;     // the cutting room's sub text
    std::string PostProductionStatusLine; // and its one-line status
};

// The texts of the HUD for one Tick.
struct FRBLHudLines
{
    std::string Main;
    std::string Sub;
    FColor Color = FColor(255, 255, 255, 255);
    std::string Status;
    float HudHeight = 0.f; // cm; the HUD panel's height offset
};

// The HUD of every phase but Logos (which clears the texts and leaves the rest alone).
FRBLHudLines RBLComposeHudLines(const FRBLHudState& State);

// The three wrap stars: 3 - Edits filled stars (0 to 3 of them), the rest hollow, each followed
// by a space.
std::string RBLWrapStars(int32_t Edits);
