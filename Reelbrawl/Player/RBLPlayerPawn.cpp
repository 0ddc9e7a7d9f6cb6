/*
 * Builds the lead's component tree, readies it for play and stops its view and vibration effects
 * when play ends. The constructor fetches one asset table for the process, then creates the body,
 * two hand rigs and the surfaces around the view, most of them hidden. BeginPlay decides between
 * VR and flat screen once, moves the parts that differ between the two, and only then makes the
 * dynamic materials that the pawn keeps for later recolouring. The component pointers are the
 * shared state: BeginPlay uses most of them without a null check, so the constructor has to have
 * created them. UpdateHitCapsule fits the capsule that traces can hit to the current head height.
 */
#include "Player/RBLPlayerPawn.h"

#include "Player/RBLPawnAssetPaths.h"
#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLTextUtilities.h"

#include "Render/CameraComponent.h"
#include "Render/Font.h"
#include "Render/ParticleSystem.h"
#include "Render/ParticleSystemComponent.h"
#include "Render/PoseableMeshComponent.h"
#include "Render/ProceduralMeshComponent.h"
#include "Render/TextRenderComponent.h"

#include "XR/MotionControllerComponent.h"
#include "XR/XRModule.h"

#include "Audio/SoundBase.h"

#include "World/AssetRegistry.h"
#include "World/CapsuleComponent.h"
#include "World/Class.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/MaterialInterface.h"
#include "World/PlayerCameraManager.h"
#include "World/PlayerController.h"
#include "World/PropertyJson.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/SphereComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"

#include "Core/MathUtil.h"
#include "Core/Matrix.h"

#include <string>
#include <vector>

namespace
{
// The assets every pawn shares, looked up by the first pawn constructed in the process.
struct FPawnAssets
{
    // Members stay null when their lookup finds nothing. The struct only points at the assets and
    // does not own them.
    UStaticMesh* Cylinder = nullptr;
    UStaticMesh* Plane = nullptr;
    UStaticMesh* ClapBoard = nullptr;
    UStaticMesh* ClapArm = nullptr;
    UMaterialInterface* Emissive = nullptr;
    UMaterialInterface* Slate = nullptr;
    UMaterialInterface* Vignette = nullptr;
    UMaterialInterface* Monitor = nullptr;
    // Index 0 is the studio logo and index 1 the game logo, one less than the numbers ShowLogo
    // takes.
    std::array<UMaterialInterface*, 2> Logos{};
    // Indexed like the hands, 0 left and 1 right.
    std::array<USkeletalMesh*, 2> HandMeshes{};
    USkeletalMesh* Pistol = nullptr;
    USkeletalMesh* Rifle = nullptr;
    UParticleSystem* PistolMuzzleFX = nullptr;
    UParticleSystem* RifleMuzzleFX = nullptr;
    USoundBase* ClapSound = nullptr;
};

// The table is a function-local static filled by a lambda, so the lookups run on the first call
// and later calls return the same struct. A lookup that failed is not tried again, and its null
// pointer is handed to every later pawn in the process.
const FPawnAssets& PawnAssets()
{
    namespace P = RBLPawnAssetPaths;
    static const FPawnAssets Assets = []
    {
        FPawnAssets A;
        A.Cylinder = ConstructorHelpers::FObjectFinder<UStaticMesh>(P::Cylinder).Object;
        A.Plane = ConstructorHelpers::FObjectFinder<UStaticMesh>(P::Plane).Object;
        A.ClapBoard = ConstructorHelpers::FObjectFinder<UStaticMesh>(P::ClapBoard).Object;
        A.ClapArm = ConstructorHelpers::FObjectFinder<UStaticMesh>(P::ClapArm).Object;
        A.Emissive = ConstructorHelpers::FObjectFinder<UMaterialInterface>(P::Emissive).Object;
        A.Slate = ConstructorHelpers::FObjectFinder<UMaterialInterface>(P::Slate).Object;
        A.Vignette = ConstructorHelpers::FObjectFinder<UMaterialInterface>(P::Vignette).Object;
        A.Monitor = ConstructorHelpers::FObjectFinder<UMaterialInterface>(P::Monitor).Object;
        A.Logos[0] = ConstructorHelpers::FObjectFinder<UMaterialInterface>(P::LogoStudio).Object;
        A.Logos[1] = ConstructorHelpers::FObjectFinder<UMaterialInterface>(P::LogoGame).Object;
        A.HandMeshes[0] = ConstructorHelpers::FObjectFinder<USkeletalMesh>(P::HandLeft).Object;
        A.HandMeshes[1] = ConstructorHelpers::FObjectFinder<USkeletalMesh>(P::HandRight).Object;
        A.Pistol = ConstructorHelpers::FObjectFinder<USkeletalMesh>(P::Pistol).Object;
        A.Rifle = ConstructorHelpers::FObjectFinder<USkeletalMesh>(P::Rifle).Object;
        A.PistolMuzzleFX = ConstructorHelpers::FObjectFinder<UParticleSystem>(P::PistolMuzzleFX).Object;
        A.RifleMuzzleFX = ConstructorHelpers::FObjectFinder<UParticleSystem>(P::RifleMuzzleFX).Object;
        A.ClapSound = ConstructorHelpers::FObjectFinder<USoundBase>(P::ClapSound).Object;
        return A;
    }();
    return Assets;
}

// The heading font, kept weakly for the process; null when it is not there.
UFont* HeadingFont()
{
    static TWeakObjectPtr<UFont> Font;
    // The weak pointer turns invalid if the font is destroyed, so the next call asks for it again.
    // While there is no font, each call repeats the request.
    if (!Font.IsValid())
    {
        Font = RBLGetHeadingFont();
    }
    return Font.Get();
}

// Shared by the title and take lines of the clapperboard.
const FColor SlateCream(238, 220, 178, 255);

// For parts that are only there to be seen: traces, overlaps and physics ignore them, and they
// throw no shadow into the set.
void NoCollisionNoShadow(UPrimitiveComponent* Component)
{
    Component->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Component->SetCastShadow(false);
}
} // namespace

