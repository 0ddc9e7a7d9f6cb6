/*
 * Fires the gun in either hand and works its two-handed side: the free hand on the fore grip and
 * the sniper's bolt. All of it shares the per-hand rig in Hands. A sniper shot sets bBoltDue, and
 * further shots are refused until hand travel or the R key, turned into a pull value, has taken
 * the bolt back and then home. The sniper's casing comes out on the back stroke, while other guns
 * throw theirs at the shot and the missile launcher throws none. Rounds, projectiles, sound and
 * casings go through the game mode, so without one no shot is fired.
 */
#include "Player/RBLPlayerPawn.h"

#include "Player/RBLPawnAssetPaths.h"
#include "Player/RBLWeaponTables.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLEnemy.h"

#include "Anim/AnimSingleNodeInstance.h"

#include "Input/Key.h"
#include "Input/PlayerControllerInput.h"

#include "Render/CameraComponent.h"
#include "Render/ParticleSystemComponent.h"
#include "Render/PoseableMeshComponent.h"
#include "Render/TextRenderComponent.h"

#include "World/AssetRegistry.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/MaterialInterface.h"
#include "World/PhysicsTypes.h"
#include "World/SkeletalMeshComponent.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"

namespace
{
// In a headset the bolt is worked by hand; at a flat screen by the R key (pressed: back, released:
// home), so the refusal names the key there.
const char* const CycleBoltText = "CYCLE BOLT: pull back, then push forward";
const char* const CycleBoltKeyText = "CYCLE BOLT: press R, then release R";

// The wide gap between the two marks is hysteresis: a hand trembling near one end cannot count as
// having reached the other.
constexpr float BoltHomeAt = 0.08f; // pull at or below which the bolt is home
constexpr float BoltBackAt = 0.92f; // pull at or above which it is back
// End of the view ray when it meets nothing. At this length the muzzle's offset from the eye
// hardly matters: 20 units aside turns the shot by 20 / 20000 rad, about 0.06 degrees.
constexpr float FlatAimReach = 20000.f;

// A missing game mode counts as not live, so the caller needs no null check of its own.
bool IsLive(const ARBLGameMode* GameMode)
{
    return GameMode && (GameMode->Phase == ERBLPhase::Action || GameMode->Phase == ERBLPhase::Practice);
}
} // namespace

bool ARBLPlayerPawn::IsAutomaticGun(ERBLWeapon Kind) const
{
    return ARBLEnemy::GetGunSpec(Kind).bAutomatic;
}

