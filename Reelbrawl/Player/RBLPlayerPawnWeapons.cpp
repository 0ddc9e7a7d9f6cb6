/*
 * Builds the pawn's weapon components and keeps what each hand shows in step with the weapon it
 * holds. The components are created once, on assets shared by all pawns; after that, a change of
 * weapon stores the kind, resets the hand's timers and flags, and then refits the hand. The refit
 * seats a held item, or gives a firearm its model, muzzle point and flash. One item mesh per hand
 * serves both held items and the guns drawn as static models, so a refit first returns it to its
 * own pivot.
 */
#include "Player/RBLPlayerPawn.h"

#include "Player/RBLHandHints.h"
#include "Player/RBLPawnAssetPaths.h"
#include "Player/RBLWeaponTables.h"
#include "SceneFlow/RBLTextUtilities.h"

#include "Anim/AnimSequence.h"

#include "Render/ParticleSystem.h"
#include "Render/ParticleSystemComponent.h"
#include "Render/PoseableMeshComponent.h"
#include "Render/ProceduralMeshComponent.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/TextRenderComponent.h"

#include "World/AssetRegistry.h"
#include "World/CapsuleComponent.h"
#include "World/MaterialInterface.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/Matrix.h"

#include <string>

namespace
{
namespace P = RBLPawnAssetPaths;

const FName RecordHeldTag("RBLRecordHeld");

// The weapon components' assets, looked up by the first pawn constructed in the process.
struct FWeaponAssets
{
    UStaticMesh* Cylinder = nullptr;
    UStaticMesh* Plane = nullptr;
    UStaticMesh* Bolt = nullptr;
    UMaterialInterface* Emissive = nullptr;
    UMaterialInterface* ScopeImage = nullptr;
    UAnimSequence* PistolFireAnim = nullptr;
    UAnimSequence* RifleFireAnim = nullptr;
    UAnimSequence* ShotgunFireAnim = nullptr;
    UAnimSequence* SniperFireAnim = nullptr;
    UParticleSystem* ShotgunMuzzleFX = nullptr;
    UParticleSystem* SniperMuzzleFX = nullptr;
};

const FWeaponAssets& WeaponAssets()
{
    // A function-local static runs its lookup once, on the first call, and later pawns get the
    // same pointers. An asset that is not found stays null, which is why some users below test for
    // it.
    static const FWeaponAssets Assets = []
    {
        FWeaponAssets A;
        A.Cylinder = ConstructorHelpers::FObjectFinder<UStaticMesh>(P::Cylinder).Object;
        A.Emissive = ConstructorHelpers::FObjectFinder<UMaterialInterface>(P::Emissive).Object;
        A.PistolFireAnim = ConstructorHelpers::FObjectFinder<UAnimSequence>(P::PistolFireAnim).Object;
        A.RifleFireAnim = ConstructorHelpers::FObjectFinder<UAnimSequence>(P::RifleFireAnim).Object;
        A.ShotgunFireAnim = ConstructorHelpers::FObjectFinder<UAnimSequence>(P::ShotgunFireAnim).Object;
        A.SniperFireAnim = ConstructorHelpers::FObjectFinder<UAnimSequence>(P::SniperFireAnim).Object;
        A.ShotgunMuzzleFX = ConstructorHelpers::FObjectFinder<UParticleSystem>(P::ShotgunMuzzleFX).Object;
        A.SniperMuzzleFX = ConstructorHelpers::FObjectFinder<UParticleSystem>(P::SniperMuzzleFX).Object;
        A.Plane = ConstructorHelpers::FObjectFinder<UStaticMesh>(P::Plane).Object;
        A.ScopeImage = ConstructorHelpers::FObjectFinder<UMaterialInterface>(P::ScopeImage).Object;
        A.Bolt = ConstructorHelpers::FObjectFinder<UStaticMesh>(P::Bolt).Object;
        return A;
    }();
    return Assets;
}

void NoShadowNoCollision(UPrimitiveComponent* Component)
{
    Component->SetCastShadow(false);
    Component->SetCollisionEnabled(ECollisionEnabled::NoCollision);
}

// Place and rotation snap to the new parent while the world scale is kept; the last argument turns
// welding off.
const FAttachmentTransformRules SnapKeepWorldScale(EAttachmentRule::SnapToTarget, EAttachmentRule::SnapToTarget,
                                                   EAttachmentRule::KeepWorld, false);

// The pitch that seats a held item in the hand, degrees.
double ItemPitch(ERBLWeapon Kind)
{
    switch (Kind)
    {
    case ERBLWeapon::Katana:
    case ERBLWeapon::Bat:
        return 58.0;
    case ERBLWeapon::Knife:
        return 62.0;
    case ERBLWeapon::Star:
        return 28.0;
    case ERBLWeapon::Bottle:
    case ERBLWeapon::Grenade:
    case ERBLWeapon::TNT:
        return 82.0;
    case ERBLWeapon::ContactTaser:
        return 70.0;
    default:
        return 0.0;
    }
}

// The mesh tables are indexed by kind, so this keeps a value of Count or above from reading past
// their end.
bool IsKindInTable(ERBLWeapon Kind)
{
    return static_cast<uint8_t>(Kind) < static_cast<uint8_t>(ERBLWeapon::Count);
}
} // namespace

