#pragma once

#include "Takes/RBLCameraSetup.h"
#include "Takes/RBLFilmEdit.h"
#include "Takes/RBLTakeData.h"
#include "Takes/RBLTakeLog.h"

#include "Support/GameTestWorld.h"

#include "Core/Transform.h"

#include <cstdint>
#include <string>
#include <vector>

class ARBLGameMode;
class ARBLMovieCamera;
class ARBLTakeCache;
class AStaticMeshActor;
class UMaterial;
class UParticleSystem;
class UParticleSystemComponent;
class USoundWave;

// Everything a take consists of, copied out of the live game mode and take cache.
struct FLiveTake
{
    FRBLTakeData Data;
    FRBLTakeLog Log;
    FRBLFilmEdit Edit;
    std::vector<FRBLCameraSetup> CameraSetups;
    std::vector<const ARBLMovieCamera*> CameraActors;
    FTransform ActionArea;
    bool bStatsValid = false;
    int32_t TakeNumber = 0;
    float Seconds = 0.f;
    int32_t Kills = 0;
    int32_t EditsUsed = 0;
    std::vector<UObject*> Retained;
};

// A headless game on a small stage (floor, player start, three crates) with the game module, the
// render classes and physics started. Builds a busy take in the live game mode and take cache the
// way recording and the cutting room leave one.
class FTakeTest : public FGameTestFixture
{
protected:
    FGameTestOptions MakeOptions() const override;

    // Opens the stage under PackagePath and runs its first frame (the scene starts).
    void OpenStage(const char* PackagePath = "/Game/Test/L_TakeStage");
    ARBLGameMode* GameMode() const;
    ARBLTakeCache* Cache() const;

    // A complete take of Frames frames at 90 per second: the crates moving, an instanced and a
    // skinned track, a procedural slice, a particle system, dynamic materials, sounds, lead
    // samples and events, a film edit and four film cameras.
    void BuildSampleTake(int Frames = 24);

    // Copies of the live take.
    FLiveTake CaptureLive() const;

    UMaterial* Material = nullptr;
    USoundWave* Bang = nullptr;
    UParticleSystem* Sparks = nullptr;
    UParticleSystemComponent* SparksComponent = nullptr;
    std::vector<AStaticMeshActor*> Crates;
};

// Field-by-field comparison of two takes, as a take read back must match the one written: fields
// that are not saved are left out (event actors, effects' fired flags) and dynamic material
// instances compare by the material they were made from. A take read back must also retain every
// object it refers to.
void ExpectSameTake(const FLiveTake& Expected, const FLiveTake& Actual, bool bReadBack = true);

// The same take and the same camera actors: nothing of the live take was touched.
void ExpectUntouched(const FLiveTake& Before, const FLiveTake& After);

// A fresh folder under the test's temporary folder.
std::string MakeTestFolder(const FGameTestWorld& Game, const char* Name);
