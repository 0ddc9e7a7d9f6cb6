/*
 * Converts property values between JSON and typed C++ values, and holds the process-wide list of
 * enum descriptions used to turn entry names into numbers. FProperty reaches an object through its
 * stored Getter and Setter callbacks, and adds the property's name and type to a failure message.
 * The readers return false and put the reason in OutError. Multi-part values are parsed into
 * locals first, so a half-read vector, transform or colour does not reach the caller's value. The
 * enum list is the one piece of shared mutable state, and a mutex covers adding to it.
 */
#include "World/Property.h"
#include "World/PropertyJson.h"

#include "World/Object.h"

#include "Core/Json.h"

#include "Core/StringUtil.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>

namespace
{
// Base check for the numeric readers. Out is written before the finite test, so after a failure it
// may hold infinity or NaN and must not be used.
bool ReadNumber(const FJson& J, double& Out, std::string& OutError)
{
    if (J.is_number())
    {
        Out = J.get<double>();
        // JSON text has no spelling for infinity or NaN, but a value built in code can carry them,
        // so they are stopped here before range checks and casts.
        if (!std::isfinite(Out))
        {
            OutError = "expected a finite number";
            return false;
        }
        return true;
    }
    OutError = "expected a number";
    return false;
}

// Accepts a number of either JSON kind as long as it is whole and fits T. With T = uint8_t, 255
// and 3.0 pass, while 256, -1 and 2.5 fail. Out is assigned only on success.
template <class T> bool ReadInteger(const FJson& J, T& Out, std::string& OutError)
{
    double D = 0.0;
    if (!ReadNumber(J, D, OutError))
    {
        // Replaces the text from ReadNumber, so the user is told that a whole number is wanted,
        // not just a number.
        OutError = "expected a whole number";
        return false;
    }
    if (D != std::floor(D) || D < static_cast<double>(std::numeric_limits<T>::min()) ||
        D > static_cast<double>(std::numeric_limits<T>::max()))
    {
        OutError = "expected a whole number in range";
        return false;
    }
    // The double served only for checking. Integers are fetched again in their stored type because
    // a double cannot hold each integer above 2^53: 9007199254740993 would come back as
    // 9007199254740992.
    if (J.is_number_integer())
    {
        if (J.is_number_unsigned())
        {
            Out = static_cast<T>(J.get<uint64_t>());
        }
        else
        {
            Out = static_cast<T>(J.get<int64_t>());
        }
    }
    else
    {
        // Reached by whole values stored as floating point, such as 1e3, which gives 1000.
        Out = static_cast<T>(D);
    }
    return true;
}

// Reads N numbers from an array or from an object with the given member names (missing members
// take Defaults).
bool ReadComponents(const FJson& J, const char* const* Names, int N, const double* Defaults, double* Out, int MinArray,
                    std::string& OutError, const char* What)
{
    if (J.is_array())
    {
        // MinArray lets trailing components be left out. The colour readers pass 3 with N = 4, so
        // [1, 0, 0] is accepted and alpha takes its default, while two or five elements are
        // refused.
        if (static_cast<int>(J.size()) < MinArray || static_cast<int>(J.size()) > N)
        {
            OutError = std::string("expected ") + What;
            return false;
        }
        for (int I = 0; I < N; ++I)
        {
            if (I < static_cast<int>(J.size()))
            {
                if (!ReadNumber(J[I], Out[I], OutError))
                {
                    // The message from ReadNumber is replaced by the expected shape of the whole
                    // value, which says more than "expected a number".
                    OutError = std::string("expected ") + What;
                    return false;
                }
            }
            else
            {
                Out[I] = Defaults[I];
            }
        }
        return true;
    }
    if (J.is_object())
    {
        for (int I = 0; I < N; ++I)
        {
            // The default goes in first and a matching member overwrites it, so {"Y": 5} read as a
            // vector gives 0, 5, 0 and an empty object gives just the defaults.
            Out[I] = Defaults[I];
            for (auto It = J.begin(); It != J.end(); ++It)
            {
                // Member names match in any letter case. The loop does not stop at a match, so if
                // both "x" and "X" are present, the one iterated last wins. Members that match no
                // name are ignored.
                if (FStringUtil::EqualsIgnoreCase(It.key(), Names[I]))
                {
                    if (!ReadNumber(It.value(), Out[I], OutError))
                    {
                        OutError = std::string("expected ") + What;
                        return false;
                    }
                }
            }
        }
        return true;
    }
    OutError = std::string("expected ") + What;
    return false;
}

// Owns the registered enum descriptions. They are held by unique_ptr so that growing the vector
// moves only the pointers, and addresses already given out by RegisterEnumInfo stay valid.
struct FEnumTable
{
    std::mutex Mutex;
    std::vector<std::unique_ptr<FEnumInfo>> Enums;
};
FEnumTable& GetEnumTable()
{
    // Created on first use, so registration works from static initialisers in whatever order they
    // run. It is deliberately not deleted, which keeps the descriptions usable while other statics
    // are being destroyed at exit.
    static FEnumTable* Table = new FEnumTable();
    return *Table;
}
} // namespace

