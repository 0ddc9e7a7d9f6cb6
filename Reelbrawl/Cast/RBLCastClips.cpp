/*
 * Turns small tables of joint angles into keyframed animation clips and registers each under an
 * object path. Helper functions return lists of bone turns for part of a body, recipe functions
 * join those into key poses at fractions of a clip, and Build converts the poses into rotation and
 * offset keys. Rows ties each recipe to a path, a length and a loop flag, and all three public
 * functions read it. Strike clips also take their timing from the strike table, so a recipe and
 * its row must use the same strike index.
 */
#include "Cast/RBLCastClips.h"

#include "Cast/RBLCastAssetPaths.h"
#include "Cast/RBLMeleeRules.h"

#include "Anim/AnimSequence.h"

#include "World/AssetRegistry.h"

#include "Core/MathUtil.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
namespace P = RBLCastAssetPaths;

// One bone of a key pose, in the figure's own terms (degrees), applied in this order: Out swings
// the bone's far end away from the body's middle (a spine bone leans to the figure's left), then
// Fwd swings it forward (a spine bone leans forward, an arm or a leg swings forward; a negative Fwd
// on a calf bends the knee), then Twist turns it about the vertical: a spine bone to the figure's
// right, a limb across toward the body's middle (so raised arms meet in front). The pelvis may also
// drop (cm, negative = down) or shift forward.
struct FTurn
{
    // Borrowed, not owned. The poses point at string literals, and Build briefly points at a name
    // in its own bone list, so the text must outlive the turn.
    const char* Bone;
    // The poses fill these fields by position, so reordering them would silently change every
    // pose. For example {"pelvis", 0, 0, 0, 0, 25} is a 25 cm forward shift and nothing else.
    float Fwd = 0.f;
    float Out = 0.f;
    float Twist = 0.f;
    float DropZ = 0.f;
    float ShiftY = 0.f;
};

// A full stance at one moment of a clip. Nothing carries over from the key before it, so a lean
// meant to last must be repeated in each key, as JogRifle does with spine_01.
struct FKeyPose
{
    // Runs from 0 to 1 and is multiplied by the clip length in Build. Looping clips stop at 0.5 or
    // 0.75, because the last key runs back into the first.
    float Fraction;
    std::vector<FTurn> Turns;
};

// Tells bones that stand up from their joint from limbs that hang down, since the same turn about
// an axis moves the two in opposite directions. It matches by prefix, so spine_01 to spine_03 all
// count. Any other name is treated as a limb.
bool PointsUp(const char* Bone)
{
    return std::strncmp(Bone, "pelvis", 6) == 0 || std::strncmp(Bone, "spine", 5) == 0 ||
           std::strncmp(Bone, "neck", 4) == 0 || std::strncmp(Bone, "head", 4) == 0;
}

// Looks for the ending "_l". A limb without it is mirrored as a right one, so a misspelt left bone
// would swing the wrong way.
bool IsLeft(const char* Bone)
{
    // The length test comes first because the two index expressions would wrap round on an empty
    // or one-letter name.
    const size_t Len = std::strlen(Bone);
    return Len > 2 && Bone[Len - 2] == '_' && Bone[Len - 1] == 'l';
}

// Maps the figure's own directions onto component axes and settles the mirroring here, so that
// poses can give both sides the same numbers. A turn with all angles zero gives the identity
// rotation.
FQuat TurnRotation(const FTurn& T)
{
    constexpr double D = FMath::PI / 180.0;
    // The humanoid's component space faces +Y with its left at +X.
    const bool bUp = PointsUp(T.Bone);
    // A positive turn about X carries a hanging bone forward to +Y but a standing one backward,
    // hence the flipped sign. Fwd 90 brings a hanging arm level in front, and the same value on a
    // spine bone needs -90 to bend it forward.
    const double AboutX = (bUp ? -T.Fwd : T.Fwd) * D;
    // Left limbs move out toward +X and right limbs toward -X, so Out takes opposite signs on the
    // two sides. Standing bones share the unflipped sign and lean to +X, the figure's left.
    const double AboutY = (bUp ? T.Out : (IsLeft(T.Bone) ? -T.Out : T.Out)) * D;
    const double AboutZ = (bUp || IsLeft(T.Bone) ? T.Twist : -T.Twist) * D;
    const FQuat Qx(FVector(1.0, 0.0, 0.0), AboutX);
    const FQuat Qy(FVector(0.0, 1.0, 0.0), AboutY);
    const FQuat Qz(FVector(0.0, 0.0, 1.0), AboutZ);
    // The product applies from right to left: Y (Out), then X (Fwd), then Z (Twist). Another order
    // would bend every pose that uses more than one angle on a bone.
    return (Qz * Qx * Qy).GetNormalized();
}

// Every key pose names the whole pose: a bone keyed somewhere in the clip but not named by a key
// pose stands neutral at that key.
void Build(UAnimSequence& Clip, float Length, const std::vector<FKeyPose>& Keys)
{
    Clip.SetPlayLength(Length);
    // Gathers each bone name once, in order of first use, over all the keys. A bone used in a
    // single key still gets a key at every fraction, which is what brings it back to neutral
    // elsewhere.
    std::vector<std::string> Bones;
    for (const FKeyPose& K : Keys)
    {
        for (const FTurn& T : K.Turns)
        {
            bool bKnown = false;
            for (const std::string& B : Bones)
            {
                bKnown = bKnown || B == T.Bone;
            }
            if (!bKnown)
            {
                Bones.emplace_back(T.Bone);
            }
        }
    }
    for (const std::string& Bone : Bones)
    {
        // Decided over the whole clip, not key by key. A pelvis that rises only in JumpKick's
        // middle keys is thus given an explicit zero offset at the guard keys too.
        bool bMoves = false;
        for (const FKeyPose& K : Keys)
        {
            for (const FTurn& T : K.Turns)
            {
                bMoves = bMoves || (Bone == T.Bone && (T.DropZ != 0.f || T.ShiftY != 0.f));
            }
        }
        for (const FKeyPose& K : Keys)
        {
            // Starts neutral, so a key that does not name this bone yields the identity rotation
            // and no offset.
            FTurn Turn{Bone.c_str()};
            for (const FTurn& T : K.Turns)
            {
                if (Bone == T.Bone)
                {
                    // The last turn for a bone wins and replaces the earlier one whole; angles are
                    // not added or merged. Jab's hit gives upperarm_l no Twist, so it becomes 0
                    // and does not keep the 20 from Guard.
                    Turn = T;
                }
            }
            const float Time = K.Fraction * Length;
            const FQuat Rotation = TurnRotation(Turn);
            if (bMoves)
            {
                Clip.AddKey(FName(Bone), Time, Rotation.Rotator(), FVector(0.0, Turn.ShiftY, Turn.DropZ));
            }
            Clip.AddKey(FName(Bone), Time, Rotation);
        }
    }
}

