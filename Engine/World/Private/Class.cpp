/*
 * Keeps one table of runtime class descriptions, filled by RegisterNative and searched by C++
 * type, by name or by ancestry. Each UClass points to its super, and walks along that chain answer
 * ancestry and property queries. The table owns the classes and is never freed, so class pointers
 * handed out stay valid until the process ends. Default objects are not made at registration but
 * on first request, through FObjectInternals.
 */
#include "World/Class.h"

#include "ObjectInternals.h"
#include "World/Object.h"

#include "Core/StringUtil.h"

#include <cctype>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
struct FClassTable
{
    std::vector<std::unique_ptr<UClass>> Classes;
    std::unordered_map<std::type_index, UClass*> ByType;
    std::unordered_map<FName, UClass*> ByName;
    // Recursive because RegisterNative calls Declare with the lock held, and that callback may
    // register or look up other classes.
    std::recursive_mutex Mutex;
};

FClassTable& GetClassTable()
{
    static FClassTable* Table = new FClassTable();
    return *Table;
}

std::string Demangle(const std::type_info& Type)
{
    int Status = 0;
    // Given no buffer, __cxa_demangle allocates one with malloc, hence the std::free below, which
    // accepts the null of a failed call. On failure the mangled name is used.
    char* Raw = abi::__cxa_demangle(Type.name(), nullptr, nullptr, &Status);
    std::string Name = (Status == 0 && Raw) ? std::string(Raw) : std::string(Type.name());
    std::free(Raw);
    // Drop namespaces ("(anonymous namespace)::AFoo" -> "AFoo") and template arguments stay as they are.
    const size_t Colon = Name.rfind("::");
    // With template arguments the last "::" may sit inside the angle brackets, so such names are
    // kept whole.
    if (Colon != std::string::npos && Name.find('<') == std::string::npos)
    {
        Name = Name.substr(Colon + 2);
    }
    return Name;
}

// "ARBLButton" -> "RBLButton": an A or U prefix before another capital letter is dropped.
std::string StripPrefix(const std::string& CppName)
{
    // "Actor" keeps its A because the next letter is lower case; "UEngine" becomes "Engine".
    if (CppName.size() > 1 && (CppName[0] == 'A' || CppName[0] == 'U') &&
        std::isupper(static_cast<unsigned char>(CppName[1])))
    {
        return CppName.substr(1);
    }
    return CppName;
}

void DestroyDefaultObject(UObject* Object)
{
    delete Object;
}
} // namespace

UClass::UClass(FName InName, std::string InCppName, UClass* InSuper, std::type_index InType, FFactory InFactory,
               FInstanceTest InTest)
    : Name(InName), CppName(std::move(InCppName)), Super(InSuper), Type(InType), Factory(InFactory),
      InstanceTest(InTest)
{
}

std::string UClass::GetPathName() const
{
    return "/Script/Engine." + Name.ToString();
}

// A class counts as a child of itself; a null Base matches nothing.
bool UClass::IsChildOf(const UClass* Base) const
{
    if (!Base)
    {
        return false;
    }
    for (const UClass* C = this; C; C = C->Super)
    {
        if (C == Base)
        {
            return true;
        }
    }
    return false;
}

// Built on the first call and then cached, under a name such as "Default__RBLButton". A class
// without a factory gives null.
UObject* UClass::GetDefaultObject() const
{
    if (!DefaultObject && Factory)
    {
        std::unique_ptr<UObject> Made = FObjectInternals::Construct(
            const_cast<UClass*>(this), nullptr, FName("Default__" + Name.ToString()), EObjectFlags::ClassDefaultObject);
        DefaultObject = std::unique_ptr<UObject, void (*)(UObject*)>(Made.release(), &DestroyDefaultObject);
    }
    return DefaultObject.get();
}

// Redeclaring a name overwrites the entry where it stands, so the order is kept. Only this class's
// own list is searched, not those of its supers.
void UClass::AddOrReplaceProperty(FProperty Property)
{
    for (FProperty& Existing : Properties)
    {
        if (Existing.GetFName() == Property.GetFName())
        {
            Existing = std::move(Property);
            return;
        }
    }
    Properties.push_back(std::move(Property));
}

