/*
 * Builds a location in a world from its plan: lights, a sky dome for open-air sets, stair flights
 * and the other shell pieces, a backdrop, entrances, setup actors, crew and decor, then a record
 * of the plan. RBLBuildSet sets the order and calls a helper for each step. The plan is only read.
 * The cube mesh is looked up once and handed to the helpers that need it. When a spawn fails in
 * one of the helpers here, it returns quietly and the build carries on with the next step.
 */
#include "Locations/RBLSetSpawner.h"

#include "Locations/RBLBackdropKit.h"
#include "Locations/RBLFilmCrew.h"
#include "Locations/RBLKitFiles.h"
#include "Locations/RBLLocationPlan.h"
#include "Locations/RBLPlanActors.h"
#include "Locations/RBLPlanJson.h"
#include "Locations/RBLPlanVocabulary.h"
#include "Locations/RBLSceneGeometry.h"
#include "Locations/RBLSetDecor.h"
#include "Locations/RBLSetInfo.h"
#include "Locations/RBLSpawnHelpers.h"
#include "Locations/RBLStairFlights.h"
#include "Locations/RBLThemeKits.h"

#include "SetPieces/RBLEntrance.h"

#include "Render/LightActors.h"
#include "Render/LightComponent.h"
#include "Render/SkyLightComponent.h"

