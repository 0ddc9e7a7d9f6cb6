// The export's shot analysis: what a camera sees and how well it frames the lead, shots from the
// frame records, the clip spans of the encoder-less mode and the encoder's trim of one span.
#include "Cinema/RBLCinemaShots.h"

#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// With the identity transform the camera looks along +X, with Y to the side and Z up, so test
// points can be written directly as distance, side offset and height.
FRBLCameraView CameraAtOrigin(float Fov = 62.0f)
{
    FRBLCameraView View;
    View.Transform = FTransform::Identity;
    View.Fov = Fov;
    return View;
}
} // namespace

TEST(CinemaShots, TheLeadIsFramedByDistanceAndCentring)
{
    const FRBLCameraView View = CameraAtOrigin();
    struct FCase
    {
        FVector Point;
        bool bInView;
        float Size;
    };
    // Half the picture's width at distance 1, the tangent of half the field of view. For 62
    // degrees it is about 0.6, so at 400 cm the side edge is about 240 cm out.
    const float G = RBLViewHalfExtent(62.0f);
    // A centred lead has size 156 divided by the distance, at most 1, hence 0.5 at 312 cm. Off
    // centre it shrinks towards the edge: at 400 cm and 0.94 of the half width it is 0.39 times
    // 0.06, or 0.0234. The half height is 0.5625 of the half width, as in a 16:9 picture.
    const FCase Cases[] = {
        {FVector(156.0, 0.0, 0.0), true, 1.0f},
        {FVector(312.0, 0.0, 0.0), true, 0.5f},
        {FVector(25.0, 0.0, 0.0), false, 0.0f},                        // nearer than 30 cm
        {FVector(-200.0, 0.0, 0.0), false, 0.0f},                      // behind
        {FVector(400.0, 0.96 * G * 400.0, 0.0), false, 0.0f},          // past the side
        {FVector(400.0, 0.0, 0.96 * 0.5625 * G * 400.0), false, 0.0f}, // past the top
        {FVector(400.0, 0.94 * G * 400.0, 0.0), true, 0.0234f},        // near the edge: nearly 0
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(RBLIsInView(View, C.Point), C.bInView) << C.Point.X << " " << C.Point.Y << " " << C.Point.Z;
        EXPECT_NEAR(RBLLeadSize(View, C.Point), C.Size, 0.01f) << C.Point.X << " " << C.Point.Y;
    }
    FRBLCameraView Turned = View;
    // A yaw of 90 degrees points the camera along +Y, so the point that was straight ahead is now
    // at its side.
    Turned.Transform = FTransform(FRotator(0.0, 90.0, 0.0), FVector(0.0, 0.0, 0.0));
    EXPECT_TRUE(RBLIsInView(Turned, FVector(0.0, 300.0, 0.0))) << "the view turns with the camera";
    EXPECT_FALSE(RBLIsInView(Turned, FVector(300.0, 0.0, 0.0)));
    EXPECT_NEAR(RBLViewHalfExtent(1.0f), RBLViewHalfExtent(5.0f), 1e-6f) << "the field of view is clamped";
}