// Gives the readable type name that SetValue puts in its error messages. A value outside the
// listed cases falls through to "unknown".
const char* GetPropertyTypeName(EPropertyType Type)
{
    switch (Type)
    {
    case EPropertyType::Bool:
        return "bool";
    case EPropertyType::Int:
        return "int";
    case EPropertyType::Float:
        return "float";
    case EPropertyType::String:
        return "string";
    case EPropertyType::Name:
        return "name";
    case EPropertyType::Vector:
        return "vector";
    case EPropertyType::Vector2D:
        return "vector2d";
    case EPropertyType::Rotator:
        return "rotator";
    case EPropertyType::Transform:
        return "transform";
    case EPropertyType::LinearColor:
        return "linear colour";
    case EPropertyType::Color:
        return "colour";
    case EPropertyType::Enum:
        return "enum";
    case EPropertyType::Object:
        return "object";
    case EPropertyType::Class:
        return "class";
    case EPropertyType::SoftObjectPath:
        return "soft object path";
    case EPropertyType::Array:
        return "array";
    }
    return "unknown";
}

// Looks an entry up by name, ignoring case, with or without the enum's name in front. For an enum
// named EMode, both "Fast" and "emode::fast" find the entry Fast. OutValue is left alone when
// nothing matches.
bool FEnumInfo::FindValue(std::string_view EntryName, int64_t& OutValue) const
{
    std::string_view Short = EntryName;
    // Splits at the last "::", so the whole text before it must equal Name. A qualifier naming
    // another enum fails here, even if the entry part exists in this one.
    if (const size_t Colon = Short.rfind("::"); Colon != std::string_view::npos)
    {
        if (!FStringUtil::EqualsIgnoreCase(Short.substr(0, Colon), Name))
        {
            return false;
        }
        Short = Short.substr(Colon + 2);
    }
    for (const auto& [EntryText, Value] : Entries)
    {
        if (FStringUtil::EqualsIgnoreCase(EntryText, Short))
        {
            OutValue = Value;
            return true;
        }
    }
    return false;
}

// Returns the first entry with this value, so when two entries share a number the earlier one
// supplies the name. The pointer refers into Entries and is null when there is no match.
const std::string* FEnumInfo::FindName(int64_t Value) const
{
    for (const auto& [EntryText, EntryValue] : Entries)
    {
        if (EntryValue == Value)
        {
            return &EntryText;
        }
    }
    return nullptr;
}

// Adds a description and returns a pointer that stays valid for the rest of the process, since
// nothing removes entries from the table. Names are not compared with earlier ones, so each call
// makes a separate record.
const FEnumInfo* RegisterEnumInfo(std::string_view Name, std::vector<std::pair<std::string, int64_t>> Entries)
{
    FEnumTable& Table = GetEnumTable();
    std::lock_guard<std::mutex> Lock(Table.Mutex);
    auto Info = std::make_unique<FEnumInfo>();
    Info->Name = std::string(Name);
    Info->Entries = std::move(Entries);
    Table.Enums.push_back(std::move(Info));
    // Read while the lock is still held. Otherwise another thread could append first and back()
    // would be its record.
    return Table.Enums.back().get();
}