// The plane orientation of the crosshair reticle and the sign planes: X along (0, -1, 0) and Y
// along (0, 0, -1), so the plane's face (+Z) looks back along its parent's facing.
FRotator RBLFacingPlaneRotation()
{
    // The plane's face is the cross product of the two axes: (0, -1, 0) x (0, 0, -1) = (1, 0, 0),
    // the parent's +X. Text is read from that same side, so a plane with this rotation faces the
    // way its parent text does.
    return FRotationMatrix::MakeFromXY(FVector(0.0, -1.0, 0.0), FVector(0.0, 0.0, -1.0)).Rotator();
}

// Creates the components parent first, since each SetupAttachment needs its parent to exist. The
// hand rigs come before StatusText, which hangs on the left hand's Aim. The set-up here is common
// to both modes; what depends on the mode waits for BeginPlay.
ARBLPlayerPawn::ARBLPlayerPawn()
{
    PrimaryActorTick.bCanEverTick = true;
    // Ticking before physics lets the hand and body poses of a frame be in place when that frame
    // is simulated.
    PrimaryActorTick.TickGroup = TG_PrePhysics;

    // Rows 1 to 6: the body, the floor under it, the head and the hit capsule.
    Body = CreateDefaultSubobject<UCapsuleComponent>("Body");
    Body->SetCapsuleSize(26.f, 88.f, false);
    Body->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    SetRootComponent(Body);

    VROrigin = CreateDefaultSubobject<USceneComponent>("VROrigin");
    VROrigin->SetupAttachment(Body);
    // The capsule's half height of 88 plus a 2 cm gap. UpdateHitCapsule derives its floor from the
    // same 2 cm, so the two have to change together.
    VROrigin->SetRelativeLocation(FVector(0.0, 0.0, -90.0));

    Camera = CreateDefaultSubobject<UCameraComponent>("Camera");
    Camera->SetupAttachment(VROrigin);
    // With the default EyeHeight of 165 the camera sits 165 - 90 = 75 cm above the actor's origin.
    // SetUpVR replaces this with zero.
    Camera->SetRelativeLocation(FVector(0.0, 0.0, EyeHeight));
    Camera->bLockToHmd = true;
    Camera->SetFieldOfView(95.f);

    HeadCollisionSphere = CreateDefaultSubobject<USphereComponent>("HeadCollisionSphere");
    HeadCollisionSphere->SetupAttachment(Camera);
    HeadCollisionSphere->SetSphereRadius(14.f, false);
    // Collision starts off while the channel responses are set up in advance. Once it is switched
    // on, the sphere blocks physics bodies and ignores the other channels.
    HeadCollisionSphere->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    HeadCollisionSphere->SetCollisionObjectType(ECC_WorldDynamic);
    HeadCollisionSphere->SetCollisionResponseToAllChannels(ECR_Ignore);
    HeadCollisionSphere->SetCollisionResponseToChannel(ECC_PhysicsBody, ECR_Block);
    HeadCollisionSphere->SetGenerateOverlapEvents(false);
    HeadCollisionSphere->SetCanEverAffectNavigation(false);

    DesktopHand = CreateDefaultSubobject<USceneComponent>("DesktopHand");
    DesktopHand->SetupAttachment(Camera);
    DesktopHand->SetRelativeLocation(FVector(46.0, 17.0, -16.0));

    HitCapsule = CreateDefaultSubobject<UCapsuleComponent>("HitCapsule");
    HitCapsule->SetupAttachment(Body);
    // Location and rotation are absolute, so the capsule stays upright and does not follow Body by
    // itself. UpdateHitCapsule has to place it under the head.
    HitCapsule->SetAbsolute(true, true, false);
    HitCapsule->SetCapsuleSize(19.f, 85.f, false);
    // Query only: traces on the visibility channel hit the lead, but the capsule pushes nothing in
    // the simulation. The other channels are ignored.
    HitCapsule->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
    HitCapsule->SetCollisionObjectType(ECC_Pawn);
    HitCapsule->SetCollisionResponseToAllChannels(ECR_Ignore);
    HitCapsule->SetCollisionResponseToChannel(ECC_Visibility, ECR_Block);

    // The shared assets and the gun references.
    const FPawnAssets& Assets = PawnAssets();
    PistolAsset = Assets.Pistol;
    RifleAsset = Assets.Rifle;
    PistolMuzzleFX = Assets.PistolMuzzleFX;
    RifleMuzzleFX = Assets.RifleMuzzleFX;
    HeartMaterial = Assets.Emissive;
    ClapSound = Assets.ClapSound;
    LogoMaterials = Assets.Logos;

    // Row 7: the hands.
    CreateHandRig(0, "L");
    CreateHandRig(1, "R");

    // Rows 8 to 32.
    PointerBeam = MakeMeshChild("PointerBeam", Body, Assets.Cylinder, Assets.Emissive);
    // A fully absolute transform lets the beam be laid between two world points without the pawn's
    // movement shifting it.
    PointerBeam->SetAbsolute(true, true, true);
    PointerBeam->SetVisibility(false);

    HudMain = MakeTextComponent("HudMain", 13.f, EHTA_Center, EVRTA_TextBottom);
    HudMain->SetupAttachment(Body);
    // Placed and turned in world space, so turning the body does not drag the text along. HudSub
    // and HudPanel are children and follow it.
    HudMain->SetAbsolute(true, true, false);
    if (UFont* Heading = HeadingFont())
    {
        HudMain->SetFont(Heading);
    }

    HudSub = MakeTextComponent("HudSub", 6.5f, EHTA_Center, EVRTA_TextTop);
    HudSub->SetupAttachment(HudMain);
    HudSub->SetRelativeLocation(FVector(0.0, 0.0, -5.0));

    HudPanel = MakeMeshChild("HudPanel", HudMain, Assets.Plane, Assets.Slate);
    HudPanel->SetRelativeLocationAndRotation(FVector(-3.0, 0.0, -19.0), FRotator(-90.0, 0.0, 0.0));
    HudPanel->SetRelativeScale3D(FVector(0.78, 1.6, 1.0));
    HudPanel->SetVisibility(false);

    StatusText = MakeTextComponent("StatusText", 2.2f, EHTA_Center, EVRTA_TextCenter);
    StatusText->SetupAttachment(Hands[0].Aim);

    HoverLabel = MakeTextComponent("HoverLabel", 9.f, EHTA_Center, EVRTA_TextBottom);
    HoverLabel->SetupAttachment(Body);
    HoverLabel->SetAbsolute(true, true, false);

    Crosshair = MakeTextComponent("Crosshair", 2.6f, EHTA_Center, EVRTA_TextCenter);
    Crosshair->SetupAttachment(Camera);
    Crosshair->SetRelativeLocationAndRotation(FVector(100.0, 0.0, 0.0), FRotator(0.0, 180.0, 0.0));
    Crosshair->SetVisibility(false);
    // This has to remain the crosshair's first child: SetUpFlatScreen finds it as child 0 to give
    // it its material. Both start hidden, and SetUpVR leaves them so.
    UStaticMeshComponent* Reticle = MakeMeshChild("CrosshairReticle", Crosshair, Assets.Plane, nullptr);
    Reticle->SetRelativeRotation(RBLFacingPlaneRotation());
    Reticle->SetRelativeScale3D(FVector(0.034, 0.034, 1.0));
    Reticle->SetHiddenInSceneCapture(true);
    Reticle->SetVisibility(false);

    const char* const EditNames[2] = {"Undo", "Reset"};
    const char* const EditLabels[2] = {"UNDO", "RESET SCENE"};
    for (int32_t Index = 0; Index < 2; ++Index)
    {
        UTextRenderComponent* Button = MakeTextComponent(("EditButton" + std::string(EditNames[Index])).c_str(), 5.f,
                                                         EHTA_Center, EVRTA_TextCenter);
        Button->SetupAttachment(Body);
        Button->SetAbsolute(true, true, false);
        Button->SetText(EditLabels[Index]);
        Button->SetVisibility(false);
        // The sign must be the button's first child, because BeginPlay fetches it with
        // GetChildComponent(0). The offset of -0.6 along X puts it just behind the letters.
        UStaticMeshComponent* Sign =
            MakeMeshChild("EditSign" + std::string(EditNames[Index]), Button, Assets.Plane, nullptr);
        Sign->SetRelativeLocationAndRotation(FVector(-0.6, 3.2, 0.0), RBLFacingPlaneRotation());
        Sign->SetHiddenInSceneCapture(true);
        Sign->SetVisibility(false);
        EditButtons[Index] = Button;
    }

    DamageVignette = MakeMeshChild("DamageVignette", Camera, Assets.Plane, Assets.Vignette);
    DamageVignette->SetRelativeLocationAndRotation(FVector(40.0, 0.0, 0.0), FRotator(90.0, 0.0, 0.0));
    DamageVignette->SetRelativeScale3D(FVector(4.0, 4.0, 1.0));
    DamageVignette->SetVisibility(false);

    HeartRoot = CreateDefaultSubobject<USceneComponent>("HeartRoot");
    HeartRoot->SetupAttachment(Camera);
    HeartRoot->SetRelativeLocationAndRotation(FVector(62.0, -27.0, -2.0), FRotator(0.0, 18.0, 0.0));
    // Six hearts are created whatever MaxHealth is, as the tunable may be changed after
    // construction. Spacing is 6.2 cm with the second heart at the root: index 0 lies at -6.2,
    // index 1 at 0, index 2 at 6.2 and index 5 at 24.8, so the default three are centred on
    // HeartRoot.
    for (int32_t Index = 0; Index < 6; ++Index)
    {
        UProceduralMeshComponent* Heart = MakeProceduralMeshChild("Heart" + std::to_string(Index), HeartRoot);
        Heart->SetRelativeLocation(FVector(0.0, (Index - 1) * 6.2, 0.0));
        Hearts.push_back(Heart);
    }
    HeartHalfL = MakeProceduralMeshChild("HeartHalfL", HeartRoot);
    HeartHalfR = MakeProceduralMeshChild("HeartHalfR", HeartRoot);

    ClapRoot = CreateDefaultSubobject<USceneComponent>("ClapRoot");
    ClapRoot->SetupAttachment(Body);
    ClapRoot->SetAbsolute(true, true, false);
    ClapBoard = MakeMeshChild("ClapBoard", ClapRoot, Assets.ClapBoard, nullptr);
    ClapArm = MakeMeshChild("ClapArm", ClapRoot, Assets.ClapArm, nullptr);
    ClapArm->SetRelativeLocation(FVector(-28.5, 0.0, 25.35));
    ClapTitle = MakeTextComponent("ClapTitle", 3.4f, EHTA_Center, EVRTA_TextCenter);
    ClapTitle->SetupAttachment(ClapRoot);
    ClapTitle->SetText("REELBRAWL");
    ClapTitle->SetTextRenderColor(SlateCream);
    // A yaw of 90 turns the text's face from +X to +Y, and the 1.8 along Y lifts it off the middle
    // of the board on that side. The other lines of the slate are placed the same way.
    ClapTitle->SetRelativeLocationAndRotation(FVector(-2.0, 1.8, 12.4), FRotator(0.0, 90.0, 0.0));
    ClapTake = MakeTextComponent("ClapTake", 4.6f, EHTA_Center, EVRTA_TextCenter);
    ClapTake->SetupAttachment(ClapRoot);
    ClapTake->SetTextRenderColor(SlateCream);
    ClapTake->SetRelativeLocationAndRotation(FVector(-2.0, 1.8, -0.8), FRotator(0.0, 90.0, 0.0));
    ClapLine = MakeTextComponent("ClapLine", 5.4f, EHTA_Center, EVRTA_TextCenter);
    ClapLine->SetupAttachment(ClapRoot);
    ClapLine->SetRelativeLocationAndRotation(FVector(-2.0, 1.8, -13.4), FRotator(0.0, 90.0, 0.0));
    ClapHint = MakeTextComponent("ClapHint", 2.5f, EHTA_Center, EVRTA_TextTop);
    ClapHint->SetupAttachment(ClapRoot);
    ClapHint->SetTextRenderColor(FColor(225, 225, 225, 255));
    ClapHint->SetRelativeLocationAndRotation(FVector(0.0, 1.8, -19.5), FRotator(0.0, 90.0, 0.0));
    // The second argument passes the hiding on to the children, so this has to come after the
    // board, arm and text lines are attached.
    ClapRoot->SetVisibility(false, true);

    LogoPlane = MakeMeshChild("LogoPlane", Body, Assets.Plane, nullptr);
    LogoPlane->SetAbsolute(true, true, true);
    LogoPlane->SetVisibility(false);

    MonitorPlane = MakeMeshChild("MonitorPlane", Body, Assets.Plane, Assets.Monitor);
    MonitorPlane->SetAbsolute(true, true, true);
    MonitorPlane->SetVisibility(false);

    // The yaw of -90 turns the mesh's +Y axis onto the pivot's +X, the axis along which the muzzle
    // points below lie: 24 cm out for the pistol, 64 cm for the rifle. These four are defaults
    // that the declared properties of the same names can replace.
    PistolOffset = FTransform(FRotator(0.0, -90.0, 0.0), FVector(-2.0, 0.0, -6.0));
    RifleOffset = FTransform(FRotator(0.0, -90.0, 0.0), FVector(-6.0, 0.0, -8.0));
    PistolMuzzle = FVector(24.0, 0.0, 3.0);
    RifleMuzzle = FVector(64.0, 0.0, -1.0);

    // Row 33.
    CreateWeaponComponents();
}

