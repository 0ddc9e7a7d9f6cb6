/*
 * Resolves named scalar, vector and texture parameters through a chain of material instances that
 * ends at a base material. An instance answers from its own overrides first and otherwise asks its
 * parent, so the nearest setting wins and the base material's defaults come last. Setters store
 * the value and raise Serial, and an instance folds its parent's serial into its own, so a change
 * higher up also shows in the state serial of the instances below. SetParent keeps the chain free
 * of loops, which the recursive lookups depend on.
 */
#include "World/Material.h"
#include "World/MaterialInstance.h"
#include "World/MaterialInstanceDynamic.h"

namespace
{
// Returns a pointer rather than a value so that a missing name (null) differs from a stored zero.
// The pointer aims into the vector, so adding an entry or clearing the list can leave it dangling;
// copy the value before changing the set.
template <class V> const V* FindIn(const std::vector<std::pair<FName, V>>& List, FName Name)
{
    for (const auto& [Key, Value] : List)
    {
        if (Key == Name)
        {
            return &Value;
        }
    }
    return nullptr;
}

// Overwrites the entry in place when the name exists, which keeps names unique within a list;
// FindIn stops at the first match and would never reach a duplicate.
template <class V> void SetIn(std::vector<std::pair<FName, V>>& List, FName Name, const V& Value)
{
    for (auto& [Key, Existing] : List)
    {
        if (Key == Name)
        {
            Existing = Value;
            return;
        }
    }
    List.emplace_back(Name, Value);
}
} // namespace

const float* FMaterialParameterSet::FindScalar(FName Name) const
{
    return FindIn(Scalars, Name);
}
const FLinearColor* FMaterialParameterSet::FindVector(FName Name) const
{
    return FindIn(Vectors, Name);
}
// The result has two levels: a null outer pointer means the name is not set, while a non-null
// outer pointer to a null texture means the parameter was set to null.
UTexture* const* FMaterialParameterSet::FindTexture(FName Name) const
{
    return FindIn(Textures, Name);
}
void FMaterialParameterSet::SetScalar(FName Name, float Value)
{
    SetIn(Scalars, Name, Value);
}
void FMaterialParameterSet::SetVector(FName Name, const FLinearColor& Value)
{
    SetIn(Vectors, Name, Value);
}
void FMaterialParameterSet::SetTexture(FName Name, UTexture* Value)
{
    SetIn(Textures, Name, Value);
}
void FMaterialParameterSet::Clear()
{
    Scalars.clear();
    Vectors.clear();
    Textures.clear();
}

// Blend mode is read from the base material at the end of the chain, not from an instance. An
// instance with no parent has no base and reports opaque.
EBlendMode UMaterialInterface::GetBlendMode() const
{
    const UMaterial* Base = GetMaterial();
    return Base ? Base->BlendMode : BLEND_Opaque;
}

// ---- base material ----

bool UMaterial::GetScalarParameterValue(FName ParameterName, float& OutValue) const
{
    if (const float* V = Defaults.FindScalar(ParameterName))
    {
        OutValue = *V;
        return true;
    }
    return false;
}

bool UMaterial::GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const
{
    if (const FLinearColor* V = Defaults.FindVector(ParameterName))
    {
        OutValue = *V;
        return true;
    }
    return false;
}

bool UMaterial::GetTextureParameterValue(FName ParameterName, UTexture*& OutValue) const
{
    if (UTexture* const* V = Defaults.FindTexture(ParameterName))
    {
        OutValue = *V;
        return true;
    }
    return false;
}

void UMaterial::SetScalarParameterDefault(FName ParameterName, float Value)
{
    Defaults.SetScalar(ParameterName, Value);
    ++Serial;
}

void UMaterial::SetVectorParameterDefault(FName ParameterName, const FLinearColor& Value)
{
    Defaults.SetVector(ParameterName, Value);
    ++Serial;
}

void UMaterial::SetTextureParameterDefault(FName ParameterName, UTexture* Value)
{
    Defaults.SetTexture(ParameterName, Value);
    ++Serial;
}

// ---- instances ----

UMaterial* UMaterialInstance::GetMaterial() const
{
    // Bounded walk: SetParent refuses cycles, the bound guards against chains edited elsewhere.
    const UMaterialInterface* Link = Parent;
    // Each pass inspects one link, so the base must be among the first 64 links above this
    // instance; otherwise the result is null, as it is for a missing parent.
    for (int Depth = 0; Link && Depth < 64; ++Depth)
    {
        if (const UMaterialInstance* Instance = dynamic_cast<const UMaterialInstance*>(Link))
        {
            Link = Instance->Parent;
        }
        else
        {
            return Link->GetMaterial();
        }
    }
    return nullptr;
}