// Accepts an entry name or an integer. A name needs Info to be resolved, so with a null Info
// strings fail. An integer must belong to an entry when Info is given, and is taken as it is when
// Info is null.
bool ReadEnumValue(const FEnumInfo* Info, const FJson& J, int64_t& Out, std::string& OutError)
{
    if (J.is_string())
    {
        const std::string Text = J.get<std::string>();
        if (Info && Info->FindValue(Text, Out))
        {
            return true;
        }
        OutError = "unknown " + (Info ? Info->Name : std::string("enum")) + " entry '" + Text + "'";
        return false;
    }
    // Tests the stored kind, so 2 is accepted but 2.0 is not, unlike in ReadInteger.
    if (J.is_number_integer())
    {
        const int64_t V = J.get<int64_t>();
        if (Info && !Info->FindName(V))
        {
            OutError = "no " + Info->Name + " entry has the value " + std::to_string(V);
            return false;
        }
        Out = V;
        return true;
    }
    OutError = "expected an enum entry name";
    return false;
}

// Writes the entry name where one exists, and otherwise the plain number, so the value is still
// recorded when Info is null or has no entry for it.
void WriteEnumValue(const FEnumInfo* Info, int64_t Value, FJson& Out)
{
    const std::string* N = Info ? Info->FindName(Value) : nullptr;
    if (N)
    {
        Out = *N;
    }
    else
    {
        Out = Value;
    }
}

FJson FProperty::GetValue(const UObject* Object) const
{
    FJson Value;
    Getter(Object, Value);
    return Value;
}

// Picks limits by type: symmetric about zero for numeric types, with one bound for whole numbers
// and another for fractional ones. Types not listed, including Color and Enum, get the full range.
FPropertyRange FProperty::GetDefaultRange(EPropertyType Type)
{
    switch (Type)
    {
    case EPropertyType::Int:
        return FPropertyRange::Between(-FPropertyRange::DefaultWhole, FPropertyRange::DefaultWhole);
    case EPropertyType::Float:
    case EPropertyType::Vector:
    case EPropertyType::Vector2D:
    case EPropertyType::Rotator:
    case EPropertyType::Transform:
    case EPropertyType::LinearColor:
        return FPropertyRange::Between(-FPropertyRange::DefaultFraction, FPropertyRange::DefaultFraction);
    default:
        return FPropertyRange::Full();
    }
}

// Passes the property's Range to the Setter along with the value. A null Object is reported as a
// failure, for example "property 'Speed' (float): no object" for a float property named Speed.
bool FProperty::SetValue(UObject* Object, const FJson& Value, std::string* OutError) const
{
    // Collected locally because the caller may pass a null OutError, while the Setter takes its
    // error string by reference.
    std::string Error;
    if (!Object)
    {
        Error = "no object";
    }
    else if (Setter(Object, Value, Range, Error))
    {
        return true;
    }
    if (OutError)
    {
        *OutError = "property '" + Name.ToString() + "' (" + GetPropertyTypeName(Type) + "): " + Error;
    }
    return false;
}

void ClampPropertyValue(double& Value, const FPropertyRange& Range)
{
    // std::clamp requires Range.Min to be no greater than Range.Max; otherwise the behaviour is
    // undefined.
    Value = std::clamp(Value, Range.Min, Range.Max);
}
void ClampPropertyValue(FVector& Value, const FPropertyRange& Range)
{
    ClampPropertyValue(Value.X, Range);
    ClampPropertyValue(Value.Y, Range);
    ClampPropertyValue(Value.Z, Range);
}
void ClampPropertyValue(FVector2D& Value, const FPropertyRange& Range)
{
    ClampPropertyValue(Value.X, Range);
    ClampPropertyValue(Value.Y, Range);
}
void ClampPropertyValue(FRotator& Value, const FPropertyRange& Range)
{
    ClampPropertyValue(Value.Pitch, Range);
    ClampPropertyValue(Value.Yaw, Range);
    ClampPropertyValue(Value.Roll, Range);
}
// Limits location and scale by the same range and leaves rotation as it was. The parts are copied
// out, clamped and set back.
void ClampPropertyValue(FTransform& Value, const FPropertyRange& Range)
{
    FVector Location = Value.GetLocation();
    FVector Scale = Value.GetScale3D();
    ClampPropertyValue(Location, Range);
    ClampPropertyValue(Scale, Range);
    Value.SetLocation(Location);
    Value.SetScale3D(Scale);
}
void ClampPropertyValue(FLinearColor& Value, const FPropertyRange& Range)
{
    for (float* Channel : {&Value.R, &Value.G, &Value.B, &Value.A})
    {
        ClampPropertyValue(*Channel, Range);
    }
}