// Belongs to the pawn's construction, since it creates default subobjects. Body and each hand's
// Aim, GunPivot and GunMesh must exist by then: they are used here as parents or tagged, not made.
void ARBLPlayerPawn::CreateWeaponComponents()
{
    const FWeaponAssets& Assets = WeaponAssets();
    PistolFireAnim = Assets.PistolFireAnim;
    RifleFireAnim = Assets.RifleFireAnim;
    ShotgunFireAnim = Assets.ShotgunFireAnim;
    SniperFireAnim = Assets.SniperFireAnim;
    ShotgunMuzzleFX = Assets.ShotgunMuzzleFX;
    SniperMuzzleFX = Assets.SniperMuzzleFX;
    RBLLoadItemMeshes(ItemMeshes);
    RBLLoadGunMeshes(GunMeshes);

    // The scope: a narrow capture on the muzzle, the lens that shows it, and the frame and cross
    // that ride with the lens but are never shown.
    ScopeCapture = CreateDefaultSubobject<USceneCaptureComponent2D>("ScopeCapture");
    ScopeCapture->SetupAttachment(Body);
    // With both switches off the capture takes no picture by itself; it has to be asked for each
    // one.
    ScopeCapture->bCaptureEveryFrame = false;
    ScopeCapture->bCaptureOnMovement = false;
    // Its picture is only seen on the lens: nothing to draw on frames that draw no picture.
    ScopeCapture->bOnlyOnDrawnFrames = true;
    // A field of 7 degrees shows about 1.2 m of the scene at 10 m (2 * 10 * tan 3.5), which gives
    // the zoom.
    ScopeCapture->FOVAngle = 7.f;
    ScopeCapture->CaptureSource = SCS_FinalColorLDR;

    ScopeLens = CreateDefaultSubobject<UProceduralMeshComponent>("ScopeLens");
    ScopeLens->SetupAttachment(Body);
    if (Assets.ScopeImage)
    {
        ScopeLens->SetMaterial(0, Assets.ScopeImage);
    }
    NoShadowNoCollision(ScopeLens);
    ScopeLens->bUseAsyncCooking = false;
    ScopeLens->SetVisibility(false);

    ScopeFrame = CreateDefaultSubobject<UStaticMeshComponent>("ScopeFrame");
    ScopeFrame->SetupAttachment(Body);
    NoShadowNoCollision(ScopeFrame);
    ScopeFrame->SetVisibility(false);
    ScopeFrame->ComponentTags.push_back(RecordHeldTag);

    ScopeCross = CreateDefaultSubobject<UTextRenderComponent>("ScopeCross");
    ScopeCross->SetupAttachment(ScopeLens);
    // Keeps the cross at its own size however the lens it hangs on is scaled.
    ScopeCross->SetUsingAbsoluteScale(true);
    ScopeCross->SetHorizontalAlignment(EHTA_Center);
    ScopeCross->SetVerticalAlignment(EVRTA_TextCenter);
    RBLApplyReadableFont(ScopeCross);
    ScopeCross->SetWorldSize(1.6f);
    ScopeCross->ComponentTags.push_back(FName("RBLSolidText"));
    ScopeCross->SetText("+");
    ScopeCross->SetTextRenderColor(FColor(255, 40, 30, 255));
    NoShadowNoCollision(ScopeCross);
    ScopeCross->SetVisibility(false);

    for (int32_t Hand = 0; Hand < 2; ++Hand)
    {
        FRBLHandRig& H = Hands[Hand];
        // Subobject names must differ within one pawn: hand 0 gets ManualBolt0 and ItemPivotL,
        // hand 1 ManualBolt1 and ItemPivotR.
        const std::string Digit = std::to_string(Hand);
        const std::string Letter = Hand == 0 ? "L" : "R";

        // The sniper's bolt handle, drawn on the side the free hand works it and mirrored.
        H.BoltMesh = CreateDefaultSubobject<UStaticMeshComponent>(FName("ManualBolt" + Digit));
        H.BoltMeshOther = CreateDefaultSubobject<UStaticMeshComponent>(FName("ManualBoltOther" + Digit));
        for (UStaticMeshComponent* Bolt : {H.BoltMesh, H.BoltMeshOther})
        {
            Bolt->SetStaticMesh(Assets.Bolt);
            Bolt->SetupAttachment(H.GunPivot);
            NoShadowNoCollision(Bolt);
            Bolt->SetVisibility(false);
            Bolt->ComponentTags.push_back(RecordHeldTag);
        }
        H.BoltMeshOther->SetRelativeScale3D(FVector(1.0, -1.0, 1.0));
        H.GunMesh->ComponentTags.push_back(RecordHeldTag);

        // Two levels, so that the seating splits in two: the pivot carries the pitch of the kind,
        // the mesh below it the grip offset. GripItemInBareHand can then move the pivot without
        // touching the offset.
        H.ItemPivot = CreateDefaultSubobject<USceneComponent>(FName("ItemPivot" + Letter));
        H.ItemPivot->SetupAttachment(H.Aim);
        H.ItemMesh = CreateDefaultSubobject<UStaticMeshComponent>(FName("ItemMesh" + Letter));
        H.ItemMesh->SetupAttachment(H.ItemPivot);
        H.ItemMesh->ComponentTags.push_back(RecordHeldTag);
        NoShadowNoCollision(H.ItemMesh);
        H.ItemMesh->SetVisibility(false);
    }

    // The bow's string halves and the arrow on the string.
    const char* const StringNames[2] = {"BowStringTop", "BowStringBottom"};
    for (int32_t Index = 0; Index < 2; ++Index)
    {
        UStaticMeshComponent* String = CreateDefaultSubobject<UStaticMeshComponent>(StringNames[Index]);
        String->SetStaticMesh(Assets.Cylinder);
        if (Assets.Emissive)
        {
            String->SetMaterial(0, Assets.Emissive);
        }
        String->SetupAttachment(Body);
        // Place, rotation and scale are all in world terms, so a string half can be laid between
        // two world points whatever Body does. The arrow below keeps a relative scale.
        String->SetAbsolute(true, true, true);
        NoShadowNoCollision(String);
        String->SetVisibility(false);
        BowString[Index] = String;
    }
    NockedArrow = CreateDefaultSubobject<UStaticMeshComponent>("NockedArrow");
    // Needs the item meshes loaded at the top of this method; before that the table has no arrow
    // to give.
    NockedArrow->SetStaticMesh(ItemMeshes[static_cast<size_t>(ERBLWeapon::Arrow)]);
    NockedArrow->SetupAttachment(Body);
    NockedArrow->SetAbsolute(true, true, false);
    NoShadowNoCollision(NockedArrow);
    NockedArrow->SetVisibility(false);

    RBLCreateHintComponents(*this);
}

