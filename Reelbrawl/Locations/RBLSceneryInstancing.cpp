/*
 * Collects the world's plain static-mesh actors into groups that share a setup and an appearance,
 * then replaces each group of two or more by one instanced component. RBLInstanceStaticScenery
 * finishes the actor iteration before Merge spawns anything, so the iterator never meets a
 * half-built holder. Merge copies the settings of a group's first member, which is sound only
 * because RBLSameInstancingLook compared each later member with that first one. The old components
 * are switched off last, once the instances stand in for them.
 */
#include "Locations/RBLSceneryInstancing.h"

#include "Locations/RBLSceneGeometry.h"

#include "SceneFlow/RBLConsoleVariables.h"

#include "World/ActorIterator.h"
#include "World/HierarchicalInstancedStaticMeshComponent.h"
#include "World/Material.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/World.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

#include <vector>

namespace
{
// Members is never empty once the group is in use: its first entry is the sample that others are
// compared with and that Merge copies from.
struct FGroup
{
    int32_t Setup = -1;
    std::vector<UStaticMeshComponent*> Members;
};

// Accepts only actors whose state an instance can carry. The exact class test leaves out
// subclasses, and tags, attachments, physics or overlap events mean that something may address the
// actor by itself. Components already merged are invisible, so a second call passes over them.
bool IsEligible(const AStaticMeshActor& Actor)
{
    if (Actor.GetClass() != StaticClass<AStaticMeshActor>() || Actor.IsHidden() || Actor.IsActorBeingDestroyed() ||
        Actor.GetAttachParentActor() || !Actor.Tags.empty())
    {
        return false;
    }
    const UStaticMeshComponent* C = Actor.GetStaticMeshComponent();
    if (!C || !C->GetStaticMesh() || !C->ComponentTags.empty() || !C->IsVisible() || C->IsSimulatingPhysics() ||
        C->GetGenerateOverlapEvents() || C->GetOverlayMaterial() || C->bRenderCustomDepth ||
        C->GetNumChildrenComponents() > 0)
    {
        return false;
    }
    // A zero or negative scale on one axis is enough to leave the actor out, so (1, -1, 1), a
    // mirrored piece, stays a separate actor.
    const FVector Scale = C->GetRelativeScale3D();
    if (Scale.X <= 0.0 || Scale.Y <= 0.0 || Scale.Z <= 0.0)
    {
        return false;
    }
    for (int32_t Slot = 0; Slot < C->GetNumMaterials(); ++Slot)
    {
        // Dynamic material instances can have their parameters changed while the game runs, so
        // their owners keep their own component.
        const UMaterialInterface* Material = C->GetMaterial(Slot);
        if (!Material || dynamic_cast<const UMaterialInstanceDynamic*>(Material))
        {
            return false;
        }
    }
    return true;
}

// The usage flag sits on the base material, so an instance is followed down to it. An empty slot
// fails as well.
bool SupportsInstancing(const UStaticMeshComponent& Component)
{
    for (int32_t Slot = 0; Slot < Component.GetNumMaterials(); ++Slot)
    {
        const UMaterialInterface* Material = Component.GetMaterial(Slot);
        const UMaterial* Base = Material ? Material->GetMaterial() : nullptr;
        if (!Base || !Base->bUsedWithInstancedStaticMeshes)
        {
            return false;
        }
    }
    return true;
}

bool SameLighting(const FLightingChannels& A, const FLightingChannels& B)
{
    return A.bChannel0 == B.bChannel0 && A.bChannel1 == B.bChannel1 && A.bChannel2 == B.bChannel2;
}

bool SameResponses(const UPrimitiveComponent& A, const UPrimitiveComponent& B)
{
    for (int32_t Channel = 0; Channel < ECC_MAX; ++Channel)
    {
        const ECollisionChannel C = static_cast<ECollisionChannel>(Channel);
        if (A.GetCollisionResponseToChannel(C) != B.GetCollisionResponseToChannel(C))
        {
            return false;
        }
    }
    return true;
}

// Returns false with the members untouched when the material, the spawn or the registration fails,
// so the scenery then stays drawn as separate actors.
bool Merge(UWorld& World, const FGroup& Group)
{
    const UStaticMeshComponent& First = *Group.Members.front();
    if (!SupportsInstancing(First))
    {
        return false;
    }
    AActor* Holder = World.SpawnActor<AActor>(StaticClass<AActor>(), FTransform::Identity);
    if (!Holder)
    {
        return false;
    }
    Holder->Tags.push_back(FName("RBL_HISM_Set"));
    // The tag keeps the 0-based index: actors named "Gen_L1_S3_..." have Setup 2 and give
    // "RBL_Setup_2". Groups without a setup get no such tag.
    if (Group.Setup >= 0)
    {
        Holder->Tags.push_back(FName(FStringUtil::Printf("RBL_Setup_%d", Group.Setup)));
    }
    auto* Instances = NewObject<UHierarchicalInstancedStaticMeshComponent>(Holder, FName("Instances"));
    Holder->SetRootComponent(Instances);
    Holder->AddInstanceComponent(Instances);
    Instances->SetMobility(First.Mobility);
    Instances->SetStaticMesh(First.GetStaticMesh());
    for (int32_t Slot = 0; Slot < First.GetNumMaterials(); ++Slot)
    {
        Instances->SetMaterial(Slot, First.GetMaterial(Slot));
    }
    // The profile goes first because applying it sets object type, responses and enabled state
    // together; applied later it would overwrite the three explicit values below.
    Instances->SetCollisionProfileName(First.GetCollisionProfileName());
    Instances->SetCollisionObjectType(First.GetCollisionObjectType());
    Instances->SetCollisionResponseToChannels(First.GetCollisionResponseToChannels());
    Instances->SetCollisionEnabled(First.GetCollisionEnabledSetting());
    Instances->SetCastShadow(First.CastShadow);
    Instances->bCastDynamicShadow = First.bCastDynamicShadow;
    Instances->bCastStaticShadow = First.bCastStaticShadow;
    Instances->SetReceivesDecals(First.bReceivesDecals);
    Instances->LightingChannels = First.LightingChannels;
    Instances->SetHiddenInSceneCapture(First.bHiddenInSceneCapture);
    Instances->SetVisibleInSceneCaptureOnly(First.bVisibleInSceneCaptureOnly);
    Instances->MinDrawDistance = First.MinDrawDistance;
    Instances->CustomPrimitiveData = First.CustomPrimitiveData;
    Instances->DefaultCustomPrimitiveData = First.DefaultCustomPrimitiveData;
    Instances->SetGenerateOverlapEvents(false);
    Instances->SetCullDistances(0, FMath::RoundToInt(First.LDMaxDrawDistance));
    Instances->SetCullDistance(First.LDMaxDrawDistance);
    // Registration follows the property copies, so the component's render and physics state is
    // created from the final values. On failure the holder is destroyed, leaving no empty actor
    // behind.
    if (!Instances->RegisterComponent())
    {
        Holder->Destroy();
        return false;
    }
    std::vector<FTransform> Transforms;
    Transforms.reserve(Group.Members.size());
    for (const UStaticMeshComponent* Member : Group.Members)
    {
        Transforms.push_back(Member->GetComponentTransform());
    }
    // The transforms are in world space, as the last argument says; the middle one declines the
    // list of new indices.
    Instances->AddInstances(Transforms, false, true);
    for (UStaticMeshComponent* Member : Group.Members)
    {
        Member->SetVisibility(false, true);
        // Without this the hidden member would still block at the same place as its instance, and
        // a trace could hit either.
        Member->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        Member->SetComponentTickEnabled(false);
    }
    return true;
}
} // namespace

