/*
 * Answers questions about a lesson from a fixed table of eighteen rows: what to grab or strike,
 * which bone to mark, how high to lift the partner and what the board should say. Nothing here
 * keeps state; the caller passes in the lesson number, the stage of the try and a mask with one
 * bit for each learned lesson. Most answers are read straight from the row, while the combinations
 * override it in their second stage. Lesson numbers count from 0 here and are shown from 1 in the
 * texts.
 */
#include "Cast/RBLDojoLessons.h"

#include "Core/StringUtil.h"

#include <bit>

namespace
{
using M = ERBLGrabMove;

// A row's position is its lesson number and also its bit in the learned mask, so moving or
// inserting a row means changing the numbers tested below and in the trainer. A row has either a
// grab move or a strike kind, with None or 0 for the other. The two combinations hold only their
// first part, the body punch.
constexpr FRBLDojoLesson Lessons[RBLDojoLessonCount] = {
    {"FINGER SNAP", M::FingerSnap, 0, "middle_01_r",
     "Open an empty hand. Touch the finger marker,\nthen press GRIP / close your hand.\nThe game plays the technique "
     "for you."},
    {"WRIST LOCK / THROW", M::WristThrow, 0, "hand_r",
     "Touch a wrist and hold GRIP to control him.\nMove and turn your hand to position him.\nExtend out to your side "
     "to throw; release to let go."},
    {"ARM BAR", M::ArmBar, 0, "lowerarm_r",
     "Open an empty hand. Touch the forearm marker,\nthen press GRIP / close your hand.\nWatch the arm-bar animation "
     "finish."},
    {"HIP TOSS", M::HipToss, 0, "upperarm_r",
     "Open an empty hand. Touch the upper-arm marker,\nthen press GRIP / close your hand.\nLook toward the open mat "
     "for the throw."},
    {"NECK SNAP", M::NeckSnap, 0, "neck_01",
     "Touch the neck marker with an open empty hand.\nPress GRIP / close your hand.\nThe game performs the animated "
     "move."},
    {"HEAD LOCK", M::HeadLock, 0, "head",
     "Touch the marker above the head, then GRIP.\nKeep holding for a moment.\nOpen your hand / release GRIP to "
     "finish."},
    {"TACKLE", M::Tackle, 0, "spine_01",
     "Touch the waist marker with an open empty hand.\nPress GRIP / close your hand.\nThe game performs the "
     "takedown."},
    {"LEG BAR", M::LegBar, 0, "calf_r",
     "Touch either lower-leg marker, then GRIP.\nUse RAISE LOW TARGETS if reaching down is awkward.\nThe game plays "
     "the leg-bar animation."},
    {"FOOT SWEEP", M::FootSweep, 0, "foot_r",
     "Touch either foot marker, then GRIP.\nUse RAISE LOW TARGETS to bring the feet closer.\nNo physical kick is "
     "needed."},
    {"STRAIGHT PUNCH", M::None, 1, "head",
     "Close an empty hand away from the partner.\nMove your fist straight toward the face marker.\nThe arrow shows "
     "the in-game strike direction."},
    {"UPPERCUT", M::None, 2, "head",
     "Close an empty hand before approaching.\nMove your fist upward into the face marker.\nFollow the upward "
     "arrow."},
    {"HOOK / CROSS", M::None, 3, "head",
     "Close an empty hand before approaching.\nMove your fist sideways through the face marker.\nFollow the sideways "
     "arrow."},
    {"BODY PUNCH", M::None, 6, "spine_01",
     "Close an empty hand before approaching.\nPunch the stomach marker. A second hit finishes it.\nKeep your grip "
     "closed so you strike rather than grab."},
    {"CHEST STRIKE", M::None, 7, "spine_03",
     "Close an empty hand before approaching.\nStrike the upper-chest marker.\nKeep your grip closed through the "
     "motion."},
    {"ARM STRIKE", M::None, 4, "lowerarm_r",
     "Close an empty hand before approaching.\nStrike either forearm marker to stagger that arm.\nKeep your grip "
     "closed through the motion."},
    {"LEG STRIKE", M::None, 5, "calf_r",
     "Close an empty hand before approaching.\nStrike either lower-leg marker with your fist.\nRAISE LOW TARGETS "
     "makes this easier to reach."},
    {"BODY + UPPERCUT", M::None, 6, "spine_01",
     "Punch the stomach once with a closed fist.\nThen follow the moving arrow UP into the lowered chin.\nKeep GRIP "
     "closed for both punches."},
    {"BODY + SHIELD", M::None, 6, "spine_01",
     "Punch the stomach once with a closed fist.\nThen open your hand, touch the lowered head and GRIP.\nHold the "
     "shield, then release GRIP to finish."},
};

// Counted from 0, so the board shows these two as 17 and 18, the numbers quoted by the body
// punch's coaching line.
constexpr int32_t BodyUppercut = 16;
constexpr int32_t BodyShield = 17;
} // namespace

