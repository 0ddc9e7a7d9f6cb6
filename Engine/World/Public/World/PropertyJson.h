#pragma once

#include "World/Class.h"
#include "World/Property.h"
#include "World/StrongObjectPtr.h"

#include "Core/JsonFwd.h"

#include <functional>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The property table's JSON side: converters between member types and JSON values, and
// TPropertyJson, from which UClass::AddProperty builds a property's setter and getter. Sources that
// declare properties (DeclareProperties) or convert values include this header; it names JSON
// values only through Core/JsonFwd.h, so only the sources that look into them see the library.

// Converters between member types and JSON. Read returns false with a sentence in OutError; Write
// replaces Out.
[[nodiscard]] bool ReadPropertyValue(const FJson& J, bool& Out, std::string& OutError);
[[nodiscard]] bool ReadPropertyValue(const FJson& J, int32_t& Out, std::string& OutError);
[[nodiscard]] bool ReadPropertyValue(const FJson& J, int64_t& Out, std::string& OutError);
[[nodiscard]] bool ReadPropertyValue(const FJson& J, uint8_t& Out, std::string& OutError);
[[nodiscard]] bool ReadPropertyValue(const FJson& J, uint32_t& Out, std::string& OutError);
[[nodiscard]] bool ReadPropertyValue(const FJson& J, float& Out, std::string& OutError);
[[nodiscard]] bool ReadPropertyValue(const FJson& J, double& Out, std::string& OutError);
[[nodiscard]] bool ReadPropertyValue(const FJson& J, std::string& Out, std::string& OutError);
[[nodiscard]] bool ReadPropertyValue(const FJson& J, FName& Out, std::string& OutError);
[[nodiscard]] bool ReadPropertyValue(const FJson& J, FVector& Out, std::string& OutError);
[[nodiscard]] bool ReadPropertyValue(const FJson& J, FVector2D& Out, std::string& OutError);
[[nodiscard]] bool ReadPropertyValue(const FJson& J, FRotator& Out, std::string& OutError);
[[nodiscard]] bool ReadPropertyValue(const FJson& J, FTransform& Out, std::string& OutError);
[[nodiscard]] bool ReadPropertyValue(const FJson& J, FLinearColor& Out, std::string& OutError);
[[nodiscard]] bool ReadPropertyValue(const FJson& J, FColor& Out, std::string& OutError);
[[nodiscard]] bool ReadPropertyValue(const FJson& J, FSoftObjectPath& Out, std::string& OutError);

void WritePropertyValue(bool V, FJson& Out);
void WritePropertyValue(int32_t V, FJson& Out);
void WritePropertyValue(int64_t V, FJson& Out);
void WritePropertyValue(uint8_t V, FJson& Out);
void WritePropertyValue(uint32_t V, FJson& Out);
void WritePropertyValue(float V, FJson& Out);
void WritePropertyValue(double V, FJson& Out);
void WritePropertyValue(const std::string& V, FJson& Out);
void WritePropertyValue(const FName& V, FJson& Out);
void WritePropertyValue(const FVector& V, FJson& Out);
void WritePropertyValue(const FVector2D& V, FJson& Out);
void WritePropertyValue(const FRotator& V, FJson& Out);
void WritePropertyValue(const FTransform& V, FJson& Out);
void WritePropertyValue(const FLinearColor& V, FJson& Out);
void WritePropertyValue(const FColor& V, FJson& Out);
void WritePropertyValue(const FSoftObjectPath& V, FJson& Out);

[[nodiscard]] bool ReadEnumValue(const FEnumInfo* Info, const FJson& J, int64_t& Out, std::string& OutError);
void WriteEnumValue(const FEnumInfo* Info, int64_t Value, FJson& Out);

template <class E>
requires std::is_enum_v<E>
[[nodiscard]] bool ReadPropertyValue(const FJson& J, E& Out, std::string& OutError)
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
requires std::is_enum_v<E>
void WritePropertyValue(E V, FJson& Out)
{
    WriteEnumValue(GetEnumInfo<E>(), static_cast<int64_t>(V), Out);
}

// Arrays: ReadItem is called on each element in order; a failing element's sentence is prefixed
// with "element N: ", and anything but an array is "expected an array".
bool ReadPropertyArray(const FJson& J, const std::function<bool(const FJson&, std::string&)>& ReadItem,
                       std::string& OutError);
// Makes Out an empty array; AppendPropertyArrayItem adds a null element and returns it.
void BeginPropertyArray(FJson& Out);
FJson& AppendPropertyArrayItem(FJson& Array);

template <class V> [[nodiscard]] bool ReadPropertyValue(const FJson& J, std::vector<V>& Out, std::string& OutError)
{
    std::vector<V> Result;
    const auto ReadItem = [&Result](const FJson& Item, std::string& OutItemError)
    {
        V Value{};
        if (!ReadPropertyValue(Item, Value, OutItemError))
        {
            return false;
        }
        Result.push_back(std::move(Value));
        return true;
    };
    if (!ReadPropertyArray(J, ReadItem, OutError))
    {
        return false;
    }
    Out = std::move(Result);
    return true;
}
template <class V> void WritePropertyValue(const std::vector<V>& Values, FJson& Out)
{
    BeginPropertyArray(Out);
    for (const V& Value : Values)
    {
        WritePropertyValue(Value, AppendPropertyArrayItem(Out));
    }
}

