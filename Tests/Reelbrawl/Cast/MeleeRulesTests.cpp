#include "Cast/RBLMeleeRules.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace
{
// A move or strike is offered from its start distance less 55 cm, with its weight.
struct FOfferCase
{
    int32_t Weapon; // -1: an unarmed strike
    int32_t Row;
    float StartDistance;
    int32_t Weight;
};

TEST(MeleeRules, EachMoveIsOfferedFrom55CentimetresInsideItsStartDistance)
{
    const FOfferCase Cases[] = {
        {0, 0, 202.f, 22},  {0, 1, 204.f, 22},  {0, 2, 196.f, 18},  {0, 3, 160.f, 14}, // katana
        {1, 0, 120.f, 24},  {1, 1, 130.f, 20},  {1, 2, 115.f, 14},                     // bat
        {-1, 0, 98.f, 24},  {-1, 1, 136.f, 14}, {-1, 2, 68.f, 18},                     // jab, cross, hook
        {-1, 3, 191.f, 16}, {-1, 4, 64.f, 16},  {-1, 5, 366.f, 10},                    // kicks
    };
    for (const FOfferCase& C : Cases)
    {
        SCOPED_TRACE(testing::Message() << "weapon " << C.Weapon << " row " << C.Row);
        const float Inside = C.StartDistance - 55.f;
        const float Outside = Inside - 0.5f;
        if (C.Weapon >= 0)
        {
            EXPECT_EQ(RBLMeleeMoveWeight(C.Weapon, C.Row, Inside, true), C.Weight);
            EXPECT_EQ(RBLMeleeMoveWeight(C.Weapon, C.Row, Outside, true), 0);
            EXPECT_EQ(RBLMeleeMoveWeight(C.Weapon, C.Row, 1000.f, false), 0) << "its clip is missing";
            EXPECT_FLOAT_EQ(RBLGetMeleeWeaponDef(C.Weapon).Moves[C.Row].StartDistance, C.StartDistance);
        }
        else
        {
            EXPECT_EQ(RBLStrikeWeight(C.Row, Inside, 1, true), C.Weight);
            EXPECT_EQ(RBLStrikeWeight(C.Row, Outside, 1, true), 0);
            EXPECT_EQ(RBLStrikeWeight(C.Row, 1000.f, 1, false), 0) << "its clip is missing";
        }
    }
    // Rows past a table are never offered.
    EXPECT_EQ(RBLMeleeMoveWeight(1, 3, 1000.f, true), 0) << "the bat has three moves";
    EXPECT_EQ(RBLMeleeMoveWeight(0, 4, 1000.f, true), 0) << "the katana has four";
    EXPECT_EQ(RBLMeleeMoveWeight(0, -1, 1000.f, true), 0);
    EXPECT_EQ(RBLStrikeWeight(RBLStrikeCount, 1000.f, 1, true), 0);
    EXPECT_EQ(RBLStrikeWeight(-1, 1000.f, 1, true), 0);
}

TEST(MeleeRules, TooNearForEveryMoveTheFighterTakesTheLoadedMoveThatStartsNearest)
{
    const std::array<bool, 4> All{true, true, true, true};
    EXPECT_EQ(RBLPickMeleeMove(0, 0.f, All, 7, 0), 3) << "the THRUST starts at 160";
    EXPECT_EQ(RBLPickMeleeMove(0, 0.f, {true, true, true, false}, 7, 0), 2) << "then the SIDE CUT at 196";
    EXPECT_EQ(RBLPickMeleeMove(1, 0.f, All, 7, 0), 2) << "the BAT BACKHAND at 115";
    EXPECT_EQ(RBLPickMeleeMove(0, 0.f, {true, true, false, false}, 7, 0), 0) << "the OVERHEAD CUT at 202, not the last";
    EXPECT_EQ(RBLPickMeleeMove(0, 0.f, {false, true, true, false}, 7, 0), 2) << "the SIDE CUT at 196 before 204";
    EXPECT_EQ(RBLPickMeleeMove(0, 0.f, {false, false, false, false}, 7, 0), -1) << "no clip at all";
    EXPECT_EQ(RBLPickMeleeMove(2, 1000.f, All, 7, 0), -1) << "no such weapon";
    EXPECT_EQ(RBLPickMeleeMove(-1, 1000.f, All, 7, 0), -1);
    // Far off, the moves come as often as their weights say (22, 22, 18, 14 of 76).
    std::array<int32_t, 4> Counts{};
    for (int32_t Seed = 0; Seed < 4000; ++Seed)
    {
        const int32_t Move = RBLPickMeleeMove(0, 1000.f, All, Seed * 131 + 5, 0);
        ASSERT_GE(Move, 0);
        ++Counts[Move];
    }
    const double Weights[4] = {22, 22, 18, 14};
    for (int32_t Move = 0; Move < 4; ++Move)
    {
        EXPECT_NEAR(Counts[Move] / 4000.0, Weights[Move] / 76.0, 0.03) << Move;
    }
    // A row whose clip is missing never comes.
    for (int32_t Seed = 0; Seed < 200; ++Seed)
    {
        EXPECT_NE(RBLPickMeleeMove(0, 1000.f, {true, false, true, true}, Seed, 3), 1);
    }
    EXPECT_EQ(RBLPickStrike(1000.f, {false, false, false, false, false, false}, 7, 0), -1) << "the classic punch";
}

// The choice of a take's n-th move or strike is salted by n: a replayed take makes the same choices.
TEST(MeleeRules, TheChoiceSalts)
{
    EXPECT_EQ(RBLMeleeMoveSalt(0), 29u);
    EXPECT_EQ(RBLMeleeMoveSalt(3), 3u * 6151u + 29u);
    EXPECT_EQ(RBLStrikeSalt(0), 17u);
    EXPECT_EQ(RBLStrikeSalt(2), 2u * 7919u + 17u);
    EXPECT_NE(RBLMeleeChoiceHash(1, 29u), RBLMeleeChoiceHash(2, 29u));
    EXPECT_NE(RBLMeleeChoiceHash(1, 29u), RBLMeleeChoiceHash(1, 30u));
    const float F = RBLMeleeChoiceFraction(RBLMeleeChoiceHash(1, 29u));
    EXPECT_GE(F, 0.f);
    EXPECT_LT(F, 1.f);
}

// The choice worked by hand: h is Bob Jenkins' 96-bit mix of (seed + 2654435769, 2654435769, salt),
// f one step of the stream's generator from h (h x 196314165 + 907633515, top 23 bits), and
// r = trunc(f x total) picks the first row whose running weight exceeds r. The seeds put r on a
// running total (the next row is taken) or one below it (the row itself).
TEST(MeleeRules, TheChoiceWorkedByHand)
{
    struct FHashCase
    {
        int32_t Seed;
        uint32_t Salt;
        uint32_t Hash;
        double Fraction;
    };
    const FHashCase Hashes[] = {
        {0, 29u, 3440304970u, 0.44577932357788086},      {1, 29u, 2055550046u, 0.9156447649002075},
        {12345, 18482u, 2976970495u, 0.856033444404602}, {-7, 17u, 2547858216u, 0.8061410188674927},
        {99, 15855u, 2288649861u, 0.39612293243408203},
    };
    for (const FHashCase& C : Hashes)
    {
        SCOPED_TRACE(testing::Message() << "seed " << C.Seed << " salt " << C.Salt);
        EXPECT_EQ(RBLMeleeChoiceHash(C.Seed, C.Salt), C.Hash);
        EXPECT_DOUBLE_EQ(RBLMeleeChoiceFraction(C.Hash), C.Fraction);
    }
    // The katana far off, every clip loaded, the take's first move (salt 29): weights 22, 22, 18, 14.
    struct FPickCase
    {
        int32_t Seed;
        int32_t R; // trunc(f x total), for the reader
        int32_t Expected;
    };
    const FPickCase Moves[] = {
        {76, 0, 0}, {9, 21, 0}, {15, 22, 1}, {8, 43, 1}, {10, 44, 2}, {30, 61, 2}, {50, 62, 3}, {157, 75, 3},
    };
    const std::array<bool, 4> AllMoves{true, true, true, true};
    for (const FPickCase& C : Moves)
    {
        EXPECT_EQ(RBLPickMeleeMove(0, 1000.f, AllMoves, C.Seed, 0), C.Expected) << "seed " << C.Seed << " r " << C.R;
    }
    // The strikes far off, the take's second strike (salt 7919 + 17): 24, 14, 18, 16, 16, 10 of 98.
    const FPickCase Strikes[] = {{236, 24, 1}, {196, 38, 2}, {276, 56, 3}, {398, 72, 4}, {59, 88, 5}};
    const std::array<bool, 6> AllStrikes{true, true, true, true, true, true};
    for (const FPickCase& C : Strikes)
    {
        EXPECT_EQ(RBLPickStrike(1000.f, AllStrikes, C.Seed, 1), C.Expected) << "seed " << C.Seed << " r " << C.R;
    }
}

// The blocked-strike recoil: the clip's curves (linear between the 11 points) and, without a clip,
// (1 - (1 - s)^2) x 75 cm over 0.42 s for a punch, 95 cm over 0.5 s for a kick.
TEST(MeleeRules, TheRecoilCurves)
{
    struct FPoint
    {
        bool bKick;
        float S;
        double X;
        double Y;
    };
    const FPoint Points[] = {
        {false, 0.f, 0, 0},       {false, 0.5f, 65.4, 48.5},  {false, 0.55f, 68.3, 53.05},
        {false, 1.f, 86.4, 66.8}, {false, 1.5f, 86.4, 66.8},  {false, -1.f, 0, 0},
        {true, 0.3f, 26.3, 22.0}, {true, 0.95f, 100.5, 53.0}, {true, 1.f, 102.2, 51.6},
    };
    for (const FPoint& P : Points)
    {
        const FVector V = RBLRecoilCurve(P.bKick, P.S);
        EXPECT_NEAR(V.X, P.X, 1e-4) << P.bKick << " " << P.S;
        EXPECT_NEAR(V.Y, P.Y, 1e-4) << P.bKick << " " << P.S;
        EXPECT_EQ(V.Z, 0.0);
    }
    EXPECT_NEAR(RBLProceduralRecoil(false, 0.21f), 0.75 * 75, 1e-3);
    EXPECT_NEAR(RBLProceduralRecoil(false, 0.42f), 75, 1e-3);
    EXPECT_NEAR(RBLProceduralRecoil(false, 2.f), 75, 1e-3);
    EXPECT_NEAR(RBLProceduralRecoil(true, 0.25f), 0.75 * 95, 1e-3);
    EXPECT_NEAR(RBLProceduralRecoil(true, 0.5f), 95, 1e-3);
    EXPECT_NEAR(RBLProceduralRecoil(true, -1.f), 0, 1e-6);
}

TEST(MeleeRules, TheLimbBehindAStrikingBone)
{
    const std::pair<const char*, const char*> Cases[] = {
        {"hand_r", "lowerarm_r"},
        {"hand_l", "lowerarm_l"},
        {"foot_r", "calf_r"},
        {"foot_l", "calf_l"},
    };
    for (const auto& [Bone, Limb] : Cases)
    {
        EXPECT_STREQ(RBLStrikeLimbBone(Bone), Limb) << Bone;
        EXPECT_EQ(RBLIsKickBone(Bone), std::strstr(Bone, "foot") != nullptr) << Bone;
    }
    EXPECT_FALSE(RBLIsKickBone(nullptr));
    EXPECT_STREQ(RBLStrikeLimbBone(nullptr), "lowerarm_r");
}
} // namespace