const FRBLDojoLesson& RBLGetDojoLesson(int32_t Lesson)
{
    // The range test keeps a bad index from reading past the table. The reference points into
    // static data and stays valid.
    return Lessons[Lesson >= 0 && Lesson < RBLDojoLessonCount ? Lesson : 0];
}

ERBLGrabMove RBLDojoExpectedGrabMove(int32_t Lesson, int32_t Stage)
{
    // In stage 0 the row's None applies, so a head lock before the body hit does not match.
    if (Lesson == BodyShield && Stage == 1)
    {
        return ERBLGrabMove::HeadLock;
    }
    return RBLGetDojoLesson(Lesson).GrabMove;
}

// The row gives the first strike and stage 1 replaces it: lesson 16 wants 6 and then 2, lesson 17
// wants 6 and then 0.
int32_t RBLDojoExpectedStrike(int32_t Lesson, int32_t Stage)
{
    if (Stage == 1 && Lesson == BodyUppercut)
    {
        return 2;
    }
    if (Stage == 1 && Lesson == BodyShield)
    {
        // The second part is a grab, so no real strike kind, 1 to 7, may match here.
        return 0;
    }
    return RBLGetDojoLesson(Lesson).StrikeKind;
}

bool RBLDojoIsCombination(int32_t Lesson)
{
    return Lesson == BodyUppercut || Lesson == BodyShield;
}

bool RBLDojoIsTwoSided(int32_t Lesson)
{
    // These are the finger, wrist, arm and hip moves (0 to 3), the leg bar, the foot sweep, the
    // arm strike and the leg strike.
    return (Lesson >= 0 && Lesson <= 3) || Lesson == 7 || Lesson == 8 || Lesson == 14 || Lesson == 15;
}

float RBLDojoRaise(bool bRaisedTargets, int32_t Lesson)
{
    // Low means the leg bar, the foot sweep and the leg strike. Lesson 8 gives 55 when raised,
    // lesson 14 gives 0 either way.
    return bRaisedTargets && (Lesson == 7 || Lesson == 8 || Lesson == 15) ? RBLDojoRaiseHeight : 0.f;
}

std::string RBLDojoLeftBone(const std::string& Bone)
{
    std::string Left = Bone;
    // The size is tested first because size() - 2 would wrap around on a shorter name.
    if (Left.size() >= 2 && Left.compare(Left.size() - 2, 2, "_r") == 0)
    {
        Left[Left.size() - 1] = 'l';
    }
    return Left;
}

int32_t RBLDojoLearnedCount(uint32_t LearnedMask)
{
    // The mask keeps the low 18 bits, so stray higher bits cannot push the count above the total.
    // Bits 0 and 2 set give 2.
    return std::popcount(LearnedMask & ((1u << RBLDojoLessonCount) - 1u));
}

std::string RBLDojoHeadingText(int32_t Lesson)
{
    return FStringUtil::Printf("1 ON 1  |  %d / %d\n%s", Lesson + 1, RBLDojoLessonCount, RBLGetDojoLesson(Lesson).Name);
}

std::string RBLDojoProgressText(uint32_t LearnedMask, int32_t Lesson)
{
    // The range is tested before the shift, since shifting by a negative or too large amount is
    // undefined.
    const bool bPracticed = Lesson >= 0 && Lesson < RBLDojoLessonCount && (LearnedMask & (1u << Lesson)) != 0;
    return FStringUtil::Printf("%d / %d learned  |  %s", RBLDojoLearnedCount(LearnedMask), RBLDojoLessonCount,
                               bPracticed ? "PRACTICED" : "YOUR TURN");
}

std::string RBLDojoListText(int32_t Lesson, uint32_t LearnedMask)
{
    const bool bLearned = Lesson >= 0 && Lesson < RBLDojoLessonCount && (LearnedMask & (1u << Lesson)) != 0;
    // The number is padded to two digits, so lesson 8 reads "09 FOOT SWEEP".
    return FStringUtil::Printf("%02d %s%s", Lesson + 1, RBLGetDojoLesson(Lesson).Name, bLearned ? " *" : "");
}

const char* RBLDojoRaiseLabel(bool bRaisedTargets)
{
    // When raised the label tells the state, otherwise it names what a press will do.
    return bRaisedTargets ? "LOW TARGETS: RAISED" : "RAISE LOW TARGETS";
}
