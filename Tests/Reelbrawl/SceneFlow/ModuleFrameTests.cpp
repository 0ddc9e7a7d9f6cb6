/*
 * Checks the fixed data the game sets up around its scenes: console variables, bone tables,
 * constants, registered classes, content paths and the game mode's defaults. Some tests read this
 * without a map, while the subsystem and game mode tests first open the test stage through the
 * shared fixture. Others rely on these values by name, number or order, so a deliberate change to
 * one has to be made here as well.
 */
#include "SceneFlowFixture.h"

#include "SceneFlow/RBLConsoleVariables.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLModuleConstants.h"
#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "Score/RBLMusicSubsystem.h"

#include "Audio/SoundBase.h"

#include "Physics/PhysicsAsset.h"
#include "Physics/PhysicsModule.h"

#include "World/AssetRegistry.h"
#include "World/Class.h"
#include "World/MapFile.h"
#include "World/MaterialInterface.h"
#include "World/SkeletalMesh.h"

#include "Core/ConsoleManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using FModuleFrame = FSceneFlowTest;

TEST_F(FModuleFrame, ConsoleVariablesWithDefaultsAndHelp)
{
    struct FCase
    {
        const char* Name;
        EConsoleVariableType Type;
        float Number;
        const char* HelpStart;
    };
    const FCase Cases[] = {
        {"rbl.GlassSheen", EConsoleVariableType::Int, 1.f, "1: an unbroken pane of glass"},
        {"rbl.Music.Debug", EConsoleVariableType::Int, 0.f, "Log music clock"},
        {"rbl.Music.TestScale", EConsoleVariableType::Float, -1.f, "Music-only audition scale 0..2"},
        {"rbl.Music.Volume", EConsoleVariableType::Float, 0.7f, "Score volume 0..1"},
        {"rbl.TimeSound.Volume", EConsoleVariableType::Float, 0.35f, "Subtle time speed cue gain"},
        {"rbl.Scene", EConsoleVariableType::String, 0.f, "Every setup out of doors"},
        {"rbl.HISM", EConsoleVariableType::Int, 1.f, "Instance repeated plain static scenery"},
        {"rbl.FilmCostume", EConsoleVariableType::Int, 1.f, "1: a replay and the exported film"},
    };
    for (const FCase& Case : Cases)
    {
        // Variables are found by their full name, so a renamed one fails here before its type or
        // default is looked at.
        const FConsoleVariable* Var = FConsoleManager::Get().Find(Case.Name);
        ASSERT_NE(Var, nullptr) << Case.Name;
        EXPECT_EQ(Var->GetType(), Case.Type) << Case.Name;
        // Searching backwards from position 0 can only match at the start, so this tests the
        // opening words and lets the rest of the help text change.
        EXPECT_EQ(Var->GetHelp().rfind(Case.HelpStart, 0), 0u) << Case.Name << ": " << Var->GetHelp();
        // A string variable is compared as text, and its Number in the table is not used.
        if (Case.Type == EConsoleVariableType::String)
        {
            EXPECT_EQ(Var->GetString(), "") << Case.Name;
        }
        else
        {
            // GetFloat serves the Int variables too, so one column of numbers covers both types.
            EXPECT_FLOAT_EQ(Var->GetFloat(), Case.Number) << Case.Name;
        }
    }
    EXPECT_EQ(RBLGetCVarInt(RBLCVar::HISM), 1);
    EXPECT_FLOAT_EQ(RBLGetCVarFloat(RBLCVar::MusicVolume), 0.7f);

    // Read at the point of use: a change shows at once.
    ASSERT_TRUE(FConsoleManager::Get().ProcessCommand("rbl.HISM 0"));
    EXPECT_EQ(RBLGetCVarInt(RBLCVar::HISM), 0);
}

TEST_F(FModuleFrame, ConsoleVariablesStartFromTheirDefaultsInEveryTest)
{
    // The previous test set rbl.HISM to 0 (when it ran first); each test starts clean.
    EXPECT_EQ(RBLGetCVarInt(RBLCVar::HISM), 1);
}