namespace
{
// The armed moves as the fight times them: the hit window opens at HitTime - 0.12, the lunge
// closes to StrikeDistance from LungeStart, the move ends at EndTime and the pause after it is
// Recovery. One row per move, the katana's then the bat's.
TEST(MeleeRules, TheArmedMovesTimingsAndDistances)
{
    struct FRow
    {
        int32_t Weapon;
        int32_t Row;
        const char* Anim;
        float HitTime, EndTime, StrikeDistance, LungeStart, Recovery;
    };
    const FRow Rows[] = {
        {0, 0, "SwordOverhead", 0.5f, 1.47f, 145.f, 0.17f, 0.6f},
        {0, 1, "SwordDiagonal", 0.57f, 1.47f, 145.f, 0.23f, 0.6f},
        {0, 2, "SwordSide", 0.53f, 1.53f, 145.f, 0.23f, 0.65f},
        {0, 3, "SwordLunge", 0.43f, 1.73f, 160.f, -1.f, 0.5f},
        {1, 0, "BatSwing", 0.53f, 1.53f, 120.f, -1.f, 0.7f},
        {1, 1, "BatSmash", 0.5f, 1.53f, 130.f, -1.f, 0.7f},
        {1, 2, "BatBackhand", 0.47f, 1.47f, 115.f, -1.f, 0.75f},
    };
    for (const FRow& R : Rows)
    {
        const FRBLMeleeMove& M = RBLGetMeleeWeaponDef(R.Weapon).Moves[static_cast<size_t>(R.Row)];
        SCOPED_TRACE(M.Title);
        EXPECT_STREQ(M.Anim, R.Anim);
        EXPECT_FLOAT_EQ(M.HitTime, R.HitTime);
        EXPECT_FLOAT_EQ(M.EndTime, R.EndTime);
        EXPECT_FLOAT_EQ(M.StrikeDistance, R.StrikeDistance);
        EXPECT_FLOAT_EQ(M.LungeStart, R.LungeStart);
        EXPECT_FLOAT_EQ(M.Recovery, R.Recovery);
    }
    // The blades: where the hitting part runs along the axis, how near it must pass, the mesh's place.
    struct FBlade
    {
        ERBLWeapon Kind;
        float MeshOffset, BladeStart, BladeEnd, BladeRadius;
        int32_t MoveCount;
        const char* Guard;
    };
    const FBlade Blades[] = {
        {ERBLWeapon::Katana, 6.2f, 6.2f, 87.1f, 20.f, 4, "SwordGuard"},
        {ERBLWeapon::Bat, -6.f, 9.f, 69.f, 22.f, 3, "BatGuard"},
    };
    for (int32_t W = 0; W < RBLMeleeWeaponCount; ++W)
    {
        const FRBLMeleeWeaponDef& Def = RBLGetMeleeWeaponDef(W);
        const FBlade& B = Blades[W];
        SCOPED_TRACE(W);
        EXPECT_EQ(Def.Kind, B.Kind);
        EXPECT_EQ(RBLMeleeWeaponIndexOf(B.Kind), W);
        EXPECT_FLOAT_EQ(Def.MeshOffset, B.MeshOffset);
        EXPECT_FLOAT_EQ(Def.BladeStart, B.BladeStart);
        EXPECT_FLOAT_EQ(Def.BladeEnd, B.BladeEnd);
        EXPECT_FLOAT_EQ(Def.BladeRadius, B.BladeRadius);
        EXPECT_EQ(Def.MoveCount, B.MoveCount);
        EXPECT_STREQ(Def.Loops[3], B.Guard);
    }
    EXPECT_EQ(RBLMeleeWeaponIndexOf(ERBLWeapon::Knife), -1);
}

// The strikes as the fight times them (the hit window from HitTime - 0.08, the lunge to
// StrikeDistance, the aim point AimDrop below the head), one row per strike.
TEST(MeleeRules, TheStrikesTimingsAndDistances)
{
    struct FRow
    {
        const char* Bone;
        float HitTime, EndTime, StrikeDistance, LungeStart, AimDrop, Recovery;
    };
    const FRow Rows[RBLStrikeCount] = {
        {"hand_l", 0.57f, 1.07f, 76.f, 0.17f, 45.f, 0.45f}, {"hand_r", 0.87f, 1.47f, 56.f, 0.f, 45.f, 0.55f},
        {"hand_r", 0.63f, 1.47f, 68.f, -1.f, 45.f, 0.5f},   {"foot_r", 0.8f, 1.6f, 76.f, 0.f, 100.f, 0.6f},
        {"foot_r", 0.53f, 1.33f, 64.f, -1.f, 100.f, 0.6f},  {"foot_r", 1.03f, 1.63f, 74.f, 0.f, 100.f, 0.8f},
    };
    for (int32_t I = 0; I < RBLStrikeCount; ++I)
    {
        const FRBLStrikeDef& S = RBLGetStrikeDef(I);
        const FRow& R = Rows[I];
        SCOPED_TRACE(S.Title);
        EXPECT_STREQ(S.StrikeBone, R.Bone);
        EXPECT_FLOAT_EQ(S.HitTime, R.HitTime);
        EXPECT_FLOAT_EQ(S.EndTime, R.EndTime);
        EXPECT_FLOAT_EQ(S.StrikeDistance, R.StrikeDistance);
        EXPECT_FLOAT_EQ(S.LungeStart, R.LungeStart);
        EXPECT_FLOAT_EQ(S.AimDrop, R.AimDrop);
        EXPECT_FLOAT_EQ(S.Recovery, R.Recovery);
    }
}

// Every point of the four clip recoil curves (cm at s = 0, 0.1, ..., 1), and half-way between two.
TEST(MeleeRules, EveryPointOfTheRecoilCurves)
{
    const double PunchX[11] = {0, 8.8, 19.2, 37.8, 50.1, 65.4, 71.2, 76.4, 82.6, 85.4, 86.4};
    const double PunchY[11] = {0, 6.8, 17.6, 34.9, 41.2, 48.5, 57.6, 65, 66.9, 66.6, 66.8};
    const double KickX[11] = {0, 2.3, 11.6, 26.3, 41.4, 58.4, 74, 83.8, 92, 98.8, 102.2};
    const double KickY[11] = {0, 3.3, 13, 22, 27, 31.2, 37.3, 45.5, 52.4, 54.4, 51.6};
    for (int32_t I = 0; I <= 10; ++I)
    {
        const float S = static_cast<float>(I) / 10.f;
        SCOPED_TRACE(I);
        const FVector Punch = RBLRecoilCurve(false, S);
        const FVector Kick = RBLRecoilCurve(true, S);
        EXPECT_NEAR(Punch.X, PunchX[I], 1e-4);
        EXPECT_NEAR(Punch.Y, PunchY[I], 1e-4);
        EXPECT_NEAR(Kick.X, KickX[I], 1e-4);
        EXPECT_NEAR(Kick.Y, KickY[I], 1e-4);
        if (I < 10)
        {
            const FVector Half = RBLRecoilCurve(true, S + 0.05f);
            EXPECT_NEAR(Half.X, (KickX[I] + KickX[I + 1]) / 2, 1e-3);
            EXPECT_NEAR(Half.Y, (KickY[I] + KickY[I + 1]) / 2, 1e-3);
        }
    }
}
} // namespace