// Compares materials by pointer, slot by slot, so two separate material instances with equal
// parameters count as different.
bool RBLSameInstancingLook(const UStaticMeshComponent& A, const UStaticMeshComponent& B)
{
    if (A.GetWorld() != B.GetWorld() || A.GetStaticMesh() != B.GetStaticMesh() ||
        A.GetNumMaterials() != B.GetNumMaterials())
    {
        return false;
    }
    for (int32_t Slot = 0; Slot < A.GetNumMaterials(); ++Slot)
    {
        if (A.GetMaterial(Slot) != B.GetMaterial(Slot))
        {
            return false;
        }
    }
    return A.Mobility == B.Mobility && A.GetCollisionEnabledSetting() == B.GetCollisionEnabledSetting() &&
           A.GetCollisionObjectType() == B.GetCollisionObjectType() && SameResponses(A, B) &&
           A.GetCollisionProfileName() == B.GetCollisionProfileName() && A.CastShadow == B.CastShadow &&
           A.bReceivesDecals == B.bReceivesDecals && A.bRenderCustomDepth == B.bRenderCustomDepth &&
           A.bHiddenInSceneCapture == B.bHiddenInSceneCapture &&
           A.bVisibleInSceneCaptureOnly == B.bVisibleInSceneCaptureOnly &&
           SameLighting(A.LightingChannels, B.LightingChannels) && A.MinDrawDistance == B.MinDrawDistance &&
           A.LDMaxDrawDistance == B.LDMaxDrawDistance && A.bCastDynamicShadow == B.bCastDynamicShadow &&
           A.bCastStaticShadow == B.bCastStaticShadow && A.CustomPrimitiveData.Data == B.CustomPrimitiveData.Data;
}

int32_t RBLInstanceStaticScenery(UObject* WorldContext)
{
    UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
    if (!World || RBLGetCVarInt(RBLCVar::HISM) == 0)
    {
        return 0;
    }
    std::vector<FGroup> Groups;
    for (TActorIterator<AStaticMeshActor> It(World); It; ++It)
    {
        if (!IsEligible(**It))
        {
            continue;
        }
        UStaticMeshComponent* Component = It->GetStaticMeshComponent();
        // Changing the mobility may change the collision setting, so it is noted first and put
        // back. This happens before the comparison below, which looks at both, and it also applies
        // to actors that end up alone.
        const ECollisionEnabled::Type Collision = Component->GetCollisionEnabledSetting();
        Component->SetMobility(EComponentMobility::Static);
        if (Component->GetCollisionEnabledSetting() != Collision)
        {
            Component->SetCollisionEnabled(Collision);
        }
        const int32_t Setup = RBLSetupIndexFromName(It->GetName());
        FGroup* Found = nullptr;
        for (FGroup& Group : Groups)
        {
            if (Group.Setup == Setup && RBLSameInstancingLook(*Group.Members.front(), *Component))
            {
                Found = &Group;
                break;
            }
        }
        if (!Found)
        {
            // Growing the vector can move its elements, so Found is taken again from the back
            // after the push and not kept from before.
            Groups.push_back(FGroup{Setup, {}});
            Found = &Groups.back();
        }
        Found->Members.push_back(Component);
    }
    int32_t Holders = 0;
    for (const FGroup& Group : Groups)
    {
        // A lone member gains nothing from a holder and stays as it is: five equal walls and one
        // lamp give one holder.
        if (Group.Members.size() > 1 && Merge(*World, Group))
        {
            ++Holders;
        }
    }
    // Runs even when no holder was made, but not after the early return above.
    RBLBumpSetGeneration();
    return Holders;
}
