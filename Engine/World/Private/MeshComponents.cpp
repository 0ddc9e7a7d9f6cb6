/*
 * Connects mesh assets to the components that place them in a world, and settles which material
 * each slot shows. A component's own override comes before the asset's material, and dynamic
 * instances are stored as such overrides. Instanced components keep their transforms in component
 * space next to a flat array of custom floats, and the two must stay in step by instance index.
 * Changes to meshes or instances mark the shape dirty, while changes to materials, custom data or
 * cull distances mark only the render state.
 */
#include "World/InstancedStaticMeshComponent.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/MeshComponent.h"
#include "World/PropertyJson.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"

#include <algorithm>

// ---- mesh component ----

void UMeshComponent::DeclareProperties(UClass& Class)
{
    Class.AddProperty("OverrideMaterials", &UMeshComponent::OverrideMaterials);
    Class.AddProperty("OverlayMaterial", &UMeshComponent::OverlayMaterial);
}

// Overrides may reach past the asset's slots, so the larger count wins: 2 asset slots and 4
// override entries give 4.
int32_t UMeshComponent::GetNumMaterials() const
{
    return std::max(GetAssetMaterialCount(), static_cast<int32_t>(OverrideMaterials.size()));
}

// A null override means "not overridden", so the lookup moves on to the asset's material.
// SetMaterial relies on this when it pads the list with nulls.
UMaterialInterface* UMeshComponent::GetMaterial(int32_t ElementIndex) const
{
    if (ElementIndex < 0)
    {
        return nullptr;
    }
    if (ElementIndex < static_cast<int32_t>(OverrideMaterials.size()) && OverrideMaterials[ElementIndex])
    {
        return OverrideMaterials[ElementIndex];
    }
    return GetAssetMaterial(ElementIndex);
}

// Passing null removes the override for a slot. An index past the end grows the list, and the gap
// is filled with nulls that leave those slots on their asset materials. Setting the material
// already stored does not dirty the render state.
void UMeshComponent::SetMaterial(int32_t ElementIndex, UMaterialInterface* Material)
{
    if (ElementIndex < 0)
    {
        return;
    }
    if (ElementIndex >= static_cast<int32_t>(OverrideMaterials.size()))
    {
        OverrideMaterials.resize(static_cast<size_t>(ElementIndex) + 1, nullptr);
    }
    if (OverrideMaterials[ElementIndex] != Material)
    {
        OverrideMaterials[ElementIndex] = Material;
        MarkRenderStateDirty();
    }
}

// A name that matches no asset slot is ignored.
void UMeshComponent::SetMaterialByName(FName MaterialSlotName, UMaterialInterface* Material)
{
    const int32_t Index = GetMaterialIndex(MaterialSlotName);
    if (Index >= 0)
    {
        SetMaterial(Index, Material);
    }
}

// Searches only the asset's slots, so override entries beyond them cannot be found by name. The
// first match wins if names repeat, and -1 means none.
int32_t UMeshComponent::GetMaterialIndex(FName MaterialSlotName) const
{
    for (int32_t I = 0; I < GetAssetMaterialCount(); ++I)
    {
        if (GetAssetMaterialSlotName(I) == MaterialSlotName)
        {
            return I;
        }
    }
    return -1;
}

// Makes the slot's material editable at run time. Without a source, a dynamic instance already in
// the slot is returned as it is, so repeated calls share one object and keep its parameters. With
// a source, a new instance is made with that source as its parent, even if the source is itself
// dynamic. Returns null when there is no material to build on.
UMaterialInstanceDynamic* UMeshComponent::CreateDynamicMaterialInstance(int32_t ElementIndex,
                                                                        UMaterialInterface* SourceMaterial,
                                                                        FName OptionalName)
{
    UMaterialInterface* Current = GetMaterial(ElementIndex);
    if (SourceMaterial)
    {
        SetMaterial(ElementIndex, SourceMaterial);
        Current = SourceMaterial;
    }
    if (UMaterialInstanceDynamic* Existing = dynamic_cast<UMaterialInstanceDynamic*>(Current);
        Existing && !SourceMaterial)
    {
        return Existing;
    }
    if (!Current)
    {
        return nullptr;
    }
    UMaterialInstanceDynamic* MID = UMaterialInstanceDynamic::Create(Current, this, OptionalName);
    // Storing the instance as an override is what puts it on screen and lets the next call without
    // a source find it.
    SetMaterial(ElementIndex, MID);
    return MID;
}

