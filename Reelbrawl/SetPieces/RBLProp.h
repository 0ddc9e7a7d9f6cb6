#pragma once

#include "SceneFlow/RBLSceneActor.h"

class UStaticMeshComponent;

// A prop of the set: furniture, crates, glass panes; some break.
class ARBLProp : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    ARBLProp();

    static void DeclareProperties(UClass& Class);

    UStaticMeshComponent* Mesh = nullptr;
    bool bBreakable = false;
    bool bBroken = false; // has broken in this take
};