bool UMaterialInstance::GetScalarParameterValue(FName ParameterName, float& OutValue) const
{
    if (const float* V = Overrides.FindScalar(ParameterName))
    {
        OutValue = *V;
        return true;
    }
    return Parent ? Parent->GetScalarParameterValue(ParameterName, OutValue) : false;
}

bool UMaterialInstance::GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const
{
    if (const FLinearColor* V = Overrides.FindVector(ParameterName))
    {
        OutValue = *V;
        return true;
    }
    return Parent ? Parent->GetVectorParameterValue(ParameterName, OutValue) : false;
}

bool UMaterialInstance::GetTextureParameterValue(FName ParameterName, UTexture*& OutValue) const
{
    // An override holding a null texture still counts as found, so it hides the parent's texture
    // instead of falling through to it.
    if (UTexture* const* V = Overrides.FindTexture(ParameterName))
    {
        OutValue = *V;
        return true;
    }
    return Parent ? Parent->GetTextureParameterValue(ParameterName, OutValue) : false;
}

// Weighting the own serial by a large factor keeps a change here from looking like a change in the
// parent. With Serial 2 and a parent value of 5 the result is 2 * 1000003 + 5 = 2000011; raising
// the parent to 6 gives 2000012, while raising Serial gives 3000014.
uint64_t UMaterialInstance::GetStateSerial() const
{
    return Serial * 1000003ull + (Parent ? Parent->GetStateSerial() : 0ull);
}

// Walks upward from the candidate and refuses it if this instance is met, including when the
// candidate is this instance itself. On refusal the old parent and Serial stay as they were. Null
// is accepted and detaches the instance.
bool UMaterialInstance::SetParent(UMaterialInterface* NewParent)
{
    for (const UMaterialInterface* Link = NewParent; Link;)
    {
        if (Link == this)
        {
            return false;
        }
        const UMaterialInstance* Instance = dynamic_cast<const UMaterialInstance*>(Link);
        Link = Instance ? Instance->GetParent() : nullptr;
    }
    Parent = NewParent;
    ++Serial;
    return true;
}

void UMaterialInstanceConstant::SetScalarParameterValueEditorOnly(FName ParameterName, float Value)
{
    Overrides.SetScalar(ParameterName, Value);
    ++Serial;
}

void UMaterialInstanceConstant::SetTextureParameterValueEditorOnly(FName ParameterName, UTexture* Value)
{
    Overrides.SetTexture(ParameterName, Value);
    ++Serial;
}

// ---- dynamic instances ----

UMaterialInstanceDynamic* UMaterialInstanceDynamic::Create(UMaterialInterface* Parent, UObject* InOuter, FName Name)
{
    if (!Parent)
    {
        return nullptr;
    }
    UMaterialInstanceDynamic* MID = NewObject<UMaterialInstanceDynamic>(InOuter, Name);
    if (MID)
    {
        MID->SetParent(Parent);
    }
    return MID;
}

void UMaterialInstanceDynamic::SetScalarParameterValue(FName ParameterName, float Value)
{
    Overrides.SetScalar(ParameterName, Value);
    ++Serial;
}

void UMaterialInstanceDynamic::SetVectorParameterValue(FName ParameterName, const FLinearColor& Value)
{
    Overrides.SetVector(ParameterName, Value);
    ++Serial;
}

void UMaterialInstanceDynamic::SetTextureParameterValue(FName ParameterName, UTexture* Value)
{
    Overrides.SetTexture(ParameterName, Value);
    ++Serial;
}

// The lookup leaves V alone when no link in the chain has the name, so the initial value doubles
// as the not-found result. A caller that must tell a stored zero from a missing parameter needs
// the bool overload.
float UMaterialInstanceDynamic::GetScalarParameterValue(FName ParameterName) const
{
    float V = 0.f;
    GetScalarParameterValue(ParameterName, V);
    return V;
}

FLinearColor UMaterialInstanceDynamic::GetVectorParameterValue(FName ParameterName) const
{
    FLinearColor V(0.f, 0.f, 0.f, 0.f);
    GetVectorParameterValue(ParameterName, V);
    return V;
}

UTexture* UMaterialInstanceDynamic::GetTextureParameterValue(FName ParameterName) const
{
    UTexture* V = nullptr;
    GetTextureParameterValue(ParameterName, V);
    return V;
}

void UMaterialInstanceDynamic::ClearParameterValues()
{
    Overrides.Clear();
    ++Serial;
}

// Replaces this instance's overrides wholesale instead of merging them. Only the overrides held by
// Source itself are copied; values it inherits are reached by taking over its parent as well.
void UMaterialInstanceDynamic::CopyParameterOverrides(const UMaterialInstance* Source)
{
    if (!Source || Source == this)
    {
        return;
    }
    SetParent(Source->GetParent());
    Overrides = Source->GetOverrides();
    ++Serial;
}
