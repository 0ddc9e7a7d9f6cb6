/*
 * Boils an export's frame records down to shots and divides the movie into clips a service will
 * take. RBLBuildCinemaShots groups the records by camera; RBLPlanCinemaClips walks the frames and
 * asks RBLShouldStartClip where to cut, with shot starts as the favoured places. RBLClipTrimArgs
 * gives the ffmpeg arguments that cut one clip out. The view helpers judge where a world point
 * falls in a camera's picture.
 */
#include "Cinema/RBLCinemaShots.h"

#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>

float RBLViewHalfExtent(float FovDegrees)
{
    // The factor is pi / 360, so this is the tangent of half the angle: 90 degrees gives 1. The
    // clamp keeps it finite and above zero.
    return std::tan(std::clamp(FovDegrees, 5.0f, 170.0f) * 0.008726646f);
}

namespace
{
bool LocalInView(const FVector& L, float G)
{
    // X is the distance ahead and G * X half the picture's width there; 0.5625 is 9/16 for the
    // height. With G 1 and X 200, Y must stay below 190 and Z below about 107.
    return L.X > 30.0 && std::abs(L.Y) < 0.95 * G * L.X && std::abs(L.Z) < 0.95 * 0.5625 * G * L.X;
}
} // namespace

bool RBLIsInView(const FRBLCameraView& View, const FVector& WorldPoint)
{
    return LocalInView(View.Transform.InverseTransformPositionNoScale(WorldPoint), RBLViewHalfExtent(View.Fov));
}

float RBLLeadSize(const FRBLCameraView& View, const FVector& WorldPoint)
{
    const float G = RBLViewHalfExtent(View.Fov);
    const FVector L = View.Transform.InverseTransformPositionNoScale(WorldPoint);
    if (!LocalInView(L, G))
    {
        return 0.0f;
    }
    const double X = L.X;
    // Off runs from 0 at the centre towards 0.95 at the edge. LocalInView has already ruled out X
    // near zero, which the divisions need.
    const double Off = std::max(std::abs(L.Z) / (0.5625 * G * X), std::abs(L.Y) / (G * X));
    return static_cast<float>(std::clamp(1.0 - Off, 0.0, 1.0) * std::clamp(260.0 * G / X, 0.0, 1.0));
}

void RBLShiftFrameFacts(std::vector<FRBLExportFrameFacts>& Records)
{
    // Runs backwards so each record is copied before it is overwritten: A, B, C becomes A, A, B.
    for (size_t K = Records.size(); K-- > 1;)
    {
        Records[K] = Records[K - 1];
    }
}

std::vector<FRBLCinemaShot> RBLBuildCinemaShots(const std::vector<FRBLExportFrameFacts>& Records,
                                                const std::vector<FRBLShotCamera>& Cameras)
{
    std::vector<FRBLCinemaShot> Shots;
    const int32_t Frames = static_cast<int32_t>(Records.size());
    for (int32_t First = 0; First < Frames;)
    {
        int32_t End = First + 1;
        while (End < Frames && Records[End].Camera == Records[First].Camera)
        {
            ++End;
        }
        FRBLCinemaShot Shot;
        Shot.first = First;
        Shot.end = End;
        Shot.speed = Records[First].Speed;
        const int32_t Camera = Records[First].Camera;
        if (Camera >= 0 && Camera < static_cast<int32_t>(Cameras.size()) && Cameras[Camera].bExists)
        {
            const FRBLShotCamera& C = Cameras[Camera];
            Shot.camera = C.bDrone ? std::string("DRONE") : C.Name;
            Shot.drone = C.bDrone;
            Shot.fov = C.Fov;
            Shot.handheld = C.bHandheld;
            Shot.pushIn = C.bPushIn;
        }
        int32_t Visible = 0;
        float SizeSum = 0.0f;
        Shot.attackers = -1;
        for (int32_t K = First; K < End; ++K)
        {
            Shot.speed = std::min(Shot.speed, Records[K].Speed);
            Shot.attackers = std::max(Shot.attackers, Records[K].Attackers);
            Visible += Records[K].bLeadVisible ? 1 : 0;
            SizeSum += Records[K].LeadSize;
        }
        const int32_t Count = End - First;
        // The lead counts when visible in at least a third of the frames (10 frames need 4), or
        // when no frame had an attacker count.
        Shot.hero = Shot.attackers < 0 || 3 * Visible >= Count;
        Shot.heroSize = SizeSum / static_cast<float>(std::max(Count, 1));
        Shots.push_back(Shot);
        First = End;
    }
    return Shots;
}