// Exposes the tunables by name through member pointers. The strings are the keys by which values
// are matched, so changing one cuts off whatever refers to the old name. Component pointers and
// play state are deliberately not among them.
void ARBLPlayerPawn::DeclareProperties(UClass& Class)
{
    Class.AddProperty("MaxHealth", &ARBLPlayerPawn::MaxHealth);
    Class.AddProperty("MouseSensitivity", &ARBLPlayerPawn::MouseSensitivity);
    Class.AddProperty("GrabConeDegrees", &ARBLPlayerPawn::GrabConeDegrees);
    Class.AddProperty("GrabRange", &ARBLPlayerPawn::GrabRange);
    Class.AddProperty("GrabPullSeconds", &ARBLPlayerPawn::GrabPullSeconds);
    Class.AddProperty("PunchSpeed", &ARBLPlayerPawn::PunchSpeed);
    Class.AddProperty("FistRadius", &ARBLPlayerPawn::FistRadius);
    Class.AddProperty("PistolOffset", &ARBLPlayerPawn::PistolOffset);
    Class.AddProperty("RifleOffset", &ARBLPlayerPawn::RifleOffset);
    Class.AddProperty("PistolMuzzle", &ARBLPlayerPawn::PistolMuzzle);
    Class.AddProperty("RifleMuzzle", &ARBLPlayerPawn::RifleMuzzle);
}