// ---- pieces of poses ----
using FTurns = std::vector<FTurn>;

// Appends the parts in order and keeps duplicates. Because Build takes the last turn for a bone, a
// part listed later overrides an earlier one, so put the base stance first and the changes after
// it.
FTurns Join(std::initializer_list<FTurns> Parts)
{
    FTurns Out;
    for (const FTurns& P : Parts)
    {
        Out.insert(Out.end(), P.begin(), P.end());
    }
    return Out;
}

// The negative Out draws the upper arms in toward the body from where the neutral pose leaves
// them.
FTurns ArmsAtSides()
{
    return {{"upperarm_l", 0.f, -30.f}, {"upperarm_r", 0.f, -30.f}, {"lowerarm_l", 10.f}, {"lowerarm_r", 10.f}};
}
FTurns RifleAtHip()
{
    return {{"upperarm_r", 20.f, -35.f, 10.f},
            {"lowerarm_r", 75.f},
            {"upperarm_l", 35.f, -35.f, 45.f},
            {"lowerarm_l", 60.f}};
}
// IdleAim's first key uses this pose, and FitGunHand in RBLCastStandIns.cpp samples that clip at
// time 0 to turn the right hand's socket. Changing the right arm here therefore also changes how
// guns sit in the hand in every other clip.
FTurns RifleAimed()
{
    return {{"upperarm_r", 60.f, -35.f, 20.f},
            {"lowerarm_r", 40.f},
            {"upperarm_l", 75.f, -35.f, 40.f},
            {"lowerarm_l", 15.f},
            {"head", 8.f}};
}
FTurns PistolAimed()
{
    return {{"upperarm_r", 85.f, -35.f, 28.f},
            {"lowerarm_r", 5.f},
            {"upperarm_l", 80.f, -35.f, 35.f},
            {"lowerarm_l", 10.f}};
}
FTurns Guard()
{
    return {{"upperarm_l", 45.f, -35.f, 20.f},
            {"lowerarm_l", 115.f},
            {"upperarm_r", 40.f, -35.f, 20.f},
            {"lowerarm_r", 120.f}};
}
FTurns Breath(float Lean)
{
    return {{"spine_03", Lean}, {"spine_02", Lean * 0.5f}};
}
// A stride: the left leg forward by Swing, the right back, with the knees bent by Bend.
FTurns Stride(float Swing, float Bend, bool bLeftForward, float Dip = 0.f)
{
    // The leading leg keeps a fifth of the bend and the trailing leg takes all of it. Stride(24,
    // 30, true) gives left thigh 24 and calf -6, right thigh -24 and calf -30. With Swing 0 the
    // flag still matters, as it picks which knee is bent while the legs pass. Dip is negative for
    // down.
    const float S = bLeftForward ? Swing : -Swing;
    return {{"thigh_l", S},
            {"calf_l", bLeftForward ? -Bend * 0.2f : -Bend},
            {"thigh_r", -S},
            {"calf_r", bLeftForward ? -Bend : -Bend * 0.2f},
            {"pelvis", 0.f, 0.f, 0.f, Dip}};
}
// Pass the same bLeftForward as to the matching Stride. A Swing of 0 still names the arms, so they
// stay drawn in with bent elbows as they pass the body.
FTurns ArmSwing(float Swing, bool bLeftForward)
{
    const float S = bLeftForward ? -Swing : Swing; // arms swing against the legs
    return {{"upperarm_l", S, -30.f}, {"upperarm_r", -S, -30.f}, {"lowerarm_l", 25.f}, {"lowerarm_r", 25.f}};
}
// Drop is in centimetres and positive for down, the reverse of Stride's Dip. The result always
// names spine_01, even with Lean 0, so it replaces a spine_01 turn from any part joined before it.
FTurns Crouch(float Drop, float Lean)
{
    const float Knee = -Drop * 2.2f;
    return {{"pelvis", 0.f, 0.f, 0.f, -Drop},
            {"thigh_l", Drop * 1.6f},
            {"thigh_r", Drop * 1.6f},
            {"calf_l", -Knee},
            {"calf_r", -Knee},
            {"spine_01", Lean}};
}
// The left calf's -85 cancels the thigh's 85, leaving that shin upright with the foot planted,
// while the right shin folds back under the body. Both arms are raised out to the sides with bent
// elbows.
FTurns Kneeling()
{
    return {{"pelvis", 0.f, 0.f, 0.f, -48.f},
            {"thigh_l", 85.f},
            {"calf_l", -85.f},
            {"thigh_r", 5.f},
            {"calf_r", -100.f},
            {"upperarm_l", 0.f, 120.f},
            {"upperarm_r", 0.f, 120.f},
            {"lowerarm_l", 70.f},
            {"lowerarm_r", 70.f}};
}
// The pelvis alone tips the figure; the rest of the body follows it as its children. The 80 cm
// drop brings the tipped body down to the ground.
FTurns LyingOnBack()
{
    return {{"pelvis", -88.f, 0.f, 0.f, -80.f}, {"upperarm_l", 0.f, 10.f}, {"upperarm_r", 0.f, 10.f}};
}
FTurns LyingOnFront()
{
    return {{"pelvis", 88.f, 0.f, 0.f, -80.f}, {"upperarm_l", 20.f, 15.f}, {"upperarm_r", 20.f, 15.f}};
}
FTurns DoubledOver()
{
    return Join({{{"spine_01", 28.f}, {"spine_02", 22.f}, {"spine_03", 15.f}, {"head", 8.f}},
                 {{"upperarm_l", 30.f, -45.f}, {"upperarm_r", 30.f, -45.f}, {"lowerarm_l", 95.f}, {"lowerarm_r", 95.f}},
                 Crouch(6.f, 0.f)});
}
FTurns Struggle(float Lean, float Twist)
{
    return {{"spine_01", Lean},
            {"spine_03", Lean * 0.5f, 0.f, Twist},
            {"head", -10.f},
            {"upperarm_l", 50.f, 40.f},
            {"upperarm_r", 35.f, 50.f},
            {"lowerarm_l", 30.f},
            {"lowerarm_r", 40.f}};
}