// Searches from this class upward, so a property here hides one of the same name in a super.
const FProperty* UClass::FindPropertyByName(FName PropertyName) const
{
    for (const UClass* C = this; C; C = C->Super)
    {
        for (const FProperty& P : C->Properties)
        {
            if (P.GetFName() == PropertyName)
            {
                return &P;
            }
        }
    }
    return nullptr;
}

// Base class properties come first, each class in the order of its list. A name declared at two
// levels appears twice. The pointers refer to the classes' own entries, not to copies.
std::vector<const FProperty*> UClass::GetAllProperties() const
{
    std::vector<const UClass*> Chain;
    for (const UClass* C = this; C; C = C->Super)
    {
        Chain.push_back(C);
    }
    std::vector<const FProperty*> Out;
    for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
    {
        for (const FProperty& P : (*It)->Properties)
        {
            Out.push_back(&P);
        }
    }
    return Out;
}

// Registering a type again returns the existing class and ignores the other arguments, so Declare
// runs once per type.
UClass* FClassRegistry::RegisterNative(const std::type_info& Type, UClass* Super, UClass::FFactory Factory,
                                       UClass::FInstanceTest Test, void (*Declare)(UClass&))
{
    FClassTable& Table = GetClassTable();
    std::lock_guard<std::recursive_mutex> Lock(Table.Mutex);
    const std::type_index Key(Type);
    if (auto It = Table.ByType.find(Key); It != Table.ByType.end())
    {
        return It->second;
    }
    const std::string CppName = Demangle(Type);
    const FName ClassName(StripPrefix(CppName));
    auto Class = std::make_unique<UClass>(ClassName, CppName, Super, Key, Factory, Test);
    UClass* Raw = Class.get();
    Table.Classes.push_back(std::move(Class));
    Table.ByType.emplace(Key, Raw);
    Table.ByName.emplace(ClassName, Raw); // the first class of a name keeps it
    if (Declare)
    {
        // The class is already in the tables here, so Declare can look it up.
        Declare(*Raw);
    }
    return Raw;
}

// Accepts "/Script/Engine.RBLButton", "RBLButton" or the C++ name "ARBLButton". A script path
// without a dot gives null, as does an unknown name.
UClass* FClassRegistry::FindClass(std::string_view Name)
{
    std::string_view Short = Name;
    if (Short.rfind("/Script/", 0) == 0)
    {
        const size_t Dot = Short.find('.');
        if (Dot == std::string_view::npos)
        {
            return nullptr;
        }
        Short = Short.substr(Dot + 1);
    }
    if (Short.empty())
    {
        return nullptr;
    }
    FClassTable& Table = GetClassTable();
    std::lock_guard<std::recursive_mutex> Lock(Table.Mutex);
    const FName Key = FName::Find(Short);
    if (!Key.IsNone())
    {
        if (auto It = Table.ByName.find(Key); It != Table.ByName.end())
        {
            return It->second;
        }
    }
    // The prefixed C++ name ("ARBLButton").
    for (const std::unique_ptr<UClass>& C : Table.Classes)
    {
        if (FStringUtil::EqualsIgnoreCase(C->GetCppName(), Short))
        {
            return C.get();
        }
    }
    return nullptr;
}

UClass* FClassRegistry::FindClass(const std::type_info& Type)
{
    FClassTable& Table = GetClassTable();
    std::lock_guard<std::recursive_mutex> Lock(Table.Mutex);
    auto It = Table.ByType.find(std::type_index(Type));
    return It != Table.ByType.end() ? It->second : nullptr;
}

// Returns a copy in registration order, so callers can walk it without holding the lock.
std::vector<UClass*> FClassRegistry::GetAllClasses()
{
    FClassTable& Table = GetClassTable();
    std::lock_guard<std::recursive_mutex> Lock(Table.Mutex);
    std::vector<UClass*> Out;
    for (const std::unique_ptr<UClass>& C : Table.Classes)
    {
        Out.push_back(C.get());
    }
    return Out;
}

std::vector<UClass*> FClassRegistry::GetDerivedClasses(const UClass* Base, bool bIncludeBase)
{
    std::vector<UClass*> Out;
    for (UClass* C : GetAllClasses())
    {
        if (C->IsChildOf(Base) && (bIncludeBase || C != Base))
        {
            Out.push_back(C);
        }
    }
    return Out;
}
