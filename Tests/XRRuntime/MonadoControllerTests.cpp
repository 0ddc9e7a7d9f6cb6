// The game against Monado's remote driver: a headset and two controllers that this test moves over
// the driver's socket. The driver listens on every address (port 4242), so the test first moves its
// process into a network namespace of its own, where only its own loopback can reach it.

#include "ItemTestFixture.h"
#include "MonadoRuntime.h"

#include "Player/RBLHandRig.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"
#include "Player/RBLWeaponPickup.h"
#include "SceneFlow/RBLGameMode.h"
#include "Takes/RBLTakeData.h"
#include "Takes/RBLTakeEvent.h"

#include "Render/RenderModule.h"
#include "Support/XvfbDisplay.h"
#include "XR/MotionControllerComponent.h"
#include "XR/XRModule.h"

#include "World/SceneComponent.h"

#include <gtest/gtest.h>
#include <openxr/openxr.h>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// The remote driver's wire format: one record per update, native byte order, as its header lays it
// out (poses as x y z w orientation then x y z position, metres in OpenXR's frame: Y up, -Z ahead).
struct FRemotePose
{
    float Orientation[4] = {0.f, 0.f, 0.f, 1.f};
    float Position[3] = {0.f, 0.f, 0.f};
};
struct FRemoteController
{
    FRemotePose Pose;
    float LinearVelocity[3] = {};
    float AngularVelocity[3] = {};
    float HandCurl[5] = {};
    float Trigger = 0.f;
    float Squeeze = 0.f;
    float SqueezeForce = 0.f;
    float Thumbstick[2] = {};
    float TrackpadForce = 0.f;
    float Trackpad[2] = {};
    bool bHandTracking = false;
    bool bActive = false;
    bool Buttons[14] = {}; // system, a, b, trigger, thumbstick and trackpad clicks and touches; padding
};
struct FRemoteData
{
    uint64_t Header = 0;
    FRemotePose Head;
    FRemoteController Left;
    FRemoteController Right;
};
static_assert(sizeof(FRemoteController) == 120 && sizeof(FRemoteData) == 280, "the driver's record");
constexpr int TriggerClick = 6; // of Buttons

constexpr uint16_t RemotePort = 4242;

// This process in a network namespace of its own, with its loopback up. False with a sentence.
bool IsolateNetwork(std::string& OutError)
{
    if (unshare(CLONE_NEWNET) != 0)
    {
        OutError = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno) + " (the test must run as root)";
        return false;
    }
    const int Fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq Request{};
    std::strncpy(Request.ifr_name, "lo", IFNAMSIZ - 1);
    bool bUp = Fd >= 0 && ioctl(Fd, SIOCGIFFLAGS, &Request) == 0;
    Request.ifr_flags = static_cast<short>(Request.ifr_flags | IFF_UP);
    bUp = bUp && ioctl(Fd, SIOCSIFFLAGS, &Request) == 0;
    if (Fd >= 0)
    {
        close(Fd);
    }
    if (!bUp)
    {
        OutError = std::string("the namespace's loopback does not come up: ") + std::strerror(errno);
    }
    return bUp;
}

bool ReadAll(int Fd, void* Out, size_t Size)
{
    auto* Bytes = static_cast<uint8_t*>(Out);
    while (Size > 0)
    {
        const ssize_t Got = read(Fd, Bytes, Size);
        if (Got <= 0)
        {
            return false;
        }
        Bytes += Got;
        Size -= static_cast<size_t>(Got);
    }
    return true;
}

