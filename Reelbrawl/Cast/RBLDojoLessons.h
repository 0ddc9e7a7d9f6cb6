#pragma once

#include "Cast/RBLGrabMove.h"

#include <cstdint>
#include <string>

// The dojo trainer's curriculum: nine grab moves, seven strike kinds and two combinations, in
// teaching order, and the rules that read it. The table is fixed: the rules below name lessons by
// their number (the low lessons, the two combinations, the body punch's longer pause).
//
// Strike kinds are the ones a punched enemy reports: 1 straight, 2 uppercut, 3 hook, 4 arm, 5 leg,
// 6 body punch, 7 chest; 0 is none.
struct FRBLDojoLesson
{
    const char* Name;
    ERBLGrabMove GrabMove; // None for strike lessons
    int32_t StrikeKind;    // 0 for grab lessons
    const char* Bone;      // the target bone, right side
    const char* LessonText;
};

inline constexpr int32_t RBLDojoLessonCount = 18;
// How far RAISE LOW TARGETS lifts the partner in the low lessons, cm.
inline constexpr float RBLDojoRaiseHeight = 55.f;

// The lesson of an index (indices outside 0..17 read lesson 0).
const FRBLDojoLesson& RBLGetDojoLesson(int32_t Lesson);

// The move the lesson wants now: the head lock in the second part of BODY + SHIELD.
ERBLGrabMove RBLDojoExpectedGrabMove(int32_t Lesson, int32_t Stage);
// The strike the lesson wants now: the uppercut after the body hit of BODY + UPPERCUT, none after
// the body hit of BODY + SHIELD.
int32_t RBLDojoExpectedStrike(int32_t Lesson, int32_t Stage);
bool RBLDojoIsCombination(int32_t Lesson);
// Lessons with a target on either side of the body (the left one is the second marker).
bool RBLDojoIsTwoSided(int32_t Lesson);
// The partner's lift for the lesson: RBLDojoRaiseHeight in a low lesson with the targets raised.
float RBLDojoRaise(bool bRaisedTargets, int32_t Lesson);
// The bone's left twin ("calf_r" -> "calf_l"); other names unchanged.
std::string RBLDojoLeftBone(const std::string& Bone);
// Lessons learned among bits 0..17.
int32_t RBLDojoLearnedCount(uint32_t LearnedMask);

// ---- the board's texts ----
std::string RBLDojoHeadingText(int32_t Lesson);
std::string RBLDojoProgressText(uint32_t LearnedMask, int32_t Lesson);
// A row of the lesson list ("03 ARM BAR *" once learned).
std::string RBLDojoListText(int32_t Lesson, uint32_t LearnedMask);
// The RAISE LOW TARGETS button's label.
const char* RBLDojoRaiseLabel(bool bRaisedTargets);

// ---- the coaching lines ----
namespace RBLDojoCoaching
{
inline constexpr const char* GrabFound = "GRAB FOUND\nKeep the marked hold while the animation plays.";
inline constexpr const char* WrongGrab =
    "Different grab detected. Let the move finish.\nRelease your grip, then try the marked point again.";
inline constexpr const char* BodyHitUppercut =
    "BODY HIT - NOW UPPERCUT\nKeep GRIP closed. Punch UP into the lowered chin.\nFollow the moving head marker.";
inline constexpr const char* BodyHitShield = "BODY HIT - NOW SHIELD\nRelease GRIP, touch the lowered head, then "
                                             "GRIP.\nKeep holding to move the shield with your hand.";
inline constexpr const char* WrongStrike = "Different strike detected.\nFollow the marked target and direction; retry "
                                           "shortly.";
inline constexpr const char* MoveComplete =
    "MOVE COMPLETE\nPartner resets for another try.\nChoose NEXT when you are ready.";
inline constexpr const char* BodyPunchComplete = "BODY PUNCH COMPLETE\nTry an uppercut, a second body hit, or open "
                                                 "then GRIP the head.\nLessons 17 / 18 guide the two combinations.";
inline constexpr const char* OpeningEnded =
    "The opening ended. Partner resets shortly.\nFollow the body punch while the head is still lowered.";
inline constexpr const char* HeadLockHeld = "HEAD LOCK HELD\nOpen your hand / release GRIP to finish.";
inline constexpr const char* HeadLockFound = "HEAD LOCK FOUND\nKeep GRIP held for a moment.";
inline constexpr const char* WristHeld = "WRIST LOCK HELD - YOU CONTROL HIM\nKeep GRIP held. Extend to your "
                                         "grabbing-hand side\npast shoulder width to throw.";
inline constexpr const char* WristReleased = "WRIST RELEASED - TRY AGAIN\nHold GRIP and extend sideways to throw.";
inline constexpr const char* TryAgain =
    "Try again at the marked point.\nFor HEAD LOCK, hold for a moment before releasing.";
inline constexpr const char* PartnerDown = "Partner reset shortly.\nUse the marked point for this lesson.";
} // namespace RBLDojoCoaching
