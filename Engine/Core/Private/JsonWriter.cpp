/*
 * Turns an FJson tree into JSON text by appending to a string the caller owns. The public entry
 * points build a short-lived FWriter, which recurses through objects and arrays with the current
 * depth and hands strings and floating-point numbers to the static appenders of FJsonWriter.
 * Pretty and compact output take the same path and differ in whitespace alone. Existing content of
 * the string is left in place, so several values can be appended one after another.
 */
#include "Core/JsonWriter.h"

#include <charconv>
#include <cmath>

namespace
{
constexpr const char* LineEnd = "\r\n";
constexpr const char* HexDigits = "0123456789abcdef";

// Length of the well-formed UTF-8 sequence at Pos, 0 when malformed.
size_t ValidSequenceLength(const unsigned char* Bytes, size_t Pos, size_t Size)
{
    // The first byte is read unchecked, so Pos must be below Size.
    const unsigned char B0 = Bytes[Pos];
    size_t Length = 0;
    uint32_t CodePoint = 0;
    if ((B0 & 0xE0) == 0xC0)
    {
        Length = 2;
        CodePoint = B0 & 0x1F;
    }
    else if ((B0 & 0xF0) == 0xE0)
    {
        Length = 3;
        CodePoint = B0 & 0x0F;
    }
    else if ((B0 & 0xF8) == 0xF0)
    {
        Length = 4;
        CodePoint = B0 & 0x07;
    }
    else
    {
        // Stray continuation bytes (0x80 to 0xBF) and 0xF8 upwards end here. ASCII does too, so
        // the caller must handle it first.
        return 0;
    }
    // A sequence cut off by the end of the text is rejected before the loop can read past it.
    if (Pos + Length > Size)
        return 0;
    for (size_t I = 1; I < Length; ++I)
    {
        if ((Bytes[Pos + I] & 0xC0) != 0x80)
            return 0;
        CodePoint = (CodePoint << 6) | (Bytes[Pos + I] & 0x3F);
    }
    // Smallest code point that needs each length, indexed by that length. It rejects overlong
    // forms: C0 80 decodes to 0, below the 0x80 required of two bytes. UTF-16 surrogates and
    // values above 0x10FFFF are refused as well.
    static const uint32_t MinForLength[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (CodePoint < MinForLength[Length] || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF))
        return 0;
    return Length;
}

// Holds a reference to the output string, so a writer must not outlive it.
class FWriter
{
public:
    FWriter(std::string& InOut, bool bInPretty) : Out(InOut), bPretty(bInPretty) {}

    void Write(const FJson& Value, size_t Depth)
    {
        switch (Value.type())
        {
        case FJson::value_t::object:
            WriteObject(Value, Depth);
            break;
        case FJson::value_t::array:
            WriteArray(Value, Depth);
            break;
        case FJson::value_t::string:
            FJsonWriter::AppendQuotedString(Out, Value.get_ref<const std::string&>());
            break;
        case FJson::value_t::boolean:
            Out.append(Value.get<bool>() ? "true" : "false");
            break;
        case FJson::value_t::number_integer:
            AppendInteger(Value.get<int64_t>());
            break;
        case FJson::value_t::number_unsigned:
            AppendInteger(Value.get<uint64_t>());
            break;
        case FJson::value_t::number_float:
            FJsonWriter::AppendNumber(Out, Value.get<double>());
            break;
        // JSON has no form for binary or discarded values, so they are written as null and cannot
        // be read back.
        case FJson::value_t::binary:
        case FJson::value_t::discarded:
        case FJson::value_t::null:
            Out.append("null");
            break;
        }
    }

private:
    template <typename IntType> void AppendInteger(IntType Value)
    {
        // The longest 64-bit value takes 20 characters, so to_chars has room and its error code
        // needs no check. It writes no terminator; Result.ptr marks the end.
        char Buffer[24];
        const auto Result = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value);
        Out.append(Buffer, Result.ptr);
    }

    void NewLine(size_t Depth)
    {
        Out.append(LineEnd);
        Out.append(Depth, '\t');
    }

    void WriteObject(const FJson& Value, size_t Depth)
    {
        const auto& Members = Value.get_ref<const FJson::object_t&>();
        // Returning early keeps an empty object as {} in pretty mode, without a line break inside.
        if (Members.empty())
        {
            Out.append("{}");
            return;
        }
        Out.push_back('{');
        bool bFirst = true;
        for (const auto& Member : Members)
        {
            if (!bFirst)
                Out.push_back(',');
            bFirst = false;
            if (bPretty)
                NewLine(Depth + 1);
            FJsonWriter::AppendQuotedString(Out, Member.first);
            Out.append(bPretty ? ": " : ":");
            Write(Member.second, Depth + 1);
        }
        // The closing brace belongs to the parent's depth. At depth 0, one member gives {, a line
        // end, a tab, "a": 1, a line end and }.
        if (bPretty)
            NewLine(Depth);
        Out.push_back('}');
    }

