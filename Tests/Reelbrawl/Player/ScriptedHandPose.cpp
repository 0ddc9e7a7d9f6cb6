/*
 * Builds the joint positions of a hand in a chosen pose, for tests that feed hand tracking.
 * RBLScriptedHandJoints starts from an open right hand, overwrites the joints that the pose bends,
 * mirrors the result for a left hand and only then places it with the frame. That frame can come
 * from RBLHandFrame, and RBLTrackedHandState wraps the finished joints as a tracked state.
 */
#include "ScriptedHandPose.h"

#include "Core/Matrix.h"

namespace
{
// The open right hand (cm, hand frame).
constexpr double OpenHand[XRHandJointCount][3] = {
    {4.5, 0.0, -1.0},                                                                                 // palm
    {0.0, 0.0, 0.0},                                                                                  // wrist
    {1.6, -2.2, -1.2}, {4.8, -4.8, -2.8}, {7.4, -5.9, -4.5},  {9.3, -7.3, -6.0},                      // thumb
    {1.0, -1.5, 0.0},  {8.6, -2.4, 0.0},  {12.8, -2.4, -0.3}, {15.3, -2.4, -0.5}, {17.4, -2.4, -0.7}, // index
    {1.0, 0.0, 0.0},   {9.0, 0.0, 0.0},   {13.6, 0.0, -0.3},  {16.5, 0.0, -0.5},  {18.7, 0.0, -0.7},  // middle
    {1.0, 1.3, 0.0},   {8.6, 1.9, 0.0},   {12.8, 2.0, -0.3},  {15.5, 2.1, -0.5},  {17.5, 2.2, -0.7},  // ring
    {1.0, 2.5, 0.0},   {7.8, 3.8, 0.0},   {11.2, 4.1, -0.3},  {13.2, 4.3, -0.5},  {14.9, 4.4, -0.7},  // little
};

// Index follows the order of the OpenHand table: 0 palm, 1 wrist, 2-5 thumb, 6-10 index, 11-15
// middle, 16-20 ring, 21-25 little, with the tip last in each finger. It must stay within 0 to 25,
// as nothing checks it.
void Set(FRBLHandJoints& J, int32_t Index, double X, double Y, double Z)
{
    J[static_cast<size_t>(Index)] = FVector(X, Y, Z);
}

// The index finger bent down toward the palm, its tip at the returned point.
FVector CurlIndex(FRBLHandJoints& J)
{
    Set(J, 8, 12.3, -2.6, -1.8);
    Set(J, 9, 13.4, -2.8, -3.9);
    Set(J, 10, 11.2, -3.0, -5.3);
    return J[10];
}
} // namespace

FRBLHandJoints RBLScriptedHandJoints(EScriptedHandPose Pose, bool bLeft, const FTransform& Frame)
{
    FRBLHandJoints J;
    for (int32_t i = 0; i < XRHandJointCount; ++i)
    {
        Set(J, i, OpenHand[i][0], OpenHand[i][1], OpenHand[i][2]);
    }
    switch (Pose)
    {
    case EScriptedHandPose::Open:
        break;
    case EScriptedHandPose::Pinch:
    case EScriptedHandPose::LoosePinch:
    case EScriptedHandPose::WidePinch:
    {
        Set(J, 8, 12.4, -2.6, -1.4);
        Set(J, 9, 14.2, -2.8, -2.8);
        const FVector Tip(14.6, -3.0, -4.4);
        J[10] = Tip;
        const double Gap = Pose == EScriptedHandPose::Pinch ? 0.6 : (Pose == EScriptedHandPose::LoosePinch ? 3.0 : 4.5);
        Set(J, 4, 10.4, -4.6, -4.2);
        // The thumb tip is moved from the index tip along X alone, so their distance is exactly
        // Gap: for Pinch it lies at X 14.6 - 0.6 = 14.0.
        J[5] = Tip + FVector(-Gap, 0.0, 0.0);
        break;
    }
    case EScriptedHandPose::Fist:
        CurlIndex(J);
        // The first two joints of each finger keep their open-hand places; only the outer three
        // fold in.
        Set(J, 13, 11.5, 0.0, -2.5);
        Set(J, 14, 9.5, 0.2, -4.5);
        Set(J, 15, 6.0, 0.0, -4.0);
        Set(J, 18, 11.0, 1.9, -2.5);
        Set(J, 19, 9.0, 1.9, -4.5);
        Set(J, 20, 6.0, 1.8, -4.0);
        Set(J, 23, 10.0, 3.8, -2.2);
        Set(J, 24, 8.0, 3.6, -3.9);
        Set(J, 25, 5.8, 3.2, -3.5);
        break;
    case EScriptedHandPose::IndexCurl:
        CurlIndex(J);
        break;
    }
    for (FVector& P : J)
    {
        if (bLeft)
        {
            // Mirrored while still in the hand's own frame, where Y runs across the knuckles.
            // After the transform the same flip would mirror the hand through the world's XZ plane
            // instead.
            P.Y = -P.Y;
        }
        P = Frame.TransformPosition(P);
    }
    return J;
}

FTransform RBLHandFrame(const FVector& Wrist, const FVector& Forward, const FVector& Back)
{
    // Forward is kept exactly, while Back only settles the roll about it, so Back need not be
    // quite perpendicular.
    return FTransform(FRotationMatrix::MakeFromXZ(Forward.GetSafeNormal(), Back.GetSafeNormal()).ToQuat(), Wrist,
                      FVector::OneVector);
}

FXRHandTrackingState RBLTrackedHandState(const FRBLHandJoints& Joints)
{
    FXRHandTrackingState State;
    State.bValid = true;
    State.TrackingStatus = ETrackingStatus::Tracked;
    for (int32_t i = 0; i < XRHandJointCount; ++i)
    {
        State.Positions[static_cast<size_t>(i)] = Joints[static_cast<size_t>(i)];
        State.Rotations[static_cast<size_t>(i)] = FQuat::Identity;
        State.Radii[static_cast<size_t>(i)] = 1.f;
    }
    return State;
}
