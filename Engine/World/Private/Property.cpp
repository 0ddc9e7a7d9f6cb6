#include "World/Property.h"
#include "World/PropertyJson.h"

#include "World/Object.h"

#include "Core/StringUtil.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace
{
bool ReadNumber(const FJson& J, double& Out, std::string& OutError)
{
    if (J.is_number())
    {
        Out = J.get<double>();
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

template <class T> bool ReadInteger(const FJson& J, T& Out, std::string& OutError)
{
    double D = 0.0;
    if (!ReadNumber(J, D, OutError))
    {
        OutError = "expected a whole number";
        return false;
    }
    if (D != std::floor(D) || D < static_cast<double>(std::numeric_limits<T>::min()) ||
        D > static_cast<double>(std::numeric_limits<T>::max()))
    {
        OutError = "expected a whole number in range";
        return false;
    }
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
            Out[I] = Defaults[I];
            for (auto It = J.begin(); It != J.end(); ++It)
            {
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

struct FEnumTable
{
    std::mutex Mutex;
    std::vector<std::unique_ptr<FEnumInfo>> Enums;
};
FEnumTable& GetEnumTable()
{
    static FEnumTable* Table = new FEnumTable();
    return *Table;
}
} // namespace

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

bool FEnumInfo::FindValue(std::string_view EntryName, int64_t& OutValue) const
{
    std::string_view Short = EntryName;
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

const FEnumInfo* RegisterEnumInfo(std::string_view Name, std::vector<std::pair<std::string, int64_t>> Entries)
{
    FEnumTable& Table = GetEnumTable();
    std::lock_guard<std::mutex> Lock(Table.Mutex);
    auto Info = std::make_unique<FEnumInfo>();
    Info->Name = std::string(Name);
    Info->Entries = std::move(Entries);
    Table.Enums.push_back(std::move(Info));
    return Table.Enums.back().get();
}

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

FJson WriteEnumValue(const FEnumInfo* Info, int64_t Value)
{
    if (Info)
    {
        if (const std::string* N = Info->FindName(Value))
        {
            return *N;
        }
    }
    return Value;
}

FJson FProperty::GetValue(const UObject* Object) const
{
    return Getter(Object);
}

bool FProperty::SetValue(UObject* Object, const FJson& Value, std::string* OutError) const
{
    std::string Error;
    if (!Object)
    {
        Error = "no object";
    }
    else if (Setter(Object, Value, Error))
    {
        return true;
    }
    if (OutError)
    {
        *OutError = "property '" + Name.ToString() + "' (" + GetPropertyTypeName(Type) + "): " + Error;
    }
    return false;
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

FJson WritePropertyValue(bool V)
{
    return V;
}
FJson WritePropertyValue(int32_t V)
{
    return V;
}
FJson WritePropertyValue(int64_t V)
{
    return V;
}
FJson WritePropertyValue(uint8_t V)
{
    return V;
}
FJson WritePropertyValue(uint32_t V)
{
    return V;
}
FJson WritePropertyValue(float V)
{
    return static_cast<double>(V);
}
FJson WritePropertyValue(double V)
{
    return V;
}
FJson WritePropertyValue(const std::string& V)
{
    return V;
}
FJson WritePropertyValue(const FName& V)
{
    return V.IsNone() ? std::string() : V.ToString();
}
FJson WritePropertyValue(const FVector& V)
{
    return FJson::array({V.X, V.Y, V.Z});
}
FJson WritePropertyValue(const FVector2D& V)
{
    return FJson::array({V.X, V.Y});
}
FJson WritePropertyValue(const FRotator& V)
{
    return FJson::array({V.Pitch, V.Yaw, V.Roll});
}
FJson WritePropertyValue(const FTransform& V)
{
    FJson J = FJson::object();
    J["Location"] = WritePropertyValue(V.GetLocation());
    J["Rotation"] = WritePropertyValue(V.Rotator());
    J["Scale"] = WritePropertyValue(V.GetScale3D());
    return J;
}
FJson WritePropertyValue(const FLinearColor& V)
{
    return FJson::array(
        {static_cast<double>(V.R), static_cast<double>(V.G), static_cast<double>(V.B), static_cast<double>(V.A)});
}
FJson WritePropertyValue(const FColor& V)
{
    return FJson::array({V.R, V.G, V.B, V.A});
}
FJson WritePropertyValue(const FSoftObjectPath& V)
{
    return V.Path;
}
