#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPawnInput.h"
#include "Takes/RBLRecordedSound.h"

// The game mode's weapon and explosive routines are not built yet beyond the bolt's sound: the
// level's item table is not laid out, charges do not go off and there is no remote detonation.

void ARBLGameMode::SpawnArmoury() {}

void ARBLGameMode::UpdateDetonateButton(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input)
{
    (void)Pawn;
    (void)Input;
}

void ARBLGameMode::PlayBoltSound(const FVector& Location, bool bForward)
{
    RBLPlaySoundAtLocationRecorded(this, ShellSound, Location, 0.85f, bForward ? 1.2f : 0.85f);
    RBLPlaySoundAtLocationRecorded(this, CutSound, Location, 0.55f, bForward ? 1.1f : 0.8f);
}

void ARBLGameMode::ExplodeCharge(AActor* Instigator, ERBLWeapon Kind, const FVector& Location)
{
    (void)Instigator;
    (void)Kind;
    (void)Location;
}
