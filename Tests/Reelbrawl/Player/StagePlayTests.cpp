// The lead on the real stage maps, in VR and at a flat screen, driven by the player's own input:
// the recorded hands a replay poses the double from, remote detonation with the lower button and
// the scene's start weapon in the hand that is played.

#include "PawnTestFixture.h"

#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "Runs/RBLGameOptions.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLSceneTable.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "Takes/RBLCachedPose.h"
#include "Takes/RBLLeadDouble.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeData.h"
#include "Takes/RBLTakeEvent.h"
#include "Takes/RBLTakeSound.h"

#include "Input/InputApplication.h"
#include "Input/Key.h"

#include "XR/SimulatedXRDevice.h"

#include "World/SkeletalMeshComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr int32_t AlleyScene = 0;
constexpr int32_t WarehouseScene = 1;
constexpr int32_t UnderpassScene = 7; // THE UNDERPASS: three rounds, the sniper in the main hand

// A stage of the scene table opened in VR or flat-screen play (the test's parameter says which).
class FStagePlay : public FPawnTest
{
protected:
    bool UseHeadset() const override { return bVR; }

    void TearDown() override
    {
        if (Headset())
        {
            Headset()->ReleaseAllKeys();
        }
        FPawnTest::TearDown();
    }

    // Both controllers held forward at chest height (VR), then the stage opened and its first frame run.
    void OpenScene(int32_t Scene)
    {
        for (const int32_t Hand : {0, 1})
        {
            HoldController(Hand, FVector(35.0, Hand == 0 ? -20.0 : 20.0, 125.0), FQuat::Identity);
        }
        const std::string& Map = RBLGetSceneInfo(Scene).MapPath;
        ASSERT_TRUE(Game().OpenMap(Map)) << Game().GetLastError();
        Game().Step(1);
        ASSERT_NE(GameMode(), nullptr);
        ASSERT_NE(Pawn(), nullptr);
        ASSERT_EQ(GameMode()->SceneIndex, Scene) << Map;
        ASSERT_EQ(Pawn()->bVRPlay, bVR);
    }

    // The start input, as the player rolls the take from the slate.
    void RollTake()
    {
        for (int Frame = 0; Frame < 120 && GameMode()->Phase != ERBLPhase::Action; ++Frame)
        {
            Press(bVR ? "OculusTouch_Right_B_Click" : "SpaceBar", Frame % 2 == 0);
            Game().Step(1);
        }
        Press(bVR ? "OculusTouch_Right_B_Click" : "SpaceBar", false);
        ASSERT_EQ(GameMode()->Phase, ERBLPhase::Action);
    }

    // A key of the keyboard and mouse or of the simulated controllers, held or released.
    void Press(const char* Key, bool bDown)
    {
        if (std::string(Key).rfind("OculusTouch_", 0) == 0)
        {
            Headset()->SetKeyState(Key, bDown, bDown ? 1.f : 0.f);
        }
        else
        {
            FInputApplication::Get().InjectKey(FKey(Key), bDown);
        }
    }

    // One press and release.
    void Click(const char* Key)
    {
        Press(Key, true);
        Game().Step(1);
        Press(Key, false);
        Game().Step(1);
    }

    // The controller's aim and grip poses in the tracking space (nothing at a flat screen).
    void HoldController(int32_t Hand, const FVector& At, const FQuat& Rotation)
    {
        if (Headset())
        {
            const EControllerHand Which = Hand == 0 ? EControllerHand::Left : EControllerHand::Right;
            Headset()->SetControllerPose(Which, EXRControllerPose::Aim, Rotation, At);
            Headset()->SetControllerPose(Which, EXRControllerPose::Grip, Rotation,
                                         At - Rotation.RotateVector(FVector(5.0, 0.0, 5.0)));
        }
    }

    bool bVR = false;
};

class FStagePlayModes : public FStagePlay, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        bVR = GetParam();
        FStagePlay::SetUp();
    }
};

std::string ModeName(const testing::TestParamInfo<bool>& Info)
{
    return Info.param ? "VR" : "FlatScreen";
}

