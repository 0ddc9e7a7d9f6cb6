// The run's menus: the director's-edit side menu, the run wrap menu with the draft, the SEEDED
// RUN, PRODUCTION HEAT and THE STUDIO pages, and the handler of the run buttons.
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLStatics.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLTextUtilities.h"

#include "Locations/RBLPlanVocabulary.h"
#include "Locations/RBLRunRules.h"
#include "Player/RBLPlayerPawn.h"
#include "Runs/RBLMenuPage.h"
#include "Runs/RBLRunSubsystem.h"
#include "Runs/RBLStudioSubsystem.h"

#include "World/World.h"

#include "Core/StringUtil.h"

#include <cstdlib>

namespace
{
const FColor White(255, 255, 255, 255);
constexpr int32_t MaxSeedDigits = 6;
} // namespace

void ARBLGameMode::BuildRunToolMenu()
{
    ClearButtons();
    const FVector O = StartMark.GetLocation();
    const FVector F = StartMark.GetRotation().GetForwardVector();
    const FVector R = StartMark.GetRotation().GetRightVector();
    const FVector P = O - F * 25.0 - R * 95.0;
    SpawnMenuButton(RBLButtonId::MainMenu, "MAIN MENU", P + FVector(0.0, 0.0, 140.0), 60.f, 14.f, 6.f, true);
}

void ARBLGameMode::ShowRunWrapMenu()
{
    ClearButtons();
    const FVector At = StartMark.GetLocation() + FVector(0.0, 0.0, 150.0);
    SpawnMenuButton(RBLButtonId::MainMenu, "MAIN MENU", At, 86.f, 14.f, 5.5f, true);
    bMenuFollowsHead = true;
    bMenuPanelPlaced = false;
    KeepMenuInView(RBLGetPlayerPawn(this), 0.f);
}

void ARBLGameMode::BuildRunPages()
{
    const ERBLMenuPage Page = static_cast<ERBLMenuPage>(MenuPage);
    const FVector O = StartMark.GetLocation();
    const FVector F = StartMark.GetRotation().GetForwardVector();
    const FVector R = StartMark.GetRotation().GetRightVector();
    const FVector Z(0.0, 0.0, 1.0);
    const FVector C = O + F * 150.0;
    const URBLStudioSubsystem* Studio = URBLStudioSubsystem::Get(this);
    const int32_t NextRun = Studio ? Studio->GetNextRunNumber() : 1;
    const int32_t Forced = Studio ? Studio->GetForcedHeatBits() : 0;
    const int32_t Heat = (Studio ? Studio->heat : 0) | Forced;

    for (ARBLButton* Piece :
         RBLSpawnMenuBackdrop(GetWorld(), O, C, R, 176.f, Page == ERBLMenuPage::SeededRun ? 6.f : 7.f, false))
    {
        Buttons.emplace_back(Piece);
    }
    const char* Title = Page == ERBLMenuPage::SeededRun ? "SEEDED RUN"
                        : Page == ERBLMenuPage::Heat    ? "PRODUCTION HEAT"
                                                        : "THE STUDIO";
    SpawnMenuButton(0, Title, C + Z * 207.0, 150.f, 26.f, 15.f, false);

    if (Page == ERBLMenuPage::SeededRun)
    {
        std::string Line = "SEED  " + (SeedEntry.empty() ? std::string("------") : SeedEntry);
        if (Heat != 0)
        {
            Line += FStringUtil::Printf("     heat %d applies", RBLHeatLevel(Heat));
        }
        SpawnMenuButton(0, Line, C + Z * 176.0, 130.f, 15.f, 6.5f, false);
        for (int32_t Digit = 0; Digit < 10; ++Digit)
        {
            const FVector At = C + R * (((Digit % 5) - 2) * 27.0) + Z * (Digit < 5 ? 157.0 : 138.0);
            SpawnMenuButton(RBLButtonId::FirstDigit + Digit, FStringUtil::Printf("%d", Digit), At, 24.f, 15.f, 6.5f,
                            true);
        }
        SpawnMenuButton(RBLButtonId::StartSeededRun, "START RUN", C - R * 50.0 + Z * 119.0, 46.f, 15.f, 5.5f, true);
        SpawnMenuButton(RBLButtonId::ClearSeed, "CLEAR", C + Z * 119.0, 46.f, 15.f, 5.5f, true);
        SpawnMenuButton(RBLButtonId::Back, "BACK", C + R * 50.0 + Z * 119.0, 46.f, 15.f, 5.5f, true);
        SpawnMenuButton(0,
                        FStringUtil::Printf("The same seed always builds the same locations, the same takes\nand the "
                                            "same draft - for the same run number. This is run %d.",
                                            NextRun),
                        C + Z * 98.1, 146.f, 13.f, 3.7f, false);
        return;
    }

    if (Page == ERBLMenuPage::Heat)
    {
        const int32_t Level = RBLHeatLevel(Heat);
        SpawnMenuButton(
            0,
            FStringUtil::Printf("HEAT %d   (this studio has earned up to %d)     score and points x%.1f\nRun "
                                "%d: every run you clear locks one more of these on for good",
                                Level, Studio ? Studio->GetMaxHeat() : 0, 1.0 + 0.2 * Level, NextRun),
            C + Z * 176.0, 150.f, 12.f, 3.7f, false);
        for (int32_t Index = 0; Index < 6; ++Index)
        {
            const FRBLHeatRule* Rule = RBLGetHeatRule(Index);
            const char* State = (Forced & Rule->bit) != 0 ? "LOCKED ON" : (Heat & Rule->bit) != 0 ? "ON" : "  ";
            const FVector At = C + R * (Index % 2 == 0 ? -58.0 : 58.0) + Z * (157.0 - (Index / 2) * 21.85);
            SpawnMenuButton(
                RBLButtonId::FirstHeatRule + Index,
                FStringUtil::Printf("[%s]  %s  +%d\n%s", State, Rule->title, Rule->weight, Rule->description), At,
                110.f, 18.f, 3.8f, true);
        }
        SpawnMenuButton(RBLButtonId::StartHeatRun,
                        Level == 0 ? std::string("START RUN (no heat)")
                                   : FStringUtil::Printf("START HEAT %d RUN", Level),
                        C - R * 42.0 + Z * 86.7, 80.f, 15.f, 5.5f, true);
        SpawnMenuButton(RBLButtonId::Back, "BACK", C + R * 42.0 + Z * 86.7, 80.f, 15.f, 6.5f, true);
        return;
    }

    SpawnMenuButton(0,
                    FStringUtil::Printf("%d PRODUCTION POINTS     runs %d   completed %d   highest run cleared %d   "
                                        "best score %d",
                                        Studio ? Studio->points : 0, Studio ? Studio->runsStarted : 0,
                                        Studio ? Studio->runsCompleted : 0, Studio ? Studio->highestRun : 0,
                                        Studio ? Studio->bestScore : 0),
                    C + Z * 176.0, 190.f, 12.f, 3.9f, false);
    for (int32_t Index = 0; Index < RBLStudioUpgradeCount; ++Index)
    {
        const FRBLStudioUpgrade* Upgrade = Studio ? Studio->GetUpgrade(Index) : RBLGetStudioUpgrade(Index);
        const int32_t Cost = Studio ? Studio->GetNextCost(Index) : -1;
        const int32_t Level = Studio && Index < static_cast<int32_t>(Studio->levels.size()) ? Studio->levels[Index] : 0;
        const std::string Price = Cost < 0 ? std::string("OWNED") : FStringUtil::Printf("%d pts", Cost);
        const FVector At = C + R * (Index % 2 == 0 ? -62.0 : 62.0) + Z * (157.0 - (Index / 2) * 18.62);
        SpawnMenuButton(RBLButtonId::FirstUpgrade + Index,
                        FStringUtil::Printf("%s  %d/%d   %s\n%s", Upgrade->Title, Level, Upgrade->MaxLevel,
                                            Price.c_str(), Upgrade->Description),
                        At, 118.f, 17.f, 3.6f, Cost >= 0 && Studio && Studio->points >= Cost);
    }
    SpawnMenuButton(RBLButtonId::Back, "BACK", C + R * 62.0 + Z * 82.52, 118.f, 17.f, 6.5f, true);
    SpawnMenuButton(0,
                    "Every setup, location and run you clear pays points - a run that is shut down still pays for how "
                    "far it got.",
                    C + Z * 62.0, 190.f, 10.f, 3.3f, false);
}