TEST_F(FModuleFrame, BoneTablesInOrder)
{
    const char* Twitch[] = {"hand_l", "hand_r", "foot_l", "foot_r", "head", "lowerarm_l", "lowerarm_r"};
    // The tables are compared by position, since a reordered table would give existing indices
    // other bones. The loop runs over the game's own table, so a bone added there needs an entry
    // in this list too.
    for (size_t I = 0; I < RBLTwitchBones.size(); ++I)
    {
        EXPECT_EQ(RBLTwitchBones[I].ToString(), Twitch[I]);
    }
    const char* Hit[] = {"head",       "spine_03",   "spine_01", "pelvis",  "upperarm_l", "upperarm_r",
                         "lowerarm_l", "lowerarm_r", "thigh_l",  "thigh_r", "calf_l",     "calf_r"};
    for (size_t I = 0; I < RBLHitBones.size(); ++I)
    {
        EXPECT_EQ(RBLHitBones[I].ToString(), Hit[I]);
    }
}

TEST_F(FModuleFrame, HandSnapshotRotationIsNormalized)
{
    // The four source numbers are rounded and have a length of about 0.99996. Dividing by it
    // shifts X by roughly 0.000006, far more than the tolerance of 1e-12, so a rotation stored
    // without normalizing would fail.
    const double Length = std::sqrt(0.1483 * 0.1483 + 0.6797 * 0.6797 + 0.7126 * 0.7126 + 0.0902 * 0.0902);
    EXPECT_NEAR(Length, 0.99996, 1e-5);
    EXPECT_NEAR(RBLHandSnapshotRotation.X, -0.1483 / Length, 1e-12);
    EXPECT_NEAR(RBLHandSnapshotRotation.Y, -0.6797 / Length, 1e-12);
    EXPECT_NEAR(RBLHandSnapshotRotation.Z, 0.7126 / Length, 1e-12);
    EXPECT_NEAR(RBLHandSnapshotRotation.W, -0.0902 / Length, 1e-12);
    EXPECT_EQ(RBLFilmFrameSize.X, 1280);
    EXPECT_EQ(RBLFilmFrameSize.Y, 720);
}

TEST_F(FModuleFrame, ClassesAreRegisteredForMapsAndSubsystems)
{
    for (const char* Name :
         {"RBLGameMode", "RBLPlayerPawn", "RBLSceneActor", "RBLTimeSubsystem", "RBLMusicSubsystem", "RBLWeaponPickup",
          "RBLProjectile", "RBLShellPool", "RBLEnemy", "RBLBarrel", "RBLProp", "RBLTakeCache", "RBLLeadDouble"})
    {
        // Classes are looked up by their name without the C++ prefix, the same form a map file
        // uses for its game mode.
        EXPECT_NE(FClassRegistry::FindClass(Name), nullptr) << Name;
    }
    OpenTestStage();
    // The time subsystem ticks before the score.
    const auto& Subsystems = GetWorld()->GetSubsystemCollection().GetSubsystems();
    // -1 means not found. The checks after the loop catch that before the two positions are
    // compared.
    int TimeAt = -1;
    int MusicAt = -1;
    for (size_t I = 0; I < Subsystems.size(); ++I)
    {
        TimeAt = dynamic_cast<URBLTimeSubsystem*>(Subsystems[I]) ? static_cast<int>(I) : TimeAt;
        MusicAt = dynamic_cast<URBLMusicSubsystem*>(Subsystems[I]) ? static_cast<int>(I) : MusicAt;
    }
    ASSERT_GE(TimeAt, 0);
    ASSERT_GE(MusicAt, 0);
    // The position in the collection is taken as the tick order, so the time subsystem has to come
    // first for the score to see this frame's time.
    EXPECT_LT(TimeAt, MusicAt);
}

