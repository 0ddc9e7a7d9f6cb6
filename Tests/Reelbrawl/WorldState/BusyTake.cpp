/*
 * Plays a scripted fight on a stage written as map JSON and boils the result down to a world
 * digest and a short report. RBLPlayBusyTake opens the stage, then hooks DriveFrame in before each
 * frame to feed the lead's input, with frames counted from the opening. The frames run in one call
 * or in chunks, and Watch may read the world after each chunk. The digest is taken once the last
 * frame is done, and the report is then gathered from the actors still in the world.
 */
#include "BusyTake.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLProp.h"

#include "Physics/PhysicsModule.h"

#include "World/ActorIterator.h"
#include "World/PhysicsTypes.h"
#include "World/World.h"

#include "Core/StringUtil.h"

#include <algorithm>

namespace
{
// At is a point on the floor; the actor is placed 92 above it. Properties follows a comma in the
// JSON, so it must hold at least one member. The entry ends in a comma so that entries can be
// joined.
std::string EnemyJson(const char* Name, const FVector& At, double Yaw, const char* Properties)
{
    return FStringUtil::Printf(R"({ "class": "RBLEnemy", "name": "%s", "location": [%g, %g, %g], "rotation": [0, %g, 0],
        "properties": { "DisplayName": "%s", %s } },)",
                               Name, At.X, At.Y, At.Z + 92.0, Yaw, Name, Properties);
}

// At is the cube's centre and is used as given. Properties may be empty here, as it stands alone
// in its braces. The mesh has to be set on the component by name, and that name differs between
// RBLProp and the other classes.
std::string CubeJson(const char* Class, const char* Name, const FVector& At, const FVector& Scale, double Yaw,
                     const char* Properties)
{
    return FStringUtil::Printf(R"({ "class": "%s", "name": "%s", "location": [%g, %g, %g], "rotation": [0, %g, 0],
        "scale": [%g, %g, %g], "properties": { %s },
        "components": { "%s": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } },)",
                               Class, Name, At.X, At.Y, At.Z, Yaw, Scale.X, Scale.Y, Scale.Z, Properties,
                               std::string(Class) == "RBLProp" ? "Mesh" : "StaticMeshComponent0");
}

std::string StageJson()
{
    std::string Actors;
    // The engine cube is 100 units wide, so a height scale of 0.1 makes a slab 10 thick; centred
    // at -5, its top lies at 0.
    Actors += CubeJson("StaticMeshActor", "Floor", FVector(0, 0, -5), FVector(60, 40, 0.1), 0, "");
    Actors += R"({ "class": "PlayerStart", "name": "Start", "location": [0, 0, 30], "rotation": [0, 0, 0] },)";
    // Left: a pistol behind a pane; far left: a rifle of slow rounds; right: a rifle beside a barrel.
    Actors += EnemyJson("Alpha", FVector(900, -800, 0), 140,
                        R"("WeaponType": "Pistol", "AimErrorDegrees": 2, "BurstInterval": 1.2, "RandomSeed": 11,
                           "MaxHealth": 3)");
    Actors += EnemyJson("Bravo", FVector(1000, 700, 0), 215,
                        R"("WeaponType": "Rifle", "AimErrorDegrees": 3, "BurstInterval": 1.5, "ShotsPerBurst": 2,
                           "RandomSeed": 13, "ProjectileSpeed": 900, "MaxHealth": 3)");
    Actors += EnemyJson("Delta", FVector(1300, -1100, 0), 140,
                        R"("WeaponType": "Rifle", "AimErrorDegrees": 4, "BurstInterval": 1.0, "ShotsPerBurst": 3,
                           "ShotInterval": 0.15, "RandomSeed": 19, "ProjectileSpeed": 700, "MaxHealth": 4)");
    // In front: a brawler who comes at the lead.
    Actors += EnemyJson("Charlie", FVector(500, 60, 0), 180,
                        R"("WeaponType": "None", "bCloseCombat": true, "RandomSeed": 17, "MaxHealth": 4)");
    // The pane stands halfway between the stage's origin and Alpha and is turned to face along
    // that line, so a shot from the start at Alpha meets it.
    Actors +=
        CubeJson("RBLProp", "Pane", FVector(450, -400, 100), FVector(0.01, 1.2, 2.0), -45, R"("Surface": "Glass")");
    Actors += CubeJson("RBLProp", "Crate", FVector(450, 300, 25), FVector(0.5), 0, R"("Surface": "Wood")");
    Actors += R"({ "class": "RBLBarrel", "name": "Barrel", "location": [950, 820, 45],
        "properties": { "bStartsCut": false } },)";
    // Drops the comma after the last actor, which JSON does not allow. The last entry added must
    // therefore end in exactly that comma.
    Actors.pop_back();
    return R"({ "version": 1, "gameMode": "RBLGameMode", "actors": [)" + Actors + "] }";
}

