// The scrubber self-test: unattended play checks, one step per Tick in the cutting room, that
// seeking shows the same scene every time, that the edit's records are found by their rules
// whatever their order, that undo restores what it should, that the take survives its file and a
// damaged file is refused, and that the timeline can be dragged.
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLButton.h"
#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLScrubTestHooks.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeFile.h"

#include "World/GameplayStatics.h"
#include "World/World.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <array>
#include <cmath>

namespace
{
// Sixteen film positions at Index * L / 15, so the first is the start of the film and the last its
// end.
constexpr int32_t SheetSize = 16;
constexpr int64_t MaxTakeBytes = 402653184; // 384 MiB
constexpr const char* TakeCopy = "Tests/Combat.rbltake";

// The hashes taken before the take is saved, kept for comparison after it is reloaded. Step 0
// overwrites the whole sheet before reading it, so nothing carries over from an earlier test.
std::array<uint32_t, SheetSize>& HashSheet()
{
    static std::array<uint32_t, SheetSize> Sheet{};
    return Sheet;
}

// A quaternion and its negative describe the same rotation, so B is tried with both signs. (0, 0,
// 0, 1) and (0, 0, 0, -1) match on the second try.
bool SameRotation(const FQuat& A, const FQuat& B)
{
    auto Near = [](const FQuat& P, const FQuat& Q, double Sign)
    {
        return std::fabs(P.X - Sign * Q.X) <= 1e-4 && std::fabs(P.Y - Sign * Q.Y) <= 1e-4 &&
               std::fabs(P.Z - Sign * Q.Z) <= 1e-4 && std::fabs(P.W - Sign * Q.W) <= 1e-4;
    };
    return Near(A, B, 1.0) || Near(A, B, -1.0);
}
} // namespace

// Returns one shared instance by reference, so a callback set by a caller is the one the self-test
// finds in step 0.
FRBLScrubTestHooks& RBLGetScrubTestHooks()
{
    static FRBLScrubTestHooks Hooks;
    return Hooks;
}

