#pragma once

#include "SceneFlow/RBLSceneActor.h"

#include "Core/Vector.h"

#include <vector>

// A doorway the cast comes through during a take. For now the stand-in the cast needs: where a
// cast member waits inside a recessed entrance and where he steps out, with no walking delay;
// the frame, its door, the cue, the readout and the icons come with the set pieces.
class ARBLEntrance : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    ARBLEntrance();

    static void DeclareProperties(UClass& Class);

    // The point Distance cm ahead of the doorway (behind it when negative).
    FVector GetPointAhead(float Distance) const;
    // Where a cast member waits inside a recessed entrance: 40 cm behind the back of the recess.
    FVector GetSpawnPoint() const;
    // The walk through the recess and the extra wait of a broken door, s: none for the stand-in.
    float GetRecessDelay() const { return 0.f; }
    float GetBrokenDoorDelay() const { return 0.f; }
    // The head of the approach path (its first point; the entrance's location without one).
    FVector GetApproachStart() const;
    // The glow, sound and knock of a cast member due (nothing for the stand-in).
    void Cue(float Seconds) { (void)Seconds; }
    void KnockDoor(float Seconds) { (void)Seconds; }

    int32_t EntranceIndex = 0;
    std::vector<FVector> ApproachPath; // world points to the doorway, its head first
    int32_t Recess = 0;                // cm behind the doorway
    int32_t HeadRecess = 0;            // cm behind the path's head frame
    bool bRescheduled = false;         // the director's reschedule tool is on it
};