// Builds one hand under two tracked poses: the gun pivot, with the muzzle and its flash, follows
// the aim pose, while the hand mesh follows the grip pose. Hand must be 0 or 1, as it indexes
// Hands directly. Suffix goes into each component name and must differ between the hands, or the
// names would clash.
void ARBLPlayerPawn::CreateHandRig(int32_t Hand, const char* Suffix)
{
    FRBLHandRig& H = Hands[Hand];
    const std::string S(Suffix);
    const bool bLeft = Hand == 0;
    const FPawnAssets& Assets = PawnAssets();

    H.AimMC = CreateDefaultSubobject<UMotionControllerComponent>("AimMC" + S);
    H.AimMC->SetupAttachment(VROrigin);
    H.AimMC->SetTrackingMotionSource(bLeft ? "LeftAim" : "RightAim");

    H.GripMC = CreateDefaultSubobject<UMotionControllerComponent>("GripMC" + S);
    H.GripMC->SetupAttachment(VROrigin);
    H.GripMC->SetTrackingMotionSource(bLeft ? "LeftGrip" : "RightGrip");

    // A plain node between the controller and what it carries. Tracking moves AimMC, so an offset
    // set on Aim is kept apart from the tracked pose. Grip below does the same for GripMC.
    H.Aim = CreateDefaultSubobject<USceneComponent>("Aim" + S);
    H.Aim->SetupAttachment(H.AimMC);

    H.Grip = CreateDefaultSubobject<USceneComponent>("Grip" + S);
    H.Grip->SetupAttachment(H.GripMC);

    H.HandMesh = CreateDefaultSubobject<UPoseableMeshComponent>("HandMesh" + S);
    H.HandMesh->SetupAttachment(H.Grip);
    H.HandMesh->SetSkeletalMesh(Assets.HandMeshes[bLeft ? 0 : 1], true);
    NoCollisionNoShadow(H.HandMesh);

    H.GunPivot = CreateDefaultSubobject<USceneComponent>("GunPivot" + S);
    H.GunPivot->SetupAttachment(H.Aim);

    // The gun plays single animations; it has no animation class of its own.
    H.GunMesh = CreateDefaultSubobject<USkeletalMeshComponent>("GunMesh" + S);
    H.GunMesh->SetupAttachment(H.GunPivot);
    NoCollisionNoShadow(H.GunMesh);
    H.GunMesh->SetVisibility(false);

    H.Muzzle = CreateDefaultSubobject<USceneComponent>("Muzzle" + S);
    H.Muzzle->SetupAttachment(H.GunPivot);

    H.MuzzleFX = CreateDefaultSubobject<UParticleSystemComponent>("MuzzleFX" + S);
    H.MuzzleFX->SetupAttachment(H.Muzzle);
    // Without this the flash would play as soon as the component is activated at the start of play
    // instead of on a shot.
    H.MuzzleFX->SetAutoActivate(false);

    // Attached to Body and not to the hand: with absolute transforms it is laid out in world
    // space, like PointerBeam.
    H.GrabBeam = MakeMeshChild("GrabBeam" + S, Body, Assets.Cylinder, Assets.Emissive);
    H.GrabBeam->SetAbsolute(true, true, true);
    H.GrabBeam->SetVisibility(false);
}