    void WriteArray(const FJson& Value, size_t Depth)
    {
        const auto& Elements = Value.get_ref<const FJson::array_t&>();
        if (Elements.empty())
        {
            Out.append("[]");
            return;
        }
        Out.push_back('[');
        bool bFirst = true;
        for (const FJson& Element : Elements)
        {
            if (!bFirst)
                Out.push_back(',');
            bFirst = false;
            if (bPretty)
                NewLine(Depth + 1);
            Write(Element, Depth + 1);
        }
        if (bPretty)
            NewLine(Depth);
        Out.push_back(']');
    }

    std::string& Out;
    bool bPretty;
};
} // namespace

std::string FJsonWriter::WritePretty(const FJson& Value)
{
    std::string Out;
    AppendPretty(Out, Value);
    return Out;
}

std::string FJsonWriter::WriteCompact(const FJson& Value)
{
    std::string Out;
    AppendCompact(Out, Value);
    return Out;
}

void FJsonWriter::AppendPretty(std::string& Out, const FJson& Value)
{
    FWriter(Out, true).Write(Value, 0);
}

void FJsonWriter::AppendCompact(std::string& Out, const FJson& Value)
{
    FWriter(Out, false).Write(Value, 0);
}

void FJsonWriter::AppendNumber(std::string& Out, double Value)
{
    // JSON cannot express NaN or infinity.
    if (!std::isfinite(Value))
    {
        Out.append("null");
        return;
    }
    char Buffer[32];
    // Whole numbers below 2^53 are printed as integers, so 1000000.0 gives 1000000 and not 1e+06.
    // The bound also keeps the cast within int64_t. Negative zero comes out as 0.
    if (Value == std::trunc(Value) && std::fabs(Value) < 9007199254740992.0)
    {
        const auto Result = std::to_chars(Buffer, Buffer + sizeof(Buffer), static_cast<int64_t>(Value));
        Out.append(Buffer, Result.ptr);
        return;
    }
    // Without a format argument, to_chars gives the shortest text that reads back as the same
    // double.
    const auto Result = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value);
    Out.append(Buffer, Result.ptr);
}

void FJsonWriter::AppendQuotedString(std::string& Out, std::string_view Text)
{
    const unsigned char* Bytes = reinterpret_cast<const unsigned char*>(Text.data());
    const size_t Size = Text.size();
    Out.push_back('"');
    // First byte not yet copied. Plain bytes and valid sequences extend the run, which is appended
    // in one piece: for a"b the a is flushed at Pos 1, the escape follows, and the last append
    // copies b.
    size_t RunStart = 0;
    size_t Pos = 0;
    while (Pos < Size)
    {
        const unsigned char C = Bytes[Pos];
        if (C >= 0x20 && C != '"' && C != '\\' && C < 0x80)
        {
            ++Pos;
            continue;
        }
        if (C >= 0x80)
        {
            const size_t Length = ValidSequenceLength(Bytes, Pos, Size);
            if (Length > 0)
            {
                Pos += Length;
                continue;
            }
        }
        Out.append(Text.data() + RunStart, Pos - RunStart);
        switch (C)
        {
        case '"':
            Out.append("\\\"");
            break;
        case '\\':
            Out.append("\\\\");
            break;
        case '\b':
            Out.append("\\b");
            break;
        case '\f':
            Out.append("\\f");
            break;
        case '\n':
            Out.append("\\n");
            break;
        case '\r':
            Out.append("\\r");
            break;
        case '\t':
            Out.append("\\t");
            break;
        default:
            if (C < 0x20)
            {
                const char Escape[6] = {'\\', 'u', '0', '0', HexDigits[C >> 4], HexDigits[C & 0xF]};
                Out.append(Escape, 6);
            }
            else
            {
                Out.append("\xEF\xBF\xBD"); // a malformed byte becomes U+FFFD
            }
            break;
        }
        // One byte is consumed even when malformed, so decoding resumes at the next one: E2 82 41
        // gives two U+FFFD and then A.
        ++Pos;
        RunStart = Pos;
    }
    Out.append(Text.data() + RunStart, Size - RunStart);
    Out.push_back('"');
}
