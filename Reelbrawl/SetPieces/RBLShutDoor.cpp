/*
 * Builds a dummy doorway from scaled boxes and, once play begins in a game world, spawns a
 * separate door actor into its opening. The constructor only creates the parts; Layout sizes them
 * from Width, Height and Recess, on construction and again at BeginPlay. Since the door is an
 * actor of its own, SetSceneActive and ResetToHome pass the frame's state on to it through
 * SyncDoorVisibility.
 */
#include "SetPieces/RBLShutDoor.h"

#include "SetPieces/RBLDoor.h"
#include "SetPieces/RBLSetPieceAssets.h"

#include "World/AssetRegistry.h"
#include "World/Class.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/MaterialInterface.h"
#include "World/PropertyJson.h"
#include "World/SceneComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/StringUtil.h"

#include <algorithm>

namespace
{
namespace A = RBLSetPieceAssets;

struct FShutDoorAssets
{
    UStaticMesh* Cube = LoadObject<UStaticMesh>(nullptr, A::Cube);
    UMaterialInterface* Flat = LoadObject<UMaterialInterface>(nullptr, A::Flat);
    UMaterialInterface* MenuFloor = LoadObject<UMaterialInterface>(nullptr, A::MenuFloor);
};

UStaticMeshComponent* MakeBox(AActor& Owner, USceneComponent* Parent, const std::string& Name, UStaticMesh* Mesh,
                              UMaterialInterface* Material)
{
    UStaticMeshComponent* Box = Owner.CreateDefaultSubobject<UStaticMeshComponent>(FName(Name));
    Box->SetupAttachment(Parent);
    Box->SetStaticMesh(Mesh);
    if (Material)
    {
        Box->SetMaterial(0, Material);
    }
    Box->SetMobility(EComponentMobility::Movable);
    Box->SetCollisionProfileName(FName("NoCollision"));
    Box->SetCanEverAffectNavigation(false);
    return Box;
}
} // namespace

ARBLShutDoor::ARBLShutDoor()
{
    // Loaded once, when the first shut door is constructed, and shared by the later ones.
    static const FShutDoorAssets Assets;
    bCuttable = false;
    bMovable = false;
    bTracked = false;
    DisplayName = "Door";
    PrimaryActorTick.bCanEverTick = false;

    Root = CreateDefaultSubobject<USceneComponent>("Root");
    SetRootComponent(Root);
    PostLeft = MakeBox(*this, Root, "PostLeft", Assets.Cube, Assets.Flat);
    PostRight = MakeBox(*this, Root, "PostRight", Assets.Cube, Assets.Flat);
    Lintel = MakeBox(*this, Root, "Lintel", Assets.Cube, Assets.Flat);
    for (int32_t I = 0; I < NumDark; ++I)
    {
        Dark[I] = MakeBox(*this, Root, FStringUtil::Printf("Dark%d", I), Assets.Cube, Assets.MenuFloor);
    }
}

void ARBLShutDoor::DeclareProperties(UClass& Class)
{
    Class.AddProperty("Kind", &ARBLShutDoor::Kind);
    Class.AddProperty("Width", &ARBLShutDoor::Width);
    Class.AddProperty("Height", &ARBLShutDoor::Height);
    Class.AddProperty("Recess", &ARBLShutDoor::Recess);
    Class.AddProperty("Seed", &ARBLShutDoor::Seed, FPropertyRange::Full());
}

void ARBLShutDoor::OnConstruction(const FTransform& Transform)
{
    Super::OnConstruction(Transform);
    Layout();
}