// Object and class properties (T* for an asset, TSubclassOf<T> for a class).
UObject* FindAssetForProperty(const std::string& Path, const UClass* Class, std::string& OutError);
std::string GetAssetPathForProperty(const UObject* Object);
// An asset of Class by its object path; null reads as no asset.
[[nodiscard]] bool ReadPropertyObject(const FJson& J, const UClass* Class, UObject*& Out, std::string& OutError);
// The asset's object path, null for none.
void WritePropertyObject(const UObject* Object, FJson& Out);
// A class derived from Base by its name; null reads as no class.
[[nodiscard]] bool ReadPropertyClass(const FJson& J, const UClass* Base, UClass*& Out, std::string& OutError);
// The class name, null for none.
void WritePropertyClass(const UClass* Class, FJson& Out);

template <class T>
requires std::is_base_of_v<UObject, T>
[[nodiscard]] bool ReadPropertyValue(const FJson& J, T*& Out, std::string& OutError)
{
    UObject* Found = nullptr;
    if (!ReadPropertyObject(J, StaticClass<T>(), Found, OutError))
    {
        return false;
    }
    Out = static_cast<T*>(Found);
    return true;
}
template <class T>
requires std::is_base_of_v<UObject, T>
void WritePropertyValue(T* const& V, FJson& Out)
{
    WritePropertyObject(V, Out);
}

template <class T> [[nodiscard]] bool ReadPropertyValue(const FJson& J, TStrongObjectPtr<T>& Out, std::string& OutError)
{
    T* Found = nullptr;
    if (!ReadPropertyValue(J, Found, OutError))
    {
        return false;
    }
    Out = Found;
    return true;
}
template <class T> void WritePropertyValue(const TStrongObjectPtr<T>& V, FJson& Out)
{
    WritePropertyObject(V.Get(), Out);
}

template <class T> [[nodiscard]] bool ReadPropertyValue(const FJson& J, TSubclassOf<T>& Out, std::string& OutError)
{
    UClass* Found = nullptr;
    if (!ReadPropertyClass(J, StaticClass<T>(), Found, OutError))
    {
        return false;
    }
    Out = Found;
    return true;
}
template <class T> void WritePropertyValue(const TSubclassOf<T>& V, FJson& Out)
{
    WritePropertyClass(V.Get(), Out);
}

// Clamps every number of a value to the range (components and elements one by one); values without
// numbers stay as they are.
void ClampPropertyValue(double& Value, const FPropertyRange& Range);
void ClampPropertyValue(FVector& Value, const FPropertyRange& Range);
void ClampPropertyValue(FVector2D& Value, const FPropertyRange& Range);
void ClampPropertyValue(FRotator& Value, const FPropertyRange& Range);
void ClampPropertyValue(FTransform& Value, const FPropertyRange& Range);
void ClampPropertyValue(FLinearColor& Value, const FPropertyRange& Range);
template <class V> void ClampPropertyValue(V& Value, const FPropertyRange& Range)
{
    if constexpr (std::is_same_v<V, bool> || std::is_enum_v<V>)
    {
    }
    else if constexpr (std::is_floating_point_v<V>)
    {
        double D = Value;
        ClampPropertyValue(D, Range);
        Value = static_cast<V>(D);
    }
    else if constexpr (std::is_integral_v<V>)
    {
        // The range meets the type's own; the bounds hold whole numbers of V.
        const double Low = std::max(std::ceil(Range.Min), static_cast<double>(std::numeric_limits<V>::min()));
        const double High = std::min(std::floor(Range.Max), static_cast<double>(std::numeric_limits<V>::max()));
        if (static_cast<double>(Value) < Low)
        {
            Value = static_cast<V>(Low);
        }
        else if (static_cast<double>(Value) > High && High < static_cast<double>(std::numeric_limits<V>::max()))
        {
            Value = static_cast<V>(High);
        }
    }
}
template <class V> void ClampPropertyValue(std::vector<V>& Values, const FPropertyRange& Range)
{
    for (V& Value : Values)
    {
        ClampPropertyValue(Value, Range);
    }
}

template <class M> struct TPropertyJson
{
    template <class C> static FProperty Make(FName PropertyName, M C::*Member)
    {
        FProperty::FSetter Set =
            [Member](UObject* Object, const FJson& J, const FPropertyRange& Range, std::string& OutError)
        {
            M Value{};
            if (!ReadPropertyValue(J, Value, OutError))
            {
                return false;
            }
            ClampPropertyValue(Value, Range);
            static_cast<C*>(Object)->*Member = std::move(Value);
            return true;
        };
        FProperty::FGetter Get = [Member](const UObject* Object, FJson& Out)
        { WritePropertyValue(static_cast<const C*>(Object)->*Member, Out); };
        return FProperty(PropertyName, TPropertyTypeOf<M>::Type, TPropertyInner<M>::Type, std::move(Set),
                         std::move(Get));
    }
};