// The caller has to attach the result. The font is applied before the world size, and
// SetUpFlatScreen keeps that order when it restyles StatusText. The empty string leaves the
// component with nothing to draw until a text is set.
UTextRenderComponent* ARBLPlayerPawn::MakeTextComponent(const char* Name, float WorldSize,
                                                        EHorizontalTextAlignment Horizontal,
                                                        EVerticalTextAlignment Vertical)
{
    UTextRenderComponent* Text = CreateDefaultSubobject<UTextRenderComponent>(Name);
    Text->SetHorizontalAlignment(Horizontal);
    Text->SetVerticalAlignment(Vertical);
    RBLApplyReadableFont(Text);
    Text->SetWorldSize(WorldSize);
    NoCollisionNoShadow(Text);
    Text->SetText("");
    return Text;
}

// A null Material leaves slot 0 with the mesh's own material, as for the clapperboard, or leaves
// it to be set later, as for the signs and the reticle.
UStaticMeshComponent* ARBLPlayerPawn::MakeMeshChild(const std::string& Name, USceneComponent* Parent, UStaticMesh* Mesh,
                                                    UMaterialInterface* Material)
{
    UStaticMeshComponent* Component = CreateDefaultSubobject<UStaticMeshComponent>(FName(Name));
    Component->SetupAttachment(Parent);
    Component->SetStaticMesh(Mesh);
    NoCollisionNoShadow(Component);
    if (Material)
    {
        Component->SetMaterial(0, Material);
    }
    return Component;
}