// Refusals come first and launch nothing. Then the aim is found and the pellets are launched;
// sound, recoil and the shot's cooldown are skipped if all of them were turned down.
void ARBLPlayerPawn::FireHandGun(int32_t Hand)
{
    UWorld* World = GetWorld();
    ARBLGameMode* GameMode = World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr;
    // The range check has to stand before Hands is indexed.
    if (!GameMode || Hand < 0 || Hand > 1)
    {
        return;
    }
    FRBLHandRig& H = Hands[Hand];
    const ERBLWeapon Kind = H.WeaponKind;

    // The sniper fires only with its bolt home after the last shot.
    if (Kind == ERBLWeapon::Sniper && (H.bBoltDue || H.BoltPull >= BoltHomeAt))
    {
        // The bolt is tested before the rounds, so an uncycled sniper asks for its bolt even when
        // the scene's rounds are gone.
        H.FireCooldown = 0.25f;
        Rumble(0.2f, 0.03f, false, Hand);
        const char* const Text = bVRPlay ? CycleBoltText : CycleBoltKeyText;
        // The text is set only when it differs, so repeated refusals do not set it again.
        if (StatusText && StatusText->GetText() != Text)
        {
            SetStatusText(Text);
        }
        return;
    }
    // Out of the scene's rounds: the gun only clicks.
    if (!GameMode->HasRoundsLeft())
    {
        H.FireCooldown = 0.35f;
        Rumble(0.2f, 0.03f, false, Hand);
        return;
    }

    // The shot starts at the muzzle in each mode; only the way the direction is found differs.
    const FVector Origin = H.Muzzle->GetComponentLocation();
    FVector Aim;
    if (bScriptedInput && bScriptedAim)
    {
        const FVector To = ScriptedAimPoint - Origin;
        // A target within 0.0001 units of the muzzle (squared, 1e-8) gives no usable direction, so
        // the aim becomes the zero vector.
        Aim = To.SizeSquared() < 1e-8 ? FVector::ZeroVector : To.GetSafeNormal();
    }
    else if (bVRPlay)
    {
        Aim = H.bAssistAimValid ? H.AssistAimDir : H.Aim->GetForwardVector();
    }
    else
    {
        // The crosshair's point: what the view ray meets, else its far end.
        const FVector From = Camera->GetComponentLocation();
        const FVector To = From + Camera->GetForwardVector() * FlatAimReach;
        // The pawn itself is ignored, or the ray could stop on its own body.
        FCollisionQueryParams Params(FName("RBLAim"), false, this);
        FHitResult Hit;
        const FVector Target =
            World->LineTraceSingleByChannel(Hit, From, To, ECC_Visibility, Params) ? Hit.ImpactPoint : To;
        // Aimed from the muzzle at the point, not parallel to the view, which would miss the
        // crosshair by the muzzle's offset.
        Aim = (Target - Origin).GetSafeNormal();
    }

    const FRBLGunSpec Spec = ARBLEnemy::GetGunSpec(Kind);
    int32_t Fired = 0;
    for (int32_t Pellet = 0; Pellet < Spec.Pellets; ++Pellet)
    {
        // Each pellet draws its own direction inside a cone around Aim. With zero spread the
        // random stream is not advanced.
        const FVector Direction =
            Spec.SpreadDegrees > 0.f ? SpreadStream.VRandCone(Aim, FMath::DegreesToRadians(Spec.SpreadDegrees)) : Aim;
        if (GameMode->FireProjectile(Origin, Direction, Spec.ProjectileSpeed, Spec.Damage, this, true,
                                     Kind == ERBLWeapon::MissileLauncher, Kind == ERBLWeapon::Sniper))
        {
            // Only launched pellets count, so a blast with 3 of 8 away is still a full shot.
            ++Fired;
        }
    }
    // No free round for any pellet: nothing was fired, so nothing is spent or heard.
    if (Spec.Pellets >= 1 && Fired == 0)
    {
        return;
    }

    GameMode->LogShot(Origin, Aim, Spec.bRifleShells);
    GameMode->PlayWeaponShot(Origin, Kind);
    H.MuzzleFX->Activate(true);
    if (Kind != ERBLWeapon::Sniper)
    {
        if (UAnimSequence* Anim = GetFireAnim(Kind))
        {
            UAnimSingleNodeInstance::PlayAnimation(*H.GunMesh, Anim, false);
        }
    }

    const FTransform Pivot = H.GunPivot->GetComponentTransform();
    const FVector Forward = Pivot.GetUnitAxisX();
    const FVector Up = Pivot.GetUnitAxisZ();
    // Points outward, +Y for hand 1 and -Y for hand 0, so casings from two guns fly apart.
    const FVector Side = Pivot.GetUnitAxisY() * (Hand == 1 ? 1.0 : -1.0);
    const FVector Casing = Pivot.GetLocation() + Forward * (Spec.bRifleShells ? 14.0 : 4.0) + Up * 5.0 + Side * 2.0;
    if (Kind == ERBLWeapon::Sniper)
    {
        // The casing comes out when the bolt is pulled back.
        H.bBoltDue = true;
        // The cycle starts from a closed bolt, so UpdateBoltCycle must see a full back stroke
        // before it accepts the home one.
        H.bBoltBack = false;
        H.BoltPull = 0.f;
    }
    else if (Kind != ERBLWeapon::MissileLauncher)
    {
        GameMode->EjectShell(Casing, Up * 190.0 + Side * 150.0 - Forward * 45.0, Spec.bRifleShells, GetFloorZ());
    }

    H.FireCooldown = Spec.ShotInterval;
    AddViewShake(0, 1.f);
    // Kicks add up in quick fire but stop at 1.2: 1.0 plus a kick of 0.5 gives 1.2, not 1.5.
    H.Recoil = FMath::Min(H.Recoil + Spec.Kick, 1.2f);
    // A kick of 0.5 rumbles at 0.7; from a kick of 1.1 upward the strength stays at 1.
    Rumble(FMath::Clamp(Spec.Kick * 0.5f + 0.45f, 0.f, 1.f), Spec.bAutomatic ? 0.05f : 0.12f, false, Hand);
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->PulseMotion(0.1f, 0.75f);
    }
}

