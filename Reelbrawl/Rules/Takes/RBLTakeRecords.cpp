/*
 * Moves the plain records of a take through an archive, where one sequence of calls serves loading
 * and saving, so reordering or resizing a field changes the stored form. The version argument
 * decides which fields are present. The film edit first passes its three lists, look and base
 * speed, then checks the indices among them, and reports a bad one through the archive's error
 * state.
 */
#include "Takes/RBLTakeRecords.h"

#include "Takes/RBLTakeArchive.h"

#include "Core/Quat.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

namespace
{
constexpr std::size_t CutBytes = 8;
// Time 4, kind 4, location 3 x 8 and track index 4 make 36; a field added to SerializeEffect must
// be counted here too.
constexpr std::size_t EffectBytes = 36;

void SerializeEffect(FRBLTakeArchive& Ar, FRBLFilmEffect& Effect)
{
    Ar.Float(Effect.Time);
    Ar.Int32(Effect.Kind);
    Ar.Vector(Effect.Location);
    Ar.Int32(Effect.TrackIndex);
    if (Ar.IsLoading())
    {
        // The fired mark is playback state and is not stored, so a loaded effect starts unfired.
        Effect.bFired = 0;
    }
}

// Indices of the edit that name entries of other lists or of the cutting room's tables. Checked on
// both sides, so a payload that names nothing is neither written nor read.
bool AreEditIndicesValid(const FRBLFilmEdit& Edit, std::size_t TrackCount)
{
    if (Edit.Look < 0 || Edit.Look >= RBLTakeLooks)
    {
        return false;
    }
    for (const FRBLFilmCut& Cut : Edit.Cuts)
    {
        if (Cut.Camera < 0)
        {
            return false;
        }
    }
    for (const FRBLFilmEffect& Effect : Edit.Effects)
    {
        // Widening TrackCount to a signed type keeps -1 from comparing as a huge unsigned number.
        // With no tracks, -1 is the one index that passes.
        if (Effect.Kind < 0 || Effect.Kind >= RBLTakeEffectKinds || Effect.TrackIndex < -1 ||
            Effect.TrackIndex >= static_cast<std::int64_t>(TrackCount))
        {
            return false;
        }
    }
    return true;
}
} // namespace

void RBLSerializeLeadSample(FRBLTakeArchive& Ar, FRBLLeadSample& Sample, std::int32_t Version)
{
    Ar.Float(Sample.FilmTime);
    Ar.Float(Sample.TimeScale);
    Ar.Vector(Sample.Head);
    Ar.Float(Sample.ViewYaw);
    for (int Hand = 0; Hand < 2; ++Hand)
    {
        Ar.Vector(Sample.HandLocation[Hand]);
        Ar.Quat(Sample.HandRotation[Hand]);
        Ar.UInt8(Sample.HandWeapon[Hand]);
        if (Version >= 3)
        {
            Ar.UInt8(Sample.HandState[Hand]);
        }
        else if (Ar.IsLoading())
        {
            Sample.HandState[Hand] = 0;
        }
    }
}

void RBLSerializeCameraRecord(FRBLTakeArchive& Ar, FRBLCameraSetup& Setup, std::int32_t Version)
{
    Ar.Quat(Setup.Transform.Rotation);
    Ar.Vector(Setup.Transform.Translation);
    Ar.Vector(Setup.Transform.Scale3D);
    Ar.Float(Setup.FieldOfView);
    Ar.Int32(Setup.FollowMode);
    if (Version < 5)
    {
        // Older records end after 88 bytes; the remaining fields keep the values Setup came in
        // with.
        return;
    }
    Ar.UInt8(Setup.ShotKind);
    if (Ar.IsLoading() && Setup.ShotKind >= 9)
    {
        // Loading turns a shot kind of 9 or more into 0 instead of refusing the take.
        Setup.ShotKind = 0;
    }
    Ar.Int32(Setup.RigMode);
    Ar.Float(Setup.FollowBlend);
    Ar.Float(Setup.ZoomMinFov);
    Ar.Float(Setup.ZoomMaxFov);
    Ar.Float(Setup.ShakeAmount);
    Ar.Float(Setup.PushIn);
    Ar.Float(Setup.OrbitRadius);
    Ar.Float(Setup.OrbitHeight);
    Ar.Float(Setup.OrbitSpeed);
    Ar.Float(Setup.OrbitPhase);
}

void RBLSerializeFilmEdit(FRBLTakeArchive& Ar, FRBLFilmEdit& Edit, std::size_t TrackCount)
{
    Ar.Array(Edit.Cuts, RBLTakeMaxCuts, CutBytes,
             [](FRBLTakeArchive& A, FRBLFilmCut& Cut)
             {
                 A.Float(Cut.Time);
                 A.Int32(Cut.Camera);
             });
    Ar.Array(Edit.SpeedChanges, RBLTakeMaxSpeedChanges, CutBytes,
             [](FRBLTakeArchive& A, FRBLSpeedChange& Change)
             {
                 A.Float(Change.Time);
                 A.Float(Change.Speed);
             });
    Ar.Array(Edit.Effects, RBLTakeMaxEffects, EffectBytes,
             [](FRBLTakeArchive& A, FRBLFilmEffect& E) { SerializeEffect(A, E); });
    Ar.Int32(Edit.Look);
    Ar.Float(Edit.BaseSpeed);
    if (!Ar.IsError() && !AreEditIndicesValid(Edit, TrackCount))
    {
        Ar.SetError();
    }
}