// ---- the clips ----
using FRecipe = std::vector<FKeyPose> (*)();

// Over the 2 s clip the chest leans 2 degrees at the start, 5 at 1 s and eases back to 2 by the
// end.
std::vector<FKeyPose> IdleHip()
{
    return {{0.f, Join({RifleAtHip(), Breath(2.f)})}, {0.5f, Join({RifleAtHip(), Breath(5.f)})}};
}
std::vector<FKeyPose> IdleAim()
{
    return {{0.f, Join({RifleAimed(), Breath(4.f)})}, {0.5f, Join({RifleAimed(), Breath(6.f)})}};
}
std::vector<FKeyPose> IdlePistol()
{
    return {{0.f, Join({PistolAimed(), Breath(2.f)})}, {0.5f, Join({PistolAimed(), Breath(4.f)})}};
}
// Legs are apart at 0 and 0.5 and pass each other at 0.25 and 0.75, where the pelvis dips 3 cm.
// The second half mirrors the first, so the loop closes without a jump.
std::vector<FKeyPose> WalkAim()
{
    return {{0.f, Join({RifleAimed(), Stride(24.f, 30.f, true)})},
            {0.25f, Join({RifleAimed(), Stride(0.f, 20.f, true, -3.f)})},
            {0.5f, Join({RifleAimed(), Stride(24.f, 30.f, false)})},
            {0.75f, Join({RifleAimed(), Stride(0.f, 20.f, false, -3.f)})}};
}
std::vector<FKeyPose> JogRifle()
{
    return {{0.f, Join({RifleAtHip(), Stride(36.f, 65.f, true), {{"spine_01", 10.f}}})},
            {0.25f, Join({RifleAtHip(), Stride(0.f, 45.f, true, -5.f), {{"spine_01", 10.f}}})},
            {0.5f, Join({RifleAtHip(), Stride(36.f, 65.f, false), {{"spine_01", 10.f}}})},
            {0.75f, Join({RifleAtHip(), Stride(0.f, 45.f, false, -5.f), {{"spine_01", 10.f}}})}};
}
// Starts and ends in the rifle stance so it can blend with the idle. In its 0.5 s row the backward
// peak falls at 0.15 s.
std::vector<FKeyPose> HitReactBack()
{
    return {{0.f, RifleAtHip()},
            {0.3f, Join({RifleAtHip(), {{"spine_02", -12.f}, {"spine_03", -6.f}, {"head", -15.f}}})},
            {1.f, RifleAtHip()}};
}
std::vector<FKeyPose> HitReactTwist()
{
    return {{0.f, RifleAtHip()},
            {0.35f, Join({RifleAtHip(), {{"spine_02", -6.f, 0.f, 20.f}, {"head", -8.f, 0.f, 15.f}}})},
            {1.f, RifleAtHip()}};
}
// Ends in the kneeling pose and does not return to standing, so the last key is the stance the
// figure is left in.
std::vector<FKeyPose> Kneel()
{
    return {{0.f, ArmsAtSides()}, {0.5f, Join({Crouch(25.f, 10.f), ArmsAtSides()})}, {1.f, Kneeling()}};
}
// Shared by the grab moves: the twist grows to one and a half times its value and the pelvis drop
// reaches half, then all, of Drop. WristThrow's twist of 60 ends at 90, and LegBar's drop of 35 cm
// passes 17.5 cm midway.
std::vector<FKeyPose> Takedown(float Lean, float Twist, float Drop)
{
    return {{0.f, Struggle(0.f, 0.f)},
            {0.5f, Join({Struggle(Lean, Twist), Crouch(Drop * 0.5f, 0.f)})},
            {1.f, Join({Struggle(Lean * 1.4f, Twist * 1.5f), Crouch(Drop, 0.f)})}};
}
std::vector<FKeyPose> WristThrow()
{
    return Takedown(-15.f, 60.f, 10.f);
}
std::vector<FKeyPose> HipToss()
{
    return Takedown(35.f, -40.f, 20.f);
}
std::vector<FKeyPose> NeckSnap()
{
    return Takedown(-10.f, 70.f, 5.f);
}
std::vector<FKeyPose> Tackle()
{
    return Takedown(-30.f, 0.f, 25.f);
}
std::vector<FKeyPose> LegBar()
{
    return Takedown(20.f, 15.f, 35.f);
}
std::vector<FKeyPose> FootSweep()
{
    return Takedown(-25.f, -20.f, 15.f);
}
std::vector<FKeyPose> HeadLock()
{
    return {{0.f, DoubledOver()}, {0.5f, Join({DoubledOver(), {{"spine_01", 45.f}}})}, {1.f, DoubledOver()}};
}
// The negative Fwd pulls the chosen arm behind the back while the elbow stays straight. The other
// arm is named only in the first key, so it goes to neutral after that.
std::vector<FKeyPose> ArmBar(bool bLeft)
{
    const char* Upper = bLeft ? "upperarm_l" : "upperarm_r";
    const char* Lower = bLeft ? "lowerarm_l" : "lowerarm_r";
    return {
        {0.f, ArmsAtSides()},
        {0.6f, Join({{{"spine_01", 30.f}, {"spine_02", 15.f}, {Upper, -40.f, 30.f}, {Lower, 0.f}}, Crouch(15.f, 0.f)})},
        {1.f, Join({{{"spine_01", 40.f}, {"spine_02", 20.f}, {Upper, -60.f, 35.f}, {Lower, 0.f}}, Crouch(30.f, 0.f)})}};
}
std::vector<FKeyPose> ArmBarR()
{
    return ArmBar(false);
}
std::vector<FKeyPose> ArmBarL()
{
    return ArmBar(true);
}
std::vector<FKeyPose> GuardLoop()
{
    return {{0.f, Join({Guard(), Breath(3.f)})}, {0.5f, Join({Guard(), Breath(6.f)})}};
}
std::vector<FKeyPose> StandLoop()
{
    return {{0.f, Join({ArmsAtSides(), Breath(1.f)})}, {0.5f, Join({ArmsAtSides(), Breath(3.f)})}};
}
// Folds within the first 0.15 of the clip, 0.18 s of 1.2, and stays folded to the end.
std::vector<FKeyPose> DoubleOver()
{
    return {{0.f, ArmsAtSides()}, {0.15f, DoubledOver()}, {0.85f, DoubledOver()}, {1.f, DoubledOver()}};
}
// Hurt and Help swap sides with the flag, so one set of angles serves both arms. The helping arm's
// Out of -60 reaches across the body to the hurt one, and the pose is held from 0.3 of the clip
// on.
std::vector<FKeyPose> HoldArm(bool bLeft)
{
    const char* Hurt = bLeft ? "upperarm_l" : "upperarm_r";
    const char* HurtLow = bLeft ? "lowerarm_l" : "lowerarm_r";
    const char* Help = bLeft ? "upperarm_r" : "upperarm_l";
    const char* HelpLow = bLeft ? "lowerarm_r" : "lowerarm_l";
    const FTurns Pose{{Hurt, 10.f, -20.f}, {HurtLow, 40.f}, {Help, 40.f, -60.f}, {HelpLow, 90.f}, {"spine_02", 12.f}};
    return {{0.f, ArmsAtSides()}, {0.3f, Pose}, {1.f, Pose}};
}
std::vector<FKeyPose> HoldArmL()
{
    return HoldArm(true);
}
std::vector<FKeyPose> HoldArmR()
{
    return HoldArm(false);
}
std::vector<FKeyPose> Sit()
{
    // The pelvis goes down 46 cm and back 10 cm. Thighs at 88 with calves at -88 leave the shins
    // upright, so a change to one needs the same change to the other.
    const FTurns Seated{{"pelvis", 0.f, 0.f, 0.f, -46.f, -10.f},
                        {"thigh_l", 88.f},
                        {"thigh_r", 88.f},
                        {"calf_l", -88.f},
                        {"calf_r", -88.f},
                        {"spine_01", -5.f},
                        {"upperarm_l", 25.f, -30.f},
                        {"upperarm_r", 25.f, -30.f},
                        {"lowerarm_l", 50.f},
                        {"lowerarm_r", 50.f}};
    FTurns Breathe = Seated;
    // Only this copy names spine_03. The first key leaves it neutral, so the chest moves between 0
    // and 3 degrees.
    Breathe.push_back({"spine_03", 3.f});
    return {{0.f, Seated}, {0.5f, Breathe}};
}
// mutants: off (key-pose angles: the close-combat tests pin what the blows must reach)
// The classic punch: a right straight held through its fixed hit window (0.48 to 0.75 s of 1 s).
std::vector<FKeyPose> PunchAttack()
{
    // Held from 0.44 to 0.78 s, which covers the window with 0.04 s to spare before it and 0.03 s
    // after. The fractions equal seconds only because the row gives the clip a length of 1 s. The
    // spine's negative twist turns the body left and drives the right shoulder forward.
    const FTurns Struck{{"upperarm_l", 45.f, -35.f},
                        {"lowerarm_l", 115.f},
                        {"upperarm_r", 85.f, -35.f},
                        {"lowerarm_r", 5.f},
                        {"spine_02", 5.f, 0.f, -20.f}};
    return {{0.f, Guard()},
            {0.3f, Join({Guard(), {{"upperarm_r", 30.f, -35.f, 20.f}, {"lowerarm_r", 130.f}}})},
            {0.44f, Struck},
            {0.78f, Struck},
            {1.f, Guard()}};
}
// mutants: on
std::vector<FKeyPose> SwordAttack()
{
    // The arm comes down from 150 to 40 degrees by 0.36 s of the 0.8 s clip. The spine bends only
    // in the middle key, being neutral where it is not named.
    return {{0.f, {{"upperarm_r", 150.f, -10.f}, {"lowerarm_r", 30.f}}},
            {0.45f, {{"upperarm_r", 40.f, -20.f}, {"lowerarm_r", 10.f}, {"spine_02", 15.f}}},
            {1.f, {{"upperarm_r", 60.f, -15.f}, {"lowerarm_r", 40.f}}}};
}
// Common gait for the unarmed loops. Dip applies only to the two keys where the legs pass, and
// there the knees use 0.6 of Bend: UnarmedRun's 80 becomes 48. Each arm key takes the same side
// flag as its stride.
std::vector<FKeyPose> Locomotion(float Swing, float Bend, float Arms, float Lean, float Dip)
{
    const FTurns Lean1{{"spine_01", Lean}};
    return {{0.f, Join({Stride(Swing, Bend, true), ArmSwing(Arms, true), Lean1})},
            {0.25f, Join({Stride(0.f, Bend * 0.6f, true, Dip), ArmSwing(0.f, true), Lean1})},
            {0.5f, Join({Stride(Swing, Bend, false), ArmSwing(Arms, false), Lean1})},
            {0.75f, Join({Stride(0.f, Bend * 0.6f, false, Dip), ArmSwing(0.f, false), Lean1})}};
}
std::vector<FKeyPose> UnarmedRun()
{
    return Locomotion(42.f, 80.f, 40.f, 14.f, -6.f);
}
std::vector<FKeyPose> UnarmedCharge()
{
    return Locomotion(36.f, 70.f, 30.f, 18.f, -5.f);
}
std::vector<FKeyPose> UnarmedJog()
{
    return Locomotion(32.f, 60.f, 28.f, 8.f, -4.f);
}
std::vector<FKeyPose> UnarmedWalk()
{
    return Locomotion(22.f, 28.f, 16.f, 2.f, -2.f);
}
std::vector<FKeyPose> FightIdle()
{
    return {{0.f, Join({Guard(), Crouch(4.f, 6.f)})}, {0.5f, Join({Guard(), Crouch(7.f, 8.f)})}};
}
// A strike of the strike table from the guard: drawn back (Chamber) before the blow, struck through
// (Hit) from just before its hit time to the end of its hit window, back in guard at its end. The
// clip is as long as the strike and its keys are timed from the table, so the striking fist or
// foot reaches the lead's aim while the strike can land (HitTime - 0.08 to HitTime + 0.14 s).
std::vector<FKeyPose> Strike(int32_t Index, const FTurns& Chamber, const FTurns& Hit)
{
    // The table row for the clip must take its length from the same index, since the fractions
    // below are worked out against this EndTime.
    const FRBLStrikeDef& S = RBLGetStrikeDef(Index);
    // Converts seconds to a fraction of the strike, so EndTime must be above zero. If HitTime were
    // 0.3 and EndTime 0.6, the chamber key at 0.08 s would become about 0.13. The clamp keeps a
    // very early or late blow inside the clip, where its key may share a time with a guard key.
    const auto At = [&S](float Seconds) { return std::clamp(Seconds / S.EndTime, 0.f, 1.f); };
    return {{0.f, Guard()},
            {At(S.HitTime - 0.22f), Join({Guard(), Chamber})},
            {At(S.HitTime - 0.07f), Join({Guard(), Hit})},
            {At(S.HitTime + 0.16f), Join({Guard(), Hit})},
            {1.f, Guard()}};
}
// mutants: off (key-pose angles: the close-combat tests pin what the strikes must reach)
std::vector<FKeyPose> Jab()
{
    return Strike(0, {{"upperarm_l", 35.f, -35.f, 20.f}, {"lowerarm_l", 125.f}},
                  {{"upperarm_l", 85.f, -40.f}, {"lowerarm_l", 5.f}});
}
// The spine winds 15 degrees to the right, then swings to 25 left, a 40 degree sweep that carries
// the right shoulder into the blow. Limbs not named here stay in guard through Strike's Join.
std::vector<FKeyPose> Cross()
{
    return Strike(1, {{"upperarm_r", 30.f, -35.f, 20.f}, {"lowerarm_r", 130.f}, {"spine_02", 0.f, 0.f, 15.f}},
                  {{"upperarm_r", 85.f, -40.f}, {"lowerarm_r", 5.f}, {"spine_02", 0.f, 0.f, -25.f}});
}
// The elbow stays bent at 70 as the arm comes in from Out 60 to 10, and the Twist of 40 carries
// the fist across the front.
std::vector<FKeyPose> Hook()
{
    return Strike(2, {{"upperarm_r", 40.f, 60.f}, {"lowerarm_r", 100.f}, {"spine_02", 0.f, 0.f, 20.f}},
                  {{"upperarm_r", 80.f, 10.f, 40.f}, {"lowerarm_r", 70.f}, {"spine_02", 0.f, 0.f, -30.f}});
}
// The thigh is already high in the chamber, moving only from 75 to 80, so the blow comes from the
// knee opening from -95 to -5.
std::vector<FKeyPose> FrontKick()
{
    return Strike(3, {{"thigh_r", 75.f}, {"calf_r", -95.f}, {"spine_01", -5.f}},
                  {{"thigh_r", 80.f}, {"calf_r", -5.f}, {"spine_01", -10.f}});
}
// The spine's positive Out leans the body left, away from the kicking right leg, and the thigh's
// Twist brings the foot round toward the middle.
std::vector<FKeyPose> RoundKick()
{
    return Strike(4, {{"thigh_r", 45.f, 45.f}, {"calf_r", -100.f}, {"spine_01", 0.f, 15.f, 15.f}},
                  {{"thigh_r", 80.f, 30.f, 40.f}, {"calf_r", -10.f}, {"spine_01", 0.f, 25.f, 30.f}});
}
// Positive pelvis values lift the body, 12 cm in the chamber and 22 at the hit. The guard keys do
// not name the pelvis, so it starts and lands at zero.
std::vector<FKeyPose> JumpKick()
{
    return Strike(
        5,
        {{"pelvis", 0.f, 0.f, 0.f, 12.f}, {"thigh_r", 70.f}, {"calf_r", -100.f}, {"thigh_l", 30.f}, {"calf_l", -80.f}},
        {{"pelvis", 0.f, 0.f, 0.f, 22.f}, {"thigh_r", 85.f}, {"calf_r", -5.f}, {"thigh_l", 40.f}, {"calf_l", -100.f}});
}
// mutants: on
// The armed fighters: the weapon in the right hand, held up before him.
FTurns ArmedReady(float Raise)
{
    return {{"upperarm_r", 45.f + Raise, -25.f, 25.f},
            {"lowerarm_r", 70.f},
            {"upperarm_l", 40.f + Raise, -25.f, 40.f},
            {"lowerarm_l", 75.f}};
}
std::vector<FKeyPose> ArmedLocomotion(float Swing, float Bend, float Lean, float Dip)
{
    // The same upper body goes into all four keys, so the weapon stays steady while the legs move.
    const FTurns Upper = Join({ArmedReady(0.f), {{"spine_01", Lean}}});
    return {{0.f, Join({Stride(Swing, Bend, true), Upper})},
            {0.25f, Join({Stride(0.f, Bend * 0.6f, true, Dip), Upper})},
            {0.5f, Join({Stride(Swing, Bend, false), Upper})},
            {0.75f, Join({Stride(0.f, Bend * 0.6f, false, Dip), Upper})}};
}
// Serves two rows, ArmedLoopAnims 0 and 5, as the other armed loops each serve a pair. A change
// here shows in both.
std::vector<FKeyPose> ArmedRun()
{
    return ArmedLocomotion(40.f, 75.f, 14.f, -6.f);
}
std::vector<FKeyPose> ArmedCharge()
{
    return ArmedLocomotion(34.f, 65.f, 18.f, -5.f);
}
std::vector<FKeyPose> ArmedWalk()
{
    return ArmedLocomotion(22.f, 28.f, 4.f, -2.f);
}
std::vector<FKeyPose> ArmedGuard()
{
    return {{0.f, Join({ArmedReady(10.f), Crouch(5.f, 6.f)})}, {0.5f, Join({ArmedReady(14.f), Crouch(8.f, 8.f)})}};
}
std::vector<FKeyPose> ArmedStand()
{
    return {{0.f, Join({ArmedReady(0.f), Breath(2.f)})}, {0.5f, Join({ArmedReady(0.f), Breath(4.f)})}};
}
// A blow: ready, wound up at Wind, struck through at Hit (fractions of the clip), ready again.
std::vector<FKeyPose> ArmedBlow(float Wind, float Hit, FTurns WoundUp, FTurns Struck)
{
    // Wind must be below Hit, and Hit below 0.9, for the keys to stay in order. The struck pose is
    // held for a fifth of the clip, capped at 0.9 to leave time to recover: SwordDiagonal holds
    // from 0.39 to 0.59. WoundUp and Struck are used as given, without the ready pose beneath
    // them, so bones they leave out go neutral.
    return {{0.f, ArmedReady(0.f)},
            {Wind, WoundUp},
            {Hit, Struck},
            {std::min(Hit + 0.2f, 0.9f), Struck},
            {1.f, ArmedReady(0.f)}};
}
std::vector<FKeyPose> SwordOverhead()
{
    return ArmedBlow(
        0.2f, 0.34f, {{"upperarm_r", 170.f, -10.f, 30.f}, {"lowerarm_r", 30.f}, {"upperarm_l", 160.f, -10.f}},
        {{"upperarm_r", 80.f, -15.f, 35.f}, {"lowerarm_r", 5.f}, {"upperarm_l", 55.f, -15.f}, {"spine_02", 10.f}});
}
std::vector<FKeyPose> SwordDiagonal()
{
    return ArmedBlow(0.2f, 0.39f, {{"upperarm_r", 150.f, 40.f}, {"lowerarm_r", 40.f}, {"spine_02", 0.f, 0.f, 25.f}},
                     {{"upperarm_r", 50.f, -45.f}, {"lowerarm_r", 10.f}, {"spine_02", 15.f, 0.f, -25.f}});
}
// Body and arm sweep together from right to left: the spine from 35 to -35 and the arm from Out 70
// to -60. At 0.35 of 1.53 s the blow lands about 0.54 s in.
std::vector<FKeyPose> SwordSide()
{
    return ArmedBlow(0.2f, 0.35f, {{"upperarm_r", 85.f, 70.f}, {"lowerarm_r", 50.f}, {"spine_02", 0.f, 0.f, 35.f}},
                     {{"upperarm_r", 85.f, -60.f}, {"lowerarm_r", 5.f}, {"spine_02", 0.f, 0.f, -35.f}});
}
// The last value on the pelvis shifts the body 25 cm forward as the left thigh comes up. Wind and
// Hit come earlier than in the other blows, at about 0.21 and 0.43 s of 1.73.
std::vector<FKeyPose> SwordLunge()
{
    return ArmedBlow(0.12f, 0.25f, {{"upperarm_r", 40.f, -20.f}, {"lowerarm_r", 100.f}, {"spine_01", -5.f}},
                     {{"upperarm_r", 88.f, -15.f, 30.f},
                      {"lowerarm_r", 0.f},
                      {"spine_01", 20.f},
                      {"thigh_l", 45.f},
                      {"pelvis", 0.f, 0.f, 0.f, 0.f, 25.f}});
}
std::vector<FKeyPose> BatSwing()
{
    return ArmedBlow(0.2f, 0.35f, {{"upperarm_r", 90.f, 75.f}, {"lowerarm_r", 60.f}, {"spine_02", 0.f, 0.f, 40.f}},
                     {{"upperarm_r", 80.f, -60.f}, {"lowerarm_r", 10.f}, {"spine_02", 0.f, 0.f, -40.f}});
}
std::vector<FKeyPose> BatSmash()
{
    return ArmedBlow(
        0.2f, 0.33f, {{"upperarm_r", 170.f, -10.f, 30.f}, {"lowerarm_r", 50.f}, {"upperarm_l", 160.f}},
        {{"upperarm_r", 80.f, -15.f, 35.f}, {"lowerarm_r", 5.f}, {"upperarm_l", 45.f}, {"spine_02", 15.f}});
}
// Winds up across the body to the left and unwinds to the right, so its spine twist runs from -35
// to 20, opposite to the other swings.
std::vector<FKeyPose> BatBackhand()
{
    return ArmedBlow(0.18f, 0.32f,
                     {{"upperarm_r", 80.f, -70.f, 60.f}, {"lowerarm_r", 90.f}, {"spine_02", 0.f, 0.f, -35.f}},
                     {{"upperarm_r", 85.f, -10.f, 20.f}, {"lowerarm_r", 10.f}, {"spine_02", 0.f, 0.f, 20.f}});
}
// A blocked strike: the struck limb thrown back, the body rocked away and gathering again.
std::vector<FKeyPose> BlockedPunch()
{
    return {{0.f, Guard()},
            {0.25f, Join({{{"upperarm_r", 20.f, 30.f}, {"lowerarm_r", 60.f}, {"spine_02", -15.f, 0.f, 20.f}}})},
            {0.6f, Join({Guard(), {{"spine_01", -8.f}}})},
            {1.f, Guard()}};
}
// The right leg stays partly raised at 0.2 s of the 0.8 s clip while the body rocks back 15
// degrees, then a shallow crouch gathers it into guard.
std::vector<FKeyPose> BlockedKick()
{
    return {{0.f, Guard()},
            {0.25f, Join({Guard(), {{"thigh_r", 30.f}, {"calf_r", -40.f}, {"spine_01", -15.f}}})},
            {0.6f, Join({Guard(), Crouch(6.f, -5.f)})},
            {1.f, Guard()}};
}
// Side is 1 for left and -1 for right, and only the sideways lean of spine_02 depends on it. The
// stance goes down and comes up through crouches on either side of the tuck, which falls at 0.45 s
// of 0.9.
std::vector<FKeyPose> Roll(float Side)
{
    const FTurns Tuck = Join({Crouch(50.f, 55.f),
                              {{"spine_02", 20.f, Side * 30.f}, {"head", 20.f}},
                              {{"upperarm_l", 60.f, -40.f}, {"upperarm_r", 60.f, -40.f}}});
    return {{0.f, RifleAtHip()},
            {0.2f, Join({Crouch(30.f, 30.f), RifleAtHip()})},
            {0.5f, Tuck},
            {0.8f, Join({Crouch(25.f, 15.f), RifleAtHip()})},
            {1.f, RifleAtHip()}};
}
std::vector<FKeyPose> RollLeft()
{
    return Roll(1.f);
}
std::vector<FKeyPose> RollRight()
{
    return Roll(-1.f);
}
// Up from the back: lies still until the get-up's start offset (0.9 s of 2.4), sits up, crouches,
// stands.
std::vector<FKeyPose> GetUpFromBack()
{
    // The repeated lying pose keeps the body still up to 0.375 x 2.4 = 0.9 s. If the row's length
    // changes, this fraction must change too. The pelvis then rises from -80 through -78 and -45
    // to 0.
    return {{0.f, LyingOnBack()},
            {0.375f, LyingOnBack()},
            {0.6f,
             {{"pelvis", -25.f, 0.f, 0.f, -78.f},
              {"spine_01", 35.f},
              {"thigh_l", 80.f},
              {"thigh_r", 80.f},
              {"calf_l", -15.f},
              {"calf_r", -15.f},
              {"upperarm_l", -30.f},
              {"upperarm_r", -30.f}}},
            {0.8f, Join({Crouch(45.f, 30.f), ArmsAtSides()})},
            {1.f, ArmsAtSides()}};
}
// Up from the front: lies still until 0.25 s of 2.0, pushes up onto the knees, crouches, stands.
std::vector<FKeyPose> GetUpFromFront()
{
    // Still until 0.125 x 2.0 = 0.25 s, tied to the row's length in the same way. The pelvis tips
    // up from 88 to 55 degrees as it rises to -60 cm, with the knees folded beneath it.
    return {{0.f, LyingOnFront()},
            {0.125f, LyingOnFront()},
            {0.45f,
             {{"pelvis", 55.f, 0.f, 0.f, -60.f},
              {"thigh_l", 30.f},
              {"thigh_r", 30.f},
              {"calf_l", -95.f},
              {"calf_r", -95.f},
              {"upperarm_l", 70.f},
              {"upperarm_r", 70.f}}},
            {0.75f, Join({Crouch(40.f, 35.f), ArmsAtSides()})},
            {1.f, ArmsAtSides()}};
}
std::vector<FKeyPose> ShieldHold()
{
    // The left arm is drawn across the body with a bent elbow, and the right reaches nearly
    // straight ahead.
    const FTurns Hold{{"upperarm_l", 55.f, -60.f},
                      {"lowerarm_l", 75.f},
                      {"upperarm_r", 85.f, -40.f},
                      {"lowerarm_r", 8.f},
                      {"head", 5.f, 10.f}};
    FTurns Breathe = Hold;
    Breathe.push_back({"spine_03", 3.f});
    return {{0.f, Hold}, {0.5f, Breathe}};
}
std::vector<FKeyPose> HostageHeld()
{
    const FTurns Held = Join({{{"upperarm_l", 20.f, 35.f},
                               {"upperarm_r", 20.f, 35.f},
                               {"lowerarm_l", 60.f},
                               {"lowerarm_r", 60.f},
                               {"head", -6.f, 8.f}},
                              Crouch(5.f, -4.f)});
    FTurns Shake = Held;
    // A small sideways lean of the upper spine that comes and goes once per loop; the first key
    // leaves that bone neutral.
    Shake.push_back({"spine_03", 0.f, 3.f});
    return {{0.f, Held}, {0.5f, Shake}};
}
std::vector<FKeyPose> HostageCower()
{
    const FTurns Cower = Join({Crouch(30.f, 35.f),
                               {{"spine_02", 20.f},
                                {"head", 25.f},
                                {"upperarm_l", 110.f, -40.f},
                                {"upperarm_r", 110.f, -40.f},
                                {"lowerarm_l", 110.f},
                                {"lowerarm_r", 110.f}}});
    FTurns Shake = Cower;
    Shake.push_back({"spine_03", 0.f, 4.f});
    return {{0.f, Cower}, {0.5f, Shake}};
}

