/*
 * Checks that a recorded take survives being turned into bytes and back, and that damaged or
 * unfitting bytes are refused. SaveTakeToBytes gathers the cache's tracks and the game mode's log,
 * cuts, effects and cameras into one payload; RBLWriteTakeFile wraps that payload with a header
 * and checksum, and LoadTakeFile goes the other way. Most tests compare two CaptureLive snapshots,
 * one from before the load and one from after. A load must either restore the whole take or leave
 * the live one as it was. The helpers below find fields by their place in the payload, so a change
 * to its layout has to be carried over to them.
 */
#include "TakeTestWorld.h"

#include "SceneFlow/RBLGameMode.h"
#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLTakeArchive.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeFile.h"
#include "Takes/RBLTakePayload.h"

#include "World/EngineVersion.h"
#include "World/Material.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/FileUtil.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>

namespace
{
// Overwrites four bytes in place and never grows the buffer, so At + 4 must lie within it.
void PutI32(std::vector<uint8_t>& Bytes, size_t At, int32_t Value)
{
    std::memcpy(Bytes.data() + At, &Value, 4);
}

// Offset of the frame-time count: after the version, the two strings and the baked flag.
size_t FrameCountOffset()
{
    const std::string Engine = FEngineVersion::Current().ToString();
    // A string is written as a 4-byte length, its characters and a closing zero: L_TakeStage takes
    // 4 + 11 + 1 = 16 bytes. The baked flag takes four bytes too, so it begins at this offset
    // minus 4.
    return 4 + (4 + Engine.size() + 1) + (4 + std::string("L_TakeStage").size() + 1) + 4;
}

// Offset of the event count, found by its value followed by the first event's kind and time.
size_t FindEventCount(const std::vector<uint8_t>& Bytes, const FRBLTakeLog& Log)
{
    // Four bytes of count, one of kind and four of time, packed without padding, which is why the
    // time goes in at 5. The count alone could turn up elsewhere in the payload; the nine bytes
    // together are far less likely to. The log must hold at least one event.
    std::vector<uint8_t> Pattern(9);
    const int32_t Count = static_cast<int32_t>(Log.Events.size());
    std::memcpy(Pattern.data(), &Count, 4);
    Pattern[4] = Log.Events[0].Kind;
    std::memcpy(Pattern.data() + 5, &Log.Events[0].FilmTime, 4);
    const auto Found = std::search(Bytes.begin(), Bytes.end(), Pattern.begin(), Pattern.end());
    EXPECT_NE(Found, Bytes.end());
    return static_cast<size_t>(Found - Bytes.begin());
}

// The live take is scrambled so that a read has everything to put back.
void Scramble(ARBLGameMode& GM, ARBLTakeCache& Cache)
{
    // Starting a recording replaces the cache's take; the lines after it disturb the game mode's
    // share, which the cache does not hold.
    Cache.StartRecording();
    GM.TakeLog.Reset();
    GM.Cuts.clear();
    // A wrong entry rather than an empty list, so a read that appended instead of replacing would
    // be caught.
    GM.SpeedChanges = {{0.3f, 4.f}};
    GM.Effects.clear();
    GM.Look = 0;
    GM.BaseSpeed = 1.f;
    GM.StartMark = FTransform::Identity;
    GM.bLastTakeValid = false;
    GM.LastTakeNumber = GM.LastTakeKills = GM.LastTakeEdits = 0;
    GM.LastTakeSeconds = 0.f;
    // One camera is missing and the first has lost its setup, so the read has to spawn a camera as
    // well as set one up again. The take needs two cameras or more for this.
    GM.Cameras.back()->Destroy();
    GM.Cameras.pop_back();
    GM.Cameras[0]->SetSetup(FRBLCameraSetup());
}
} // namespace

class TakePayload : public FTakeTest
{
protected:
    // The sample take is built on the opened stage, because its tracks refer to that level's
    // components.
    void SetUp() override
    {
        FTakeTest::SetUp();
        OpenStage();
        BuildSampleTake();
    }

    // Reads a take file and loads it: what the run film does with a saved take.
    bool LoadTakeFile(const std::string& Path)
    {
        std::vector<uint8_t> Bytes;
        // A file that fails its own checks is never handed to the cache.
        return RBLReadTakeFile(Path, Bytes) && Cache()->LoadTakeFromBytes(Bytes);
    }
};