UProceduralMeshComponent* ARBLPlayerPawn::MakeProceduralMeshChild(const std::string& Name, USceneComponent* Parent)
{
    UProceduralMeshComponent* Component = CreateDefaultSubobject<UProceduralMeshComponent>(FName(Name));
    Component->SetupAttachment(Parent);
    NoCollisionNoShadow(Component);
    Component->bUseAsyncCooking = false;
    Component->SetVisibility(false);
    return Component;
}

// The order matters. The bone maps come first because SetUpFlatScreen reads the right hand's
// RestTransform, the mode set-up may still move and add components, and the pass that hides
// primitives from scene captures runs once those are there. Emptying both hands comes last, on a
// finished pawn.
void ARBLPlayerPawn::BeginPlay()
{
    Super::BeginPlay();

    bVRPlay = FXRModule::IsHMDEnabled();
    BuildHandBoneMap(0);
    BuildHandBoneMap(1);
    if (bVRPlay)
    {
        SetUpVR();
    }
    else
    {
        SetUpFlatScreen();
    }
    SetUpHandsAndScope();

    // The instance is made from the material now in slot 0 and takes its place there, so the
    // constructor must have set the emissive material before.
    PointerMID = PointerBeam->CreateDynamicMaterialInstance(0);
    VignetteMID = DamageVignette->CreateDynamicMaterialInstance(0);

    // Replaces the rotation given in the constructor, so that the panel faces the same way as the
    // other sign planes.
    HudPanel->SetRelativeRotation(RBLFacingPlaneRotation());
    RBLApplySignPlate(HudPanel, ERBLSignStyle::Card, 160.f, 78.f);
    // Text and plate are both translucent and nearly at the same depth. The higher priority draws
    // the words after the plate; otherwise the plate could cover them.
    HudMain->SetTranslucentSortPriority(1);
    HudSub->SetTranslucentSortPriority(1);

    // Both arrays are indexed like EditButtons: 0 UNDO, 1 RESET SCENE.
    const float ButtonWidths[2] = {31.f, 51.f};
    const float ButtonIcons[2] = {32.f, 60.f};
    for (int32_t Index = 0; Index < 2; ++Index)
    {
        UTextRenderComponent* Button = EditButtons[Index];
        Button->SetTranslucentSortPriority(1);
        // Relies on the sign being the first component attached to the button. If child 0 is not a
        // static mesh, the button goes without its plate and icon.
        auto* Sign = dynamic_cast<UStaticMeshComponent*>(Button->GetChildComponent(0));
        if (!Sign)
        {
            continue;
        }
        RBLApplySignPlate(Sign, ERBLSignStyle::Button, ButtonWidths[Index], 9.5f);
        if (auto* MID = dynamic_cast<UMaterialInstanceDynamic*>(Sign->GetMaterial(0)))
        {
            // The first value is the icon's X from the centre of the plate, kept 7.2 in from the
            // left edge whatever the width: 7.2 - 31 / 2 = -8.3 for UNDO and 7.2 - 51 / 2 = -18.3
            // for RESET SCENE.
            MID->SetVectorParameterValue("Icon",
                                         FLinearColor(7.2f - ButtonWidths[Index] / 2.f, 0.f, 5.4f, ButtonIcons[Index]));
        }
    }

    for (FRBLHandRig& H : Hands)
    {
        H.BeamMID = H.GrabBeam->CreateDynamicMaterialInstance(0);
        if (H.BeamMID)
        {
            H.BeamMID->SetVectorParameterValue("Color", FLinearColor(0.25f, 0.85f, 1.f, 1.f));
            H.BeamMID->SetScalarParameterValue("Intensity", 2.5f);
        }
    }

    // Cleared first so that the list lines up with Hearts again if BeginPlay runs more than once.
    HeartMIDs.clear();
    for (UProceduralMeshComponent* Heart : Hearts)
    {
        BuildHeartMesh(Heart, 0);
        UMaterialInstanceDynamic* MID = HeartMaterial ? UMaterialInstanceDynamic::Create(HeartMaterial, this) : nullptr;
        if (MID)
        {
            Heart->SetMaterial(0, MID);
        }
        // Null is stored too, which keeps HeartMIDs[i] the material of Hearts[i]. Code that uses
        // the list must check for null.
        HeartMIDs.push_back(MID);
    }
    BuildHeartMesh(HeartHalfL, 1);
    BuildHeartMesh(HeartHalfR, 2);
    // One instance serves both halves, so a change of colour or glow reaches them together.
    HalfMID = HeartMaterial ? UMaterialInstanceDynamic::Create(HeartMaterial, this) : nullptr;
    if (HalfMID)
    {
        HeartHalfL->SetMaterial(0, HalfMID);
        HeartHalfR->SetMaterial(0, HalfMID);
    }

    for (int32_t Index = 0; Index < 2; ++Index)
    {
        // Only created here, not put on LogoPlane, which has no material from the constructor. An
        // entry is null when its logo was not found.
        LogoMIDs[Index] = LogoMaterials[Index] ? UMaterialInstanceDynamic::Create(LogoMaterials[Index], this) : nullptr;
    }
    MonitorMID = MonitorPlane->CreateDynamicMaterialInstance(0);

    // No scene capture (the scope's among them) shows the lead's own body, hands, HUD or effects.
    for (UActorComponent* Component : GetComponents())
    {
        if (auto* Primitive = dynamic_cast<UPrimitiveComponent*>(Component))
        {
            Primitive->SetHiddenInSceneCapture(true);
        }
    }

    // Read here and not in the constructor, so that a MaxHealth changed through the properties
    // counts.
    HeartsLeft = MaxHealth;
    SetHandWeapon(0, ERBLWeapon::None);
    SetHandWeapon(1, ERBLWeapon::None);
}