// Treats each hand in turn as the gun hand H with the other, O, as its helper. SupportHand and
// BoltHand last from call to call, while bSupporting and bWorkingBolt are rebuilt each time.
void ARBLPlayerPawn::UpdateForeGripAndBolt(float DeltaSeconds)
{
    (void)DeltaSeconds;
    const ARBLGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
    const bool bLive = IsLive(GameMode);

    for (FRBLHandRig& H : Hands)
    {
        // Both hands are cleared before the main loop because the pass for hand 0 sets flags on
        // hand 1; clearing inside that loop would wipe them again.
        H.bSupporting = false;
        H.bWorkingBolt = false;
        // A tracked hand is left alone, since UpdateHandTracking places its mesh in world space.
        if (!H.bTrackedHand && H.HandMesh)
        {
            H.HandMesh->SetRelativeTransform(H.RestTransform);
        }
    }

    const APlayerController* Controller = GetPlayerController();
    for (int32_t HandIndex = 0; HandIndex < 2; ++HandIndex)
    {
        FRBLHandRig& H = Hands[HandIndex];
        const int32_t OtherIndex = 1 - HandIndex;
        FRBLHandRig& O = Hands[OtherIndex];

        const bool bTwoHanded = RBLIsTwoHandedGun(H.WeaponKind) && bLive && (bVRPlay || HandIndex == 1);
        const bool bOtherFree =
            O.WeaponKind == ERBLWeapon::None && !O.HeldBody.IsValid() && !O.GrappleEnemy.IsValid() && !O.Pulling;
        const bool bOtherGripping = bVRPlay && Input.Hand[OtherIndex].bGrip;
        const FTransform Pivot = H.GunPivot->GetComponentTransform();
        const FVector ForeGrip = Pivot.TransformPosition(RBLForeGripPoint(H.WeaponKind));
        const FVector GripPoint = O.Grip->GetComponentLocation();
        const double GripDistSq = FVector::DistSquared(ForeGrip, GripPoint);

        const bool bSupportActive = H.SupportHand >= 0;
        // Squared distances: the fore grip is taken within 12 units (144) but kept out to 28
        // (784), so a hand that drifts a little does not lose it.
        if (!(bTwoHanded && bOtherFree && bOtherGripping && GripDistSq <= (bSupportActive ? 784.0 : 144.0)))
        {
            H.SupportHand = -1;
        }

        if (H.WeaponKind == ERBLWeapon::Sniper && bLive)
        {
            if (bVRPlay || bScriptedInput)
            {
                // A hand supporting the fore grip has to let go of it before it can take the bolt.
                if (H.bBoltDue && bOtherFree && bOtherGripping && H.SupportHand < 0)
                {
                    const FVector Local = Pivot.InverseTransformPosition(GripPoint);
                    if (H.BoltHand < 0)
                    {
                        // The side follows the hand until the grab and is then fixed, so passing
                        // over the gun in mid-stroke does not flip the handle.
                        H.BoltSide = Local.Y >= 0.0 ? 1.f : -1.f;
                    }
                    const double HandleDistSq = FVector::DistSquared(RBLBoltHandlePoint(H.BoltPull, H.BoltSide), Local);
                    // Taken within 9 units of the handle (81), and lost only beyond 28.
                    if (H.BoltHand < 0 && HandleDistSq < 81.0)
                    {
                        H.BoltHand = OtherIndex;
                        H.BoltGrabX = static_cast<float>(Local.X);
                        // Starting from the pull at the grab lets a bolt dropped halfway be picked
                        // up again without a jump.
                        H.BoltPullAtGrab = H.BoltPull;
                    }
                    if (H.BoltHand == OtherIndex)
                    {
                        if (HandleDistSq > 784.0)
                        {
                            H.BoltHand = -1;
                        }
                        else
                        {
                            O.bWorkingBolt = true;
                            // Eight units of travel make a full stroke. Grabbed at X 6 with pull
                            // 0, a hand now at X -2 gives (6 + 2) * 0.125 = 1; moving forward
                            // lowers it again.
                            UpdateBoltCycle(HandIndex,
                                            (H.BoltGrabX - static_cast<float>(Local.X)) * 0.125f + H.BoltPullAtGrab);
                        }
                    }
                }
                else
                {
                    // Also reached once the bolt is home, since bBoltDue is then false: the hand
                    // comes off the handle by itself.
                    H.BoltHand = -1;
                }
            }
            else if (Controller)
            {
                if (FPlayerControllerInput::WasInputKeyJustPressed(Controller, FKey("R")))
                {
                    UpdateBoltCycle(HandIndex, 1.f);
                }
                else if (FPlayerControllerInput::WasInputKeyJustReleased(Controller, FKey("R")))
                {
                    // A release without a back stroke before it, as when R was already down at the
                    // shot, is a pull of 0 and changes nothing.
                    UpdateBoltCycle(HandIndex, 0.f);
                }
            }
        }
        else
        {
            H.BoltHand = -1;
        }

        // The bolt was handled first, so a hand in reach of both takes the bolt and does not
        // become the support as well.
        if (bVRPlay && bTwoHanded && bOtherFree && bOtherGripping && !O.bWorkingBolt)
        {
            if (H.SupportHand >= 0)
            {
                O.bSupporting = true;
            }
            else if (GripDistSq < 144.0)
            {
                H.SupportHand = OtherIndex;
                Rumble(0.35f, 0.04f, false, OtherIndex);
                O.bSupporting = true;
            }
        }

        // The bolt handle on both sides of the sniper, lit while it must be worked.
        const bool bBoltShown = H.WeaponKind == ERBLWeapon::Sniper && (bVRPlay || HandIndex == 1);
        if (H.BoltMesh && H.BoltMeshOther)
        {
            H.BoltMesh->SetVisibility(bBoltShown);
            H.BoltMeshOther->SetVisibility(bBoltShown);
            H.BoltMesh->SetRelativeLocation(RBLBoltHandlePoint(H.BoltPull, 1.f));
            H.BoltMeshOther->SetRelativeLocation(RBLBoltHandlePoint(H.BoltPull, -1.f));
            // Made once, at the first need, and kept. If the overlay is not found the handle stays
            // unlit, and the lookup is repeated while the bolt is due.
            if (H.bBoltDue && !H.BoltHighlight)
            {
                if (UMaterialInterface* Overlay = FAssetRegistry::Find<UMaterialInterface>(RBLPawnAssetPaths::Overlay))
                {
                    H.BoltHighlight = UMaterialInstanceDynamic::Create(Overlay, this);
                    if (H.BoltHighlight)
                    {
                        H.BoltHighlight->SetVectorParameterValue("Color", FLinearColor(1.f, 0.6f, 0.02f, 1.f));
                        H.BoltHighlight->SetScalarParameterValue("Opacity", 0.8f);
                    }
                }
            }
            UMaterialInterface* Highlight = H.bBoltDue ? H.BoltHighlight : nullptr;
            H.BoltMesh->SetOverlayMaterial(Highlight);
            H.BoltMeshOther->SetOverlayMaterial(Highlight);
        }
    }
}

