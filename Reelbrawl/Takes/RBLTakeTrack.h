#pragma once

#include "Takes/RBLEmitterState.h"
#include "Takes/RBLTakeKey.h"

#include "World/WeakObjectPtr.h"

#include "Render/ProceduralMeshComponent.h"

#include <climits>
#include <cstdint>
#include <unordered_map>
#include <vector>

class UMaterialInstanceDynamic;
class UMaterialInterface;
class UObject;
class UPrimitiveComponent;

// One recorded primitive component of a take: its keys in time order and what identifies it.
struct FRBLTakeTrack
{
    TWeakObjectPtr<UPrimitiveComponent> Component; // the live component (may be gone)
    // The track's identity: a static or instanced mesh's mesh, a skinned mesh's asset, a particle
    // system's template, or the procedural mesh component class (its default object) for a
    // procedural mesh.
    UObject* Asset = nullptr;
    UPrimitiveComponent* Proxy = nullptr; // the replay component, null until built
    std::vector<FRBLParticleSnapshot> ParticleSnapshots;
    std::vector<FProcMeshSection> Sections; // a procedural mesh's sections when the track began
    std::vector<FRBLTakeKey> Keys;
    std::unordered_map<UMaterialInterface*, UMaterialInstanceDynamic*> ProxyMaterials;
    bool bHeld = false;      // a held object or the baked lead double: seen by film cameras only
    bool bInstanced = false; // an instanced static mesh
    bool bEnemyBody = false; // the Body of an enemy
    bool bCostumeSwapped = false;
    bool bCastShadow = false;
    bool bEffect = false;            // made by the cutting room's effect placement
    bool bEnabled = true;            // takes part in replay
    std::int32_t ShownKey = INT_MIN; // key the proxy shows; -1 before the first key
    bool bShownVisible = false;
    std::int64_t TrackBytes = 0; // what an effect track added to the take's byte estimate

    // ---- recording state (not saved) ----
    // The component's revision when its last key was made or found equal; with bRevisionKnown set
    // an unchanged revision means the next key would equal the last one.
    std::uint32_t LastRevision = 0;
    bool bRevisionKnown = false;
    std::uint64_t GeometrySerial = 0; // a procedural mesh's section serial when the track began
    std::uint8_t RecordKind = 0;      // what the component records as (the recorder's own code)
};