#include "World/ActorIterator.h"
#include "World/MaterialInterface.h"
#include "World/PlayerStart.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/MathUtil.h"
#include "Core/Parse.h"
#include "Core/StringUtil.h"
#include "Core/Vector4.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace
{
constexpr const char* CubePath = "/Engine/BasicShapes/Cube.Cube";

// Takes over the first directional light already in the level and spawns one only if there is
// none, so building again does not add a second sun. Either way the plan's values overwrite the
// light's settings.
void SetUpKeyLight(UWorld& World, const FRBLLocationPlan& Plan)
{
    TActorIterator<ADirectionalLight> Existing(&World);
    ADirectionalLight* Light = Existing ? *Existing : nullptr;
    if (!Light)
    {
        Light =
            World.SpawnActor<ADirectionalLight>(StaticClass<ADirectionalLight>(), FTransform(FVector(0.0, 0.0, 1200.0)),
                                                RBLMakeSpawnParams("Gen_KeyLight", false));
    }
    if (!Light)
    {
        return;
    }
    if (ULightComponent* Component = Light->GetLightComponent())
    {
        Component->SetMobility(EComponentMobility::Movable);
        Component->SetCastShadows(false);
        // The plan holds hundredths: 300 becomes an intensity of 3.
        Component->SetIntensity(static_cast<float>(Plan.sunIntensity) * 0.01f);
        Component->SetLightColor(Plan.sun, true);
    }
    Light->SetActorRotation(FRotator(static_cast<double>(Plan.sunPitch), static_cast<double>(Plan.sunYaw), 0.0));
}

// Reuses a sky light as the key light is reused, but an existing one keeps its own source and
// cubemap. Only intensity, colours and the lower hemisphere are set on both.
void SetUpSkyLight(UWorld& World, const FRBLLocationPlan& Plan)
{
    TActorIterator<ASkyLight> Existing(&World);
    ASkyLight* Light = Existing ? *Existing : nullptr;
    if (!Light)
    {
        Light = World.SpawnActor<ASkyLight>(StaticClass<ASkyLight>(), FTransform(FVector(0.0, 0.0, 1000.0)),
                                            RBLMakeSpawnParams("Gen_SkyFill", false));
        if (Light && Light->GetLightComponent())
        {
            USkyLightComponent* Component = Light->GetLightComponent();
            Component->SetMobility(EComponentMobility::Movable);
            Component->SetCastShadows(false);
            Component->SourceType = SLS_SpecifiedCubemap;
            // The order is the preference: the first cubemap found wins and the others are not
            // looked up.
            for (const char* Path : {"/Engine/EngineResources/GrayLightTextureCube.GrayLightTextureCube",
                                     "/Engine/MapTemplates/Sky/DaylightAmbientCubemap.DaylightAmbientCubemap",
                                     "/Engine/EngineResources/GrayTextureCube.GrayTextureCube"})
            {
                if (UTextureCube* Cubemap = FAssetRegistry::Find<UTextureCube>(Path))
                {
                    Component->SetCubemap(Cubemap);
                    break;
                }
            }
        }
    }
    if (!Light || !Light->GetLightComponent())
    {
        return;
    }
    USkyLightComponent* Component = Light->GetLightComponent();
    Component->SetIntensity(static_cast<float>(Plan.skyIntensity) * 0.01f);
    // In Unreal this flag replaces the light from below with the lower hemisphere colour, so the
    // result is the warm grey set next, not black.
    Component->bLowerHemisphereIsBlack = true;
    Component->SetLowerHemisphereColor(FLinearColor(0.42f, 0.40f, 0.38f, 1.f));
    Component->SetLightColor(Plan.sky, true);
    // Stays last, so that the capture sees the settings made above.
    Component->RecaptureSky();
}

// Linear mapping that holds at the ends instead of running past them. InMin and InMax must differ,
// as their difference is the divisor.
float Remap(float Value, float InMin, float InMax, float OutMin, float OutMax)
{
    const float T = std::clamp((Value - InMin) / (InMax - InMin), 0.f, 1.f);
    return OutMin + (OutMax - OutMin) * T;
}

// Centres one dome on the rectangle around all setups. A sky from the kit is preferred; the engine
// sphere with the game's own sky material is the fallback, and KitSky stays null to tell the two
// apart further down.
void SpawnSkyDome(UWorld& World, const FRBLLocationPlan& Plan)
{
    FBox2D Ground;
    for (const FRBLPlanSetup& Setup : Plan.setups)
    {
        Ground += FVector2D(Setup.extentMin.X, Setup.extentMin.Y);
        Ground += FVector2D(Setup.extentMax.X, Setup.extentMax.Y);
    }
    if (!Ground.bIsValid)
    {
        return;
    }
    const float Daylight = RBLDaylightLevel(Plan);
    UStaticMesh* Mesh = nullptr;
    UMaterialInterface* Material = nullptr;
    const FRBLSkyPiece* KitSky = nullptr;
    if (!FParse::Param(FCommandLine::Get(), "RBLPlainSky"))
    {
        const char* Key = Daylight >= 0.75f ? "day" : (Daylight >= 0.35f ? "dusk" : "night");
        const std::vector<FRBLSkyPiece>& Skies = RBLFindKitSkies(Key);
        if (!Skies.empty())
        {
            // The remainder picks the sky, so a plan keeps its sky while the kit's list is
            // unchanged: seed 17 with 5 skies takes index 2.
            const FRBLSkyPiece& Sky = Skies[static_cast<size_t>(Plan.seed % static_cast<int32_t>(Skies.size()))];
            Mesh = RBLLoadKitAsset<UStaticMesh>(Sky.Mesh);
            Material = RBLLoadKitAsset<UMaterialInterface>(Sky.Material);
            // Both assets must load. With either one absent the pair is dropped and the fallback
            // below replaces both.
            KitSky = Mesh && Material ? &Sky : nullptr;
        }
    }
    if (!KitSky)
    {
        Mesh = FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Sphere.Sphere");
        Material = FAssetRegistry::Find<UMaterialInterface>("/Game/RBL/Materials/M_RBL_Sky.M_RBL_Sky");
    }
    if (!Mesh || !Material)
    {
        return;
    }
    const FBox Bounds = Mesh->GetBoundingBox();
    // The furthest horizontal distance from the mesh's origin, on either side, so a mesh that is
    // off centre is measured too.
    const double Reach =
        std::max({std::fabs(Bounds.Min.X), std::fabs(Bounds.Max.X), std::fabs(Bounds.Min.Y), std::fabs(Bounds.Max.Y)});
    // Brings that distance to 150000 cm. The engine sphere reaches 50, which gives 3000, the same
    // scale used when the bounds are too small to divide by.
    const double Scale = Reach > 1.0 ? 150000.0 / Reach : 3000.0;
    // Whole degrees from the seed: 1000 / 7 is 142, so the sky is turned by 142 degrees.
    const double Yaw = KitSky ? static_cast<double>((Plan.seed / 7) % 360) : 0.0;
    const FVector2D Center = Ground.GetCenter();
    AStaticMeshActor* Dome = RBLSpawnStaticMeshActor(
        World, "Gen_SkyDome", FTransform(FRotator(0.0, Yaw, 0.0), FVector(Center.X, Center.Y, 0.0), FVector(Scale)),
        Mesh);
    if (!Dome)
    {
        return;
    }
    UStaticMeshComponent* Component = Dome->GetStaticMeshComponent();
    // Slot 0 is written even if the mesh reports no materials.
    for (int32_t Slot = 0; Slot < std::max(Component->GetNumMaterials(), 1); ++Slot)
    {
        Component->SetMaterial(Slot, Material);
    }
    RBLDisableCollision(Component);

    // Fills four floats from Index on. In Unreal the default values are the ones saved with the
    // component, while the first call changes the live ones, so both are written.
    auto Write = [Component](int32_t Index, const FVector4& Value)
    {
        Component->SetCustomPrimitiveDataVector4(Index, Value);
        Component->SetDefaultCustomPrimitiveDataVector4(Index, Value);
    };
    if (KitSky)
    {
        // Dims the sky within its band: dusk falls from 1 to 0.8 and night from 1 to 0.7 as
        // daylight drops. Daylight 0.55 is halfway through dusk and gives 0.9. The thresholds must
        // match those that chose the key above.
        const float V = Daylight >= 0.75f ? 1.f
                                          : (Daylight >= 0.35f ? Remap(Daylight, 0.35f, 0.75f, 0.8f, 1.f)
                                                               : Remap(Daylight, 0.f, 0.35f, 0.7f, 1.f));
        Write(0, FVector4(V * KitSky->Tint.R, V * KitSky->Tint.G, V * KitSky->Tint.B, 1.0));
        return;
    }
    const float K[3] = {0.6f, 0.7f, 0.84f};
    const float Base[3] = {0.05f, 0.06f, 0.11f};
    const float Sun[3] = {Plan.sun.R, Plan.sun.G, Plan.sun.B};
    float Horizon[3];
    for (int32_t C = 0; C < 3; ++C)
    {
        // Pulls the sun's colour 40% towards white, scales it by K and blends from Base by
        // daylight. With a sun red of 1 and daylight 0.5, red is (0.6 - 0.05) * 0.5 + 0.05 =
        // 0.325; at daylight 0 it is Base.
        Horizon[C] = ((((Sun[C] - 1.f) * 0.6f + 1.f) * K[C]) - Base[C]) * Daylight + Base[C];
    }
    Write(0, FVector4(Horizon[0], Horizon[1], Horizon[2], 1.0));
    Write(4, FVector4(Daylight * 0.122f + 0.008f, Daylight * 0.268f + 0.012f, Daylight * 0.565f + 0.035f, 1.0));
}

// Kind 1 spawns nothing and kind 2 spawns hidden. Otherwise the first that succeeds stands for the
// piece: city blocks, tiles, then a single fitted mesh.
void SpawnShellPiece(UWorld& World, const FRBLLocationPlan& Plan, const FRBLPlanPiece& Piece, UStaticMesh* Cube)
{
    const uint8_t Kind = RBLClassifyShellPiece(Plan, Piece);
    if (Kind == 1 || RBLSpawnCityBlocks(&World, Plan, Piece))
    {
        return;
    }
    FRBLKitPieceDesc Desc = RBLFindKitPiece(static_cast<uint8_t>(Plan.theme), Piece.slot);
    if (Desc.Tile)
    {
        // Tiles under a backdrop scene's street are invisible like the street itself.
        if (!FParse::Param(FCommandLine::Get(), "RBLPlainBarriers") &&
            RBLSpawnTiledPiece(&World, Desc, Piece, Cube, Kind == 2) > 0)
        {
            return;
        }
        // Reached when tiles are switched off or none were spawned; the piece then becomes one
        // stretched cube that keeps the kit's material.
        Desc.Mesh = CubePath;
        Desc.Tile = false;
    }
    // The plan gives the piece's centre, but fitting starts from its underside: a centre at 150
    // with a height of 300 gives 0.
    const FVector Bottom(Piece.at.X, Piece.at.Y, Piece.at.Z - Piece.size.Z * 0.5);
    UStaticMesh* Mesh = RBLLoadKitAsset<UStaticMesh>(Desc.Mesh);
    if (!Mesh)
    {
        Mesh = Cube;
    }
    AStaticMeshActor* Actor = RBLSpawnStaticMeshActor(
        World, Piece.name, RBLFitKitPiece(Desc, Bottom, Piece.size, static_cast<float>(Piece.yaw), Mesh), Mesh,
        RBLLoadKitAsset<UMaterialInterface>(Desc.Material));
    if (!Actor)
    {
        return;
    }
    UStaticMeshComponent* Component = Actor->GetStaticMeshComponent();
    if (Kind == 2)
    {
        // Hides the mesh only; its collision is still decided below, so a hidden street can carry
        // weight.
        Component->SetVisibility(false, true);
    }
    if (!Piece.collide)
    {
        RBLDisableCollision(Component);
    }
    else if (Desc.Box && Mesh != Cube)
    {
        // A kit mesh marked Box gives up its own collision to a separate collider made for the
        // piece. The plain cube is a box already and keeps its own.
        RBLDisableCollision(Component);
        RBLSpawnPieceCollider(World, Piece, Cube);
    }
}

// Spawning is deferred: the fields are filled before FinishSpawning, so the entrance has them when
// it begins play. Names count location and setup from 1, while the stored indices stay as in the
// plan.
void SpawnEntrance(UWorld& World, const FRBLLocationPlan& Plan, const FRBLPlanEntrance& Entrance)
{
    const std::string Name =
        FStringUtil::Printf("Gen_L%d_S%d_Entrance_%02d", Plan.location + 1, Entrance.setup + 1, Entrance.index);
    const FTransform T(FRotator(0.0, static_cast<double>(Entrance.yaw), 0.0), Entrance.at);
    ARBLEntrance* Actor =
        World.SpawnActor<ARBLEntrance>(StaticClass<ARBLEntrance>(), T, RBLMakeSpawnParams(Name, true));
    if (!Actor)
    {
        return;
    }
    Actor->EntranceIndex = Entrance.index;
    Actor->SetupIndex = Entrance.setup;
    Actor->Side = static_cast<int32_t>(Entrance.side);
    Actor->Kind = Entrance.kind;
    Actor->Width = Entrance.width;
    Actor->Height = Entrance.height;
    Actor->ApproachPath = Entrance.path;
    Actor->bOpenFrame = !Entrance.path.empty();
    Actor->HeadYaw = Entrance.headYaw;
    Actor->DisplayName = Entrance.label;
    Actor->FinishSpawning(T);
}

// Cars wait for a second pass, so the setup's other actors have been handled before the first car
// is placed.
void SpawnSetup(UWorld& World, const FRBLLocationPlan& Plan, const FRBLPlanSetup& Setup, UStaticMesh* Cube)
{
    for (const FRBLPlanActor& Actor : Setup.actors)
    {
        if (Actor.type != ERBLPlanActorType::Car)
        {
            RBLSpawnPlanActor(World, Plan, Setup, Actor, Cube);
        }
    }
    for (const FRBLPlanActor& Actor : Setup.actors)
    {
        if (Actor.type == ERBLPlanActorType::Car)
        {
            RBLSpawnPlanActor(World, Plan, Setup, Actor, Cube);
        }
    }
    // Raised 100 cm above the mark because a player start's origin is at the middle of its
    // capsule.
    World.SpawnActor<APlayerStart>(
        StaticClass<APlayerStart>(),
        FTransform(FRotator(0.0, static_cast<double>(Setup.markYaw), 0.0), Setup.mark + FVector(0.0, 0.0, 100.0)),
        RBLMakeSpawnParams(FStringUtil::Printf("Gen_L%d_S%d_Mark", Plan.location + 1, Setup.index + 1), false));
}
} // namespace