TEST_F(FModuleFrame, TheGameTellsTheEngineItsContentPaths)
{
    const UPhysicsAsset* Shared = nullptr;
    for (const char* Path :
         {"/Game/RBL/Characters/SK_RBL_Stunt.SK_RBL_Stunt", "/Game/RBL/Characters/SK_RBL_Terrorist.SK_RBL_Terrorist",
          "/Game/RBL/Characters/SK_RBL_Civilian.SK_RBL_Civilian", "/Game/RBL/Characters/SK_RBL_Lead.SK_RBL_Lead"})
    {
        const USkeletalMesh* Mesh = FAssetRegistry::Find<USkeletalMesh>(Path);
        ASSERT_NE(Mesh, nullptr) << Path;
        EXPECT_NE(Mesh->GetPhysicsAsset(), nullptr) << Path;
        // The first mesh's asset becomes the reference, and the others must share that very
        // object, not an equal copy. The lookup by path further down must lead to it too.
        Shared = Shared ? Shared : Mesh->GetPhysicsAsset();
        EXPECT_EQ(Mesh->GetPhysicsAsset(), Shared) << Path;
    }
    EXPECT_EQ(FAssetRegistry::Find<UPhysicsAsset>("/Game/RBL/Characters/PA_RBL_Humanoid.PA_RBL_Humanoid"), Shared);
    EXPECT_EQ(FPhysicsModule::GetBreakableTwinFolder(), "/Game/RBL/Blast/");
    // A bare map name is completed with the game's map folder.
    EXPECT_EQ(FMapFile::ResolveMapName("L_TestStage"), "/Game/RBL/Maps/L_TestStage");
}

TEST_F(FModuleFrame, GameModeDefaults)
{
    OpenTestStage();
    const ARBLGameMode* GM = GameMode();
    ASSERT_NE(GM, nullptr);
    EXPECT_EQ(GM->DefaultPawnClass.Get(), StaticClass<ARBLPlayerPawn>());
    EXPECT_EQ(GM->MaxEdits, 3);
    EXPECT_EQ(GM->EditBoundsMin, FVector(-100.0, -250.0, -1000.0));
    EXPECT_EQ(GM->EditBoundsMax, FVector(2700.0, 250.0, 1000.0));
    EXPECT_FLOAT_EQ(GM->FilmSeconds, 60.f);
    EXPECT_FLOAT_EQ(GM->WrapDelay, 1.1f);
    EXPECT_EQ(GM->ProjectilePoolSize, 48);
    EXPECT_EQ(GM->Phase, ERBLPhase::Slate);
    // -1 says that no setup has been chosen yet, since 0 would be a valid index.
    EXPECT_EQ(GM->CurrentSetup, -1);
    EXPECT_TRUE(GM->bAutoPlayQuits);
    EXPECT_EQ(GM->MessageColor, FColor(255, 255, 255, 255));
    EXPECT_EQ(GM->PrimaryActorTick.TickGroup, TG_PrePhysics);

    // Located assets (stand-ins under the game's paths); the pistol grab shares the edit sound.
    EXPECT_NE(GM->EditSound, nullptr);
    EXPECT_EQ(GM->PistolGrabSound, GM->EditSound);
    EXPECT_NE(GM->CutSound, nullptr);
    EXPECT_NE(GM->PunchSound, nullptr);
    for (USoundBase* Pain : GM->PainSounds)
    {
        EXPECT_NE(Pain, nullptr);
    }
    EXPECT_NE(GM->SurfaceImpactFX, nullptr);
    EXPECT_NE(GM->FleshImpactFX, nullptr);
    EXPECT_NE(FAssetRegistry::Find<UMaterialInterface>("/Game/RBL/Materials/M_RBL_Overlay.M_RBL_Overlay"), nullptr);
}

TEST_F(FModuleFrame, TestStagePlacesItsPiecesFromTheMap)
{
    OpenTestStage();
    Game().Step(1);
    const ARBLGameMode* GM = GameMode();
    int32_t Shown = 0;
    // The list holds weak references and also items marked as drops. Expired entries and drops are
    // skipped, so only the pieces placed on the stage are counted.
    for (const auto& Weak : GM->Pickups)
    {
        const ARBLWeaponPickup* Item = Weak.Get();
        if (Item && !Item->bIsDrop)
        {
            ++Shown;
            // The bottle is the one item that must have bCut set. The comparison also fails if any
            // other item has it.
            EXPECT_EQ(Item->bCut, Item->DisplayName == "BOTTLE") << Item->DisplayName;
        }
    }
    EXPECT_EQ(Shown, 4 + 2) << "the stage's four and the armoury's two";
}
} // namespace