bool ARBLGameMode::OnRunMenuButton(int32_t ButtonId)
{
    URBLStudioSubsystem* Studio = URBLStudioSubsystem::Get(this);
    const auto ShowPage = [this](ERBLMenuPage Page)
    {
        MenuPage = static_cast<int32_t>(Page);
        BuildMainMenu();
    };
    switch (ButtonId)
    {
    case RBLButtonId::SeededRun:
        SeedEntry.clear();
        ShowPage(ERBLMenuPage::SeededRun);
        return true;
    case RBLButtonId::HeatRun:
        ShowPage(ERBLMenuPage::Heat);
        return true;
    case RBLButtonId::Studio:
        ShowPage(ERBLMenuPage::Studio);
        return true;
    case RBLButtonId::ClearSeed:
        SeedEntry.clear();
        BuildMainMenu();
        return true;
    default:
        break;
    }
    if (ButtonId >= RBLButtonId::FirstDigit && ButtonId < RBLButtonId::FirstDigit + 10)
    {
        if (static_cast<int32_t>(SeedEntry.size()) < MaxSeedDigits)
        {
            SeedEntry += static_cast<char>('0' + (ButtonId - RBLButtonId::FirstDigit));
        }
        BuildMainMenu();
        return true;
    }
    if (ButtonId >= RBLButtonId::FirstHeatRule && ButtonId < RBLButtonId::FirstHeatRule + 6)
    {
        if (Studio)
        {
            const FRBLHeatRule* Rule = RBLGetHeatRule(ButtonId - RBLButtonId::FirstHeatRule);
            if ((Studio->GetForcedHeatBits() & Rule->bit) != 0)
            {
                ShowMessage(FStringUtil::Printf("%s cannot be switched off: run %d always has it. Every run you "
                                                "clear locks one more on.",
                                                Rule->title, Studio->GetNextRunNumber()),
                            5.f, White);
            }
            else if (!Studio->ToggleHeatBit(Rule->bit))
            {
                ShowMessage(
                    FStringUtil::Printf("Heat %d is the most this studio has earned. Complete runs to raise it.",
                                        Studio->GetMaxHeat()),
                    4.f, White);
            }
        }
        BuildMainMenu();
        return true;
    }
    if (ButtonId >= RBLButtonId::FirstUpgrade && ButtonId < RBLButtonId::FirstUpgrade + RBLStudioUpgradeCount)
    {
        if (Studio && !Studio->Buy(ButtonId - RBLButtonId::FirstUpgrade))
        {
            ShowMessage("Not enough production points yet.", 3.f, White);
        }
        BuildMainMenu();
        return true;
    }
    return false;
}