// ---- plain codecs ----

bool ReadPropertyValue(const FJson& J, bool& Out, std::string& OutError)
{
    if (J.is_boolean())
    {
        Out = J.get<bool>();
        return true;
    }
    if (J.is_number())
    {
        // Numbers count as booleans too: zero is false and anything else, such as 0.5 or -1, is
        // true.
        Out = J.get<double>() != 0.0;
        return true;
    }
    OutError = "expected true or false";
    return false;
}
bool ReadPropertyValue(const FJson& J, int32_t& Out, std::string& OutError)
{
    return ReadInteger(J, Out, OutError);
}
bool ReadPropertyValue(const FJson& J, int64_t& Out, std::string& OutError)
{
    return ReadInteger(J, Out, OutError);
}
bool ReadPropertyValue(const FJson& J, uint8_t& Out, std::string& OutError)
{
    return ReadInteger(J, Out, OutError);
}
bool ReadPropertyValue(const FJson& J, uint32_t& Out, std::string& OutError)
{
    return ReadInteger(J, Out, OutError);
}
bool ReadPropertyValue(const FJson& J, float& Out, std::string& OutError)
{
    double D = 0.0;
    if (!ReadNumber(J, D, OutError))
    {
        return false;
    }
    Out = static_cast<float>(D);
    return true;
}
bool ReadPropertyValue(const FJson& J, double& Out, std::string& OutError)
{
    return ReadNumber(J, Out, OutError);
}
bool ReadPropertyValue(const FJson& J, std::string& Out, std::string& OutError)
{
    if (!J.is_string())
    {
        OutError = "expected a string";
        return false;
    }
    Out = J.get<std::string>();
    return true;
}
bool ReadPropertyValue(const FJson& J, FName& Out, std::string& OutError)
{
    if (!J.is_string())
    {
        OutError = "expected a name";
        return false;
    }
    Out = FName(J.get<std::string>());
    return true;
}
bool ReadPropertyValue(const FJson& J, FVector& Out, std::string& OutError)
{
    static const char* const Names[] = {"X", "Y", "Z"};
    static const double Defaults[] = {0.0, 0.0, 0.0};
    double V[3];
    if (!ReadComponents(J, Names, 3, Defaults, V, 3, OutError, "[X, Y, Z]"))
    {
        return false;
    }
    Out = FVector(V[0], V[1], V[2]);
    return true;
}
bool ReadPropertyValue(const FJson& J, FVector2D& Out, std::string& OutError)
{
    static const char* const Names[] = {"X", "Y"};
    static const double Defaults[] = {0.0, 0.0};
    double V[2];
    if (!ReadComponents(J, Names, 2, Defaults, V, 2, OutError, "[X, Y]"))
    {
        return false;
    }
    Out.X = V[0];
    Out.Y = V[1];
    return true;
}
bool ReadPropertyValue(const FJson& J, FRotator& Out, std::string& OutError)
{
    static const char* const Names[] = {"Pitch", "Yaw", "Roll"};
    static const double Defaults[] = {0.0, 0.0, 0.0};
    double V[3];
    if (!ReadComponents(J, Names, 3, Defaults, V, 3, OutError, "[Pitch, Yaw, Roll]"))
    {
        return false;
    }
    Out = FRotator(V[0], V[1], V[2]);
    return true;
}
// Takes only the object form. Members left out keep zero location, zero rotation and unit scale,
// so {} gives the identity transform. Unrecognised members are ignored.
bool ReadPropertyValue(const FJson& J, FTransform& Out, std::string& OutError)
{
    if (!J.is_object())
    {
        OutError = "expected {\"Location\", \"Rotation\", \"Scale\"}";
        return false;
    }
    FVector Location = FVector::ZeroVector;
    FRotator Rotation(0.0, 0.0, 0.0);
    FVector Scale = FVector::OneVector;
    for (auto It = J.begin(); It != J.end(); ++It)
    {
        bool bOk = true;
        if (FStringUtil::EqualsIgnoreCase(It.key(), "Location") ||
            FStringUtil::EqualsIgnoreCase(It.key(), "Translation"))
        {
            bOk = ReadPropertyValue(It.value(), Location, OutError);
        }
        else if (FStringUtil::EqualsIgnoreCase(It.key(), "Rotation"))
        {
            bOk = ReadPropertyValue(It.value(), Rotation, OutError);
        }
        else if (FStringUtil::EqualsIgnoreCase(It.key(), "Scale") || FStringUtil::EqualsIgnoreCase(It.key(), "Scale3D"))
        {
            bOk = ReadPropertyValue(It.value(), Scale, OutError);
        }
        if (!bOk)
        {
            // Puts the member in front of the nested message: {"Scale": "big"} reports "Scale:
            // expected [X, Y, Z]".
            OutError = It.key() + ": " + OutError;
            return false;
        }
    }
    Out = FTransform(Rotation, Location, Scale);
    return true;
}
bool ReadPropertyValue(const FJson& J, FLinearColor& Out, std::string& OutError)
{
    static const char* const Names[] = {"R", "G", "B", "A"};
    // Alpha defaults to 1, so a colour given with three components is opaque. The FColor reader
    // below does the same with 255.
    static const double Defaults[] = {0.0, 0.0, 0.0, 1.0};
    double V[4];
    if (!ReadComponents(J, Names, 4, Defaults, V, 3, OutError, "[R, G, B, A]"))
    {
        return false;
    }
    Out = FLinearColor(static_cast<float>(V[0]), static_cast<float>(V[1]), static_cast<float>(V[2]),
                       static_cast<float>(V[3]));
    return true;
}
bool ReadPropertyValue(const FJson& J, FColor& Out, std::string& OutError)
{
    static const char* const Names[] = {"R", "G", "B", "A"};
    static const double Defaults[] = {0.0, 0.0, 0.0, 255.0};
    double V[4];
    if (!ReadComponents(J, Names, 4, Defaults, V, 3, OutError, "[R, G, B, A] in 0..255"))
    {
        return false;
    }
    for (double C : V)
    {
        // Checked before the casts, because converting an out-of-range double to uint8_t is
        // undefined and a fraction such as 127.5 would be silently cut to 127.
        if (C < 0.0 || C > 255.0 || C != std::floor(C))
        {
            OutError = "expected [R, G, B, A] in 0..255";
            return false;
        }
    }
    Out = FColor(static_cast<uint8_t>(V[0]), static_cast<uint8_t>(V[1]), static_cast<uint8_t>(V[2]),
                 static_cast<uint8_t>(V[3]));
    return true;
}
bool ReadPropertyValue(const FJson& J, FSoftObjectPath& Out, std::string& OutError)
{
    // Null means an empty path, so a reference can be cleared. The object and class readers treat
    // null in the same way.
    if (J.is_null())
    {
        Out = FSoftObjectPath();
        return true;
    }
    if (!J.is_string())
    {
        OutError = "expected an object path";
        return false;
    }
    Out = FSoftObjectPath(J.get<std::string>());
    return true;
}