// The take is captured, saved, scrambled and loaded; the second capture must equal the first, and
// the cache must hold a complete take that is no longer recording.
TEST_F(TakePayload, ABusyTakeReadsBackEqual)
{
    const FLiveTake Original = CaptureLive();
    // Guards the sample itself: with no sounds or events the comparison below would pass without
    // testing them.
    ASSERT_GE(Original.Data.Sounds.size(), 3u);
    ASSERT_GE(Original.Log.Events.size(), 5u);
    std::vector<uint8_t> Bytes;
    ASSERT_TRUE(Cache()->SaveTakeToBytes(Bytes));

    Scramble(*GameMode(), *Cache());
    ASSERT_TRUE(Cache()->LoadTakeFromBytes(Bytes));
    EXPECT_TRUE(Cache()->IsTakeComplete());
    EXPECT_FALSE(Cache()->GetTakeData().bRecording);
    ExpectSameTake(Original, CaptureLive());

    // A take read back writes the same bytes again, up to the camera records (a camera's rotation
    // goes through its actor, which may round the last bits).
    std::vector<uint8_t> Again;
    ASSERT_TRUE(Cache()->SaveTakeToBytes(Again));
    ASSERT_EQ(Again.size(), Bytes.size());
    // The payload ends with a 4-byte camera count and 129 bytes for each camera. With two cameras
    // that is 4 + 258 = 262 bytes, and the comparison stops that far from the end.
    const size_t Cameras = Bytes.size() - 4 - 129 * Original.CameraSetups.size();
    EXPECT_TRUE(std::equal(Bytes.begin(), Bytes.begin() + static_cast<ptrdiff_t>(Cameras), Again.begin()));
}

TEST_F(TakePayload, TakeFileRoundTrip)
{
    const FLiveTake Original = CaptureLive();
    std::vector<uint8_t> Bytes;
    ASSERT_TRUE(Cache()->SaveTakeToBytes(Bytes));
    const std::string Path = MakeTestFolder(Game(), "Film") + "/Scene01.rbltake";
    ASSERT_TRUE(RBLWriteTakeFile(Path, Bytes));

    Scramble(*GameMode(), *Cache());
    ASSERT_TRUE(LoadTakeFile(Path));
    ExpectSameTake(Original, CaptureLive());
}