// Step 0 does the heavy work in a single call: it builds an edit, hammers on seeking, and writes,
// reads and reloads the take. Each later step checks what the previous one left behind and then
// sets up the next. Once a failure is recorded or step 12 is reached, further calls return at
// once.
void ARBLGameMode::RunScrubberSelfTest()
{
    if (ScrubTestStep > 11 || !ScrubTestFailure.empty())
    {
        return;
    }
    UWorld* World = GetWorld();
    ARBLTakeCache* Cache = TakeCache.Get();
    const float L = TakeLog.FilmLength;
    // Records the first failure with its step number, as in "step 3: ...", and ends unattended
    // play. It returns void, so "return Fail(...)" both reports and leaves.
    auto Fail = [this](const std::string& Why)
    {
        ScrubTestFailure = FStringUtil::Printf("step %d: %s", ScrubTestStep, Why.c_str());
        bAutoPlay = false;
        if (bAutoPlayQuits)
        {
            FSystemLibrary::QuitGame(this);
        }
    };
    if (!Cache || !World)
    {
        return Fail("there is no take cache");
    }
    std::string Why;

    if (ScrubTestStep == 0)
    {
        if (Buttons.empty())
        {
            return Fail("the desk has no buttons");
        }
        for (const TWeakObjectPtr<ARBLButton>& Button : Buttons)
        {
            if (!Button.IsValid() || !RBLIsHiddenFromCameras(Button.Get()))
            {
                return Fail("a desk button is seen by the film cameras");
            }
        }
        ResetEdit();
        SwitchToCamera(0, false);
        StartPlayback(false);
        // The later records are pushed first on purpose, so a lookup that trusted list order would
        // go wrong. The record that counts is the latest one at or before the playhead: 0.85 of
        // the film gives camera index 1 at 2x, 0.4 gives index 2 at 0.5x. Steps 1 to 3 check this.
        // They also expect three cuts and three speed changes, so the reset edit must already hold
        // one of each.
        Cuts.push_back({0.75f * L, 1});
        Cuts.push_back({0.25f * L, 2});
        SpeedChanges.push_back({0.75f * L, 2.f});
        SpeedChanges.push_back({0.25f * L, 0.5f});
        FRBLFilmEffect Effect;
        Effect.Time = 0.5f * L;
        Effect.Kind = 0;
        Effect.Location = StartMark.GetLocation() + FVector(500.0, 0.0, 60.0);
        Effects.push_back(Effect);
        RegisterEffectTracks();
        // The test insists on a take that contains this case, so that the seeks below cover it.
        if (!Cache->HasOrphanSliceTrack())
        {
            return Fail("the take holds no sliced-off piece whose live part is gone");
        }

        const int32_t KillsBefore = Kills;
        // Makes 64 seeks that jump about instead of running forward: offsets 0, 37, 74 and 111
        // give 0, 0.37, 0.74 and 0.10 of the film. std::min stops rounding from carrying F past L.
        for (int32_t Offset = 0; Offset < 2368; Offset += 37)
        {
            const float F = std::min(static_cast<float>(Offset % 101) * 0.01f * L, L);
            SeekFilm(F);
            // A seek has to finish within the call: no target left pending, film paused, playhead
            // in place and the cache agreeing with the scene.
            if (SeekTarget >= 0.f || !bPaused || std::fabs(Playhead - F) > 1e-5f || !Cache->VerifyTakeSeek(F, Why))
            {
                return Fail(FStringUtil::Printf("a seek to %.3f s did not land: %s", F, Why.c_str()));
            }
            const uint32_t Hash = Cache->HashSceneState();
            const int32_t Live = LiveCamera;
            const ARBLMovieCamera* Camera =
                Live >= 0 && Live < static_cast<int32_t>(Cameras.size()) ? Cameras[Live].Get() : nullptr;
            const FQuat Turn = Camera ? Camera->GetActorQuat() : FQuat::Identity;
            // Goes to the mirrored time and back. Scene hash, kill count, live camera and its
            // rotation must return unchanged, which shows that the scene depends on the time
            // sought and not on the way there.
            SeekFilm(L - F);
            SeekFilm(F);
            if (Cache->HashSceneState() != Hash || Kills != KillsBefore || LiveCamera != Live ||
                (Camera && !SameRotation(Camera->GetActorQuat(), Turn)))
            {
                return Fail(FStringUtil::Printf("seeking away from %.3f s and back changed the scene", F));
            }
        }

        std::array<uint32_t, SheetSize>& Sheet = HashSheet();
        for (int32_t Index = 0; Index < SheetSize; ++Index)
        {
            SeekFilm(static_cast<float>(Index) * L / 15.f);
            Sheet[static_cast<size_t>(Index)] = Cache->HashSceneState();
        }

        std::vector<uint8_t> Bytes;
        if (!Cache->SaveTakeToBytes(Bytes) || Bytes.empty() || static_cast<int64_t>(Bytes.size()) > MaxTakeBytes)
        {
            return Fail("the take could not be saved");
        }
        std::vector<uint8_t> Image;
        if (!RBLEncodeTakeFile(Bytes, Image))
        {
            return Fail("the take could not be compressed");
        }
        const std::string Path = FPaths::Combine(FPaths::ProjectSavedDir(), TakeCopy);
        FFileUtil::MakeDirectory(FPaths::GetPath(Path), true);
        // Written under a temporary name and then moved, so a failed write does not leave half a
        // file at Path.
        if (!FFileUtil::SaveBytesToFile(Path + ".tmp", Image) || !FFileUtil::Move(Path + ".tmp", Path, true))
        {
            return Fail("the take file could not be written");
        }
        // Runs between writing and reading back, so whatever the callback does to the file is seen
        // by the checks that follow.
        if (RBLGetScrubTestHooks().AfterTakeFileWritten)
        {
            RBLGetScrubTestHooks().AfterTakeFileWritten(Path);
        }
        std::vector<uint8_t> ReadBack;
        // Compared with the raw bytes, not the compressed image, so encoding and decoding are both
        // covered.
        if (!RBLReadTakeFile(Path, ReadBack) || ReadBack != Bytes)
        {
            return Fail("the take file did not read back as it was written");
        }
        std::vector<uint8_t> Damaged;
        if (!FFileUtil::LoadFileToBytes(Path, Damaged) || Damaged.size() < 9)
        {
            return Fail("the take file could not be read for the damaged copy");
        }
        // Flips one bit of byte 8, which the size test above makes sure exists. The damaged bytes
        // go to a file of their own, and the reader has to refuse it.
        Damaged[8] ^= 1;
        FFileUtil::SaveBytesToFile(Path + ".corrupt", Damaged);
        std::vector<uint8_t> Refused;
        if (RBLReadTakeFile(Path + ".corrupt", Refused))
        {
            return Fail("a take file with a damaged checksum was read");
        }

        // From here on the scene comes from the bytes read back from disk. The same sixteen
        // positions must give the same hashes as before the save.
        if (!Cache->LoadTakeFromBytes(ReadBack))
        {
            return Fail("the take read back could not be loaded");
        }
        Cache->SetPlayback(true);
        for (int32_t Index = 0; Index < SheetSize; ++Index)
        {
            SeekFilm(static_cast<float>(Index) * L / 15.f);
            if (Cache->HashSceneState() != Sheet[static_cast<size_t>(Index)] || !Cache->VerifyTakeSeek(Playhead, Why))
            {
                return Fail(
                    FStringUtil::Printf("the reloaded take shows another scene at %.3f s %s", Playhead, Why.c_str()));
            }
        }
        // Leaves the playhead where step 1 expects it. The later steps hand over in the same way.
        SeekFilm(0.85f * L);
        ScrubTestStep = 1;
        return;
    }

    // A seek is still under way, so the step waits without advancing or failing.
    if (SeekTarget >= 0.f)
    {
        return;
    }
    // Steps 8 to 11 are left out because they wait or deal with the timeline drag, and test
    // bPaused themselves where it matters.
    if (ScrubTestStep < 8 && (!bPlaybackOn || !bPaused))
    {
        return Fail("the film is not paused in a pass");
    }
    if (Cuts.size() != 3 || SpeedChanges.size() != 3 || Effects.size() != 1)
    {
        return Fail("the edit no longer holds 3 cuts, 3 speed changes and 1 effect");
    }
    // Counts the events at or before the playhead, which needs no particular order in the list,
    // and holds the cursor to that number.
    int32_t EventsBy = 0;
    for (const FRBLTakeEvent& Event : TakeLog.Events)
    {
        EventsBy += Event.FilmTime <= Playhead ? 1 : 0;
    }
    if (EventCursor != EventsBy)
    {
        return Fail("the event cursor is not at the playhead");
    }
    const double Now = World->GetTimeSeconds();
    const float Speed = GetSpeedAt(Playhead);
    // Practically an exact match: from 0.125 s up, neighbouring floats are more than 1e-8 apart.
    // It can hold because the target is computed with the same expression that was passed to
    // SeekFilm.
    auto At = [this](float Target) { return std::fabs(Playhead - Target) <= 1e-8f; };

    switch (ScrubTestStep)
    {
    case 1:
        // Camera indices start at 0 while the messages count from 1, so LiveCamera 1 is "camera
        // 2". The effect sits at 0.5 of the film and must have fired by now.
        if (!At(0.85f * L) || LiveCamera != 1 || Speed != 2.f || !Effects[0].bFired)
        {
            return Fail("at 0.85 of the film: not camera 2 at 2x with the effect fired");
        }
        SeekFilm(0.1f * L);
        break;
    case 2:
        // Seeking back across 0.5 must also take back the effect's fired state.
        if (!At(0.1f * L) || LiveCamera != 0 || Speed != 1.f || Effects[0].bFired)
        {
            return Fail("at 0.1 of the film: not camera 1 at 1x with the effect to come");
        }
        SeekFilm(0.4f * L);
        break;
    case 3:
        if (!At(0.4f * L) || LiveCamera != 2 || Speed != 0.5f)
        {
            return Fail("at 0.4 of the film: not camera 3 at 0.5x");
        }
        // Each UndoEdit answers the one call before it, so camera and speed must end as they
        // began. Leftover records would be caught by the count check on the next tick.
        HandleDeskButton(28);
        UndoEdit();
        SetSpeedIndex(5);
        UndoEdit();
        if (LiveCamera != 2 || GetSpeedAt(Playhead) != 0.5f)
        {
            return Fail("undo did not bring back camera 3 at 0.5x");
        }
        // This seek and the one in step 4 aim outside the film. They must land exactly on 0 and L,
        // hence the plain comparisons.
        SeekFilm(-100.f);
        break;
    case 4:
        if (Playhead != 0.f)
        {
            return Fail("a seek before the film did not land at its start");
        }
        SeekFilm(L + 100.f);
        break;
    case 5:
        if (Playhead != L)
        {
            return Fail("a seek past the film did not land at its end");
        }
        // Step 6 casts the hash in the same way before comparing, so the signed field loses
        // nothing.
        ScrubTestHash = static_cast<int32_t>(Cache->HashSceneState());
        ScrubTestTime = static_cast<float>(Now);
        break;
    case 6:
        // Returning here keeps the step number, so the same case runs again until half a second of
        // world time has gone by.
        if (Now - ScrubTestTime < 0.5)
        {
            return;
        }
        if (Playhead != L || static_cast<int32_t>(Cache->HashSceneState()) != ScrubTestHash ||
            !Cache->VerifyTakeSeek(Playhead, Why))
        {
            return Fail("the paused film changed by itself");
        }
        HandleDeskButton(24);
        break;
    case 7:
        if (Playhead != 0.f)
        {
            return Fail("FROM THE TOP did not go to the start");
        }
        // Two presses in one tick: the first must set the film rolling without changing the edit,
        // the second stops it again.
        HandleDeskButton(20);
        if (bPaused || Cuts.size() != 3 || SpeedChanges.size() != 3)
        {
            return Fail("PLAY did not roll the film as edited");
        }
        HandleDeskButton(20);
        ScrubTestTime = static_cast<float>(Now);
        break;
    case 8:
        if (Now - ScrubTestTime < 1.0)
        {
            return;
        }
        break;
    case 9:
    case 10:
        // The drag is made from outside this function. These steps wait until it holds the
        // playhead within 0.02 s of 0.3 of the film, then of 0.65, and do not count its absence as
        // a failure.
        if (!bTimelineDrag || !bPaused || std::fabs(Playhead - (ScrubTestStep == 9 ? 0.3f : 0.65f) * L) > 0.02f)
        {
            return;
        }
        ScrubTestTime = static_cast<float>(Now);
        break;
    case 11:
        if (Now - ScrubTestTime < 0.5)
        {
            return;
        }
        if (bTimelineDrag || !bPaused)
        {
            return Fail("letting go of the timeline did not leave the film paused");
        }
        // Set directly, with a return before the shared increment. Step 12 with an empty
        // ScrubTestFailure is the passed state.
        ScrubTestStep = 12;
        bAutoPlay = false;
        if (bAutoPlayQuits)
        {
            FSystemLibrary::QuitGame(this);
        }
        return;
    default:
        return;
    }
    // Reached by the cases that break. Those that return are still waiting, have failed or have
    // finished.
    ++ScrubTestStep;
}
