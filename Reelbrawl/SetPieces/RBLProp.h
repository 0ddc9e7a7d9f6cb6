#pragma once

#include "SceneFlow/RBLSceneActor.h"

#include "Core/Vector.h"

class UParticleSystem;
class UStaticMeshComponent;
struct FHitResult;

// A prop of the set: furniture, crates, glass panes; some break.
class ARBLProp : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    ARBLProp();

    static void DeclareProperties(UClass& Class);

    // A round's hit; true when the prop is (now) broken. Until props break: true only for a
    // prop already broken.
    bool TakeHit(const FHitResult& Hit, const FVector& Direction);
    // The impact effect of the prop's surface; null for a glass pane. Until surfaces are built: null.
    UParticleSystem* GetImpactFX() const;

    UStaticMeshComponent* Mesh = nullptr;
    bool bBreakable = false;
    bool bCastFiresThrough = false; // the cast's rounds pass this pane without breaking it
    bool bBroken = false;           // has broken in this take
    bool bGlassPane = false;        // built as a glass pane
};