// Damage is done at two levels. Cases on the file change its finished bytes, so the header,
// checksum and length have to give them away. Cases on the payload are wrapped again with a
// matching checksum, so only the payload reader's own checks can refuse them.
TEST_F(TakePayload, RefusedTakeFilesLeaveTheLiveTakeUntouched)
{
    std::vector<uint8_t> Payload;
    ASSERT_TRUE(Cache()->SaveTakeToBytes(Payload));
    std::vector<uint8_t> Good;
    ASSERT_TRUE(RBLEncodeTakeFile(Payload, Good));
    const FLiveTake Before = CaptureLive();
    const size_t EventCount = FindEventCount(Payload, Before.Log);
    const size_t CameraCount = Payload.size() - 4 - 129 * Before.CameraSetups.size();
    // Confirms the computed offset before the cases write to it. One byte is enough, as the count
    // is small and its low byte comes first.
    ASSERT_EQ(Payload[CameraCount], Before.CameraSetups.size());

    struct FCase
    {
        const char* What;
        bool bPayload; // the damage is to the payload, wrapped in an intact file
        std::function<void(std::vector<uint8_t>&)> Damage;
    };
    // The large counts are each one past a limit: 20,000 frames, 100,000 events and 64 cameras.
    // Lowering the camera count by one leaves that camera's 129 bytes unread at the end, which
    // must be refused just like the single extra byte. The last case writes 2 into the baked flag,
    // where only 0 and 1 are valid.
    const std::vector<FCase> Cases = {
        {"a flipped header byte", false, [](std::vector<uint8_t>& F) { F[5] ^= 0x01; }},
        {"a flipped checksum byte", false, [](std::vector<uint8_t>& F) { F[10] ^= 0x20; }},
        {"a flipped payload byte", false, [](std::vector<uint8_t>& F) { F[F.size() / 2] ^= 0x04; }},
        {"a short file", false, [](std::vector<uint8_t>& F) { F.resize(F.size() - 1); }},
        {"a file of 10 bytes", false, [](std::vector<uint8_t>& F) { F.resize(10); }},
        {"version 6", true, [](std::vector<uint8_t>& P) { PutI32(P, 0, 6); }},
        {"version 1", true, [](std::vector<uint8_t>& P) { PutI32(P, 0, 1); }},
        {"20,001 frames", true, [](std::vector<uint8_t>& P) { PutI32(P, FrameCountOffset(), 20001); }},
        {"a negative frame count", true, [](std::vector<uint8_t>& P) { PutI32(P, FrameCountOffset(), -1); }},
        {"100,001 events", true, [EventCount](std::vector<uint8_t>& P) { PutI32(P, EventCount, 100001); }},
        {"65 cameras", true, [CameraCount](std::vector<uint8_t>& P) { PutI32(P, CameraCount, 65); }},
        {"a camera too few", true,
         [CameraCount](std::vector<uint8_t>& P) { PutI32(P, CameraCount, P[CameraCount] - 1); }},
        {"a payload cut short", true, [](std::vector<uint8_t>& P) { P.resize(P.size() - 3); }},
        {"a payload cut in half", true, [](std::vector<uint8_t>& P) { P.resize(P.size() / 2); }},
        {"a byte after the payload", true, [](std::vector<uint8_t>& P) { P.push_back(0); }},
        {"a bool above 1", true, [](std::vector<uint8_t>& P) { P[FrameCountOffset() - 4] = 2; }},
    };
    const std::string Path = MakeTestFolder(Game(), "Film") + "/Scene02.rbltake";
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        if (Case.bPayload)
        {
            std::vector<uint8_t> Damaged = Payload;
            Case.Damage(Damaged);
            // This call adds a header and checksum made for the damaged payload, so the file
            // itself is intact.
            ASSERT_TRUE(RBLWriteTakeFile(Path, Damaged));
        }
        else
        {
            std::vector<uint8_t> Damaged = Good;
            Case.Damage(Damaged);
            // Written as raw bytes, since RBLWriteTakeFile would wrap the damaged file as if it
            // were a payload.
            ASSERT_TRUE(FFileUtil::SaveBytesToFile(Path, Damaged));
        }
        EXPECT_FALSE(LoadTakeFile(Path));
        // Checked after every case, so a read that stores part of a take before failing is tied to
        // the damage that caused it.
        ExpectUntouched(Before, CaptureLive());
    }
    // The intact file still loads.
    ASSERT_TRUE(RBLWriteTakeFile(Path, Payload));
    // Without this, a loader that refused everything would pass all the cases above.
    EXPECT_TRUE(LoadTakeFile(Path));
}

TEST_F(TakePayload, EveryTruncationIsRefusedWithoutTouchingTheLiveTake)
{
    std::vector<uint8_t> Payload;
    ASSERT_TRUE(Cache()->SaveTakeToBytes(Payload));
    const FLiveTake Before = CaptureLive();
    std::vector<size_t> Cuts;
    // The step grows with the payload, so this loop adds at most 150 lengths, starting with the
    // empty one. A payload of 30,000 bytes is cut every 201 bytes.
    for (size_t Length = 0; Length < Payload.size(); Length += 1 + Payload.size() / 150)
    {
        Cuts.push_back(Length);
    }
    // The game mode's share is at the end: every length there.
    for (size_t Length = Payload.size() > 800 ? Payload.size() - 800 : 0; Length < Payload.size(); ++Length)
    {
        Cuts.push_back(Length);
    }
    for (const size_t Length : Cuts)
    {
        const std::vector<uint8_t> Prefix(Payload.begin(), Payload.begin() + static_cast<ptrdiff_t>(Length));
        // The prefixes go straight to the cache, as a checksum would refuse them before the
        // payload reader saw them.
        ASSERT_FALSE(Cache()->LoadTakeFromBytes(Prefix)) << Length;
    }
    // One comparison after all the cuts is enough: a change made by any of them would still be
    // there.
    ExpectUntouched(Before, CaptureLive());
}