// Turns a pull value into at most one event. Pulls of 0.95, 0.5 and 0.05 after a shot give back,
// nothing, then home, which clears bBoltDue and lets the sniper fire again.
void ARBLPlayerPawn::UpdateBoltCycle(int32_t Hand, float Pull)
{
    if (Hand < 0 || Hand > 1)
    {
        return;
    }
    FRBLHandRig& H = Hands[Hand];
    if (!H.bBoltDue)
    {
        return;
    }
    H.BoltPull = FMath::Clamp(Pull, 0.f, 1.f);
    enum class EBoltEvent
    {
        None,
        Back,
        Home
    };
    EBoltEvent Event = EBoltEvent::None;
    if (H.bBoltBack)
    {
        if (H.BoltPull > BoltHomeAt)
        {
            // The new pull is already stored, so the handle still follows the hand between events.
            return;
        }
        H.bBoltDue = false;
        H.BoltPull = 0.f;
        Event = EBoltEvent::Home;
    }
    else if (H.BoltPull >= BoltBackAt)
    {
        Event = EBoltEvent::Back;
    }
    else
    {
        return;
    }
    // Once set, a pull wavering around 0.92 cannot raise the back event again, so each shot ejects
    // one casing.
    H.bBoltBack = Event == EBoltEvent::Back;

    const FTransform Pivot = H.GunPivot->GetComponentTransform();
    const FVector Point = Pivot.TransformPosition(FVector(6.0, 4.5 * H.BoltSide, 5.0));
    if (ARBLGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr)
    {
        GameMode->PlayBoltSound(Point, Event == EBoltEvent::Home);
        if (Event == EBoltEvent::Back)
        {
            const FVector Up = Pivot.GetUnitAxisZ();
            const FVector Side = Pivot.GetUnitAxisY() * (Hand == 1 ? 1.0 : -1.0);
            GameMode->EjectShell(Point, Side * 140.0 + Up * 160.0, true, GetFloorZ());
        }
    }
    // Felt by the hand on the bolt, or by the gun hand when the key works it and BoltHand is
    // negative.
    Rumble(Event == EBoltEvent::Back ? 0.65f : 0.8f, 0.07f, false, H.BoltHand >= 0 ? H.BoltHand : Hand);
}
