#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Command-line style parsing: tokens, switches ("-Name" or "/Name") and options ("Name=value").
// Names compare without ASCII case. White space is ASCII (space, tab, CR, LF, VT, FF).
struct FParse
{
    // Reads the next token from Stream and advances Stream past it. Leading white space is skipped.
    // A token beginning with a double quote is the text up to the next double quote (or the end),
    // without the quotes; with bUseEscape a \" inside it stands for a quote. Any other token runs
    // to the next white space outside double quotes and keeps its quotes.
    // False when the token comes out empty: the end of the line, or an empty quoted pair "".
    static bool Token(std::string_view& Stream, std::string& OutToken, bool bUseEscape = false);
    // Every token in order, stopping at the first empty one (as Token).
    static std::vector<std::string> Tokenize(std::string_view Line, bool bUseEscape = false);

    // True when Line holds the switch "-Name" or "/Name": the "-" or "/" at the start or after
    // white space, the name matched without case, then the end, white space or "=". Text inside
    // double quotes is not searched.
    static bool Param(std::string_view Line, std::string_view Name);

    // Finds Match (e.g. "RBLRunDir=", without case) at the start of a word (the character before
    // it is not a letter, digit or "_") outside quotes, and reads the value after it: a quoted value
    // is the text inside the quotes; otherwise it ends at white space and, with
    // bStopOnSeparator, also at "," or ")". True when Match was found (the value may be empty).
    static bool Value(std::string_view Line, std::string_view Match, std::string& OutValue,
                      bool bStopOnSeparator = true);
    // Numbers as the value's leading decimal number ("12abc" is 12; text that is no number reads 0).
    // True when Match was found.
    static bool Value(std::string_view Line, std::string_view Match, int32_t& OutValue);
    static bool Value(std::string_view Line, std::string_view Match, int64_t& OutValue);
    static bool Value(std::string_view Line, std::string_view Match, float& OutValue);
    // True/False, Yes/No, On/Off, 1/0 (any case). False (Out untouched) when missing or another word.
    static bool Bool(std::string_view Line, std::string_view Match, bool& OutValue);
};
