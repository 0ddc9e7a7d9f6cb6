#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Core/JsonFwd.h"
#include "Core/JsonObjectMap.h"

// FJson (Core/JsonFwd.h) values keep object members in the order they were read or inserted (a key
// given twice keeps its first place and its last value); objects of many keys are indexed by hash.

// Reading and tolerant typed access. Nothing here throws: a missing key, a wrong type or bad
// text gives false, null or the default. Write JSON text with FJsonWriter (Core/JsonWriter.h).
struct FJsonUtil
{
    // Parses the whole text (UTF-8; a leading byte-order mark is skipped). False, with Out set to
    // null, on any syntax error, malformed UTF-8, a NUL byte, trailing garbage or nesting deeper than
    // 512.
    static bool Parse(std::string_view Text, FJson& Out);
    // Parse that also requires the root to be an object.
    static bool ParseObject(std::string_view Text, FJson& Out);

    // Member Key of an object; null when Obj is not an object or has no such member.
    static const FJson* FindField(const FJson& Obj, std::string_view Key);
    static bool HasField(const FJson& Obj, std::string_view Key) { return FindField(Obj, Key) != nullptr; }

    // Number conversion of a value: numbers as they are, booleans as 1 or 0, strings that hold a
    // number text ("12", " -3.5 ") parsed; false for anything else (null, arrays, objects).
    static bool AsNumber(const FJson& Value, double& Out);

    // Typed field reads. TryGet* return false (Out untouched) when the field is missing or does not
    // convert; Get* return Default instead.
    static bool TryGetNumberField(const FJson& Obj, std::string_view Key, double& Out);
    // Number rounded to the nearest whole number, halves away from zero; false outside int32 range.
    static bool TryGetIntField(const FJson& Obj, std::string_view Key, int32_t& Out);
    static bool TryGetInt64Field(const FJson& Obj, std::string_view Key, int64_t& Out);
    // Strings only.
    static bool TryGetStringField(const FJson& Obj, std::string_view Key, std::string& Out);
    // Booleans, and numbers (non-zero is true).
    static bool TryGetBoolField(const FJson& Obj, std::string_view Key, bool& Out);

    static double GetNumberField(const FJson& Obj, std::string_view Key, double Default = 0.0);
    static int32_t GetIntField(const FJson& Obj, std::string_view Key, int32_t Default = 0);
    static std::string GetStringField(const FJson& Obj, std::string_view Key, std::string_view Default = {});
    static bool GetBoolField(const FJson& Obj, std::string_view Key, bool Default = false);
    // Array / object member; null when missing or of another type.
    static const FJson* GetArrayField(const FJson& Obj, std::string_view Key);
    static const FJson* GetObjectField(const FJson& Obj, std::string_view Key);
};
