#pragma once

#include "World/Name.h"
#include "World/SoftObjectPath.h"

#include "Core/Color.h"
#include "Core/JsonFwd.h"
#include "Core/Rotator.h"
#include "Core/Transform.h"
#include "Core/Vector.h"
#include "Core/Vector2D.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

class UObject;
class UClass;

// What map files and the set builder can set by name. The converters between member types and JSON
// are in World/PropertyJson.h (include it where a class declares its properties). Values travel as
// JSON:
//   bool: true/false (or a number); int/float: numbers; string, name: strings;
//   vector: [X, Y, Z] or {"X":..,"Y":..,"Z":..}; rotator: [Pitch, Yaw, Roll] or {"Pitch",..};
//   linear colour: [R, G, B, A] or {"R",..} (A defaults to 1); colour (8-bit): the same, 0..255;
//   transform: {"Location":[..], "Rotation":[..], "Scale":[..]};
//   enum: the entry name ("Plate" or "ERBLSignStyle::Plate") or its number;
//   object (asset): its object path or null; class: a class name ("RBLButton", "/Script/X.RBLButton");
//   soft object path: its object path; arrays: JSON arrays of the element form.
enum class EPropertyType : uint8_t
{
    Bool,
    Int,
    Float,
    String,
    Name,
    Vector,
    Vector2D,
    Rotator,
    Transform,
    LinearColor,
    Color,
    Enum,
    Object,
    Class,
    SoftObjectPath,
    Array,
};

const char* GetPropertyTypeName(EPropertyType Type);

// Names and values of an enum, for map files. Registered once per enum type.
struct FEnumInfo
{
    std::string Name;
    std::vector<std::pair<std::string, int64_t>> Entries;

    // Accepts "Entry" or "EnumName::Entry", without regard to case.
    bool FindValue(std::string_view EntryName, int64_t& OutValue) const;
    // Null when no entry has the value.
    const std::string* FindName(int64_t Value) const;
};

template <class E> struct TEnumInfoHolder
{
    static inline const FEnumInfo* Info = nullptr;
};

const FEnumInfo* RegisterEnumInfo(std::string_view Name, std::vector<std::pair<std::string, int64_t>> Entries);

// Registers the names of enum E (once; later calls return the first table).
template <class E>
const FEnumInfo* RegisterEnum(std::string_view Name, std::initializer_list<std::pair<const char*, E>> Entries)
{
    static_assert(std::is_enum_v<E>);
    if (!TEnumInfoHolder<E>::Info)
    {
        std::vector<std::pair<std::string, int64_t>> Table;
        for (const auto& [EntryName, Value] : Entries)
        {
            Table.emplace_back(EntryName, static_cast<int64_t>(Value));
        }
        TEnumInfoHolder<E>::Info = RegisterEnumInfo(Name, std::move(Table));
    }
    return TEnumInfoHolder<E>::Info;
}
// Null when E has not been registered (its properties then take numbers only).
template <class E> const FEnumInfo* GetEnumInfo()
{
    return TEnumInfoHolder<E>::Info;
}

