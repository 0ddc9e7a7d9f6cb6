#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPawnInput.h"

// The menus and practice levels are not built yet: no menu is shown, no menu button is made and
// no hand hint is collected.

void ARBLGameMode::EnterMenuLevel(ARBLPlayerPawn* Pawn)
{
    (void)Pawn;
}

void ARBLGameMode::TickMenu(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds)
{
    (void)Pawn;
    (void)Input;
    (void)DeltaSeconds;
}

void ARBLGameMode::TickPractice(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds)
{
    (void)Pawn;
    (void)Input;
    (void)DeltaSeconds;
}

void ARBLGameMode::OnButtonPressed(int32_t ButtonId)
{
    // Only the DETONATE button (id 44) exists before the menus.
    if (ButtonId == 44)
    {
        DetonateSatchels();
    }
}

ARBLButton* ARBLGameMode::SpawnMenuButton(int32_t Id, const std::string& Label, const FVector& Location, float Width,
                                          float Height, float TextSize, bool bEnabled)
{
    (void)Id;
    (void)Label;
    (void)Location;
    (void)Width;
    (void)Height;
    (void)TextSize;
    (void)bEnabled;
    return nullptr;
}

void ARBLGameMode::CollectHandHints(ARBLPlayerPawn* Pawn, std::vector<FRBLHintLine>& OutLines, bool& bOutKeep) const
{
    (void)Pawn;
    OutLines.clear();
    bOutKeep = false;
}

bool ARBLGameMode::UpdateMenuPointer(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, bool bForcePointer)
{
    (void)Pawn;
    (void)Input;
    (void)bForcePointer;
    return false;
}

void ARBLGameMode::KeepMenuInView(ARBLPlayerPawn* Pawn, float DeltaSeconds)
{
    (void)Pawn;
    (void)DeltaSeconds;
}

void ARBLGameMode::ShowWrapMenu() {}

void ARBLGameMode::ClearButtons() {}

void ARBLGameMode::BuildRunToolMenu() {}