// The lead's rounds: the frame of the trigger and the point aimed at (from 40 frames before).
struct FLeadShot
{
    int Frame;
    FVector Aim;
};
// Kept in rising order with more than 40 frames between shots, so the aiming windows do not
// overlap: 20 to 60, 70 to 110, 160 to 200 and so on. The first window must open after the
// start-up input of frames 1 to 3. The first entry also marks where the slow stretch begins to be
// looked for.
const FLeadShot LeadShots[] = {
    {60, FVector(300, 0, 0)},         // into the floor: ACTION
    {110, FVector(950, 820, 60)},     // the barrel beside Bravo
    {200, FVector(900, -800, 130)},   // through the pane at Alpha
    {290, FVector(1300, -1100, 130)}, // Delta
    {380, FVector(900, -800, 130)},   // Alpha
    {470, FVector(1300, -1100, 130)}, // Delta
    {560, FVector(60, 30, 140)},      // the brawler
};
constexpr int AimFrames = 40;

// Scripted input for one frame of the take.
void DriveFrame(UWorld* World, int64_t Frame)
{
    ARBLPlayerPawn* Lead = RBLGetPlayerPawn(World);
    URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(World);
    if (!Lead || !Time)
    {
        return;
    }
    // Full motion but for a stretch where the lead keeps still and the scene slows down.
    if (Frame < 270 || Frame >= 360)
    {
        // Renewed on every frame outside 270 to 359. The shot at frame 290 falls inside the gap,
        // so it is fired while the scene is slow.
        Time->PulseMotion(0.1f, 1.f);
    }
    // The third flag is up on frame 1 and down on frame 2, a press and its release.
    if (Frame == 1 || Frame == 2)
    {
        Lead->SetScriptedInput(false, false, Frame == 1, false, FVector::ZeroVector);
        return;
    }
    if (Frame == 3)
    {
        Lead->SetHandWeapon(1, ERBLWeapon::Pistol);
        // The report works out the hearts lost from this same 40, so the two numbers must change
        // together.
        Lead->HeartsLeft = 40;
    }
    for (const FLeadShot& Shot : LeadShots)
    {
        if (Frame >= Shot.Frame - AimFrames && Frame <= Shot.Frame)
        {
            // The aim is held through the whole window, while the trigger is down on its last
            // frame only. The next frame lies outside the window and releases both.
            Lead->SetScriptedInput(Frame == Shot.Frame, false, false, true, Shot.Aim);
            return;
        }
    }
    Lead->SetScriptedInput(false, false, false, false, FVector::ZeroVector);
}

// What a watcher does between frames: reads the whole state and traces through the stage.
void Watch(UWorld* World)
{
    (void)RBLHashWorldState(World);
    // The results are thrown away; the traces are run only so that a run with a watcher can be
    // compared with one without.
    FHitResult Hit;
    World->LineTraceSingleByChannel(Hit, FVector(0, 0, 150), FVector(1500, 0, 100), ECC_Visibility);
    std::vector<FHitResult> Hits;
    World->LineTraceMultiByChannel(Hits, FVector(0, -300, 50), FVector(1500, 300, 120), ECC_Visibility);
}
} // namespace

