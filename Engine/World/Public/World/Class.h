#pragma once

#include "World/Name.h"
#include "World/Property.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

class UObject;
// A member type's JSON reader and writer, defined in World/PropertyJson.h.
template <class M> struct TPropertyJson;

// A class as the engine knows it at run time: its name, parent, factory and property table.
// Classes register themselves the first time StaticClass<T>() is called; a module's start-up calls
// StaticClass<T>() for every class that map files or subsystem creation must find by name.
//
// Class names are the C++ name without its A/U prefix ("ARBLButton" -> "RBLButton",
// "AStaticMeshActor" -> "StaticMeshActor"). FindClass also accepts "/Script/<Module>.<Name>" and the
// prefixed C++ name.
class UClass
{
public:
    using FFactory = UObject* (*)();
    using FInstanceTest = bool (*)(const UObject*);

    UClass(FName InName, std::string InCppName, UClass* InSuper, std::type_index InType, FFactory InFactory,
           FInstanceTest InTest);

    FName GetFName() const { return Name; }
    std::string GetName() const { return Name.ToString(); }
    const std::string& GetCppName() const { return CppName; }
    // "/Script/Engine.<Name>"-style path used in messages.
    std::string GetPathName() const;
    UClass* GetSuperClass() const { return Super; }
    // This class or a subclass of Base (following GetSuperClass).
    bool IsChildOf(const UClass* Base) const;
    template <class T> bool IsChildOf() const;
    // True for a class that makes no instances: one with a pure virtual member (an abstract C++
    // class) or without a default constructor. NewObject, SpawnActor and map files refuse it.
    bool IsAbstract() const { return Factory == nullptr; }
    // The instance test used by IsA (a dynamic_cast to the C++ type).
    bool IsInstance(const UObject* Object) const { return Object && InstanceTest(Object); }

    // Makes an instance with the default constructor; null for an abstract class. Internal: use
    // NewObject or UWorld::SpawnActor, which set outer, name and ownership.
    UObject* CreateInstance() const { return Factory ? Factory() : nullptr; }
    // The class default object, made on first use (no outer, no world); null for an abstract class.
    UObject* GetDefaultObject() const;
    template <class T> T* GetDefaultObject() const { return static_cast<T*>(GetDefaultObject()); }

    // Searches this class, then its parents. Null when none has the name.
    const FProperty* FindPropertyByName(FName PropertyName) const;
    // Every property of the class and its parents, parents first.
    std::vector<const FProperty*> GetAllProperties() const;

    // Declares a member as a property: Class.AddProperty("Label", &ARBLButton::Label). The declaring
    // source includes World/PropertyJson.h (without it this fails to compile: TPropertyJson is
    // incomplete).
    template <class C, class M> void AddProperty(FName PropertyName, M C::*Member)
    {
        AddOrReplaceProperty(TPropertyJson<M>::Make(PropertyName, Member));
    }
    // The same with the range its numbers are clamped to (World/Property.h), where the type's
    // default does not fit the member's use.
    template <class C, class M> void AddProperty(FName PropertyName, M C::*Member, const FPropertyRange& Range)
    {
        FProperty Property = TPropertyJson<M>::Make(PropertyName, Member);
        Property.SetRange(Range);
        AddOrReplaceProperty(std::move(Property));
    }

private:
    // Replaces the property of the same name, else appends it.
    void AddOrReplaceProperty(FProperty Property);

    FName Name;
    std::string CppName;
    UClass* Super = nullptr;
    std::type_index Type;
    FFactory Factory = nullptr;
    FInstanceTest InstanceTest = nullptr;
    std::vector<FProperty> Properties;
    mutable std::unique_ptr<UObject, void (*)(UObject*)> DefaultObject{nullptr, nullptr};
};