void UMeshComponent::EmptyOverrideMaterials()
{
    if (!OverrideMaterials.empty())
    {
        OverrideMaterials.clear();
        MarkRenderStateDirty();
    }
}

void UMeshComponent::SetOverlayMaterial(UMaterialInterface* NewOverlayMaterial)
{
    if (OverlayMaterial != NewOverlayMaterial)
    {
        OverlayMaterial = NewOverlayMaterial;
        MarkRenderStateDirty();
    }
}

// ---- static mesh component ----

void UStaticMeshComponent::DeclareProperties(UClass& Class)
{
    Class.AddProperty("StaticMesh", &UStaticMeshComponent::StaticMesh);
}

UStaticMeshComponent::UStaticMeshComponent() = default;

// Returns true only when the mesh pointer really changes. Material overrides are kept, and they
// apply to the new mesh by slot index.
bool UStaticMeshComponent::SetStaticMesh(UStaticMesh* NewMesh)
{
    if (NewMesh == StaticMesh)
    {
        return false;
    }
    StaticMesh = NewMesh;
    MarkShapeDirty();
    return true;
}

// With no mesh, or a mesh whose box is not valid, both corners are zero, so callers get a point at
// the origin instead of the limits of an unset box.
void UStaticMeshComponent::GetLocalBounds(FVector& OutMin, FVector& OutMax) const
{
    const FBox Box = StaticMesh ? StaticMesh->GetBoundingBox() : FBox();
    OutMin = Box.IsValid() ? Box.Min : FVector::ZeroVector;
    OutMax = Box.IsValid() ? Box.Max : FVector::ZeroVector;
}

FBoxSphereBounds UStaticMeshComponent::CalcLocalBounds() const
{
    return StaticMesh ? StaticMesh->GetBounds() : FBoxSphereBounds();
}

FCollisionShape UStaticMeshComponent::GetCollisionShape(float Inflation) const
{
    return UPrimitiveComponent::GetCollisionShape(Inflation);
}

// A name that is not a socket of the mesh, or a missing mesh, is left to the parent class.
FTransform UStaticMeshComponent::GetSocketTransform(FName InSocketName, ERelativeTransformSpace Space) const
{
    const FMeshSocket* Socket = StaticMesh ? StaticMesh->FindSocket(InSocketName) : nullptr;
    if (!Socket)
    {
        return Super::GetSocketTransform(InSocketName, Space);
    }
    const FTransform Local = Socket->GetLocalTransform();
    switch (Space)
    {
    case RTS_Component:
    // A static mesh has no bones, so parent-bone space is treated as component space.
    case RTS_ParentBoneSpace:
        return Local;
    case RTS_Actor:
        if (const AActor* Actor = GetOwner())
        {
            // Goes through world space and then back into the actor's frame, which also holds when
            // the component is attached below the root. Without an owner the world transform is
            // returned.
            return (Local * GetComponentTransform()).GetRelativeTransform(Actor->GetActorTransform());
        }
        return Local * GetComponentTransform();
    case RTS_World:
    default:
        return Local * GetComponentTransform();
    }
}

int32_t UStaticMeshComponent::GetAssetMaterialCount() const
{
    return StaticMesh ? StaticMesh->GetNumMaterials() : 0;
}

UMaterialInterface* UStaticMeshComponent::GetAssetMaterial(int32_t Index) const
{
    return StaticMesh ? StaticMesh->GetMaterial(Index) : nullptr;
}

// Checks the range here because it indexes StaticMaterials directly, unlike GetAssetMaterial,
// which leaves the check to the mesh.
FName UStaticMeshComponent::GetAssetMaterialSlotName(int32_t Index) const
{
    return StaticMesh && Index >= 0 && Index < StaticMesh->GetNumMaterials()
               ? StaticMesh->StaticMaterials[Index].MaterialSlotName
               : NAME_None;
}

// ---- instanced static mesh ----

