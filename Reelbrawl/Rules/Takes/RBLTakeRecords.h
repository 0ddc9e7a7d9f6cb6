#pragma once

#include "Takes/RBLCameraSetup.h"
#include "Takes/RBLFilmEdit.h"
#include "Takes/RBLLeadSample.h"

#include <cstddef>
#include <cstdint>

class FRBLTakeArchive;

// The take payload: the one byte form of a take (the recorded scene and the game mode's share of
// it), written and read by one routine. The writer always writes version 5; versions 2 to 5 are
// read. Every count has a limit, checked when writing as when reading, so a take that could not be
// read back is never written.
inline constexpr std::int32_t RBLTakePayloadVersion = 5;
inline constexpr std::int32_t RBLTakePayloadMinVersion = 2;

inline constexpr std::int32_t RBLTakeMaxFrames = 20000;
inline constexpr std::int32_t RBLTakeMaxTracks = 20000;
inline constexpr std::int32_t RBLTakeMaxSounds = 100000;
inline constexpr std::int32_t RBLTakeMaxLeadSamples = 30000;
inline constexpr std::int32_t RBLTakeMaxEvents = 100000;
inline constexpr std::int32_t RBLTakeMaxCuts = 10000;
inline constexpr std::int32_t RBLTakeMaxSpeedChanges = 10000;
inline constexpr std::int32_t RBLTakeMaxEffects = 10000;
inline constexpr std::int32_t RBLTakeMaxCameras = 64;
inline constexpr std::int32_t RBLTakeMaxSections = 1024;
inline constexpr std::int32_t RBLTakeMaxSectionVertices = 2000000;
inline constexpr std::int32_t RBLTakeMaxSectionIndices = 2000000;
inline constexpr std::int32_t RBLTakeMaxKeys = 20000;
inline constexpr std::int32_t RBLTakeMaxSnapshots = 20000;
inline constexpr std::int32_t RBLTakeMaxBones = 2048;
inline constexpr std::int32_t RBLTakeMaxInstances = 20000;
inline constexpr std::int32_t RBLTakeMaxMaterials = 256;
inline constexpr std::int32_t RBLTakeMaxParameters = 1024;
inline constexpr std::int32_t RBLTakeMaxEmitters = 256;
inline constexpr std::int32_t RBLTakeMaxParticleBytes = 16777216;
inline constexpr std::int32_t RBLTakeMaxObjects = 100000; // the highest object index
// Entries of the cutting room's tables that a payload may name.
inline constexpr std::int32_t RBLTakeEffectKinds = 11;
inline constexpr std::int32_t RBLTakeLooks = 4;

// Smallest encoded sizes of the plain records, so that a count the bytes left cannot hold is
// refused before anything is allocated for it.
inline constexpr std::size_t RBLTakeMinLeadSampleBytes = 150;
inline constexpr std::size_t RBLTakeMinCameraBytes = 88;

// The payload's records that name no engine object, each in both directions.
void RBLSerializeLeadSample(FRBLTakeArchive& Ar, FRBLLeadSample& Sample, std::int32_t Version);
// One camera record; versions below 5 carry only the transform, field of view and follow mode.
void RBLSerializeCameraRecord(FRBLTakeArchive& Ar, FRBLCameraSetup& Setup, std::int32_t Version);
// The film edit: cuts, speed changes, effects, look and base speed. Sets the archive's error when an
// index names no entry (a negative camera, a look or an effect kind outside the cutting room's
// tables, an effect track other than -1 outside 0..TrackCount - 1), on both sides.
void RBLSerializeFilmEdit(FRBLTakeArchive& Ar, FRBLFilmEdit& Edit, std::size_t TrackCount);
