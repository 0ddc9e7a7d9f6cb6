/*
 * Builds the headless game that the pawn tests run in and takes it down again, so that no test
 * sees the options, headset or input state of the one before. MakeOptions lists the modules to
 * start, OpenTestStage then loads the map, and the small getters look up the live objects anew at
 * each call. Device only borrows the headset, which belongs to the XR module.
 */
#include "PawnTestFixture.h"

#include "Player/RBLPlayerPawn.h"
#include "Runs/RBLGameOptions.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Audio/AudioDevice.h"
#include "Audio/AudioModule.h"

#include "Input/InputModule.h"

#include "Physics/PhysicsModule.h"

#include "XR/SimulatedXRDevice.h"
#include "XR/XRModule.h"

#include "World/PrimitiveComponent.h"

#include <memory>

// The options are shared by the whole process, so they go back to their defaults before the base
// class sets up the game.
void FPawnTest::SetUp()
{
    ResetOptions();
    FGameTestFixture::SetUp();
}

// The base class goes first, while the modules its game uses are still up. Device is cleared
// because the XR module it pointed into has been shut down.
void FPawnTest::TearDown()
{
    FGameTestFixture::TearDown();
    FXRModule::Shutdown();
    // The next test starts input after the headset again, so controller keys reach the pawn in the
    // frame they change, as in the game.
    FInputModule::Shutdown();
    Device = nullptr;
    ResetOptions();
}

FGameTestOptions FPawnTest::MakeOptions() const
{
    FGameTestOptions Options;
    Options.CommandLine = "-RBLNoLogos";
    Options.FixedDeltaSeconds = FrameSeconds();
    const bool bHeadset = UseHeadset();
    // The startup function fills in Device later, through this address. The cast is needed because
    // this method is const; the fixture object itself is not, so writing to it is allowed.
    FSimulatedXRDevice** Out = const_cast<FSimulatedXRDevice**>(&Device);
    Options.ModuleStartups = {&FPhysicsModule::Startup,
                              [bHeadset, Out]
                              {
                                  // Done for flat-screen tests too, so a headset left installed by
                                  // an earlier test can't turn them into VR play.
                                  FXRModule::Shutdown();
                                  if (bHeadset)
                                  {
                                      auto Simulated = std::make_unique<FSimulatedXRDevice>();
                                      Simulated->SetHeadPose(FQuat::Identity, FVector(0.0, 0.0, 165.0));
                                      *Out = Simulated.get();
                                      // The raw pointer has to be taken before this move, which
                                      // leaves Simulated empty. The system is set before Startup,
                                      // with its head pose already in place.
                                      FXRModule::SetSystem(std::move(Simulated));
                                      FXRModule::Startup();
                                  }
                              },
                              [] { FInputModule::Startup(false); },
                              [] { FAudioModule::Startup(EAudioDeviceKind::Offline); }, &FReelbrawlModule::Startup};
    return Options;
}

// A failed ASSERT returns from this method alone; the calling test carries on with the failure
// recorded.
void FPawnTest::OpenTestStage()
{
    ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_TestStage")) << Game().GetLastError();
    Game().Step(1);
}

ARBLGameMode* FPawnTest::GameMode() const
{
    return GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
}

ARBLPlayerPawn* FPawnTest::Pawn() const
{
    return RBLGetPlayerPawn(GetWorld());
}

URBLTimeSubsystem* FPawnTest::Time() const
{
    return URBLTimeSubsystem::Get(GetWorld());
}

// Gives 0 without an audio device, so tests can compare counts either way.
int32_t FPawnTest::PlayingSounds() const
{
    const FAudioDevice* Audio = FAudioDevice::GetMain();
    return Audio ? Audio->GetMixer().GetPlayingVoiceCount() : 0;
}

void FPawnTest::ResetOptions()
{
    RBLGetGameOptions() = FRBLGameOptions();
}

// Makes the tree comparable as plain text, one line per component in the order the actor lists
// them. A camera-like part might read "Lens <- Mount, shown, capture -".
std::vector<std::string> RBLDumpComponentTree(const AActor& Actor)
{
    std::vector<std::string> Lines;
    for (const UActorComponent* Component : Actor.GetComponents())
    {
        const auto* Scene = dynamic_cast<const USceneComponent*>(Component);
        std::string Line = Component->GetName();
        if (Scene && Scene->GetAttachParent())
        {
            Line += " <- " + Scene->GetAttachParent()->GetName();
        }
        // A component without a place in the scene has no visibility of its own and is written as
        // hidden.
        Line += Scene && Scene->IsVisible() ? ", shown" : ", hidden";
        const auto* Primitive = dynamic_cast<const UPrimitiveComponent*>(Component);
        Line +=
            !Primitive ? ", capture -" : (Primitive->bHiddenInSceneCapture ? ", capture hidden" : ", capture shown");
        Lines.push_back(Line);
    }
    return Lines;
}
