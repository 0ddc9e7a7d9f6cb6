#pragma once

#include "Takes/RBLTakeSound.h"
#include "Takes/RBLTakeTrack.h"

#include "World/WeakObjectPtr.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class AActor;
class UActorComponent;
class UParticleSystemComponent;
class UPrimitiveComponent;

// What replay changed on a live component, so that it can be undone.
struct FRBLHiddenComponent
{
    TWeakObjectPtr<UActorComponent> Component;
    bool bTickWasEnabled = false;
};

// What replay changed on a live actor it hid.
struct FRBLHiddenActor
{
    TWeakObjectPtr<AActor> Actor;
    bool bWasHidden = false;
    bool bTickWasEnabled = false;
    bool bCollisionWasEnabled = false;
    std::vector<FRBLHiddenComponent> Components;
};

// What replay changed on a live particle system it hid.
struct FRBLHiddenParticles
{
    TWeakObjectPtr<UParticleSystemComponent> Component;
    bool bWasVisible = false;
    bool bTickWasEnabled = false;
};

// What recording found on one actor's components, kept while the actor lists the same components
// (rebuilt by recording only; not saved).
struct FRBLRecordedActor
{
    TWeakObjectPtr<AActor> Actor;
    std::vector<UActorComponent*> Components; // as the actor listed them
    std::vector<std::uint32_t> Serials;       // their serial numbers (an address may be reused)
    std::vector<std::uint8_t> Kinds;          // each one's record kind
    std::vector<std::int32_t> Tracks;         // each one's entry in TrackIndex, -1 not looked up
    std::uint32_t TrackErasures = 0;          // TrackIndexErasures when Tracks was filled
    // Each one's revision when recording it again was found to add nothing until it changes, and
    // whether that is known.
    std::vector<std::uint32_t> SettledRevisions;
    std::vector<std::uint8_t> Settled;
    // The actor's components revision at the last visit, and whether that visit found every
    // component settled.
    std::uint32_t ComponentsRevision = 0;
    bool bSettled = false;
    bool bRecordable = false;
    std::uint8_t OwnerClass = 0; // what the actor's class says about recording its components
};

// A recorded take: tracks of keys, the noted sounds and the film time of every frame, with the
// recording and replay flags. Owned by the take cache; a fresh one is empty with every flag false.
struct FRBLTakeData
{
    std::vector<FRBLTakeTrack> Tracks;
    // The current track of each live component (rebuilt by recording only; not saved).
    std::unordered_map<TWeakObjectPtr<UPrimitiveComponent>, std::int32_t> TrackIndex;
    std::uint32_t TrackIndexErasures = 0; // entries removed from TrackIndex so far
    // By the actor's place in the world's actor list at the last recorded frame.
    std::vector<FRBLRecordedActor> RecordedActors;
    std::vector<FRBLHiddenActor> HiddenActors;
    std::vector<FRBLHiddenParticles> HiddenParticles;
    std::vector<FRBLTakeSound> Sounds; // in the order played
    std::vector<float> FrameTimes;     // film time of every frame, non-decreasing
    bool bRecording = false;
    bool bComplete = false; // wrapped with at least 2 frames and no overflow, or loaded whole
    bool bLeadBaked = false;
    bool bPlaybackOn = false;
    bool bOverflow = false;
    float Playhead = 0.f;       // film time of the last seek
    std::int64_t BytesUsed = 0; // running size estimate
};