// Turns down a bad hand or kind without changing anything. Otherwise it clears all that the last
// weapon left behind, also when the same kind is set again, so it is no mere redraw; FitHandWeapon
// is.
void ARBLPlayerPawn::SetHandWeapon(int32_t Hand, ERBLWeapon Kind)
{
    if (Hand < 0 || Hand > 1 || !IsKindInTable(Kind))
    {
        return;
    }
    FRBLHandRig& H = Hands[Hand];
    H.WeaponKind = Kind;

    // A taken weapon starts ready and cannot be let go for a quarter second (real time, the clock
    // of the drop check).
    const UWorld* World = GetWorld();
    H.NextDropTime = (World ? World->GetRealTimeSeconds() : 0.0) + 0.25;
    H.FirstGripPressTime = -1.0;
    H.bGripReleased = false;
    H.bBoltDue = false;
    H.bBoltBack = false;
    H.BoltPull = 0.f;
    // Hands are numbered 0 and 1, so -1 stands for no hand on the bolt, and likewise for the
    // support hand.
    H.BoltHand = -1;
    H.SupportHand = -1;
    H.LockedEnemy = nullptr;
    H.LockedBone = NAME_None;
    H.bAssistAimValid = false;
    H.bSweepValid = false;
    H.FireCooldown = 0.f;
    H.Recoil = 0.f;
    H.bVelocityTipValid = false;
    H.UseCooldown = 0.25f;
    H.PeakSpeed = 0.f;
    H.HeldTime = 0.f;
    H.OpenHandTime = 0.f;
    H.bBowDrawing = false;
    // With controllers, letting go of the button that took the item during a fast motion throws it.
    H.bUseLatch = Input.Hand[Hand].bTrigger || Input.Hand[Hand].bGrip;

    FitHandWeapon(Hand);
}