bool RBLShouldStartClip(const FRBLServiceLimits& Limits, int32_t Fps, int32_t TotalFrames, int32_t ClipFirst,
                        int32_t Frame, bool bNewShot)
{
    // Half a second of margin keeps clips off the service's exact limits. At 30 fps Runway's 2 to
    // 20 seconds become 75 to 585 frames.
    const int32_t Margin = std::max(1, Fps / 2);
    const int32_t MinLen = static_cast<int32_t>(std::ceil(Fps * Limits.MinClipSeconds)) + Margin;
    const int32_t MaxLen = static_cast<int32_t>(std::floor(Fps * Limits.MaxClipSeconds)) - Margin;
    const int32_t Length = Frame - ClipFirst;
    if (TotalFrames <= MaxLen || Length < MinLen || TotalFrames - Frame < MinLen)
    {
        return false;
    }
    if (bNewShot)
    {
        const int32_t Preferred = static_cast<int32_t>(std::floor(Fps * Limits.PreferredMinSeconds + 0.5f));
        return Length >= std::min(Preferred, MaxLen / 2);
    }
    // Without a shot change the cut comes early, at 510 in that example, so a tail too short to
    // stand alone (up to 74 frames) still fits: 584 at most.
    return Length >= MaxLen - MinLen;
}

std::vector<FRBLCinemaClip> RBLPlanCinemaClips(const FRBLServiceLimits& Limits, int32_t Fps, int32_t TotalFrames,
                                               const std::vector<int32_t>& ShotStarts)
{
    std::vector<FRBLCinemaClip> Clips;
    if (TotalFrames <= 0)
    {
        return Clips;
    }
    Clips.push_back({0, TotalFrames, "clip00.mp4"});
    size_t NextShot = 0;
    for (int32_t F = 1; F < TotalFrames; ++F)
    {
        bool bNewShot = false;
        // ShotStarts must ascend. A start at 0 is passed over without counting as a change.
        while (NextShot < ShotStarts.size() && ShotStarts[NextShot] <= F)
        {
            bNewShot = bNewShot || ShotStarts[NextShot] == F;
            ++NextShot;
        }
        if (Clips.size() < 32 && RBLShouldStartClip(Limits, Fps, TotalFrames, Clips.back().first, F, bNewShot))
        {
            // The newest clip runs to the end until a cut shortens it, so the list tiles the movie
            // as RBLReadCinemaScene demands.
            Clips.back().end = F;
            Clips.push_back({F, TotalFrames, FStringUtil::Printf("clip%02d.mp4", static_cast<int32_t>(Clips.size()))});
        }
    }
    return Clips;
}

std::vector<std::string> RBLClipTrimArgs(const std::string& Movie, const FRBLCinemaClip& Clip, int32_t Fps,
                                         const std::string& Output)
{
    // Video is cut by frame and sound by seconds, so Fps must not be zero: frames 300 to 450 at 30
    // fps are 10 to 15 seconds.
    const double Start = static_cast<double>(Clip.first) / Fps;
    const double End = static_cast<double>(Clip.end) / Fps;
    return {
        "-y",        "-nostdin",
        "-loglevel", "error",
        "-i",        Movie,
        "-vf",       FStringUtil::Printf("trim=start_frame=%d:end_frame=%d,setpts=PTS-STARTPTS", Clip.first, Clip.end),
        "-af",       FStringUtil::Printf("atrim=start=%.4f:end=%.4f,asetpts=PTS-STARTPTS", Start, End),
        "-r",        std::to_string(Fps),
        "-c:v",      "libx264",
        "-preset",   "veryfast",
        "-crf",      "16",
        "-pix_fmt",  "yuv420p",
        "-c:a",      "aac",
        "-b:a",      "160k",
        "-movflags", "+faststart",
        Output};
}