TEST(CinemaShots, RecordsShiftOnceAndShotsFollowTheLiveCamera)
{
    std::vector<FRBLExportFrameFacts> Records(7);
    // After the shift these read 0 0 0 0 1 1 0, which gives the shots 0..4, 4..6 and 6..7 checked
    // below.
    const int32_t Cameras[] = {0, 0, 0, 1, 1, 0, 0};
    for (int32_t K = 0; K < 7; ++K)
    {
        Records[K].Time = K / 30.0f;
        Records[K].Camera = Cameras[K];
        Records[K].Speed = K == 1 ? 0.25f : 1.0f;
        // -1 marks a record that was not measured. After the shift, records 0 to 3 hold -1 and
        // records 4 to 6 hold 3, 4 and 5, so the whole first shot is unmeasured.
        Records[K].Attackers = K < 3 ? -1 : K;
        Records[K].bLeadVisible = K == 4;
        Records[K].LeadSize = K == 4 ? 0.6f : 0.0f;
    }
    // Has to run before the shots are built, because it moves the cuts: without it the first shot
    // would end at 3 instead of 4.
    RBLShiftFrameFacts(Records);
    EXPECT_EQ(Records[0].Camera, 0) << "record 0 keeps its own";
    EXPECT_EQ(Records[4].Camera, 1);
    EXPECT_EQ(Records[5].Camera, 1) << "a record takes the one before it";
    EXPECT_EQ(Records[2].Speed, 0.25f);

    // The position in this vector is the camera number used in the records.
    std::vector<FRBLShotCamera> Rig(2);
    Rig[0].bExists = true;
    Rig[0].Name = "MASTER";
    Rig[0].Fov = 50.0f;
    Rig[0].bHandheld = true;
    Rig[1].bExists = true;
    Rig[1].Name = "WIDE";
    Rig[1].bDrone = true;
    const std::vector<FRBLCinemaShot> Shots = RBLBuildCinemaShots(Records, Rig);
    ASSERT_EQ(Shots.size(), 3u);
    EXPECT_EQ(Shots[0].first, 0);
    EXPECT_EQ(Shots[0].end, 4);
    EXPECT_EQ(Shots[0].camera, "MASTER");
    EXPECT_EQ(Shots[0].fov, 50.0f);
    EXPECT_TRUE(Shots[0].handheld);
    EXPECT_EQ(Shots[0].speed, 0.25f) << "the slowest speed inside the shot";
    EXPECT_EQ(Shots[0].attackers, -1);
    EXPECT_TRUE(Shots[0].hero) << "a shot that could not be judged counts the lead in it";
    // The drone flag replaces the rig's own name, which was "WIDE".
    EXPECT_EQ(Shots[1].camera, "DRONE");
    EXPECT_TRUE(Shots[1].drone);
    EXPECT_EQ(Shots[1].end, 6);
    EXPECT_EQ(Shots[1].attackers, 4) << "the most seen in one frame";
    EXPECT_TRUE(Shots[1].hero) << "seen in one of two records";
    // The average over the shot's records, counting those where the lead is not seen: 0.6 and 0
    // give 0.3.
    EXPECT_NEAR(Shots[1].heroSize, 0.3f, 1e-6f);
    EXPECT_EQ(Shots[2].first, 6);
    EXPECT_EQ(Shots[2].end, 7);
    EXPECT_EQ(Shots[2].attackers, 5);
    EXPECT_FALSE(Shots[2].hero) << "measured and the lead never seen";

    std::vector<FRBLExportFrameFacts> Unmeasured(3);
    // The records keep their default camera 0 while the rig is empty, so the index must be checked
    // before the rig is read.
    const std::vector<FRBLCinemaShot> Gone = RBLBuildCinemaShots(Unmeasured, {});
    ASSERT_EQ(Gone.size(), 1u);
    EXPECT_EQ(Gone[0].attackers, -1);
    EXPECT_TRUE(Gone[0].hero) << "a shot that could not be judged counts the lead in it";
    EXPECT_EQ(Gone[0].camera, "") << "a camera that is gone gives the defaults";

    std::vector<FRBLExportFrameFacts> NoCamera(2);
    NoCamera[0].Camera = NoCamera[1].Camera = -1;
    std::vector<FRBLShotCamera> OneCamera(1);
    OneCamera[0].bExists = true;
    OneCamera[0].Name = "MASTER";
    const std::vector<FRBLCinemaShot> Unnamed = RBLBuildCinemaShots(NoCamera, OneCamera);
    ASSERT_EQ(Unnamed.size(), 1u);
    EXPECT_EQ(Unnamed[0].camera, "") << "no camera index gives the defaults";
}

TEST(CinemaShots, ClipSpansOfTheEncoderLessMode)
{
    const FRBLServiceLimits Runway(ERBLCinemaService::Runway);
    // Runway at 30 fps: MinLen 75, MaxLen 585; one long shot.
    const std::vector<FRBLCinemaClip> Long = RBLPlanCinemaClips(Runway, 30, 1848, {0});
    ASSERT_EQ(Long.size(), 4u);
    // Without cuts a clip ends 75 frames before the longest length, 585 - 75 = 510, which always
    // leaves room for a valid next clip. The last one here has 318 frames.
    const int32_t Starts[] = {0, 510, 1020, 1530};
    for (size_t I = 0; I < Long.size(); ++I)
    {
        EXPECT_EQ(Long[I].first, Starts[I]);
        EXPECT_EQ(Long[I].end, I + 1 < Long.size() ? Starts[I + 1] : 1848);
        EXPECT_EQ(Long[I].file, FStringUtil::Printf("clip%02d.mp4", static_cast<int32_t>(I)));
    }
    EXPECT_EQ(RBLPlanCinemaClips(Runway, 30, 585, {0, 100, 300}).size(), 1u) << "a movie that fits one clip";
    // A new shot starts a clip once the clip has its preferred length (or half the longest).
    const std::vector<FRBLCinemaClip> Cut = RBLPlanCinemaClips(Runway, 30, 1200, {0, 200, 320});
    ASSERT_GE(Cut.size(), 2u);
    EXPECT_EQ(Cut[1].first, 320) << "200 is too soon, 320 is past min(300, 292)";
    // Frame 1150 is well past 510, but only 50 of the 1200 frames would remain, fewer than the 75
    // a clip needs.
    EXPECT_FALSE(RBLShouldStartClip(Runway, 30, 1200, 0, 1150, false)) << "too little left after it";
    EXPECT_EQ(RBLPlanCinemaClips(Runway, 30, 0, {}).size(), 0u);
    // At most 32 clips: the last one takes the rest of a very long movie.
    const std::vector<FRBLCinemaClip> Many = RBLPlanCinemaClips(Runway, 30, 20000, {0});
    // Steps of 510 would need 40 clips. The cap goes before the length limit, so the last clip
    // runs from 15810 to 20000, which is 4190 frames against the usual 585.
    ASSERT_EQ(Many.size(), 32u);
    EXPECT_EQ(Many[31].first, 31 * 510);
    EXPECT_EQ(Many[31].end, 20000);
}