int32_t UInstancedStaticMeshComponent::AddInstance(const FTransform& InstanceTransform, bool bWorldSpace)
{
    // World transforms are converted so that instances follow the component when it moves. With
    // the component at X = 100 and no rotation or scale, a world position of X = 130 is stored as
    // 30.
    InstanceTransforms.push_back(bWorldSpace ? InstanceTransform.GetRelativeTransform(GetComponentTransform())
                                             : InstanceTransform);
    // Custom data holds NumCustomDataFloats values per instance in a row, so growing the array at
    // the end gives the new instance zeros without disturbing the others.
    PerInstanceSMCustomData.resize(InstanceTransforms.size() * static_cast<size_t>(NumCustomDataFloats), 0.f);
    MarkShapeDirty();
    return GetInstanceCount() - 1;
}

// Resizes the custom data and marks the shape once for the whole batch, which is cheaper than
// repeated AddInstance calls. The returned list stays empty unless indices were asked for.
std::vector<int32_t> UInstancedStaticMeshComponent::AddInstances(const std::vector<FTransform>& Transforms,
                                                                 bool bShouldReturnIndices, bool bWorldSpace)
{
    std::vector<int32_t> Indices;
    for (const FTransform& T : Transforms)
    {
        InstanceTransforms.push_back(bWorldSpace ? T.GetRelativeTransform(GetComponentTransform()) : T);
        if (bShouldReturnIndices)
        {
            Indices.push_back(GetInstanceCount() - 1);
        }
    }
    PerInstanceSMCustomData.resize(InstanceTransforms.size() * static_cast<size_t>(NumCustomDataFloats), 0.f);
    MarkShapeDirty();
    return Indices;
}

// Takes transforms in component space. Custom data stays with its index: surviving indices keep
// their values, extra ones get zeros, and the rest is cut off.
void UInstancedStaticMeshComponent::SetInstanceTransforms(const std::vector<FTransform>& NewInstanceTransforms)
{
    InstanceTransforms = NewInstanceTransforms;
    PerInstanceSMCustomData.resize(InstanceTransforms.size() * static_cast<size_t>(NumCustomDataFloats), 0.f);
    MarkShapeDirty();
}

// Later instances move down by one, so indices held by callers beyond the removed one no longer
// point at the same instance. To remove several, go from the highest index to the lowest.
bool UInstancedStaticMeshComponent::RemoveInstance(int32_t InstanceIndex)
{
    if (!IsValidInstance(InstanceIndex))
    {
        return false;
    }
    InstanceTransforms.erase(InstanceTransforms.begin() + InstanceIndex);
    if (NumCustomDataFloats > 0)
    {
        const auto First =
            PerInstanceSMCustomData.begin() + static_cast<std::ptrdiff_t>(InstanceIndex) * NumCustomDataFloats;
        // Cuts out exactly this instance's block so that later blocks shift along with their
        // transforms. With 3 floats per instance, removing index 2 erases values 6 to 8.
        PerInstanceSMCustomData.erase(First, First + NumCustomDataFloats);
    }
    MarkShapeDirty();
    return true;
}

bool UInstancedStaticMeshComponent::UpdateInstanceTransform(int32_t InstanceIndex,
                                                            const FTransform& NewInstanceTransform, bool bWorldSpace,
                                                            bool bMarkRenderStateDirty, bool bTeleport)
{
    (void)bMarkRenderStateDirty;
    (void)bTeleport;
    if (!IsValidInstance(InstanceIndex))
    {
        return false;
    }
    InstanceTransforms[InstanceIndex] =
        bWorldSpace ? NewInstanceTransform.GetRelativeTransform(GetComponentTransform()) : NewInstanceTransform;
    MarkShapeDirty();
    return true;
}

