/*
 * Writes the live log of a take: events and shots go to LiveLog.Events and poses of the lead to
 * LiveLog.LeadTrack, stamped with the current FilmTime. Events and shots are kept only in the
 * Action phase, while lead sampling leaves that choice to its caller.
 */
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLTimeSubsystem.h"

#include "Player/RBLPlayerPawn.h"

namespace
{
// Lead samples closer than this (film seconds) merge: the newer pose keeps the older time.
constexpr float LeadSampleMergeSeconds = 0.004f;
} // namespace

void ARBLGameMode::LogTakeEvent(uint8_t Kind, AActor* Actor, const FVector& PointA, const FVector& PointB,
                                int32_t Value)
{
    if (Phase != ERBLPhase::Action || !Actor)
    {
        return;
    }
    FRBLTakeEvent Event;
    Event.Kind = Kind;
    Event.FilmTime = FilmTime;
    Event.PointA = PointA;
    Event.PointB = PointB;
    Event.bFlag = 0;
    Event.Value = Value;
    Event.Actor = Actor;
    LiveLog.Events.push_back(Event);
}

void ARBLGameMode::LogShot(const FVector& Origin, const FVector& AimDirection, bool bTwoHanded)
{
    // Comes before the phase test, so a shot outside the Action phase still uses up a round
    // although it is not logged.
    ConsumeRound();
    if (Phase != ERBLPhase::Action)
    {
        return;
    }
    FRBLTakeEvent Event;
    Event.Kind = static_cast<uint8_t>(ERBLTakeEventKind::Shot);
    Event.FilmTime = FilmTime;
    Event.PointA = Origin;
    Event.PointB = AimDirection;
    Event.bFlag = bTwoHanded ? 1 : 0;
    LiveLog.Events.push_back(Event);
}

void ARBLGameMode::RecordLeadSample(ARBLPlayerPawn* Pawn)
{
    FRBLLeadSample Sample;
    Sample.FilmTime = FilmTime;
    const URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this);
    Sample.TimeScale = Time ? Time->TimeScale : 1.f;
    if (Pawn)
    {
        Sample.Head = Pawn->GetHeadLocation();
        Sample.ViewYaw = Pawn->GetViewYaw();
        for (int32_t Hand = 0; Hand < 2; ++Hand)
        {
            Sample.HandState[Hand] = Pawn->GetHandSnapshot(Hand, Sample.HandLocation[Hand], Sample.HandRotation[Hand]);
            Sample.HandWeapon[Hand] = static_cast<uint8_t>(Pawn->Hands[Hand].WeaponKind);
        }
    }

    std::vector<FRBLLeadSample>& Track = LiveLog.LeadTrack;
    // With the last sample at 1.000, one at 1.003 replaces its pose but stays at 1.000, and one at
    // 1.006 is added. Keeping the older time stops a run of close samples from merging without
    // end.
    if (!Track.empty() && Sample.FilmTime - Track.back().FilmTime <= LeadSampleMergeSeconds)
    {
        Sample.FilmTime = Track.back().FilmTime;
        Track.back() = Sample;
        return;
    }
    Track.push_back(Sample);
}