// Height comes from tracking in VR: with the origin at floor level and VROrigin on the floor, the
// camera's own offset must be zero, or the 165 cm of EyeHeight would be added to the player's real
// height.
void ARBLPlayerPawn::SetUpVR()
{
    if (IXRTrackingSystem* XR = FXRModule::Get())
    {
        XR->SetTrackingOrigin(EHMDTrackingOrigin::Floor);
    }
    Camera->SetRelativeLocation(FVector::ZeroVector);
    for (FRBLHandRig& H : Hands)
    {
        H.GunPivot->SetRelativeLocation(FVector(-8.0, 0.0, -3.0));
    }
    // StatusText stays on the left hand's Aim. Yaw 180 with pitch 55 points its face along about
    // (-0.57, 0, 0.82), back toward the player and upward, so it reads like a watch on a raised
    // hand.
    StatusText->SetRelativeLocationAndRotation(FVector(-4.0, 0.0, 7.0), FRotator(55.0, 180.0, 0.0));
}

// Moves the right hand's gun and mesh from the tracked nodes to DesktopHand and hides the left
// hand, which has no counterpart at a flat screen. The status line moves to the camera, gets its
// backing plates, and the surfaces fixed to the view are put in the foreground.
void ARBLPlayerPawn::SetUpFlatScreen()
{
    FRBLHandRig& Right = Hands[1];
    Right.GunPivot->AttachToComponent(DesktopHand, FAttachmentTransformRules::KeepRelativeTransform);
    Right.GunPivot->SetRelativeLocationAndRotation(FVector::ZeroVector, FRotator(0.0, 0.0, 0.0));
    Right.HandMesh->AttachToComponent(DesktopHand, FAttachmentTransformRules::KeepRelativeTransform);
    // RestTransform must already be filled by BuildHandBoneMap, which BeginPlay calls before this.
    Right.HandMesh->SetRelativeTransform(Right.RestTransform);
    Hands[0].HandMesh->SetVisibility(false, true);

    StatusText->AttachToComponent(Camera, FAttachmentTransformRules::KeepRelativeTransform);
    // 20 cm ahead and 11.4 cm up is about 30 degrees above the centre of the view. The small world
    // size set below suits this short distance.
    StatusText->SetRelativeLocationAndRotation(FVector(20.0, 0.0, 11.4), FRotator(0.0, 180.0, 0.0));
    RBLApplyReadableFont(StatusText);
    StatusText->SetWorldSize(0.64f);
    StatusText->SetTranslucentSortPriority(1);

    if (HintRoot)
    {
        HintRoot->SetRelativeScale3D(FVector(0.2));
        for (USceneComponent* Child : HintRoot->GetAttachChildren())
        {
            if (auto* Text = dynamic_cast<UTextRenderComponent*>(Child))
            {
                Text->SetTranslucentSortPriority(1);
            }
        }
    }

    // Backing plates of the hint bar and the status line; the hint step shows them.
    struct FPlate
    {
        const char* Name;
        FVector Location;
        float Width;
        float Height;
    };
    // Locations are in the status text's space, which is turned by 180 degrees, so X = -0.4 lies
    // 0.4 cm farther from the eye than the words. The bar's Z of -24 puts it at 11.4 - 24 = -12.6
    // cm, near the lower edge of the view, behind the hint row.
    const FPlate Plates[2] = {{"FlatScreenBar", FVector(-0.4, 0.0, -24.0), 190.f, 22.f},
                              {"FlatScreenStatus", FVector(-0.4, 0.0, 0.0), 120.f, 6.5f}};
    for (const FPlate& Plate : Plates)
    {
        UStaticMeshComponent* Mesh =
            NewObject<UStaticMeshComponent>(this, StaticClass<UStaticMeshComponent>(), FName(Plate.Name));
        Mesh->SetStaticMesh(PawnAssets().Plane);
        NoCollisionNoShadow(Mesh);
        Mesh->AttachToComponent(StatusText, FAttachmentTransformRules::KeepRelativeTransform);
        Mesh->RegisterComponent();
        Mesh->SetRelativeLocationAndRotation(Plate.Location, RBLFacingPlaneRotation());
        RBLApplySignPlate(Mesh, ERBLSignStyle::Field, Plate.Width, Plate.Height);
        // The same factor of 0.2 as the hint row. It multiplies the scale the plate has by now, so
        // it must follow RBLApplySignPlate: the bar's 190 by 22 comes down to 38 by 4.4.
        Mesh->SetRelativeScale3D(Mesh->GetRelativeScale3D() * 0.2);
        if (auto* MID = dynamic_cast<UMaterialInstanceDynamic*>(Mesh->GetMaterial(0)))
        {
            MID->SetVectorParameterValue("FillTop", FLinearColor(0.016f, 0.021f, 0.03f, 1.f));
            MID->SetVectorParameterValue("FillBottom", FLinearColor(0.008f, 0.011f, 0.016f, 1.f));
        }
        Mesh->SetVisibility(false);
    }

    if (auto* Reticle = dynamic_cast<UStaticMeshComponent*>(Crosshair->GetChildComponent(0)))
    {
        Reticle->SetMaterial(0,
                             ConstructorHelpers::FObjectFinder<UMaterialInterface>(RBLPawnAssetPaths::Reticle).Object);
    }
    // The second argument shows the reticle along with its parent.
    Crosshair->SetVisibility(true, true);

    // Fixed to the view, the crosshair, the HUD lines, the status line and the hint row show over
    // whatever the desktop hand holds or reaches into; the edit's hover label over the set, too
    // (it may be moved clear of the HUD lines, into the floor).
    std::vector<USceneComponent*> Surfaces = {Crosshair, HudMain, StatusText, HoverLabel};
    if (HintRoot)
    {
        Surfaces.push_back(HintRoot);
    }
    // Walks a copy, because the body appends to Surfaces and growing a vector invalidates its
    // iterators. The child query is already recursive, so one pass over the starting entries is
    // enough. The plates must be attached to StatusText by now to be included.
    for (USceneComponent* Surface : std::vector<USceneComponent*>(Surfaces))
    {
        std::vector<USceneComponent*> Below;
        Surface->GetChildrenComponents(true, Below);
        Surfaces.insert(Surfaces.end(), Below.begin(), Below.end());
    }
    for (USceneComponent* Surface : Surfaces)
    {
        if (auto* Primitive = dynamic_cast<UPrimitiveComponent*>(Surface))
        {
            Primitive->SetDepthPriorityGroup(SDPG_Foreground);
        }
    }

    // The controller can be null when the pawn is not possessed, and the cursor is then left as it
    // is.
    if (APlayerController* PC = GetPlayerController())
    {
        PC->bShowMouseCursor = false;
    }
}