TEST_F(TakePayload, ATakeOfAnotherLevelIsRefused)
{
    std::vector<uint8_t> Payload;
    ASSERT_TRUE(Cache()->SaveTakeToBytes(Payload));

    OpenStage("/Game/Test/L_OtherStage");
    // Captured after the other stage is opened, because the take to be left alone is the one in
    // that level.
    const FLiveTake Before = CaptureLive();
    EXPECT_FALSE(Cache()->LoadTakeFromBytes(Payload));
    ExpectUntouched(Before, CaptureLive());

    // The same level name in another letter case is the same level.
    OpenStage("/Game/Test/l_takestage");
    ASSERT_TRUE(Cache()->LoadTakeFromBytes(Payload));
    // Its tracks find the live components of this level by their paths.
    const FRBLTakeData& Take = Cache()->GetTakeData();
    EXPECT_EQ(Take.Tracks[0].Component.Get(), static_cast<UPrimitiveComponent*>(Crates[0]->GetStaticMeshComponent()));
    // Track 5 has no live component to find; it loads with a null one, and the take is still
    // accepted.
    EXPECT_EQ(Take.Tracks[5].Component.Get(), nullptr);
}

TEST_F(TakePayload, ATakeCacheWithoutTheGameModeReadsNothing)
{
    std::vector<uint8_t> Payload;
    ASSERT_TRUE(Cache()->SaveTakeToBytes(Payload));
    // The bare map carries the same level name as the payload, so a difference in level cannot be
    // the reason for the refusal.
    ASSERT_TRUE(Game().OpenMapJson(R"({"version": 1, "actors": []})", "/Game/Test/L_TakeStage"));
    ARBLTakeCache* Loose = GetWorld()->SpawnActor<ARBLTakeCache>();
    ASSERT_NE(Loose, nullptr);
    EXPECT_FALSE(Loose->LoadTakeFromBytes(Payload));
    EXPECT_FALSE(Loose->IsTakeComplete());
}

// What the writer refuses: every limit and index the reader checks, so no take is saved that
// could not be read back.
struct FSaveRefusal
{
    const char* What;
    // Receives both the game mode and the take data, because the payload is drawn from both and
    // either can make it unfit to save.
    std::function<void(FTakeTest&, ARBLGameMode&, FRBLTakeData&)> Change;
};

class TakeSaveRefusals : public TakePayload, public ::testing::WithParamInterface<FSaveRefusal>
{
};

TEST_P(TakeSaveRefusals, NothingIsWritten)
{
    std::vector<uint8_t> Bytes;
    // The sample must save before the change, so that the refusal is due to the change alone. It
    // also leaves Bytes filled, which makes the last check prove that a refused save empties the
    // buffer.
    ASSERT_TRUE(Cache()->SaveTakeToBytes(Bytes));
    GetParam().Change(*this, *GameMode(), Cache()->GetTakeData());
    EXPECT_FALSE(Cache()->SaveTakeToBytes(Bytes));
    EXPECT_TRUE(Bytes.empty());
}