// Redraws the hand from its stored WeaponKind and leaves cooldowns and latches alone. On a flat
// screen only hand 1 is shown.
void ARBLPlayerPawn::FitHandWeapon(int32_t Hand)
{
    FRBLHandRig& H = Hands[Hand];
    const ERBLWeapon Kind = H.WeaponKind;
    const bool bShown = bVRPlay || Hand == 1;
    const bool bFirearm = RBLIsFirearm(Kind);
    H.GunMesh->SetVisibility(bFirearm && bShown, true);
    // The mesh of a tracked hand is left as it is, also while it holds a weapon; CanStrikeWithHand
    // reads that visibility.
    if (!H.bTrackedHand)
    {
        H.HandMesh->SetVisibility(Kind == ERBLWeapon::None && bShown, true);
    }
    // Must come before ApplyGunVariant: it hides the item mesh for any firearm and puts it back on
    // the item pivot, which would undo the MP5 and the scoped rifle.
    ApplyHeldItem(Hand, Kind);

    if (bFirearm)
    {
        // Each firearm first gets the rifle's or the pistol's look, and ApplyGunVariant then
        // replaces it where the kind has its own. A shotgun is briefly set up as a pistol, then
        // gets its own model, offset, muzzle and flash.
        const bool bRifleClass = Kind == ERBLWeapon::Rifle || Kind == ERBLWeapon::ScopedRifle;
        H.GunMesh->SetSkeletalMesh(bRifleClass ? RifleAsset : PistolAsset, true);
        H.GunMesh->SetRelativeTransform(bRifleClass ? RifleOffset : PistolOffset);
        H.Muzzle->SetRelativeLocation(bRifleClass ? RifleMuzzle : PistolMuzzle);
        H.MuzzleFX->SetTemplate(bRifleClass ? RifleMuzzleFX : PistolMuzzleFX);
        ApplyGunVariant(Hand, Kind);
    }
    else
    {
        // Pose 0 is for an empty hand and 2 for a held item; a firearm leaves the pose unchanged
        // here.
        H.Pose = Kind == ERBLWeapon::None ? 0 : 2;
    }
}