TEST(CinemaShots, ATrimCutsExactlyItsSpan)
{
    const FRBLCinemaClip Clip{510, 1020, "clip01.mp4"};
    const std::vector<std::string> Args = RBLClipTrimArgs("/s/Scene.clean.mp4", Clip, 30, "/s/Scene.clip01.mp4");
    const std::string Joined = FStringUtil::Join(Args, " ");
    // The picture is cut by frame number and the sound by seconds: 510 / 30 = 17 and 1020 / 30 =
    // 34. Both ends are exclusive, like the clip's own end. Resetting the timestamps makes the
    // clip start at time 0 instead of 17 s.
    EXPECT_NE(Joined.find("-i /s/Scene.clean.mp4 -vf trim=start_frame=510:end_frame=1020,setpts=PTS-STARTPTS -af "
                          "atrim=start=17.0000:end=34.0000,asetpts=PTS-STARTPTS"),
              std::string::npos)
        << Joined;
    EXPECT_EQ(Args.back(), "/s/Scene.clip01.mp4");
    // Makes ffmpeg overwrite an existing output without asking, so that a repeated export does not
    // wait for an answer.
    EXPECT_EQ(Args.front(), "-y");
}

// The judgement's edges: the clamped field of view, the 30 cm near limit and the 95 % frame edges
// (strict), and how the lead's size falls with distance and with an offset from the centre.
TEST(CinemaShots, TheFramingEdgesAreExact)
{
    // The factor is half a degree in radians, so 5 degrees give the tangent of 2.5. At the other
    // end 180 counts as 170, since the tangent has no finite value at 90 degrees.
    EXPECT_FLOAT_EQ(RBLViewHalfExtent(1.0f), std::tan(5.0f * 0.008726646f));
    EXPECT_FLOAT_EQ(RBLViewHalfExtent(180.0f), std::tan(170.0f * 0.008726646f));
    const FRBLCameraView View = CameraAtOrigin();
    const double G = RBLViewHalfExtent(62.0f);
    EXPECT_FALSE(RBLIsInView(View, FVector(30.0, 0.0, 0.0))) << "30 cm is too near";
    EXPECT_TRUE(RBLIsInView(View, FVector(30.01, 0.0, 0.0)));
    EXPECT_FALSE(RBLIsInView(View, FVector(400.0, 0.95 * G * 400.0, 0.0))) << "on the side edge is out";
    EXPECT_TRUE(RBLIsInView(View, FVector(400.0, 0.9499 * G * 400.0, 0.0)));
    EXPECT_FALSE(RBLIsInView(View, FVector(400.0, 0.0, 0.95 * 0.5625 * G * 400.0))) << "on the top edge is out";
    EXPECT_TRUE(RBLIsInView(View, FVector(400.0, 0.0, 0.9499 * 0.5625 * G * 400.0)));
    EXPECT_NEAR(RBLLeadSize(View, FVector(100.0, 0.0, 0.0)), 1.0f, 1e-5f) << "near and centred: whole";
    // At 100 cm the plain size would be 1.56. It is capped to 1 before the offset halves it; the
    // other order would give 0.78 here.
    EXPECT_NEAR(RBLLeadSize(View, FVector(100.0, 0.0, 0.5 * 0.5625 * G * 100.0)), 0.5f, 1e-4f) << "half way up";
    EXPECT_NEAR(RBLLeadSize(View, FVector(100.0, 0.5 * G * 100.0, 0.0)), 0.5f, 1e-4f) << "half way out";
}