// Each entry spoils one thing in a take that is otherwise fit to save. Counts go one past their
// limit, such as 30,001 lead samples or 2,049 bones, and indices go one past the last valid entry
// or below zero. The track numbers follow the order in which BuildSampleTake lays the tracks out:
// 4 has mesh sections, 5 has bones and 6 has particles, so reordering that take breaks these
// entries.
INSTANTIATE_TEST_SUITE_P(TakePayload, TakeSaveRefusals,
                         ::testing::Values(
                             FSaveRefusal{"one lead sample", [](FTakeTest&, ARBLGameMode& GM, FRBLTakeData&)
                                          { GM.TakeLog.LeadTrack.resize(1); }},
                             FSaveRefusal{"an incomplete take",
                                          [](FTakeTest&, ARBLGameMode&, FRBLTakeData& T) { T.bComplete = false; }},
                             FSaveRefusal{"an overflowed take",
                                          [](FTakeTest&, ARBLGameMode&, FRBLTakeData& T) { T.bOverflow = true; }},
                             FSaveRefusal{"no frames",
                                          [](FTakeTest&, ARBLGameMode&, FRBLTakeData& T) { T.FrameTimes.clear(); }},
                             FSaveRefusal{"20,001 frames", [](FTakeTest&, ARBLGameMode&, FRBLTakeData& T)
                                          { T.FrameTimes.resize(20001, 1.f); }},
                             FSaveRefusal{"30,001 lead samples", [](FTakeTest&, ARBLGameMode& GM, FRBLTakeData&)
                                          { GM.TakeLog.LeadTrack.resize(30001); }},
                             FSaveRefusal{"a key with 2,049 bones", [](FTakeTest&, ARBLGameMode&, FRBLTakeData& T)
                                          { T.Tracks[5].Keys[0].Bones.resize(2049); }},
                             FSaveRefusal{"65 cameras",
                                          [](FTakeTest&, ARBLGameMode& GM, FRBLTakeData&)
                                          {
                                              // Fills up from however many cameras the sample has
                                              // to 65, one more than a take may hold.
                                              while (GM.Cameras.size() < 65)
                                              {
                                                  GM.Cameras.emplace_back(GM.GetWorld()->SpawnActor<ARBLMovieCamera>());
                                              }
                                          }},
                             FSaveRefusal{"a cut to camera -1",
                                          [](FTakeTest&, ARBLGameMode& GM, FRBLTakeData&) { GM.Cuts[1].Camera = -1; }},
                             FSaveRefusal{"effect kind 11",
                                          [](FTakeTest&, ARBLGameMode& GM, FRBLTakeData&) { GM.Effects[0].Kind = 11; }},
                             FSaveRefusal{"an effect on a track that does not exist",
                                          [](FTakeTest&, ARBLGameMode& GM, FRBLTakeData& T)
                                          { GM.Effects[0].TrackIndex = static_cast<int32_t>(T.Tracks.size()); }},
                             FSaveRefusal{"look 4", [](FTakeTest&, ARBLGameMode& GM, FRBLTakeData&) { GM.Look = 4; }},
                             FSaveRefusal{"a key naming a particle state that does not exist",
                                          [](FTakeTest&, ARBLGameMode&, FRBLTakeData& T) {
                                              // With n snapshots the valid states are 0 to n - 1,
                                              // so the size itself is the first one that names
                                              // nothing.
                                              T.Tracks[6].Keys[0].ParticleState =
                                                  static_cast<int32_t>(T.Tracks[6].ParticleSnapshots.size());
                                          }},
                             FSaveRefusal{"a particle buffer of the wrong size",
                                          [](FTakeTest&, ARBLGameMode&, FRBLTakeData& T)
                                          { T.Tracks[6].ParticleSnapshots[0].Emitters[0].ParticleData.pop_back(); }},
                             FSaveRefusal{"a particle index past the buffer",
                                          [](FTakeTest&, ARBLGameMode&, FRBLTakeData& T)
                                          {
                                              FRBLEmitterState& S = T.Tracks[6].ParticleSnapshots[0].Emitters[0];
                                              // The buffer has places 0 to MaxActiveParticles - 1;
                                              // this index points just behind the last.
                                              S.ParticleIndices[0] = static_cast<uint16_t>(S.MaxActiveParticles);
                                          }},
                             FSaveRefusal{"an emitter the template does not have",
                                          [](FTakeTest&, ARBLGameMode&, FRBLTakeData& T)
                                          { T.Tracks[6].ParticleSnapshots[0].Emitters[0].EmitterIndex = 2; }},
                             FSaveRefusal{"a triangle naming a missing vertex",
                                          [](FTakeTest&, ARBLGameMode&, FRBLTakeData& T)
                                          { T.Tracks[4].Sections[0].ProcIndexBuffer[2] = 3; }},
                             FSaveRefusal{"a material that cannot be loaded back",
                                          [](FTakeTest&, ARBLGameMode&, FRBLTakeData& T) {
                                              T.Tracks[2].Keys[0].Materials[0].Material = NewObject<UMaterial>(nullptr);
                                          }}),
                         [](const ::testing::TestParamInfo<FSaveRefusal>& Info)
                         {
                             std::string Name;
                             for (const char* C = Info.param.What; *C; ++C)
                             {
                                 // GoogleTest accepts only letters, digits and underscores in
                                 // these names, and they must differ within the suite: "20,001
                                 // frames" becomes 20_001_frames. The cast is needed because
                                 // isalnum is undefined for negative values, which a plain char
                                 // can hold.
                                 Name += std::isalnum(static_cast<unsigned char>(*C)) ? *C : '_';
                             }
                             return Name;
                         });