// Keeps the recipe beside the public clip data, so the header does not expose how clips are built.
// A new clip needs one row here and a recipe.
struct FRow
{
    FRBLCastClip Clip;
    // A plain function pointer without arguments, so a recipe that takes parameters needs a small
    // wrapper, as RollLeft is for Roll. It runs only when the clips are registered.
    FRecipe Recipe;
};

// The clip library, one row per clip: path, length (s), loop, and the key poses it is built from.
const FRow Rows[] = {
    // pose loops and locomotion
    {{P::IdleAnim, 2.0f, true}, &IdleHip},
    {{P::AimAnim, 2.0f, true}, &IdleAim},
    {{P::PistolAnim, 2.0f, true}, &IdlePistol},
    {{P::StandAnim, 2.0f, true}, &StandLoop},
    {{P::GuardAnim, 1.0f, true}, &GuardLoop},
    {{P::SitAnim, 2.0f, true}, &Sit},
    {{P::WalkAnim, 1.0f, true}, &WalkAim},
    {{P::JogAnim, 0.7f, true}, &JogRifle},
    {{P::UnarmedWalkAnim, 1.1f, true}, &UnarmedWalk},
    {{P::UnarmedJogAnim, 0.75f, true}, &UnarmedJog},
    {{P::UnarmedChargeAnim, 0.7f, true}, &UnarmedCharge},
    {{P::UnarmedRunAnim, 0.6f, true}, &UnarmedRun},
    {{P::FightIdleAnim, 1.2f, true}, &FightIdle},
    // hit reactions, stuns and get-ups
    {{P::HitAnims[0], 0.5f, false}, &HitReactBack},
    {{P::HitAnims[1], 0.6f, false}, &HitReactTwist},
    {{P::DoubleOverAnim, 1.2f, false}, &DoubleOver},
    {{P::HoldArmAnims[0], 1.0f, false}, &HoldArmL},
    {{P::HoldArmAnims[1], 1.0f, false}, &HoldArmR},
    {{P::KneelAnim, 0.8f, false}, &Kneel},
    {{P::GetUpAnims[0], 2.4f, false}, &GetUpFromBack},
    {{P::GetUpAnims[1], 2.0f, false}, &GetUpFromFront},
    {{P::RollAnims[0], 0.9f, false}, &RollLeft},
    {{P::RollAnims[1], 0.9f, false}, &RollRight},
    // grab moves (a move lasts its clip)
    {{P::WristThrowAnim, 0.9f, false}, &WristThrow},
    {{P::HipTossAnim, 1.1f, false}, &HipToss},
    {{P::NeckSnapAnim, 0.7f, false}, &NeckSnap},
    {{P::TackleAnim, 0.9f, false}, &Tackle},
    {{P::LegBarAnim, 1.0f, false}, &LegBar},
    {{P::FootSweepAnim, 0.8f, false}, &FootSweep},
    {{P::HeadLockAnim, 1.2f, false}, &HeadLock},
    {{P::ArmBarAnims[0], 1.0f, false}, &ArmBarR},
    {{P::ArmBarAnims[1], 1.0f, false}, &ArmBarL},
    // attacks
    {{P::PunchAttackAnim, 1.0f, false}, &PunchAttack},
    {{P::SwordAttackAnim, 0.8f, false}, &SwordAttack},
    {{P::StrikeAnims[0], RBLGetStrikeDef(0).EndTime, false}, &Jab},
    {{P::StrikeAnims[1], RBLGetStrikeDef(1).EndTime, false}, &Cross},
    {{P::StrikeAnims[2], RBLGetStrikeDef(2).EndTime, false}, &Hook},
    {{P::StrikeAnims[3], RBLGetStrikeDef(3).EndTime, false}, &FrontKick},
    {{P::StrikeAnims[4], RBLGetStrikeDef(4).EndTime, false}, &RoundKick},
    {{P::StrikeAnims[5], RBLGetStrikeDef(5).EndTime, false}, &JumpKick},
    // armed fighters (a move's clip is as long as the move)
    {{P::ArmedLoopAnims[0], 0.6f, true}, &ArmedRun},
    {{P::ArmedLoopAnims[1], 0.7f, true}, &ArmedCharge},
    {{P::ArmedLoopAnims[2], 1.1f, true}, &ArmedWalk},
    {{P::ArmedLoopAnims[3], 1.2f, true}, &ArmedGuard},
    {{P::ArmedLoopAnims[4], 2.0f, true}, &ArmedStand},
    {{P::ArmedLoopAnims[5], 0.6f, true}, &ArmedRun},
    {{P::ArmedLoopAnims[6], 0.7f, true}, &ArmedCharge},
    {{P::ArmedLoopAnims[7], 1.1f, true}, &ArmedWalk},
    {{P::ArmedLoopAnims[8], 1.2f, true}, &ArmedGuard},
    {{P::ArmedLoopAnims[9], 2.0f, true}, &ArmedStand},
    {{P::ArmedMoveAnims[0], 1.47f, false}, &SwordOverhead},
    {{P::ArmedMoveAnims[1], 1.47f, false}, &SwordDiagonal},
    {{P::ArmedMoveAnims[2], 1.53f, false}, &SwordSide},
    {{P::ArmedMoveAnims[3], 1.73f, false}, &SwordLunge},
    {{P::ArmedMoveAnims[4], 1.53f, false}, &BatSwing},
    {{P::ArmedMoveAnims[5], 1.53f, false}, &BatSmash},
    {{P::ArmedMoveAnims[6], 1.47f, false}, &BatBackhand},
    // blocked strikes
    {{P::BlockedAnims[0], 0.7f, false}, &BlockedPunch},
    {{P::BlockedAnims[1], 0.8f, false}, &BlockedKick},
    // human shields
    {{P::ShieldHoldAnim, 1.0f, true}, &ShieldHold},
    {{P::HostageHeldAnim, 1.0f, true}, &HostageHeld},
    {{P::HostageCowerAnim, 1.5f, true}, &HostageCower},
};
} // namespace