// The game as a player starts it with a headset: the headset layer, input, then the windowed
// renderer (on a private virtual display), which binds the session to its GL context.
class FMonadoControllers : public FItemTest
{
public:
    static void SetUpTestSuite()
    {
        Display = std::make_unique<FXvfbDisplay>();
        bDisplay = Display->Start();
    }
    static void TearDownTestSuite() { Display.reset(); }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(bDisplay) << Display->GetError();
        std::string Error;
        ASSERT_TRUE(IsolateNetwork(Error)) << Error;
        SelectMonado(EMonadoDevices::Remote);
        FItemTest::SetUp();
    }

    void TearDown() override
    {
        if (Socket >= 0)
        {
            close(Socket);
        }
        FItemTest::TearDown();
        FRenderModule::Shutdown();
        const std::string Reports = MonadoValidationReports();
        EXPECT_EQ(Reports.find("VALID_"), std::string::npos) << Reports;
    }

    FGameTestOptions MakeOptions() const override
    {
        FGameTestOptions Options = FItemTest::MakeOptions();
        Options.ModuleStartups[1] = []
        {
            FXRModule::Shutdown();
            FXRModule::Startup();
        };
        Options.ModuleStartups.insert(Options.ModuleStartups.begin() + 3,
                                      []
                                      {
                                          FRenderStartupParams Render;
                                          Render.Mode = ERenderMode::Window;
                                          Render.Width = 320;
                                          Render.Height = 180;
                                          Render.bVSync = false;
                                          FRenderModule::Startup(Render);
                                      });
        return Options;
    }

    // Connects to the driver (its thread starts with the instance) and reads the state it sends
    // first: the reset record, then the latest.
    bool Connect()
    {
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_port = htons(RemotePort);
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int Attempt = 0; Attempt < 100 && Socket < 0; ++Attempt)
        {
            Socket = socket(AF_INET, SOCK_STREAM, 0);
            if (connect(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0)
            {
                close(Socket);
                Socket = -1;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        if (Socket < 0)
        {
            return false;
        }
        const int NoDelay = 1;
        setsockopt(Socket, IPPROTO_TCP, TCP_NODELAY, &NoDelay, sizeof(NoDelay));
        FRemoteData Reset;
        return ReadAll(Socket, &Reset, sizeof(Reset)) && ReadAll(Socket, &State, sizeof(State));
    }

    // Sends the state and gives the driver's thread a moment to read it.
    void Send()
    {
        ASSERT_EQ(write(Socket, &State, sizeof(State)), static_cast<ssize_t>(sizeof(State)));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }

    // Both controllers tracked, no bare hands; the right one 20 cm right of the head, the left 20 cm
    // left, both at 1.2 m, 30 cm ahead, pointing ahead.
    void HoldControllersOut()
    {
        for (FRemoteController* C : {&State.Left, &State.Right})
        {
            *C = FRemoteController();
            C->bActive = true;
        }
        State.Left.Pose.Position[0] = -0.2f;
        State.Right.Pose.Position[0] = 0.2f;
        for (FRemoteController* C : {&State.Left, &State.Right})
        {
            C->Pose.Position[1] = 1.2f;
            C->Pose.Position[2] = -0.3f;
        }
        Send();
    }

    int32_t ShotsLogged() const
    {
        int32_t Count = 0;
        for (const FRBLTakeEvent& Event : GameMode()->LiveLog.Events)
        {
            Count += Event.Kind == static_cast<uint8_t>(ERBLTakeEventKind::Shot) ? 1 : 0;
        }
        return Count;
    }

    // A controller pose's place in the pawn's tracking space (VROrigin's), in centimetres.
    FVector Local(const UMotionControllerComponent* Controller) const
    {
        return Pawn()->VROrigin->GetComponentTransform().InverseTransformPosition(Controller->GetComponentLocation());
    }

    static inline std::unique_ptr<FXvfbDisplay> Display;
    static inline bool bDisplay = false;
    int Socket = -1;
    FRemoteData State;
};
} // namespace

