/*
 * Holds the current take and moves it, together with the film state around it, to and from bytes.
 * Saving gathers the game mode's log, edit and cameras and writes them with the take through one
 * payload routine; loading runs the same routine into fresh records. Only when everything has been
 * read and the cameras are in place does the load replace the live take, keep its objects and
 * rebuild playback. StartRecording is the common reset for a new recording and for a load.
 */
#include "Takes/RBLTakeCache.h"

#include "SceneFlow/RBLGameMode.h"
#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLTakeArchive.h"
#include "Takes/RBLTakeAssetPaths.h"
#include "Takes/RBLTakeData.h"
#include "Takes/RBLTakePayload.h"

#include "Audio/AudioComponent.h"

#include "World/AssetRegistry.h"
#include "World/EngineVersion.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/PrimitiveComponent.h"
#include "World/SceneComponent.h"
#include "World/SkeletalMesh.h"
#include "World/World.h"

namespace
{
// Works on copies, so writing the payload cannot change the game mode.
FRBLTakeFilmState GatherFilmState(const ARBLGameMode& GameMode)
{
    FRBLTakeFilmState Film;
    Film.ActionArea = GameMode.StartMark;
    Film.TakeNumber = GameMode.LastTakeNumber;
    Film.Seconds = GameMode.LastTakeSeconds;
    Film.Kills = GameMode.LastTakeKills;
    Film.EditsUsed = GameMode.LastTakeEdits;
    Film.Log = GameMode.TakeLog;
    Film.Edit.Cuts = GameMode.Cuts;
    Film.Edit.SpeedChanges = GameMode.SpeedChanges;
    Film.Edit.Effects = GameMode.Effects;
    Film.Edit.Look = GameMode.Look;
    Film.Edit.BaseSpeed = GameMode.BaseSpeed;
    Film.Cameras.reserve(GameMode.Cameras.size());
    for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : GameMode.Cameras)
    {
        // A camera that is gone keeps its place in the list (cuts name cameras by position).
        Film.Cameras.push_back(Camera.IsValid() ? Camera->GetSetup() : FRBLCameraSetup());
    }
    return Film;
}

// The read fields of a camera record replace those of the camera's current setup.
FRBLCameraSetup MergeCameraRecord(FRBLCameraSetup Current, const FRBLCameraSetup& Read, std::int32_t Version)
{
    Current.Transform = Read.Transform;
    Current.FieldOfView = Read.FieldOfView;
    Current.FollowMode = Read.FollowMode;
    // Records older than version 5 lack these fields, so the camera keeps its own values; a
    // version 4 record changes only place, field of view and follow mode.
    if (Version >= 5)
    {
        Current.ShotKind = Read.ShotKind;
        Current.RigMode = Read.RigMode;
        Current.FollowBlend = Read.FollowBlend;
        Current.ZoomMinFov = Read.ZoomMinFov;
        Current.ZoomMaxFov = Read.ZoomMaxFov;
        Current.ShakeAmount = Read.ShakeAmount;
        Current.PushIn = Read.PushIn;
        Current.OrbitRadius = Read.OrbitRadius;
        Current.OrbitHeight = Read.OrbitHeight;
        Current.OrbitSpeed = Read.OrbitSpeed;
        Current.OrbitPhase = Read.OrbitPhase;
    }
    return Current;
}