void ARBLShutDoor::Layout()
{
    // Smaller settings are raised to these floors, which keeps the scales below positive: a Recess
    // of 30 still gives a lining 30 - 20 = 10 cm long.
    const double W = std::max(Width, 60);
    const double H = std::max(Height, 60);
    const double R = std::max(Recess, 30);
    const auto Place = [](UStaticMeshComponent* Part, const FVector& Location, const FVector& Scale)
    {
        if (Part)
        {
            Part->SetRelativeLocation(Location);
            Part->SetRelativeScale3D(Scale);
        }
    };
    // The scales assume a cube 100 cm on a side. With the default 112 x 222 opening a post is
    // centred 60.25 cm from the middle and is 9.5 cm thick, so its inner face lies at 55.5, half a
    // centimetre inside the opening's edge at 56.
    Place(PostLeft, FVector(-20.0, -(W / 2.0 + 4.25), (H + 9.0) / 2.0), FVector(0.26, 0.095, (H + 9.0) / 100.0));
    Place(PostRight, FVector(-20.0, W / 2.0 + 4.25, (H + 9.0) / 2.0), FVector(0.26, 0.095, (H + 9.0) / 100.0));
    // Fills the 111 cm between the posts' inner faces and ends level with their tops: 222 + 4.25 +
    // 4.75 = 231.
    Place(Lintel, FVector(-20.0, 0.0, H + 4.25), FVector(0.26, (W - 1.0) / 100.0, 0.095));
    // The lining reaches from 30 cm to R + 10 cm behind the wall plane; the back wall closes it.
    const FVector Lining[NumDark][2] = {
        {FVector(-9.0 - R, 0.0, H / 2.0), FVector(0.02, W / 100.0, H / 100.0)},
        {FVector(-20.0 - R / 2.0, -(W / 2.0 - 1.0), H / 2.0), FVector((R - 20.0) / 100.0, 0.02, H / 100.0)},
        {FVector(-20.0 - R / 2.0, W / 2.0 - 1.0, H / 2.0), FVector((R - 20.0) / 100.0, 0.02, H / 100.0)},
        {FVector(-20.0 - R / 2.0, 0.0, H - 1.0), FVector((R - 20.0) / 100.0, W / 100.0, 0.02)},
        {FVector(-20.0 - R / 2.0, 0.0, 1.0), FVector((R - 20.0) / 100.0, W / 100.0, 0.02)},
    };
    // With a Recess of 90 the sides run from X -30 to -100 and the back wall fills -100 to -98, so
    // they overlap and leave no gap at the corners.
    for (int32_t I = 0; I < NumDark; ++I)
    {
        Place(Dark[I], Lining[I][0], Lining[I][1]);
    }
}

void ARBLShutDoor::BeginPlay()
{
    Layout();
    if (UMaterialInterface* Base = PostLeft->GetMaterial(0))
    {
        FrameMID = UMaterialInstanceDynamic::Create(Base, this);
    }
    if (FrameMID)
    {
        // One instance serves all three parts, so a parameter set on it changes the whole frame.
        PostLeft->SetMaterial(0, FrameMID);
        PostRight->SetMaterial(0, FrameMID);
        Lintel->SetMaterial(0, FrameMID);
        FrameMID->SetVectorParameterValue("Color", FLinearColor(0.05f, 0.055f, 0.065f, 1.f));
        FrameMID->SetScalarParameterValue("Roughness", 0.6f);
        FrameMID->SetScalarParameterValue("Metallic", 0.f);
    }
    UWorld* World = GetWorld();
    // The null check keeps a repeated BeginPlay from spawning a second door.
    if (!Door && World && World->IsGameWorld())
    {
        FActorSpawnParameters Params;
        Params.Owner = this;
        Params.Name = FName(GetName() + "_Leaves");
        Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
        Door = World->SpawnActor<ARBLDoor>(Root->GetComponentTransform().GetLocation(), Root->GetComponentRotation(),
                                           Params);
        if (Door)
        {
            Door->BuildFromKit(Kind, Width, Height, 20.f, Seed);
            // The default Recess of 90 gives 52 cm; at 58 or less the minimum of 20 applies.
            Door->WallDepth = static_cast<float>(std::max(Recess - 38, 20));
        }
    }
    Super::BeginPlay();
}

void ARBLShutDoor::SyncDoorVisibility()
{
    if (Door)
    {
        Door->SetActorHiddenInGame(IsHidden());
        Door->SetActorEnableCollision(!IsHidden());
    }
}

void ARBLShutDoor::SetSceneActive(bool bActive)
{
    Super::SetSceneActive(bActive);
    // The sync reads IsHidden, so it has to follow the base class's handling of the change.
    SyncDoorVisibility();
}

void ARBLShutDoor::ResetToHome()
{
    Super::ResetToHome();
    if (Door)
    {
        Door->ResetDoor();
        // Comes after ResetDoor so that the frame's hidden state has the last word on the door.
        SyncDoorVisibility();
    }
}