// Undoes what would outlast the pawn: the camera fade lives in the camera manager and the
// vibration in the controller. With true, StopCameraFade leaves a fade started by someone else
// running. Vibration is stopped only while a controller is still there, and all this comes before
// the base class ends play.
void ARBLPlayerPawn::EndPlay(EEndPlayReason::Type EndPlayReason)
{
    ClearViewShakes();
    Camera->ClearAdditiveOffset();
    StopCameraFade(true);
    bCameraFadeActive = false;
    if (GetPlayerController())
    {
        SetControllerVibration(0, 0.f, 0.f);
        SetControllerVibration(1, 0.f, 0.f);
    }
    Super::EndPlay(EndPlayReason);
}

// Stretches the capsule from the floor to 8 cm above the camera. Standing at an eye height of 165
// gives (165 + 8) / 2 = 86.5 for the half height, and crouching at 92 gives (92 + 8) / 2 = 50. X
// and Y come from the head, so leaning or stepping in VR moves the target away from the actor's
// origin.
void ARBLPlayerPawn::UpdateHitCapsule()
{
    const USceneComponent* Root = GetRootComponent();
    const float RootZ = Root ? static_cast<float>(Root->GetComponentLocation().Z) : 0.f;
    // At scale 1 this is the root's height less 88 and 2, or 90 cm down, which is where VROrigin
    // sits.
    const float Floor =
        RootZ - static_cast<float>(Body->GetComponentScale().Z) * Body->GetUnscaledCapsuleHalfHeight() - 2.f;
    const FVector Head = Camera->GetComponentLocation();
    // The minimum of 22 applies once the head is less than 36 cm above the floor. It stays above
    // the radius of 19, so the shape remains a proper capsule.
    const float HalfHeight = FMath::Max((static_cast<float>(Head.Z) + 8.f - Floor) * 0.5f, 22.f);
    // Resizing is skipped for changes up to 0.1 cm, which spares the shape an update for tiny head
    // movements. The location below is still set on each call.
    if (FMath::Abs(HitCapsule->GetUnscaledCapsuleHalfHeight() - HalfHeight) > 0.1f)
    {
        HitCapsule->SetCapsuleSize(HitCapsule->GetUnscaledCapsuleRadius(), HalfHeight, false);
    }
    HitCapsule->SetWorldLocation(FVector(Head.X, Head.Y, Floor + HalfHeight));
}