// Gives the game mode exactly one film camera per record and applies the records. A count of 0
// leaves the cameras as they are. False when a camera cannot be spawned; the cameras spawned here
// are then removed again and the others are left as they were.
bool ApplyCameraRecords(ARBLGameMode& GameMode, const std::vector<FRBLCameraSetup>& Records, std::int32_t Version)
{
    if (Records.empty())
    {
        return true;
    }
    UWorld* World = GameMode.GetWorld();
    if (!World)
    {
        return false;
    }
    GameMode.EnsureCrew();

    FActorSpawnParameters Params;
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    const FTransform At(GameMode.StartMark.GetRotation(), GameMode.StartMark.GetLocation());
    // All changes go into this copy, and GameMode.Cameras is replaced only at the end, so a failed
    // spawn leaves the list as it was.
    std::vector<TWeakObjectPtr<ARBLMovieCamera>> Cameras = GameMode.Cameras;
    std::vector<ARBLMovieCamera*> Spawned;
    bool bSpawnFailed = false;
    for (std::size_t Index = 0; Index < Records.size() && !bSpawnFailed; ++Index)
    {
        // Live cameras are reused. With three records and two slots, of which slot 1 is dead, slot
        // 0 stays, slot 1 gets a new camera and a third is appended. Lower slots are filled first,
        // so an append always lands at Index.
        if (Index < Cameras.size() && Cameras[Index].IsValid())
        {
            continue;
        }
        ARBLMovieCamera* Camera = World->SpawnActor<ARBLMovieCamera>(StaticClass<ARBLMovieCamera>(), At, Params);
        if (!Camera)
        {
            bSpawnFailed = true;
            break;
        }
        Camera->CameraIndex = static_cast<std::int32_t>(std::min(Index, Cameras.size()));
        Spawned.push_back(Camera);
        if (Index < Cameras.size())
        {
            Cameras[Index] = Camera;
        }
        else
        {
            Cameras.emplace_back(Camera);
        }
    }
    if (bSpawnFailed)
    {
        for (ARBLMovieCamera* Camera : Spawned)
        {
            Camera->Destroy();
        }
        return false;
    }
    // Surplus cameras go only after every spawn has succeeded, because destroying them cannot be
    // undone. Five cameras and three records drop slots 4 and 3.
    while (Cameras.size() > Records.size())
    {
        if (ARBLMovieCamera* Camera = Cameras.back().Get())
        {
            Camera->Destroy();
        }
        Cameras.pop_back();
    }
    for (std::size_t Index = 0; Index < Records.size(); ++Index)
    {
        // Needs no null check: each slot below Records.size() was found valid or filled above.
        ARBLMovieCamera* Camera = Cameras[Index].Get();
        // Set before SetSetup, which redraws the label from this number.
        Camera->CameraIndex = static_cast<std::int32_t>(Index);
        Camera->SetSetup(MergeCameraRecord(Camera->GetSetup(), Records[Index], Version));
    }
    GameMode.Cameras = std::move(Cameras);
    return true;
}

// Film.Cameras is left out because ApplyCameraRecords has already used it. The lists are moved, so
// Film is spent afterwards.
void ApplyFilmState(ARBLGameMode& GameMode, FRBLTakeFilmState&& Film)
{
    GameMode.StartMark = Film.ActionArea;
    GameMode.LastTakeNumber = Film.TakeNumber;
    GameMode.LastTakeSeconds = Film.Seconds;
    GameMode.LastTakeKills = Film.Kills;
    GameMode.LastTakeEdits = Film.EditsUsed;
    GameMode.bLastTakeValid = true;
    GameMode.TakeLog = std::move(Film.Log);
    GameMode.Cuts = std::move(Film.Edit.Cuts);
    GameMode.SpeedChanges = std::move(Film.Edit.SpeedChanges);
    GameMode.Effects = std::move(Film.Edit.Effects);
    GameMode.Look = Film.Edit.Look;
    GameMode.BaseSpeed = Film.Edit.BaseSpeed;
}
} // namespace

ARBLTakeCache::ARBLTakeCache() : Take(std::make_unique<FRBLTakeData>())
{
    SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
    PrimaryActorTick.bCanEverTick = true;
    // Ticks late in the frame, after the actors in the earlier tick groups have updated.
    SetTickGroup(TG_PostUpdateWork);
    SuitMesh = FAssetRegistry::Find<USkeletalMesh>(RBLTakeAssetPaths::SuitMesh);
    CostumeMesh = FAssetRegistry::Find<USkeletalMesh>(RBLTakeAssetPaths::CostumeMesh);
    SuitMaterial = FAssetRegistry::Find<UMaterialInterface>(RBLTakeAssetPaths::SuitMaterial);
    CostumeCloth = FAssetRegistry::Find<UMaterialInterface>(RBLTakeAssetPaths::CostumeCloth);
    CivilianSuit = FAssetRegistry::Find<UMaterialInterface>(RBLTakeAssetPaths::CivilianSuit);
    CivilianMesh = FAssetRegistry::Find<USkeletalMesh>(RBLTakeAssetPaths::CivilianMesh);
}

// Defined here, where FRBLTakeData is a complete type, as destroying the owned take requires.
ARBLTakeCache::~ARBLTakeCache() = default;

void ARBLTakeCache::EndPlay(EEndPlayReason::Type Reason)
{
    StopSounds();
    Super::EndPlay(Reason);
}