// Hands out a plain array without the recipes. The array belongs to this function and lasts until
// the program ends, so callers must not free it.
const FRBLCastClip* RBLGetCastClips(size_t& OutCount)
{
    // Copied from Rows on the first call and reused after that. Some row lengths come from
    // function calls, so Rows may be filled only at program start; another file's static
    // initialiser should not call this, or it could copy an unfilled table.
    static const std::vector<FRBLCastClip> Clips = []
    {
        std::vector<FRBLCastClip> Out;
        for (const FRow& Row : Rows)
        {
            Out.push_back(Row.Clip);
        }
        return Out;
    }();
    OutCount = Clips.size();
    return Clips.data();
}

float RBLGetCastClipLength(const char* Path)
{
    for (const FRow& Row : Rows)
    {
        // Tests for null before strcmp, so a null path gives 0 like an unknown one. The match is
        // exact, including case.
        if (Path && std::strcmp(Row.Clip.Path, Path) == 0)
        {
            return Row.Clip.Length;
        }
    }
    return 0.f;
}

// Has to run before FitGunHand in RBLCastStandIns.cpp looks for the aim clip; without that clip
// the hand socket keeps its old rotation.
void RBLRegisterCastClips()
{
    for (const FRow& Row : Rows)
    {
        // A path whose asset cannot be created is skipped and the rest still register. The recipe
        // runs only after the asset exists, and its key poses are discarded once Build has copied
        // them into the clip.
        if (UAnimSequence* Clip = FAssetRegistry::CreateAsset<UAnimSequence>(Row.Clip.Path))
        {
            Build(*Clip, Row.Clip.Length, Row.Recipe());
        }
    }
}
