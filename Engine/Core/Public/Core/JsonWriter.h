#pragma once

#include <string>

#include "Core/Json.h"

// The one JSON text writer of the game (every file that writes JSON uses it).
//
// Pretty form: one member or element per line, one tab per nesting level, CR LF line ends,
// "key": value (one space after the colon), no line end after the closing bracket of the root.
// Empty arrays and objects are written "[]" and "{}".
//
// Numbers: integers as integers; a double with a whole value (|x| < 2^53) without a decimal
// point ("3", "-0" as "0"); other doubles in the shortest form that reads back to the same double
// ("0.1", "1.5e-07"); NaN and infinities as null.
// Strings: UTF-8 kept as is; escapes \" \\ \b \f \n \r \t and \u00XX for other control bytes;
// malformed UTF-8 bytes are written as U+FFFD.
//
// Compact form: the same values without any white space, members in insertion order.
struct FJsonWriter
{
    static std::string WritePretty(const FJson& Value);
    static std::string WriteCompact(const FJson& Value);
    static void AppendPretty(std::string& Out, const FJson& Value);
    static void AppendCompact(std::string& Out, const FJson& Value);

    // Number and string forms on their own (the text a value takes inside a document).
    static void AppendNumber(std::string& Out, double Value);
    static void AppendQuotedString(std::string& Out, std::string_view Text);
};
