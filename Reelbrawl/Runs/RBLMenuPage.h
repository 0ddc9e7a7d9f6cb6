#pragma once

#include "Core/Vector.h"

#include <cstdint>
#include <vector>

// The page of the main-menu level that is shown (the game mode's MenuPage).
enum class ERBLMenuPage : int32_t
{
    Main = 0,
    Options = 1,
    SelectScene = 2,
    SeededRun = 3,
    Heat = 4,
    Studio = 5,
    AICinema = 6,
    ApiKeys = 7,
    TypeKey = 8,
};

// Button ids of the whole game. 0 is a label (never pressed); 20-39 the cutting-room desk;
// 501-505 and 520-537 the dojo board; 780-801 the run tools; 900-913 the AI cinema; 930-986 the
// API KEYS page; 1000 and above the TYPE A KEY keyboard.
namespace RBLButtonId
{
inline constexpr int32_t Label = 0;
inline constexpr int32_t NewRunAlias = 1;
inline constexpr int32_t ShootingRange = 2;
inline constexpr int32_t Dojo = 3;
inline constexpr int32_t BattingCage = 4;
inline constexpr int32_t Options = 5;
inline constexpr int32_t ExitGame = 6;
inline constexpr int32_t Back = 7;
inline constexpr int32_t MainMenu = 8;
inline constexpr int32_t EmptyHands = 9;
inline constexpr int32_t SendOneIn = 10;
inline constexpr int32_t PostProduction = 18;
inline constexpr int32_t RetakeScene = 19;
inline constexpr int32_t RunMovie = 40;
inline constexpr int32_t CreateRunMovie = 41;
inline constexpr int32_t DebugScenes = 42;
inline constexpr int32_t NextScene = 43;
inline constexpr int32_t Detonate = 44;
inline constexpr int32_t FirstScene = 45; // 45 + scene index, to 59
inline constexpr int32_t OneOnOneTraining = 500;
inline constexpr int32_t UnarmedArena = 510;
inline constexpr int32_t SwordArena = 511;
inline constexpr int32_t CameraShake = 600;
inline constexpr int32_t NewRun = 700;
inline constexpr int32_t ContinueRun = 701;
inline constexpr int32_t SeededRun = 702;
inline constexpr int32_t HeatRun = 703;
inline constexpr int32_t Studio = 704;
inline constexpr int32_t MovingOn = 710;
inline constexpr int32_t DirectorsChallenge = 711;
inline constexpr int32_t ShutDown = 712;
inline constexpr int32_t LeaveDraft = 713;     // a draft with nothing left to take
inline constexpr int32_t FirstDraftPick = 720; // to 727
inline constexpr int32_t FirstHeatRule = 730;  // to 735
inline constexpr int32_t StartHeatRun = 739;
inline constexpr int32_t FirstUpgrade = 740; // to 748
inline constexpr int32_t FirstDigit = 760;   // to 769
inline constexpr int32_t ClearSeed = 770;
inline constexpr int32_t StartSeededRun = 771;
inline constexpr int32_t FirstRunTool = 780;
inline constexpr int32_t LastRunTool = 801;
inline constexpr int32_t AICinema = 900;
} // namespace RBLButtonId

// The follow-the-head panel's target: 74 cm ahead of the head along the view's yaw (level), 30 cm
// lower.
FVector RBLMenuFollowTarget(const FVector& Head, float ViewYawDegrees);
// Whether a placed panel glides toward its target: more than 48 cm away.
bool RBLMenuPanelShouldMove(const FVector& Panel, const FVector& Target);
// Heights (cm above the panel) of the follow-the-head buttons' centres, top first. With
// bByHeights (generated levels) they are stacked by their own heights with 3.5 cm gaps, centred on
// the panel; otherwise 19 cm apart, centred.
std::vector<float> RBLStackMenuButtons(const std::vector<float>& Heights, bool bByHeights);