void ARBLPlayerPawn::ApplyGunVariant(int32_t Hand, ERBLWeapon Kind)
{
    FRBLHandRig& H = Hands[Hand];
    // A yaw of -90 lays the model's Y axis along the parent's X axis.
    const FRotator Turn(0.0, -90.0, 0.0);
    auto DrawGun = [&](ERBLWeapon Model, const FTransform& Offset, const FVector& MuzzlePoint, UParticleSystem* Flash)
    {
        H.GunMesh->SetSkeletalMesh(GunMeshes[static_cast<size_t>(Model)], true);
        H.GunMesh->SetRelativeTransform(Offset);
        H.Muzzle->SetRelativeLocation(MuzzlePoint);
        H.MuzzleFX->SetTemplate(Flash);
    };
    // The compact SMG and the scoped rifle are static item models on the gun pivot.
    auto DrawItemGun = [&](ERBLWeapon Model, const FVector& MuzzlePoint, UParticleSystem* Flash)
    {
        // Undoes the visibility FitHandWeapon has just given the skeletal gun, so that the two
        // models are not drawn over each other.
        H.GunMesh->SetVisibility(false, true);
        H.ItemMesh->AttachToComponent(H.GunPivot, SnapKeepWorldScale);
        // The identity also sets the relative scale to 1, replacing the world scale kept by the
        // attachment.
        H.ItemMesh->SetRelativeTransform(FTransform::Identity);
        H.ItemMesh->SetStaticMesh(ItemMeshes[static_cast<size_t>(Model)]);
        H.ItemMesh->SetVisibility(bVRPlay || Hand == 1, true);
        H.Muzzle->SetRelativeLocation(MuzzlePoint);
        H.MuzzleFX->SetTemplate(Flash);
    };
    switch (Kind)
    {
    case ERBLWeapon::Uzi:
        DrawGun(Kind, FTransform(Turn, FVector(-1.0, 0.0, 7.0)), FVector(20.0, 0.0, 9.0), PistolMuzzleFX);
        break;
    case ERBLWeapon::Shotgun:
        DrawGun(Kind, FTransform(Turn, FVector(-2.0, 0.0, -6.0)), FVector(58.0, 0.0, 6.0),
                ShotgunMuzzleFX ? ShotgunMuzzleFX : RifleMuzzleFX);
        break;
    case ERBLWeapon::Sniper:
        // The sniper takes the rifle's offset though FitHandWeapon set it up as a pistol, so the
        // offset has to be given here.
        DrawGun(Kind, RifleOffset, FVector(73.0, 0.0, 3.0), SniperMuzzleFX ? SniperMuzzleFX : RifleMuzzleFX);
        break;
    case ERBLWeapon::MissileLauncher:
        DrawGun(Kind, FTransform(Turn, FVector(-12.0, 0.0, 0.0)), FVector(62.0, 0.0, 10.0), RifleMuzzleFX);
        break;
    case ERBLWeapon::MP5:
        DrawItemGun(Kind, FVector(28.0, 0.0, 4.0), PistolMuzzleFX);
        break;
    case ERBLWeapon::ScopedRifle:
        DrawItemGun(Kind, FVector(65.0, 0.0, 6.0), RifleMuzzleFX);
        break;
    default:
        break; // the pistol and rifle keep their defaults
    }
}