// The type tag of a member type.
template <class V, class Enable = void> struct TPropertyTypeOf;
template <> struct TPropertyTypeOf<bool>
{
    static constexpr EPropertyType Type = EPropertyType::Bool;
};
template <> struct TPropertyTypeOf<int32_t>
{
    static constexpr EPropertyType Type = EPropertyType::Int;
};
template <> struct TPropertyTypeOf<int64_t>
{
    static constexpr EPropertyType Type = EPropertyType::Int;
};
template <> struct TPropertyTypeOf<uint8_t>
{
    static constexpr EPropertyType Type = EPropertyType::Int;
};
template <> struct TPropertyTypeOf<uint32_t>
{
    static constexpr EPropertyType Type = EPropertyType::Int;
};
template <> struct TPropertyTypeOf<float>
{
    static constexpr EPropertyType Type = EPropertyType::Float;
};
template <> struct TPropertyTypeOf<double>
{
    static constexpr EPropertyType Type = EPropertyType::Float;
};
template <> struct TPropertyTypeOf<std::string>
{
    static constexpr EPropertyType Type = EPropertyType::String;
};
template <> struct TPropertyTypeOf<FName>
{
    static constexpr EPropertyType Type = EPropertyType::Name;
};
template <> struct TPropertyTypeOf<FVector>
{
    static constexpr EPropertyType Type = EPropertyType::Vector;
};
template <> struct TPropertyTypeOf<FVector2D>
{
    static constexpr EPropertyType Type = EPropertyType::Vector2D;
};
template <> struct TPropertyTypeOf<FRotator>
{
    static constexpr EPropertyType Type = EPropertyType::Rotator;
};
template <> struct TPropertyTypeOf<FTransform>
{
    static constexpr EPropertyType Type = EPropertyType::Transform;
};
template <> struct TPropertyTypeOf<FLinearColor>
{
    static constexpr EPropertyType Type = EPropertyType::LinearColor;
};
template <> struct TPropertyTypeOf<FColor>
{
    static constexpr EPropertyType Type = EPropertyType::Color;
};
template <> struct TPropertyTypeOf<FSoftObjectPath>
{
    static constexpr EPropertyType Type = EPropertyType::SoftObjectPath;
};
template <class E> struct TPropertyTypeOf<E, std::enable_if_t<std::is_enum_v<E>>>
{
    static constexpr EPropertyType Type = EPropertyType::Enum;
};
template <class V> struct TPropertyTypeOf<std::vector<V>>
{
    static constexpr EPropertyType Type = EPropertyType::Array;
};

// The range every number set into a property is clamped to (each component of a vector, rotator,
// colour or transform, each element of an array), so no value a map holds can overflow the code
// that uses it. A property declared without one gets its type's default: whole numbers within
// +-1,000,000, fractions within +-10,000,000 (cm: the farthest a map places anything). Seeds and
// bit sets declare Full(); counts and sizes that allocate declare their own.
struct FPropertyRange
{
    double Min = 0.0;
    double Max = 0.0;

    static constexpr double DefaultWhole = 1e6;
    static constexpr double DefaultFraction = 1e7;
    static FPropertyRange Full() { return {-1e300, 1e300}; }
    static FPropertyRange Between(double InMin, double InMax) { return {InMin, InMax}; }
};

// One settable property of a class. Type-erased: the class registry keeps a list per class.
class FProperty
{
public:
    // Reads the value, clamps its numbers to the range and stores it.
    using FSetter = std::function<bool(UObject*, const FJson&, const FPropertyRange&, std::string&)>;
    using FGetter = std::function<void(const UObject*, FJson&)>;

    FProperty(FName InName, EPropertyType InType, EPropertyType InInner, FSetter InSet, FGetter InGet)
        : Name(InName), Type(InType), InnerType(InInner), Setter(std::move(InSet)), Getter(std::move(InGet)),
          Range(GetDefaultRange(InInner))
    {
    }
    // The range of a property declared without one, by its (element) type.
    static FPropertyRange GetDefaultRange(EPropertyType Type);

    FName GetFName() const { return Name; }
    // What its numbers are clamped to.
    const FPropertyRange& GetRange() const { return Range; }
    void SetRange(const FPropertyRange& InRange) { Range = InRange; }
    EPropertyType GetType() const { return Type; }
    // Element type of an array (the type itself otherwise).
    EPropertyType GetInnerType() const { return InnerType; }

    // False with a sentence when the value does not convert; the member is then unchanged.
    [[nodiscard]] bool SetValue(UObject* Object, const FJson& Value, std::string* OutError = nullptr) const;
    FJson GetValue(const UObject* Object) const;

private:
    FName Name;
    EPropertyType Type;
    EPropertyType InnerType;
    FSetter Setter;
    FGetter Getter;
    FPropertyRange Range;
};

template <class V> struct TPropertyInner
{
    static constexpr EPropertyType Type = TPropertyTypeOf<V>::Type;
};
template <class V> struct TPropertyInner<std::vector<V>>
{
    static constexpr EPropertyType Type = TPropertyTypeOf<V>::Type;
};