// A take of the lead holding a pistol in a moving hand, recorded and replayed: the double's gun
// hand stands where the live grip was at every sampled time.
TEST_P(FStagePlayModes, AReplayedTakeHoldsTheGunWhereTheLeadHeldIt)
{
    OpenScene(AlleyScene);
    RollTake();
    ARBLGameMode& GM = *GameMode();
    ARBLPlayerPawn& Lead = *Pawn();
    ARBLTakeCache& Cache = *GM.TakeCache;
    Lead.SetHandWeapon(1, ERBLWeapon::Pistol);

    // The live grip of the gun hand when each lead sample was taken (a later pose merged into a
    // sample replaces it there too). The first sample, of the frame that rolled the take, and the
    // last, of the wrap that empties the hands, find no gun in the hand.
    struct FLiveHand
    {
        uint8_t State = 0;
        FVector Grip = FVector::ZeroVector;
    };
    std::vector<FLiveHand> Live;
    auto NoteSample = [&](const std::vector<FRBLLeadSample>& Track, size_t FramesBefore)
    {
        if (Cache.GetTakeData().FrameTimes.size() == FramesBefore || Track.empty())
        {
            return;
        }
        FQuat Rotation;
        Live.resize(Track.size());
        Live.back().State = Lead.GetHandSnapshot(1, Live.back().Grip, Rotation);
    };
    Live.resize(GM.LiveLog.LeadTrack.size());
    for (int Frame = 0; Frame < 150; ++Frame)
    {
        // The gun hand sweeps and turns; at a flat screen the view turns with the mouse.
        const double T = Frame / 60.0;
        const FVector At(40.0 + 12.0 * std::sin(3.0 * T), 20.0 + 25.0 * std::sin(2.0 * T),
                         125.0 + 15.0 * std::cos(2.5 * T));
        HoldController(1, At, FQuat(FRotator(10.0 * std::sin(4.0 * T), 30.0 * std::sin(2.0 * T), 0.0)));
        if (!bVR)
        {
            FInputApplication::Get().InjectMouseDelta(3.f * static_cast<float>(std::cos(2.0 * T)), 0.f);
        }
        if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(GetWorld()))
        {
            Time->PulseMotion(0.1f, 1.f);
        }
        const size_t Before = Cache.GetTakeData().FrameTimes.size();
        Game().Step(1);
        ASSERT_EQ(GM.Phase, ERBLPhase::Action) << "frame " << Frame;
        NoteSample(GM.LiveLog.LeadTrack, Before);
    }
    GM.WrapTake();
    const size_t Before = Cache.GetTakeData().FrameTimes.size();
    Game().Step(1);
    ASSERT_EQ(GM.Phase, ERBLPhase::Wrapped);
    NoteSample(GM.TakeLog.LeadTrack, Before);
    ASSERT_TRUE(Cache.IsTakeComplete());

    const std::vector<FRBLLeadSample>& Track = GM.TakeLog.LeadTrack;
    ASSERT_GE(Track.size(), 30u);
    ASSERT_EQ(Live.size(), Track.size());
    // The gun was in the hand at every sample between, and the hand went somewhere: the samples
    // are no copies of one pose.
    double Spread = 0.0;
    for (size_t Index = 1; Index + 1 < Live.size(); ++Index)
    {
        ASSERT_EQ(Live[Index].State, 1) << "sample " << Index;
        Spread = std::max(Spread, FVector::Dist(Live[Index].Grip, Live[1].Grip));
    }
    EXPECT_GT(Spread, 10.0);

    GM.EnsureCrew();
    ASSERT_TRUE(GM.LeadDouble.IsValid());
    Cache.SetPlayback(true);
    const FRBLTakeData& Take = Cache.GetTakeData();
    ASSERT_TRUE(Take.bPlaybackOn);
    const auto Double =
        std::find_if(Take.Tracks.begin(), Take.Tracks.end(),
                     [&GM](const FRBLTakeTrack& T) { return T.Component.Get() == GM.LeadDouble->Body; });
    ASSERT_NE(Double, Take.Tracks.end());
    const auto* Pose = dynamic_cast<const URBLCachedPose*>(Double->Proxy);
    ASSERT_NE(Pose, nullptr);
    for (size_t Index = 1; Index + 1 < Track.size(); ++Index)
    {
        EXPECT_EQ(Track[Index].HandState[1], 1) << "sample " << Index;
        EXPECT_EQ(Track[Index].HandWeapon[1], static_cast<uint8_t>(ERBLWeapon::Pistol)) << "sample " << Index;
        Cache.SeekTo(Track[Index].FilmTime);
        EXPECT_LT(FVector::Dist(Pose->GetBoneLocation(FName("hand_r")), Live[Index].Grip), 2.0) << "sample " << Index;
    }
}