// Both controllers' grip and aim poses reach the game every frame and follow the controllers;
// every binding the game suggests is taken.
TEST_F(FMonadoControllers, BothControllersPosesFollowEveryFrame)
{
    ASSERT_TRUE(FXRModule::IsHMDEnabled());
    ASSERT_TRUE(FRenderModule::IsWindowed()) << FRenderModule::GetLastError();
    EXPECT_EQ(RBLXRWatchGetLastSuggestResult(), XR_SUCCESS);
    EXPECT_EQ(RBLXRWatchGetLastSuggestedBindingCount(), 33u);
    ASSERT_TRUE(Connect());
    HoldControllersOut();
    RollTake();
    ARBLPlayerPawn* Lead = Pawn();
    ASSERT_NE(Lead, nullptr);
    ASSERT_TRUE(Lead->bVRPlay);
    Game().Step(3);
    EXPECT_EQ(std::string(RBLXRWatchGetInteractionProfile("/user/hand/right")),
              "/interaction_profiles/oculus/touch_controller");

    const char* Actions[] = {"left_aim_pose", "left_grip_pose", "right_aim_pose", "right_grip_pose"};
    std::array<int32_t, 4> Before{};
    for (size_t i = 0; i < 4; ++i)
    {
        Before[i] = RBLXRWatchGetPoseLocateCount(Actions[i]);
    }
    constexpr int Frames = 30;
    for (int Frame = 0; Frame < Frames; ++Frame)
    {
        Game().Step(1);
        for (int Hand = 0; Hand < 2; ++Hand)
        {
            EXPECT_TRUE(Lead->Hands[Hand].GripMC->IsTracked()) << Hand << " at frame " << Frame;
            EXPECT_TRUE(Lead->Hands[Hand].AimMC->IsTracked()) << Hand << " at frame " << Frame;
        }
    }
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_GE(RBLXRWatchGetPoseLocateCount(Actions[i]) - Before[i], Frames) << Actions[i];
        EXPECT_EQ(RBLXRWatchGetPoseInvalidCount(Actions[i]), 0) << Actions[i];
    }
    const FVector LeftGrip = Local(Lead->Hands[0].GripMC);
    const FVector RightGrip = Local(Lead->Hands[1].GripMC);
    EXPECT_NEAR((RightGrip - LeftGrip).Y, 40.0, 1.0) << "the hands are 40 cm apart, the right one to the right";
    EXPECT_NEAR((RightGrip - LeftGrip).Z, 0.0, 1.0);

    // The right controller moves 25 cm up and 10 cm ahead: its grip and aim follow, the left stays.
    const FVector RightAim = Local(Lead->Hands[1].AimMC);
    State.Right.Pose.Position[1] += 0.25f;
    State.Right.Pose.Position[2] -= 0.10f;
    Send();
    Game().Step(2);
    const FVector Moved = Local(Lead->Hands[1].GripMC) - RightGrip;
    EXPECT_NEAR(Moved.X, 10.0, 1.0);
    EXPECT_NEAR(Moved.Y, 0.0, 1.0);
    EXPECT_NEAR(Moved.Z, 25.0, 1.0);
    const FVector AimMoved = Local(Lead->Hands[1].AimMC) - RightAim;
    EXPECT_NEAR(AimMoved.X, 10.0, 1.0);
    EXPECT_NEAR(AimMoved.Z, 25.0, 1.0);
    EXPECT_NEAR((Local(Lead->Hands[0].GripMC) - LeftGrip).Size(), 0.0, 1.0);
}

// A trigger press on the right controller fires the pistol in the lead's right hand, once; a grip
// press on the left controller pulls the knife it points at into the left hand.
TEST_F(FMonadoControllers, TheTriggerFiresAndTheGripGrabs)
{
    ASSERT_TRUE(Connect());
    HoldControllersOut();
    RollTake();
    ARBLPlayerPawn* Lead = Pawn();
    ASSERT_NE(Lead, nullptr);
    ASSERT_TRUE(Lead->bVRPlay);
    Lead->SetHandWeapon(1, ERBLWeapon::Pistol);
    Game().Step(3);
    ASSERT_EQ(ShotsLogged(), 0);

    State.Right.Trigger = 1.f;
    State.Right.Buttons[TriggerClick] = true;
    Send();
    Game().Step(3);
    EXPECT_EQ(ShotsLogged(), 1);
    State.Right.Trigger = 0.f;
    State.Right.Buttons[TriggerClick] = false;
    Send();
    Game().Step(3);
    EXPECT_EQ(ShotsLogged(), 1) << "a pistol fires once a press";

    ARBLWeaponPickup* Knife = Item("Knife");
    ASSERT_NE(Knife, nullptr);
    Knife->SetActorLocation(Lead->GetHandGripPoint(0) + FVector(120.0, 0.0, 0.0));
    Game().Step(2);
    ASSERT_EQ(Lead->Hands[0].GrabTarget.Get(), Knife);
    State.Left.Squeeze = 1.f;
    Send();
    Game().Step(2);
    EXPECT_EQ(Lead->Hands[0].Pulling.Get(), Knife);
    EXPECT_TRUE(StepUntil([&] { return Lead->Hands[0].WeaponKind == ERBLWeapon::Knife; }, 60) < 60);
    State.Left.Squeeze = 0.f;
    Send();
    Game().Step(2);
}
