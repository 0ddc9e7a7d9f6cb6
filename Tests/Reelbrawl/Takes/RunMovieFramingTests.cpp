// The run movie's framing: each default camera placed by the lead at a cut, from the lead point,
// the direction of the action and the three cameras' offsets.
#include "TakeSceneWorld.h"

#include "SceneFlow/RBLGameMode.h"
#include "Takes/RBLLeadDouble.h"
#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLTakeCache.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string Text(const FVector& V)
{
    return std::to_string(V.X) + ", " + std::to_string(V.Y) + ", " + std::to_string(V.Z);
}

class RunMovieFraming : public FTakeSceneTest
{
protected:
    // The scene with its crew, the action area at (100, 200, 0) facing +Y, run-movie framing on
    // and a fourth camera entry for camera 0 (so index 3 takes the first offsets again).
    void SetUpCrew()
    {
        OpenScene();
        ARBLGameMode& GM = *GameMode();
        GM.EnsureCrew();
        ASSERT_EQ(GM.Cameras.size(), 3u);
        ASSERT_TRUE(GM.LeadDouble.IsValid());
        GM.Cameras.push_back(GM.Cameras[0]);
        GM.StartMark = FTransform(FRotator(0.0, 90.0, 0.0), FVector(100.0, 200.0, 0.0));
        GM.bCamerasFollowLead = true;
    }
    FVector Placed(int32_t Index)
    {
        GameMode()->PlaceCameraNearLead(Index);
        return GameMode()->Cameras[static_cast<size_t>(Index)]->GetActorLocation();
    }
};

TEST_F(RunMovieFraming, EachCameraStandsAtItsOffsetFromTheLead)
{
    SetUpCrew();
    ARBLGameMode& GM = *GameMode();
    ASSERT_FALSE(Cache()->IsTakeComplete());
    // The lead point 28 cm under the double's head; without a take the action lies 500 cm ahead
    // (+Y), so back is -Y and side is +X.
    GM.LeadDouble->LastHead = FVector(300.0, 400.0, 170.0);
    struct FCase
    {
        int32_t Index;
        FVector Where;
    };
    const FCase Cases[] = {
        {0, FVector(300.0 - 85.0, 400.0 - 150.0, 142.0 + 45.0)},
        {1, FVector(300.0 + 115.0, 400.0 - 200.0, 142.0 + 25.0)},
        {2, FVector(300.0 - 35.0, 400.0 - 250.0, 142.0 + 125.0)},
        {3, FVector(300.0 - 85.0, 400.0 - 150.0, 142.0 + 45.0)},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_TRUE(Placed(Case.Index).Equals(Case.Where, 1e-6)) << Case.Index << ": " << Text(Placed(Case.Index));
    }

    // Without a double the lead point is the action centre raised 130 cm.
    GM.LeadDouble = nullptr;
    EXPECT_TRUE(Placed(0).Equals(FVector(100.0 - 85.0, 200.0 - 150.0, 130.0 + 45.0), 1e-6)) << Text(Placed(0));

    // A generated location keeps the camera 20 cm inside the current setup's bounds.
    GM.bGeneratedLevel = true;
    GM.Plan.setups.resize(2);
    GM.CurrentSetup = 1;
    GM.Plan.setups[1].boundsMin = FVector(-100.0, -100.0, 0.0);
    GM.Plan.setups[1].boundsMax = FVector(30.0, 60.0, 400.0);
    EXPECT_TRUE(Placed(0).Equals(FVector(10.0, 40.0, 175.0), 1e-6)) << "limited to max - 20: " << Text(Placed(0));
    GM.Plan.setups[1].boundsMin = FVector(20.0, 70.0, 0.0);
    GM.Plan.setups[1].boundsMax = FVector(900.0, 900.0, 400.0);
    EXPECT_TRUE(Placed(0).Equals(FVector(40.0, 90.0, 175.0), 1e-6)) << "raised to min + 20: " << Text(Placed(0));
    GM.CurrentSetup = 2;
    EXPECT_TRUE(Placed(0).Equals(FVector(15.0, 50.0, 175.0), 1e-6)) << "no such setup: " << Text(Placed(0));
    GM.CurrentSetup = 0;
    GM.bGeneratedLevel = false;
    EXPECT_TRUE(Placed(0).Equals(FVector(15.0, 50.0, 175.0), 1e-6)) << "a built scene: " << Text(Placed(0));

    // Only in run-movie framing, and only a camera that exists.
    GM.bCamerasFollowLead = false;
    GM.Cameras[1]->SetActorLocation(FVector(1.0, 2.0, 3.0));
    EXPECT_EQ(Placed(1), FVector(1.0, 2.0, 3.0));
    GM.bCamerasFollowLead = true;
    GM.PlaceCameraNearLead(-1);
    GM.PlaceCameraNearLead(4);
    EXPECT_EQ(GM.Cameras[1]->GetActorLocation(), FVector(1.0, 2.0, 3.0));
}

TEST_F(RunMovieFraming, WithAWholeTakeTheCamerasLookTowardTheAction)
{
    SetUpCrew();
    ShootScene();
    ARBLGameMode& GM = *GameMode();
    ARBLTakeCache& TakeCache = *Cache();
    ASSERT_TRUE(TakeCache.IsTakeComplete());
    GM.EnsureCrew();
    TakeCache.SetPlayback(true);
    TakeCache.SeekTo(0.5f);
    const FVector Action = TakeCache.GetTakeBounds(FVector(1e6, 1e6, 0.0));
    ASSERT_LT(Action.X, 1e5) << "the walker is in view";
    // The action 100 cm from the lead along -X (d = (-1, 0, 0)): back is +X and side is -Y.
    GM.LeadDouble->LastHead = Action + FVector(100.0, 0.0, 28.0);
    const FVector Lead = Action + FVector(100.0, 0.0, 0.0);
    EXPECT_TRUE(Placed(0).Equals(FVector(Lead.X + 150.0, Lead.Y - 85.0, Lead.Z + 45.0), 1e-6)) << Text(Placed(0));
    GM.LeadDouble->LastHead = Action + FVector(65.0, 0.0, 28.0);
    const FVector Beyond = Action + FVector(65.0, 0.0, 0.0);
    EXPECT_TRUE(Placed(0).Equals(FVector(Beyond.X + 150.0, Beyond.Y - 85.0, Beyond.Z + 45.0), 1e-6))
        << "65 cm away: " << Text(Placed(0));
    // Nearer than 60 cm the action area's forward (+Y) is taken instead.
    GM.LeadDouble->LastHead = Action + FVector(59.0, 0.0, 28.0);
    const FVector Near = Action + FVector(59.0, 0.0, 0.0);
    EXPECT_TRUE(Placed(0).Equals(FVector(Near.X - 85.0, Near.Y - 150.0, Near.Z + 45.0), 1e-6)) << Text(Placed(0));
}
} // namespace