// Two satchels thrown and armed go off together on one press of the lower button (A, or Z at a
// flat screen), with the detonator in the hand and its trigger untouched.
TEST_P(FStagePlayModes, TheLowerButtonSetsOffEveryArmedSatchel)
{
    OpenScene(WarehouseScene);
    RollTake();
    ARBLGameMode& GM = *GameMode();
    ARBLPlayerPawn& Lead = *Pawn();
    std::vector<ARBLWeaponPickup*> Satchels;
    for (const double Side : {-1.0, 1.0})
    {
        Lead.SetHandWeapon(1, ERBLWeapon::Satchel);
        Game().Step(1);
        Lead.ThrowHeldItem(1, FVector(300.0, 150.0 * Side, -200.0));
        ASSERT_EQ(Lead.Hands[1].WeaponKind, ERBLWeapon::Detonator);
        for (const TWeakObjectPtr<ARBLWeaponPickup>& Weak : GM.ThrowPool)
        {
            if (Weak.IsValid() && Weak->bArmed &&
                std::find(Satchels.begin(), Satchels.end(), Weak.Get()) == Satchels.end())
            {
                Satchels.push_back(Weak.Get());
            }
        }
    }
    ASSERT_EQ(Satchels.size(), 2u);
    // Both land and stay armed; nothing has gone off yet.
    for (int Frame = 0; Frame < 600 && (Satchels[0]->bThrown || Satchels[1]->bThrown); ++Frame)
    {
        if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(GetWorld()))
        {
            Time->PulseMotion(0.1f, 1.f);
        }
        Game().Step(1);
    }
    ASSERT_EQ(GM.Phase, ERBLPhase::Action);
    auto Booms = [&GM]
    {
        const std::vector<FRBLTakeSound>& Sounds = GM.TakeCache->GetTakeData().Sounds;
        return std::count_if(Sounds.begin(), Sounds.end(),
                             [&GM](const FRBLTakeSound& Sound) { return Sound.Sound == GM.PostBoomSound; });
    };
    ASSERT_TRUE(Satchels[0]->bArmed && Satchels[1]->bArmed);
    ASSERT_EQ(Booms(), 0);

    Press(bVR ? "OculusTouch_Right_A_Click" : "Z", true);
    Game().Step(1);
    EXPECT_FALSE(Satchels[0]->bArmed);
    EXPECT_FALSE(Satchels[1]->bArmed);
    EXPECT_FALSE(GM.HasArmedSatchel());
    EXPECT_EQ(Booms(), 2);
    EXPECT_FALSE(Lead.Input.Hand[1].bTrigger);
    // Held down, the button sets off nothing more: a new satchel waits for the next press.
    Lead.SetHandWeapon(1, ERBLWeapon::Satchel);
    Lead.ThrowHeldItem(1, FVector(300.0, 0.0, -200.0));
    ASSERT_TRUE(GM.HasArmedSatchel());
    Game().Step(3);
    EXPECT_TRUE(GM.HasArmedSatchel());
    Press(bVR ? "OculusTouch_Right_A_Click" : "Z", false);
    Game().Step(1);
    Click(bVR ? "OculusTouch_Left_X_Click" : "BackSpace");
    EXPECT_FALSE(GM.HasArmedSatchel());
    EXPECT_EQ(Booms(), 3);
}

INSTANTIATE_TEST_SUITE_P(BothPlayModes, FStagePlayModes, testing::Bool(), ModeName);

// Who takes THE UNDERPASS's sniper rifle at ACTION, and its trigger fires it: the main hand in VR,
// the right hand at a flat screen (the only hand it shows and fires), left-handed or not.
struct FStartHandCase
{
    bool bVR;
    bool bLeftHanded;
    int32_t Hand;
    const char* Trigger;
};

void PrintTo(const FStartHandCase& Case, std::ostream* Out)
{
    *Out << (Case.bVR ? "VR" : "flat screen") << (Case.bLeftHanded ? ", left-handed" : ", right-handed");
}

class FStartWeaponHand : public FStagePlay, public testing::WithParamInterface<FStartHandCase>
{
protected:
    void SetUp() override
    {
        bVR = GetParam().bVR;
        FStagePlay::SetUp();
        RBLGetGameOptions().bLeftHanded = GetParam().bLeftHanded;
    }
};

TEST_P(FStartWeaponHand, TheSniperGoesToTheHandThatIsPlayedAndFires)
{
    const FStartHandCase& Case = GetParam();
    OpenScene(UnderpassScene);
    RollTake();
    ARBLGameMode& GM = *GameMode();
    FRBLHandRig& Main = Pawn()->Hands[Case.Hand];
    const FRBLHandRig& Other = Pawn()->Hands[1 - Case.Hand];
    ASSERT_EQ(Main.WeaponKind, ERBLWeapon::Sniper);
    EXPECT_EQ(Other.WeaponKind, ERBLWeapon::None);
    EXPECT_TRUE(Main.GunMesh->IsVisible());
    ASSERT_EQ(GM.RoundsLeft, 3);

    Game().StepSeconds(0.3);
    Click(Case.Trigger);
    EXPECT_EQ(GM.RoundsLeft, 2);
    EXPECT_TRUE(Main.bBoltDue);
    const auto Shots =
        std::count_if(GM.LiveLog.Events.begin(), GM.LiveLog.Events.end(),
                      [](const FRBLTakeEvent& E) { return E.Kind == static_cast<uint8_t>(ERBLTakeEventKind::Shot); });
    EXPECT_EQ(Shots, 1);
}

INSTANTIATE_TEST_SUITE_P(Hands, FStartWeaponHand,
                         testing::Values(FStartHandCase{false, false, 1, "LeftMouseButton"},
                                         FStartHandCase{false, true, 1, "LeftMouseButton"},
                                         FStartHandCase{true, false, 1, "OculusTouch_Right_Trigger_Click"},
                                         FStartHandCase{true, true, 0, "OculusTouch_Left_Trigger_Click"}),
                         [](const testing::TestParamInfo<FStartHandCase>& Info)
                         {
                             return std::string(Info.param.bVR ? "VR" : "FlatScreen") +
                                    (Info.param.bLeftHanded ? "LeftHanded" : "RightHanded");
                         });
} // namespace
