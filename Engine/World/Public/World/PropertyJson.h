#pragma once

#include "World/Class.h"
#include "World/Property.h"

#include "Core/Json.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The property table's JSON side: converters between member types and JSON values, and
// TPropertyJson, from which UClass::AddProperty builds a property's setter and getter. Sources that declare
// properties (DeclareProperties) or convert values include this header; the object and class
// headers do not, so most files never see the JSON library.

// Converters between member types and JSON. Read returns false with a sentence in OutError.
bool ReadPropertyValue(const FJson& J, bool& Out, std::string& OutError);
bool ReadPropertyValue(const FJson& J, int32_t& Out, std::string& OutError);
bool ReadPropertyValue(const FJson& J, int64_t& Out, std::string& OutError);
bool ReadPropertyValue(const FJson& J, uint8_t& Out, std::string& OutError);
bool ReadPropertyValue(const FJson& J, uint32_t& Out, std::string& OutError);
bool ReadPropertyValue(const FJson& J, float& Out, std::string& OutError);
bool ReadPropertyValue(const FJson& J, double& Out, std::string& OutError);
bool ReadPropertyValue(const FJson& J, std::string& Out, std::string& OutError);
bool ReadPropertyValue(const FJson& J, FName& Out, std::string& OutError);
bool ReadPropertyValue(const FJson& J, FVector& Out, std::string& OutError);
bool ReadPropertyValue(const FJson& J, FVector2D& Out, std::string& OutError);
bool ReadPropertyValue(const FJson& J, FRotator& Out, std::string& OutError);
bool ReadPropertyValue(const FJson& J, FTransform& Out, std::string& OutError);
bool ReadPropertyValue(const FJson& J, FLinearColor& Out, std::string& OutError);
bool ReadPropertyValue(const FJson& J, FColor& Out, std::string& OutError);
bool ReadPropertyValue(const FJson& J, FSoftObjectPath& Out, std::string& OutError);

FJson WritePropertyValue(bool V);
FJson WritePropertyValue(int32_t V);
FJson WritePropertyValue(int64_t V);
FJson WritePropertyValue(uint8_t V);
FJson WritePropertyValue(uint32_t V);
FJson WritePropertyValue(float V);
FJson WritePropertyValue(double V);
FJson WritePropertyValue(const std::string& V);
FJson WritePropertyValue(const FName& V);
FJson WritePropertyValue(const FVector& V);
FJson WritePropertyValue(const FVector2D& V);
FJson WritePropertyValue(const FRotator& V);
FJson WritePropertyValue(const FTransform& V);
FJson WritePropertyValue(const FLinearColor& V);
FJson WritePropertyValue(const FColor& V);
FJson WritePropertyValue(const FSoftObjectPath& V);

bool ReadEnumValue(const FEnumInfo* Info, const FJson& J, int64_t& Out, std::string& OutError);
FJson WriteEnumValue(const FEnumInfo* Info, int64_t Value);

template <class E>
requires std::is_enum_v<E>
bool ReadPropertyValue(const FJson& J, E& Out, std::string& OutError)
{
    int64_t V = 0;
    if (!ReadEnumValue(GetEnumInfo<E>(), J, V, OutError))
    {
        return false;
    }
    Out = static_cast<E>(V);
    return true;
}
template <class E>
requires std::is_enum_v<E> FJson WritePropertyValue(E V)
{
    return WriteEnumValue(GetEnumInfo<E>(), static_cast<int64_t>(V));
}

template <class V> bool ReadPropertyValue(const FJson& J, std::vector<V>& Out, std::string& OutError)
{
    if (!J.is_array())
    {
        OutError = "expected an array";
        return false;
    }
    std::vector<V> Result;
    Result.reserve(J.size());
    for (const FJson& Item : J)
    {
        V Value{};
        if (!ReadPropertyValue(Item, Value, OutError))
        {
            OutError = "element " + std::to_string(Result.size()) + ": " + OutError;
            return false;
        }
        Result.push_back(std::move(Value));
    }
    Out = std::move(Result);
    return true;
}
template <class V> FJson WritePropertyValue(const std::vector<V>& Values)
{
    FJson A = FJson::array();
    for (const V& Value : Values)
    {
        A.push_back(WritePropertyValue(Value));
    }
    return A;
}

// Object and class properties (T* for an asset, TSubclassOf<T> for a class).
UObject* FindAssetForProperty(const std::string& Path, const UClass* Class, std::string& OutError);
std::string GetAssetPathForProperty(const UObject* Object);

template <class T>
requires std::is_base_of_v<UObject, T>
bool ReadPropertyValue(const FJson& J, T*& Out, std::string& OutError)
{
    if (J.is_null())
    {
        Out = nullptr;
        return true;
    }
    if (!J.is_string())
    {
        OutError = "expected an object path";
        return false;
    }
    UObject* Found = FindAssetForProperty(J.get<std::string>(), StaticClass<T>(), OutError);
    if (!Found)
    {
        return false;
    }
    Out = static_cast<T*>(Found);
    return true;
}
template <class T>
requires std::is_base_of_v<UObject, T> FJson WritePropertyValue(T* const& V)
{
    return V ? FJson(GetAssetPathForProperty(V)) : FJson(nullptr);
}

template <class T> bool ReadPropertyValue(const FJson& J, TSubclassOf<T>& Out, std::string& OutError)
{
    if (J.is_null())
    {
        Out = nullptr;
        return true;
    }
    if (!J.is_string())
    {
        OutError = "expected a class name";
        return false;
    }
    UClass* Found = FClassRegistry::FindClass(J.get<std::string>());
    if (!Found)
    {
        OutError = "unknown class '" + J.get<std::string>() + "'";
        return false;
    }
    if (!Found->IsChildOf(StaticClass<T>()))
    {
        OutError = "class '" + Found->GetName() + "' is not a " + StaticClass<T>()->GetName();
        return false;
    }
    Out = Found;
    return true;
}
template <class T> FJson WritePropertyValue(const TSubclassOf<T>& V)
{
    return V.Get() ? FJson(V.Get()->GetName()) : FJson(nullptr);
}

template <class M> struct TPropertyJson
{
    template <class C> static FProperty Make(FName PropertyName, M C::*Member)
    {
        FProperty::FSetter Set = [Member](UObject* Object, const FJson& J, std::string& OutError)
        {
            M Value{};
            if (!ReadPropertyValue(J, Value, OutError))
            {
                return false;
            }
            static_cast<C*>(Object)->*Member = std::move(Value);
            return true;
        };
        FProperty::FGetter Get = [Member](const UObject* Object)
        { return WritePropertyValue(static_cast<const C*>(Object)->*Member); };
        return FProperty(PropertyName, TPropertyTypeOf<M>::Type, TPropertyInner<M>::Type, std::move(Set),
                         std::move(Get));
    }
};