FWorldStateHash RBLPlayBusyTake(const FBusyTakeRun& Run, FBusyTakeReport& OutReport)
{
    // The counts and flags below are added to what is there, so a report used before has to be
    // cleared first.
    OutReport = {};
    FGameTestOptions Options;
    Options.CommandLine = "-RBLNoLogos";
    Options.ModuleStartups = {&FPhysicsModule::Startup, &FReelbrawlModule::Startup};
    for (const auto& Startup : Run.ExtraStartups)
    {
        Options.ModuleStartups.push_back(Startup);
    }
    FGameTestWorld Game(Options);
    if (!Game.OpenMapJson(StageJson(), "/Game/Test/L_BusyTake"))
    {
        OutReport.Error = Game.GetLastError();
        return {};
    }
    OutReport.bOpened = true;
    // Opening the map may already have run frames; subtracting this count keeps the script tied to
    // the opening.
    const int64_t First = Game.GetFramesRun();
    float LowestScale = 1.f;
    Game.SetBeforeFrame(
        [&](int64_t Frame)
        {
            DriveFrame(Game.GetWorld(), Frame - First);
            const URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(Game.GetWorld());
            // Slow time up to the first shot, at frame 60, does not count as the slow stretch.
            if (Time && Frame - First > LeadShots[0].Frame)
            {
                LowestScale = std::min(LowestScale, Time->TimeScale);
            }
        });
    if (Run.Chunks.empty())
    {
        Game.Step(Run.Frames);
    }
    else
    {
        for (size_t I = 0; Game.GetFramesRun() - First < Run.Frames; ++I)
        {
            const int Left = static_cast<int>(Run.Frames - (Game.GetFramesRun() - First));
            // Chunks of 7 and 100 over 630 frames end with a step of 88, as the last one is cut to
            // what is left. A chunk of 0 or less is raised to 1, or the loop would never end.
            Game.Step(std::min(Left, std::max(1, Run.Chunks[I % Run.Chunks.size()])));
            if (Run.bWatchBetween)
            {
                Watch(Game.GetWorld());
            }
        }
    }

    UWorld* World = Game.GetWorld();
    const FWorldStateHash Hash = RBLHashWorldState(World);
    if (const ARBLGameMode* GameMode = World->GetAuthGameMode<ARBLGameMode>())
    {
        OutReport.Kills = GameMode->Kills;
    }
    if (const ARBLPlayerPawn* Lead = RBLGetPlayerPawn(World))
    {
        OutReport.HeartsLost = 40 - Lead->HeartsLeft;
    }
    for (TActorIterator<ARBLProjectile> It(World); It; ++It)
    {
        // The lead's own rounds are left out, as their instigator is not an enemy.
        OutReport.RoundsInFlight += It->bActive && Cast<ARBLEnemy>(It->Instigator.Get()) ? 1 : 0;
    }
    for (TActorIterator<ARBLEnemy> It(World); It; ++It)
    {
        OutReport.Ragdolls += It->bRagdoll ? 1 : 0;
        // Only a brawler still alive at the last frame counts.
        OutReport.bBrawlerStriking |= It->bCloseCombat && It->bAlive && (It->StrikeCount > 0 || It->MeleeClock > 0.f);
    }
    for (TActorIterator<ARBLProp> It(World); It; ++It)
    {
        OutReport.bPaneBroken |= It->GetName() == "Pane" && It->bBroken;
    }
    for (TActorIterator<ARBLBarrel> It(World); It; ++It)
    {
        OutReport.bBarrelExploded |= It->bExploded;
    }
    OutReport.bSlowStretch = LowestScale < 0.5f;
    return Hash;
}