bool UInstancedStaticMeshComponent::BatchUpdateInstancesTransforms(int32_t StartIndex,
                                                                   const std::vector<FTransform>& NewTransforms,
                                                                   bool bWorldSpace, bool bMarkRenderStateDirty,
                                                                   bool bTeleport)
{
    (void)bMarkRenderStateDirty;
    (void)bTeleport;
    // The whole range is checked before anything is written, so a batch is applied fully or not at
    // all. With 4 instances, a start of 3 and 2 transforms gives 5 > 4 and fails. The negative
    // test must come first, because the cast would turn -1 into a huge number.
    if (StartIndex < 0 || static_cast<size_t>(StartIndex) + NewTransforms.size() > InstanceTransforms.size())
    {
        return false;
    }
    if (NewTransforms.empty())
    {
        return true;
    }
    const FTransform& Component = GetComponentTransform();
    for (size_t I = 0; I < NewTransforms.size(); ++I)
    {
        InstanceTransforms[StartIndex + I] =
            bWorldSpace ? NewTransforms[I].GetRelativeTransform(Component) : NewTransforms[I];
    }
    MarkShapeDirty();
    return true;
}

// Reverses the conversion done when storing: the local transform times the component's gives world
// space. For an invalid index the output is left untouched.
bool UInstancedStaticMeshComponent::GetInstanceTransform(int32_t InstanceIndex, FTransform& OutInstanceTransform,
                                                         bool bWorldSpace) const
{
    if (!IsValidInstance(InstanceIndex))
    {
        return false;
    }
    OutInstanceTransform =
        bWorldSpace ? InstanceTransforms[InstanceIndex] * GetComponentTransform() : InstanceTransforms[InstanceIndex];
    return true;
}

void UInstancedStaticMeshComponent::ClearInstances()
{
    InstanceTransforms.clear();
    PerInstanceSMCustomData.clear();
    MarkShapeDirty();
}

void UInstancedStaticMeshComponent::SetNumCustomDataFloats(int32_t InNumCustomDataFloats)
{
    NumCustomDataFloats = std::max(0, InNumCustomDataFloats);
    // A new stride would make old values land on the wrong instance or slot, so everything is
    // reset to zero. Set the count before filling in values; calling this again, even with the
    // same count, wipes them.
    PerInstanceSMCustomData.assign(InstanceTransforms.size() * static_cast<size_t>(NumCustomDataFloats), 0.f);
    MarkRenderStateDirty();
}

bool UInstancedStaticMeshComponent::SetCustomDataValue(int32_t InstanceIndex, int32_t CustomDataIndex,
                                                       float CustomDataValue, bool bMarkRenderStateDirty)
{
    (void)bMarkRenderStateDirty;
    if (!IsValidInstance(InstanceIndex) || CustomDataIndex < 0 || CustomDataIndex >= NumCustomDataFloats)
    {
        return false;
    }
    // The offset is the instance's block start plus the slot: instance 2, slot 1 with 3 floats
    // each is 2 * 3 + 1 = 7.
    PerInstanceSMCustomData[static_cast<size_t>(InstanceIndex) * NumCustomDataFloats + CustomDataIndex] =
        CustomDataValue;
    MarkRenderStateDirty();
    return true;
}

void UInstancedStaticMeshComponent::SetCullDistances(int32_t StartCullDistance, int32_t EndCullDistance)
{
    InstanceStartCullDistance = StartCullDistance;
    InstanceEndCullDistance = EndCullDistance;
    MarkRenderStateDirty();
}

// Joins the mesh's bounds as placed by each instance. The result encloses the instances but can be
// looser than the geometry, since each transformed bound is turned into an axis-aligned box before
// joining.
FBoxSphereBounds UInstancedStaticMeshComponent::CalcLocalBounds() const
{
    const FBoxSphereBounds MeshBounds = Super::CalcLocalBounds();
    // Without this exit, a component with no mesh would get bounds spanning its bare instance
    // locations although nothing is drawn there.
    if (InstanceTransforms.empty() || (MeshBounds.BoxExtent.IsZero() && MeshBounds.SphereRadius == 0.0))
    {
        return FBoxSphereBounds();
    }
    FBox Box;
    for (const FTransform& T : InstanceTransforms)
    {
        Box += MeshBounds.TransformBy(T).GetBox();
    }
    return FBoxSphereBounds(Box);
}

// ---- static mesh actor ----

AStaticMeshActor::AStaticMeshActor()
{
    StaticMeshComponent = CreateDefaultSubobject<UStaticMeshComponent>("StaticMeshComponent0");
    StaticMeshComponent->SetCollisionProfileName("BlockAll");
    StaticMeshComponent->SetGenerateOverlapEvents(false);
    SetRootComponent(StaticMeshComponent);
}