void WritePropertyValue(bool V, FJson& Out)
{
    Out = V;
}
void WritePropertyValue(int32_t V, FJson& Out)
{
    Out = V;
}
void WritePropertyValue(int64_t V, FJson& Out)
{
    Out = V;
}
void WritePropertyValue(uint8_t V, FJson& Out)
{
    Out = V;
}
void WritePropertyValue(uint32_t V, FJson& Out)
{
    Out = V;
}
void WritePropertyValue(float V, FJson& Out)
{
    // Widened without rounding, so 0.1f is stored as about 0.10000000149. Reading it back and
    // narrowing it gives the same float.
    Out = static_cast<double>(V);
}
void WritePropertyValue(double V, FJson& Out)
{
    Out = V;
}
void WritePropertyValue(const std::string& V, FJson& Out)
{
    Out = V;
}
void WritePropertyValue(const FName& V, FJson& Out)
{
    // The none name is written as an empty string instead of the text ToString would give.
    Out = V.IsNone() ? std::string() : V.ToString();
}
void WritePropertyValue(const FVector& V, FJson& Out)
{
    Out = FJson::array({V.X, V.Y, V.Z});
}
void WritePropertyValue(const FVector2D& V, FJson& Out)
{
    Out = FJson::array({V.X, V.Y});
}
void WritePropertyValue(const FRotator& V, FJson& Out)
{
    Out = FJson::array({V.Pitch, V.Yaw, V.Roll});
}
void WritePropertyValue(const FTransform& V, FJson& Out)
{
    // Starts from a fresh object, so earlier contents of Out are dropped. The member names written
    // below are ones the FTransform reader accepts.
    Out = FJson::object();
    WritePropertyValue(V.GetLocation(), Out["Location"]);
    WritePropertyValue(V.Rotator(), Out["Rotation"]);
    WritePropertyValue(V.GetScale3D(), Out["Scale"]);
}
void WritePropertyValue(const FLinearColor& V, FJson& Out)
{
    Out = FJson::array(
        {static_cast<double>(V.R), static_cast<double>(V.G), static_cast<double>(V.B), static_cast<double>(V.A)});
}
void WritePropertyValue(const FColor& V, FJson& Out)
{
    Out = FJson::array({V.R, V.G, V.B, V.A});
}
void WritePropertyValue(const FSoftObjectPath& V, FJson& Out)
{
    Out = V.Path;
}