// The registry of every class known so far.
struct FClassRegistry
{
    // By class name, "/Script/<Module>.<Name>" or C++ name; case-insensitive. Null when unknown.
    static UClass* FindClass(std::string_view Name);
    static UClass* FindClass(const std::type_info& Type);
    // Every registered class in registration order.
    static std::vector<UClass*> GetAllClasses();
    // Every registered class that is Base or derives from it, in registration order.
    static std::vector<UClass*> GetDerivedClasses(const UClass* Base, bool bIncludeBase = false);

    // Internal: StaticClass<T>() registers through this.
    static UClass* RegisterNative(const std::type_info& Type, UClass* Super, UClass::FFactory Factory,
                                  UClass::FInstanceTest Test, void (*Declare)(UClass&));
};

namespace RBLClassDetail
{
template <class T> UObject* Construct()
{
    return new T();
}
// Abstract classes and classes without a default constructor get no factory.
template <class T> constexpr UClass::FFactory GetFactory()
{
    if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>)
    {
        return nullptr;
    }
    else
    {
        return &Construct<T>;
    }
}
template <class T> bool IsInstance(const UObject* Object)
{
    return dynamic_cast<const T*>(Object) != nullptr;
}

template <class T> constexpr auto GetDeclare() -> void (*)(UClass&)
{
    if constexpr (requires(UClass & C) { T::DeclareProperties(C); })
    {
        if constexpr (!std::is_same_v<T, typename T::Super> && requires(UClass & C) { T::Super::DeclareProperties(C); })
        {
            if (static_cast<void (*)(UClass&)>(&T::DeclareProperties) ==
                static_cast<void (*)(UClass&)>(&T::Super::DeclareProperties))
            {
                return nullptr;
            }
        }
        return &T::DeclareProperties;
    }
    else
    {
        return nullptr;
    }
}
} // namespace RBLClassDetail

// The class of T, registered on first use. T must derive from UObject and declare `using Super`.
template <class T> UClass* StaticClass()
{
    static UClass* const Class = []
    {
        UClass* SuperClass = nullptr;
        if constexpr (!std::is_same_v<T, typename T::Super>)
        {
            static_assert(std::is_base_of_v<typename T::Super, T>, "Super must be a base of the class");
            SuperClass = StaticClass<typename T::Super>();
        }
        return FClassRegistry::RegisterNative(typeid(T), SuperClass, RBLClassDetail::GetFactory<T>(),
                                              &RBLClassDetail::IsInstance<T>, RBLClassDetail::GetDeclare<T>());
    }();
    return Class;
}

template <class T> bool UClass::IsChildOf() const
{
    return IsChildOf(StaticClass<T>());
}

// A class reference restricted to T and its subclasses (null when unset).
template <class T> class TSubclassOf
{
public:
    TSubclassOf() = default;
    TSubclassOf(std::nullptr_t) {}
    TSubclassOf(UClass* InClass) : Class(InClass && InClass->IsChildOf(StaticClass<T>()) ? InClass : nullptr) {}
    template <class U>
    requires std::is_base_of_v<T, U> TSubclassOf(const TSubclassOf<U>& Other) : Class(Other.Get()) {}

    UClass* Get() const { return Class; }
    operator UClass*() const { return Class; }
    explicit operator bool() const { return Class != nullptr; }

private:
    UClass* Class = nullptr;
};

// Checked conversions between object types (null for null or another type).
template <class To, class From> To* Cast(From* Object)
{
    return dynamic_cast<To*>(Object);
}
template <class To, class From> const To* Cast(const From* Object)
{
    return dynamic_cast<const To*>(Object);
}
// Exactly of class To, not a subclass.
template <class To, class From> To* ExactCast(From* Object)
{
    return Object && Object->GetClass() == StaticClass<To>() ? static_cast<To*>(Object) : nullptr;
}

template <class T> struct TPropertyTypeOf<T*, std::enable_if_t<std::is_base_of_v<UObject, T>>>
{
    static constexpr EPropertyType Type = EPropertyType::Object;
};
template <class T> struct TPropertyTypeOf<TSubclassOf<T>>
{
    static constexpr EPropertyType Type = EPropertyType::Class;
};

#include "World/Object.h"