// Compares the plan's sun with its theme's usual sun. A ratio of 0.3 or less gives 0, 0.65 gives
// 0.5, and 1 or more gives 1. The theme's value is raised to at least 1 to avoid dividing by zero.
float RBLDaylightLevel(const FRBLLocationPlan& Plan)
{
    const int32_t ThemeSun = std::max(RBLGetThemeTemplate(Plan.theme)->sunIntensity, 1);
    return std::clamp((static_cast<float>(Plan.sunIntensity) / static_cast<float>(ThemeSun) - 0.3f) * 1.4285715f, 0.f,
                      1.f);
}

// Returns null without a world or setups, before anything is spawned, but also when only the final
// record fails; by then the set is standing.
ARBLSetInfo* RBLBuildSet(UObject* WorldContext, const FRBLLocationPlan& Plan)
{
    UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
    if (!World || Plan.setups.empty())
    {
        return nullptr;
    }
    UStaticMesh* Cube = FAssetRegistry::Find<UStaticMesh>(CubePath);

    SetUpKeyLight(*World, Plan);
    SetUpSkyLight(*World, Plan);
    // One setup that is not a room is enough to need a sky, even in an indoor theme.
    const bool bOpenAir = RBLGetThemeTemplate(Plan.theme)->openAir != 0 ||
                          std::any_of(Plan.setups.begin(), Plan.setups.end(),
                                      [](const FRBLPlanSetup& S) { return S.shape != ERBLSetShape::Room; });
    if (bOpenAir)
    {
        SpawnSkyDome(*World, Plan);
    }

    std::unordered_set<std::string> Taken;
    // Must run before the shell loop, which skips the names in Taken. They are compared in lower
    // case, so entries must be stored that way.
    RBLSpawnStairFlights(*World, Plan, Taken);
    for (const FRBLPlanPiece& Piece : Plan.shell)
    {
        if (!Taken.count(FStringUtil::ToLower(Piece.name)))
        {
            SpawnShellPiece(*World, Plan, Piece, Cube);
        }
    }
    if (RBLPlanHasBackdropScene(Plan))
    {
        RBLBuildGeneratedScene(World, Plan);
    }
    else
    {
        RBLSpawnBackdrop(World, Plan);
    }
    RBLBumpSetGeneration();

    for (const FRBLPlanEntrance& Entrance : Plan.entrances)
    {
        SpawnEntrance(*World, Plan, Entrance);
    }
    for (const FRBLPlanSetup& Setup : Plan.setups)
    {
        SpawnSetup(*World, Plan, Setup, Cube);
    }
    RBLSpawnCrew(World, Plan);
    // Follows the shell, setups and crew because dressing keeps clear of what already stands.
    RBLSpawnDecor(World, Plan);

    ARBLSetInfo* Info = World->SpawnActor<ARBLSetInfo>(StaticClass<ARBLSetInfo>(), FTransform::Identity,
                                                       RBLMakeSpawnParams("Gen_SetInfo", false));
    if (!Info)
    {
        return nullptr;
    }
    Info->PlanJson = RBLPlanToJson(Plan);
    Info->Seed = Plan.seed;
    Info->RunSeed = Plan.runSeed;
    Info->Theme = RBLThemeName(Plan.theme);
    Info->Depth = Plan.depth;
    Info->Heat = Plan.heat;
    return Info;
}
