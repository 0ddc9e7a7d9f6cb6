#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Distinct 32-byte keys that all have one value under libstdc++'s std::hash of strings (64-bit
// MurmurHash with its fixed seed), as a hostile file would hold them: three blocks are counted up,
// the fourth is solved for the common value and kept when all its bytes are ASCII. Deterministic.
namespace RBLCollidingJsonKeys
{
constexpr uint64_t Mul = 0xc6a4a7935bd1e995ull;
constexpr uint64_t Seed = 0xc70f6907ull;
constexpr size_t KeyBytes = 32;

inline uint64_t Inverse(uint64_t Odd)
{
    uint64_t X = Odd;
    for (int I = 0; I < 6; ++I)
    {
        X *= 2 - Odd * X;
    }
    return X;
}

inline uint64_t ShiftMix(uint64_t V)
{
    return V ^ (V >> 47);
}

// The hash state after the whole blocks (before the final mix).
inline uint64_t Absorb(uint64_t State, uint64_t Block)
{
    return (State ^ (ShiftMix(Block * Mul) * Mul)) * Mul;
}

inline std::vector<std::string> Make(size_t Count)
{
    const uint64_t MulInverse = Inverse(Mul);
    const uint64_t Target = 0x0123456789abcdefull;
    std::vector<std::string> Keys;
    Keys.reserve(Count);
    for (uint64_t N = 0; Keys.size() < Count; ++N)
    {
        // Three blocks of letters from the counter.
        char Key[KeyBytes];
        uint64_t Rest = N;
        for (size_t I = 0; I < 24; ++I)
        {
            Key[I] = static_cast<char>('a' + Rest % 26);
            Rest /= 26;
        }
        uint64_t State = Seed ^ (KeyBytes * Mul);
        for (size_t I = 0; I < 24; I += 8)
        {
            uint64_t Block = 0;
            std::memcpy(&Block, Key + I, 8);
            State = Absorb(State, Block);
        }
        // (State ^ Mixed) * Mul == Target, and Mixed == ShiftMix(Last * Mul) * Mul.
        const uint64_t Mixed = State ^ (Target * MulInverse);
        const uint64_t Last = ShiftMix(Mixed * MulInverse) * MulInverse;
        bool bAscii = true;
        for (int Byte = 0; Byte < 8; ++Byte)
        {
            bAscii = bAscii && ((Last >> (8 * Byte)) & 0x80) == 0;
        }
        if (bAscii)
        {
            std::memcpy(Key + 24, &Last, 8);
            Keys.emplace_back(Key, KeyBytes);
        }
    }
    return Keys;
}

// The keys as one JSON object text, each with its index as value (control characters, quotes and
// backslashes escaped).
inline std::string MakeObjectText(const std::vector<std::string>& Keys)
{
    static const char Hex[] = "0123456789abcdef";
    std::string Text = "{";
    for (size_t I = 0; I < Keys.size(); ++I)
    {
        Text += I == 0 ? "\"" : ",\"";
        for (const char C : Keys[I])
        {
            if (C < 0x20 || C == '"' || C == '\\' || C == 0x7F)
            {
                Text += "\\u00";
                Text += Hex[(C >> 4) & 15];
                Text += Hex[C & 15];
            }
            else
            {
                Text += C;
            }
        }
        Text += "\":" + std::to_string(I);
    }
    return Text + "}";
}
} // namespace RBLCollidingJsonKeys