TEST(CinemaShots, AShotKeepsItsHeroOnlyWhenTheLeadIsSeenInAThirdOfIt)
{
    struct FCase
    {
        int32_t Frames;
        int32_t Visible;
        int32_t Attackers;
        bool bHero;
    };
    // Exactly a third is enough: 1 of 3 and 2 of 6 keep the lead, 1 of 4 does not. With attackers
    // at -1 nothing was measured, so the lead counts as present although no record shows it.
    const FCase Cases[] = {{3, 1, 0, true}, {4, 1, 0, false}, {4, 2, 0, true}, {4, 0, -1, true}, {6, 2, 2, true}};
    std::vector<FRBLShotCamera> Cameras(2);
    Cameras[0].bExists = true;
    Cameras[0].Name = "WIDE";
    // bExists stays at its default, and that, not the missing name, is what makes the camera count
    // as gone.
    Cameras[1].Name = "GONE"; // removed from the rig
    for (const FCase& C : Cases)
    {
        std::vector<FRBLExportFrameFacts> Records(static_cast<size_t>(C.Frames));
        for (int32_t K = 0; K < C.Frames; ++K)
        {
            // One value for all records makes the shot either wholly measured or wholly
            // unmeasured.
            Records[K].Attackers = C.Attackers;
            Records[K].bLeadVisible = K < C.Visible;
        }
        const std::vector<FRBLCinemaShot> Shots = RBLBuildCinemaShots(Records, Cameras);
        ASSERT_EQ(Shots.size(), 1u);
        EXPECT_EQ(Shots[0].hero, C.bHero) << C.Frames << " frames, " << C.Visible << " seen";
        EXPECT_EQ(Shots[0].camera, "WIDE");
    }
    // Three ways to miss the rig: a removed camera, no camera, and the first index past its two
    // entries.
    for (const int32_t Camera : {1, -1, 2})
    {
        std::vector<FRBLExportFrameFacts> Records(2);
        Records[0].Camera = Records[1].Camera = Camera;
        const std::vector<FRBLCinemaShot> Shots = RBLBuildCinemaShots(Records, Cameras);
        ASSERT_EQ(Shots.size(), 1u);
        EXPECT_TRUE(Shots[0].camera.empty()) << "camera " << Camera << " names no camera of the rig";
    }
}

// When a new clip starts (30 fps, the stand-in's 2..20 s with 10 s preferred: a clip is 75 to 585
// frames, a new shot may start one at 292, any frame at 510).
TEST(CinemaShots, AClipStartsOnlyBetweenItsBounds)
{
    const FRBLServiceLimits Mock(ERBLCinemaService::Mock);
    FRBLServiceLimits ShortPreferred = Mock;
    ShortPreferred.MinClipSeconds = 0.5f;       // clips of at least 30 frames
    ShortPreferred.PreferredMinSeconds = 1.48f; // 44.4 frames, rounded to 44
    FRBLServiceLimits OneSecond = Mock;
    OneSecond.PreferredMinSeconds = 1.0f; // a new shot may start a clip at 30: the 75-frame minimum holds
    struct FCase
    {
        // Points at the objects above, which must stay alive as long as the table is used.
        const FRBLServiceLimits* Limits;
        int32_t Total;
        int32_t First;
        int32_t Frame;
        bool bNewShot;
        bool bStarts;
    };
    // Half the longest clip, 585 / 2 = 292, lies below the preferred 300 frames and so decides for
    // a new shot. Frame 1926 of 2000 leaves 74 frames, one too few, while 1925 leaves 75. The rows
    // starting at 1000 show that length is counted from the clip's first frame, not from the start
    // of the movie.
    const FCase Cases[] = {
        {&Mock, 585, 0, 300, true, false},           {&Mock, 586, 0, 300, true, true},   // a scene of one clip
        {&Mock, 2000, 0, 291, true, false},          {&Mock, 2000, 0, 292, true, true},  // at a new shot
        {&Mock, 2000, 0, 509, false, false},         {&Mock, 2000, 0, 510, false, true}, // anywhere
        {&Mock, 2000, 0, 1926, true, false},         {&Mock, 2000, 0, 1925, true, true}, // what is left
        {&OneSecond, 2000, 1000, 1074, true, false}, {&OneSecond, 2000, 1000, 1075, true, true},
        {&ShortPreferred, 2000, 0, 44, true, true},  {&ShortPreferred, 2000, 0, 43, true, false},
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(RBLShouldStartClip(*C.Limits, 30, C.Total, C.First, C.Frame, C.bNewShot), C.bStarts)
            << C.Total << " frames, clip from " << C.First << ", frame " << C.Frame;
    }
}