// ---- arrays, assets and classes (the templates of World/PropertyJson.h call these) ----

bool ReadPropertyArray(const FJson& J, const std::function<bool(const FJson&, std::string&)>& ReadItem,
                       std::string& OutError)
{
    if (!J.is_array())
    {
        OutError = "expected an array";
        return false;
    }
    std::size_t Index = 0;
    for (const FJson& Item : J)
    {
        if (!ReadItem(Item, OutError))
        {
            // The index counts from zero: if the second item is refused, the message starts with
            // "element 1: ".
            OutError = "element " + std::to_string(Index) + ": " + OutError;
            return false;
        }
        ++Index;
    }
    return true;
}

// Call this before appending. It discards what Out held and makes an array with no items come out
// as [] instead of null.
void BeginPropertyArray(FJson& Out)
{
    Out = FJson::array();
}

// Adds a null slot and returns it for the caller to fill. Fill it before the next append, since
// growing the array may move its elements and leave the reference dangling.
FJson& AppendPropertyArrayItem(FJson& Array)
{
    Array.push_back(nullptr);
    return Array.back();
}

// Resolves a path to an asset, passing Class along to the lookup. Null clears the reference and
// counts as success. On failure Out keeps its old value.
bool ReadPropertyObject(const FJson& J, const UClass* Class, UObject*& Out, std::string& OutError)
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
    UObject* Found = FindAssetForProperty(J.get<std::string>(), Class, OutError);
    if (!Found)
    {
        return false;
    }
    Out = Found;
    return true;
}

void WritePropertyObject(const UObject* Object, FJson& Out)
{
    if (Object)
    {
        Out = GetAssetPathForProperty(Object);
    }
    else
    {
        Out = nullptr;
    }
}

// Looks a class up by name and accepts it only if it is a child of Base. Base must not be null, as
// its name is read for the mismatch message. Out changes only on success.
bool ReadPropertyClass(const FJson& J, const UClass* Base, UClass*& Out, std::string& OutError)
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
    if (!Found->IsChildOf(Base))
    {
        OutError = "class '" + Found->GetName() + "' is not a " + Base->GetName();
        return false;
    }
    Out = Found;
    return true;
}

// Writes the class name, which is the form ReadPropertyClass looks up, or null for no class.
void WritePropertyClass(const UClass* Class, FJson& Out)
{
    if (Class)
    {
        Out = Class->GetName();
    }
    else
    {
        Out = nullptr;
    }
}
