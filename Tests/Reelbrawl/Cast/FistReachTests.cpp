#include "CastTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLReactionMesh.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using FFistReach = FCastTest;

// The capsules a swept fist meets: each bone pair with its radius. A fist (of no size) swept in
// toward a capsule's middle and stopping just inside its radius reports the bone; stopping just
// outside it does not. The direction is the first, of the six axes made square to the bone, along
// which the way in meets no other capsule first.
TEST_F(FFistReach, EachBoneCapsuleHasItsRadius)
{
    struct FRow
    {
        const char* From;
        const char* To;
        const char* Reported;
        double Radius;
    };
    const FRow Rows[] = {
        {"head", "head", "head", 10},
        {"spine_03", "spine_03", "spine_03", 10},
        {"pelvis", "spine_01", "spine_01", 13},
        {"upperarm_l", "lowerarm_l", "upperarm_l", 6},
        {"lowerarm_l", "hand_l", "lowerarm_l", 6},
        {"upperarm_r", "lowerarm_r", "upperarm_r", 6},
        {"lowerarm_r", "hand_r", "lowerarm_r", 6},
        {"thigh_l", "calf_l", "thigh_l", 8},
        {"calf_l", "foot_l", "calf_l", 7},
        {"thigh_r", "calf_r", "thigh_r", 8},
        {"calf_r", "foot_r", "calf_r", 7},
    };
    OpenStage(EnemyJson("E", FVector(200, 0, 0), 180, ""));
    ARBLEnemy* E = Enemy("E");
    const FVector HeadShift = E->GetHeadPoint() - E->Body->GetBoneLocation("head");
    for (const FRow& Row : Rows)
    {
        SCOPED_TRACE(Row.Reported);
        FVector A = E->Body->GetBoneLocation(Row.From);
        FVector B = E->Body->GetBoneLocation(Row.To);
        if (std::string(Row.Reported) == "head")
        {
            A += HeadShift;
            B += HeadShift;
        }
        const FVector Middle = (A + B) * 0.5;
        const FVector Axis = (B - A).GetSafeNormal();
        bool bChecked = false;
        for (const FVector& D : {FVector(1, 0, 0), FVector(-1, 0, 0), FVector(0, 1, 0), FVector(0, -1, 0),
                                 FVector(0, 0, 1), FVector(0, 0, -1)})
        {
            const FVector N = (D - Axis * FVector::DotProduct(D, Axis)).GetSafeNormal();
            if (N.IsZero())
            {
                continue;
            }
            FVector Point;
            FName Bone;
            float DistSq = 0.f;
            const FVector Start = Middle + N * 80.0;
            if (!E->TraceBodySegments(Start, Middle + N * (Row.Radius - 0.3), 0.f, Point, Bone, DistSq) ||
                Bone != FName(Row.Reported))
            {
                continue; // another capsule is in the way
            }
            EXPECT_NEAR((Point - Middle).Size(), 0.0, 0.5) << "the point on the bone";
            const bool bOutside =
                E->TraceBodySegments(Start, Middle + N * (Row.Radius + 0.3), 0.f, Point, Bone, DistSq);
            EXPECT_FALSE(bOutside && Bone == FName(Row.Reported)) << "stopping outside the radius";
            bChecked = true;
            break;
        }
        EXPECT_TRUE(bChecked) << "some way in meets this capsule first";
    }
}
} // namespace