void ARBLTakeCache::StartRecording()
{
    // Playback and sounds stop before the proxies and the take they draw on go away.
    SetPlayback(false);
    StopSounds();
    for (UPrimitiveComponent* Proxy : Proxies)
    {
        DestroyProxy(Proxy);
    }
    Proxies.clear();
    Retained.clear();
    // Cleared together with Retained; an entry left here would make Retain skip an object that is
    // no longer in the list.
    RetainedSet.clear();
    Take = std::make_unique<FRBLTakeData>();
    Take->bRecording = true;
}

void ARBLTakeCache::Retain(UObject* Object)
{
    // insert reports true only for a new entry, so nulls and repeats are dropped without searching
    // the list.
    if (Object && RetainedSet.insert(Object).second)
    {
        Retained.push_back(Object);
    }
}

void ARBLTakeCache::DestroyProxy(UPrimitiveComponent* Proxy)
{
    if (IsValid(Proxy))
    {
        Proxy->DestroyComponent();
    }
}

bool ARBLTakeCache::SaveTakeToBytes(std::vector<std::uint8_t>& OutBytes)
{
    OutBytes.clear();
    // Only a finished take that did not overflow can be saved. On any failure OutBytes ends up
    // empty, so half-written data never reaches the caller.
    if (!Take->bComplete || Take->bOverflow)
    {
        return false;
    }
    FRBLTakeArchive Ar(OutBytes);
    if (!SerializeTake(Ar))
    {
        OutBytes.clear();
        return false;
    }
    return true;
}

bool ARBLTakeCache::LoadTakeFromBytes(const std::vector<std::uint8_t>& Bytes)
{
    FRBLTakeArchive Ar(Bytes.data(), Bytes.size());
    return SerializeTake(Ar);
}

bool ARBLTakeCache::SerializeTake(FRBLTakeArchive& Ar)
{
    UWorld* World = GetWorld();
    ARBLGameMode* GameMode = World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr;
    if (!GameMode)
    {
        return false;
    }
    FRBLTakePayloadContext Context;
    Context.EngineVersion = FEngineVersion::Current().ToString();
    Context.LevelName = RBLTakeLevelName(World);
    Context.World = World;
    FRBLTakeObjectTable Table(Ar, this);
    std::int32_t Version = 0;

    if (Ar.IsSaving())
    {
        FRBLTakeFilmState Film = GatherFilmState(*GameMode);
        const bool bWritten = RBLSerializeTakePayload(Ar, Table, Context, *Take, Film, Version);
        // The same minimum that loading demands: two lead samples and one frame time. It is
        // checked after writing, and SaveTakeToBytes discards the bytes if it fails.
        return bWritten && Film.Log.LeadTrack.size() >= 2 && !Take->FrameTimes.empty();
    }

    // Read everything into fresh records; the live take, log, edit and cameras change only once
    // the whole payload has been read.
    auto Fresh = std::make_unique<FRBLTakeData>();
    FRBLTakeFilmState Film;
    // AtEnd refuses data with bytes left over after the payload.
    bool bRead = RBLSerializeTakePayload(Ar, Table, Context, *Fresh, Film, Version) && Ar.AtEnd() &&
                 Film.Log.LeadTrack.size() >= 2 && !Fresh->FrameTimes.empty();
    if (bRead)
    {
        // The last step that can fail, so it runs before the old take is touched.
        bRead = ApplyCameraRecords(*GameMode, Film.Cameras, Version);
    }
    if (!bRead)
    {
        // Instances made during reading have no further use after a failed load, so they are given
        // up for collection.
        for (UMaterialInstanceDynamic* Dynamic : Table.MadeInstances)
        {
            Dynamic->MarkAsGarbage();
        }
        return false;
    }

    // Has to come before the Retain calls, since it empties the retained list. The blank recording
    // take it creates is replaced at once by the loaded one.
    StartRecording();
    Take = std::move(Fresh);
    Take->bRecording = false;
    Take->bComplete = true;
    for (UObject* Object : Table.Objects)
    {
        Retain(Object);
    }
    for (UMaterialInstanceDynamic* Dynamic : Table.MadeInstances)
    {
        Retain(Dynamic);
    }
    ApplyFilmState(*GameMode, std::move(Film));
    if (Take->bLeadBaked)
    {
        BuildPlaybackProxies();
    }
    return true;
}