void ARBLPlayerPawn::ApplyHeldItem(int32_t Hand, ERBLWeapon Kind)
{
    FRBLHandRig& H = Hands[Hand];
    const bool bItem = Kind != ERBLWeapon::None && !RBLIsFirearm(Kind) && IsKindInTable(Kind);
    // Done for every kind, even an empty hand, because the last weapon may have been a static gun
    // that moved the mesh to the gun pivot.
    H.ItemMesh->AttachToComponent(H.ItemPivot, SnapKeepWorldScale);
    H.ItemMesh->SetVisibility(bItem && (bVRPlay || Hand == 1), true);

    if (bItem)
    {
        UStaticMesh* Mesh = ItemMeshes[static_cast<size_t>(Kind)];
        H.ItemMesh->SetStaticMesh(Mesh);
        FTransform Grip;
        float Reach = 0.f;
        H.ItemMesh->SetRelativeTransform(RBLComputeItemGrip(Grip, Kind, Mesh, Reach));
        H.ItemReach = Reach;
        H.ItemPivot->SetRelativeRotation(FRotator(ItemPitch(Kind), 0.0, 0.0));
    }

    // There is one set of strings and one arrow for both hands, so they are hidden only when
    // neither holds a bow. The test reads the stored kinds, so WeaponKind must be set before this
    // runs. Nothing here shows them again.
    if (Hands[0].WeaponKind != ERBLWeapon::Bow && Hands[1].WeaponKind != ERBLWeapon::Bow)
    {
        for (UStaticMeshComponent* String : BowString)
        {
            if (String)
            {
                String->SetVisibility(false);
            }
        }
        if (NockedArrow)
        {
            NockedArrow->SetVisibility(false);
        }
    }
}

// Callers must accept null: four firearms have no clip, and two of them, the MP5 and the scoped
// rifle, are drawn as static meshes. Any kind not listed gets the pistol's clip.
UAnimSequence* ARBLPlayerPawn::GetFireAnim(ERBLWeapon Kind) const
{
    switch (Kind)
    {
    case ERBLWeapon::Rifle:
        return RifleFireAnim;
    case ERBLWeapon::Shotgun:
        return ShotgunFireAnim;
    case ERBLWeapon::Sniper:
        return SniperFireAnim;
    case ERBLWeapon::Uzi:
    case ERBLWeapon::MP5:
    case ERBLWeapon::MissileLauncher:
    case ERBLWeapon::ScopedRifle:
        return nullptr;
    default:
        return PistolFireAnim;
    }
}

// Seats a swung or stabbing item in the VR hand by its bones, replacing the pitch ApplyHeldItem
// gave the pivot. Other kinds, a flat screen or a missing hand mesh leave the pivot as it was.
void ARBLPlayerPawn::GripItemInBareHand(int32_t Hand)
{
    FRBLHandRig& H = Hands[Hand];
    switch (H.WeaponKind)
    {
    case ERBLWeapon::Katana:
    case ERBLWeapon::Bat:
    case ERBLWeapon::Knife:
    case ERBLWeapon::Spear:
    case ERBLWeapon::Bottle:
    case ERBLWeapon::ContactTaser:
        break;
    default:
        return;
    }
    if (!bVRPlay || !H.HandMesh)
    {
        return;
    }
    for (const FName& Bone : H.GripBones)
    {
        // All four bones are needed, so one without a name ends the method before the pivot is
        // touched.
        if (Bone.IsNone())
        {
            return;
        }
    }
    const FVector A = H.HandMesh->GetBoneLocation(H.GripBones[0]);
    const FVector B = H.HandMesh->GetBoneLocation(H.GripBones[1]);
    const FVector C = H.HandMesh->GetBoneLocation(H.GripBones[2]);
    const FVector D = H.HandMesh->GetBoneLocation(H.GripBones[3]);
    H.ItemPivot->SetWorldLocation((C + D) * 0.5);
    // The item's X axis runs exactly from the second bone towards the first; the grip's forward
    // only settles the roll, as Z is squared up to X.
    H.ItemPivot->SetWorldRotation(
        FRotationMatrix::MakeFromXZ((A - B).GetSafeNormal(), H.Grip->GetForwardVector()).Rotator());
}

// A bad hand index is ignored. The pose lasts until the next refit with an empty hand or an item,
// which overwrites it, so set it after SetHandWeapon.
void ARBLPlayerPawn::SetHandPose(int32_t Hand, int32_t Pose)
{
    if (Hand >= 0 && Hand < 2)
    {
        Hands[Hand].Pose = Pose;
    }
}
