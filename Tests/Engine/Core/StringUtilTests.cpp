/*
 * Checks the string helpers and the UTF-8 helpers with literal inputs, concentrating on
 * boundaries: empty text, overlapping matches, numeric limits and malformed bytes. The string
 * helpers fold case for ASCII letters alone and report a failed search or parse through their
 * return value. The UTF-8 tests separate two units, with TruncateBytes limiting bytes while Left
 * and Mid count code points. Non-ASCII text is written as escaped bytes, so the expectations do
 * not depend on the encoding of the source.
 */
#include <gtest/gtest.h>

#include "Core/StringUtil.h"
#include "Core/Utf8.h"

TEST(StringUtil, CaseInsensitiveMatching)
{
    EXPECT_TRUE(FStringUtil::EqualsIgnoreCase("MainMenu", "mainmenu"));
    EXPECT_FALSE(FStringUtil::EqualsIgnoreCase("MainMenu", "mainmenu2"));
    // Only ASCII letters fold: other bytes must match exactly.
    EXPECT_FALSE(FStringUtil::EqualsIgnoreCase("\xC3\xBC", "\xC3\x9C"));
    EXPECT_LT(FStringUtil::CompareIgnoreCase("apple", "Banana"), 0);
    EXPECT_GT(FStringUtil::CompareIgnoreCase("b", "A"), 0);
    // When one text is a prefix of the other after folding, the shorter one sorts first.
    EXPECT_LT(FStringUtil::CompareIgnoreCase("ab", "AB c"), 0);
    EXPECT_EQ(FStringUtil::CompareIgnoreCase("Scene", "sCENE"), 0);

    EXPECT_EQ(FStringUtil::Find("L_Generated_Scene14", "scene14", true), 12u);
    EXPECT_EQ(FStringUtil::Find("L_Generated_Scene14", "scene14", false), FStringUtil::INDEX_NONE);
    // Starting at index 1 skips the match at 0, and the result is still counted from the start of
    // the text.
    EXPECT_EQ(FStringUtil::Find("abcabc", "ABC", true, 1), 3u);
    EXPECT_EQ(FStringUtil::FindLast("abcabc", "ABC", true), 3u);
    EXPECT_EQ(FStringUtil::Find("abc", "abcd", true), FStringUtil::INDEX_NONE);
    EXPECT_TRUE(FStringUtil::StartsWith("Car_Sedan", "car_", true));
    EXPECT_FALSE(FStringUtil::StartsWith("Car_Sedan", "car_"));
    EXPECT_TRUE(FStringUtil::EndsWith("clip.MP4", ".mp4", true));
    EXPECT_FALSE(FStringUtil::EndsWith("mp4", ".mp4", true));
}

TEST(StringUtil, ReplaceSplitTrimCase)
{
    // Inserted text is not searched again; otherwise a replacement that contains the search text
    // would keep matching itself.
    EXPECT_EQ(FStringUtil::Replace("a-b-c", "-", "--"), "a--b--c");
    EXPECT_EQ(FStringUtil::Replace("Foo foo FOO", "foo", "x", true), "x x x");
    EXPECT_EQ(FStringUtil::Replace("abc", "", "x"), "abc");
    std::string Text = "aaaa";
    // Matches do not overlap: "aaaa" holds "aa" at 0 and 2, so two replacements leave "aa", and
    // that result is not reduced further.
    EXPECT_EQ(FStringUtil::ReplaceInline(Text, "aa", "a"), 2);
    EXPECT_EQ(Text, "aa");

    // Empty pieces are dropped by default; passing false, as below, keeps them, including the one
    // after the trailing comma.
    EXPECT_EQ(FStringUtil::Split("a,,b,", ","), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(FStringUtil::Split("a,,b,", ",", false), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(FStringUtil::Split("a::b", "::"), (std::vector<std::string>{"a", "b"}));
    std::string Left, Right;
    EXPECT_TRUE(FStringUtil::SplitFirst("Key=Va=lue", "=", Left, Right));
    EXPECT_EQ(Left, "Key");
    EXPECT_EQ(Right, "Va=lue");
    EXPECT_FALSE(FStringUtil::SplitFirst("Key", "=", Left, Right));

    EXPECT_EQ(FStringUtil::Trim(" \t\r\n x y \n"), "x y");
    EXPECT_EQ(FStringUtil::TrimStart("  x "), "x ");
    EXPECT_EQ(FStringUtil::TrimEnd("  x "), "  x");
    EXPECT_EQ(FStringUtil::ToUpper("abc\xC3\xBC"), "ABC\xC3\xBC");
    EXPECT_EQ(FStringUtil::ToLower("ABC"), "abc");
}

TEST(StringUtil, PrintfFormatsAnyLength)
{
    EXPECT_EQ(FStringUtil::Printf("Gen_L%d_S%d_%s_%02d", 1, 2, "Goon", 3), "Gen_L1_S2_Goon_03");
    EXPECT_EQ(FStringUtil::Printf("%.3f|%5s|%lld", 1.23456, "ab", 1234567890123LL), "1.235|   ab|1234567890123");
    const std::string Long(2000, 'x');
    EXPECT_EQ(FStringUtil::Printf("<%s>", Long.c_str()), "<" + Long + ">");
    EXPECT_EQ(FStringUtil::Printf("%s", ""), "");
}

TEST(StringUtil, NumberParsingReportsFailure)
{
    struct FCase
    {
        const char* Text;
        bool bOk;
        int32_t Value;
    };
    // The whole text must be a number: surrounding spaces and a plus sign pass, while trailing
    // letters, fractions and hex prefixes fail. 2147483648 is one above the int32 maximum and is
    // refused, not clamped.
    const FCase Ints[] = {
        {"42", true, 42},         {" -7 ", true, -7}, {"+3", true, 3}, {"", false, 0},
        {"12abc", false, 0},      {"1.5", false, 0},  {"-", false, 0}, {"2147483647", true, 2147483647},
        {"2147483648", false, 0}, {"0x10", false, 0},
    };
    for (const FCase& Case : Ints)
    {
        // The marker -99 shows that a failed parse leaves the output variable untouched.
        int32_t Value = -99;
        EXPECT_EQ(FStringUtil::ParseInt32(Case.Text, Value), Case.bOk) << Case.Text;
        EXPECT_EQ(Value, Case.bOk ? Case.Value : -99) << Case.Text;
    }
    double Number = 0.0;
    EXPECT_TRUE(FStringUtil::ParseDouble("2.5e3", Number));
    EXPECT_EQ(Number, 2500.0);
    EXPECT_FALSE(FStringUtil::ParseDouble("nan", Number));
    EXPECT_FALSE(FStringUtil::ParseDouble("1e999", Number));
    EXPECT_FALSE(FStringUtil::ParseDouble("1.0f", Number));
    float Single = 0.0f;
    // 1e39 would fit a double but exceeds the largest float, about 3.4e38, so the float parser has
    // to check its own range.
    EXPECT_FALSE(FStringUtil::ParseFloat("1e39", Single));
    EXPECT_TRUE(FStringUtil::ParseFloat("0.25", Single));
    EXPECT_EQ(Single, 0.25f);

    // The Ato functions are lenient where the Parse functions refuse: they read the leading
    // number, give 0 when there is none, and AtoI clamps an overflowing value to the int32 limit.
    EXPECT_EQ(FStringUtil::AtoI("12abc"), 12);
    EXPECT_EQ(FStringUtil::AtoI("abc"), 0);
    EXPECT_EQ(FStringUtil::AtoI("-99999999999"), INT32_MIN);
    EXPECT_DOUBLE_EQ(FStringUtil::AtoF(" 3.5x"), 3.5);
    EXPECT_DOUBLE_EQ(FStringUtil::AtoF("x"), 0.0);
}

// The text literal is split before its last letter because a hex escape takes in the hex digits
// that follow it, so "\xACb" would be read as a single escape.
TEST(Utf8, CutsNeverSplitASequence)
{
    // "a" (1 byte), "ü" (2), "€" (3), "🎬" (4), "b" (1): boundaries at 0 1 3 6 10 11.
    const std::string Text = "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x8E\xAC"
                             "b";
    // Indexed by the byte limit. A limit of 5 falls inside the three-byte character that ends at
    // 6, so the cut moves back to 3; limit 12 is past the end and gives the full 11 bytes.
    const size_t Expected[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10, 11, 11};
    for (size_t Max = 0; Max <= Text.size() + 1; ++Max)
    {
        const std::string Cut = FUtf8::TruncateBytes(Text, Max);
        EXPECT_EQ(Cut.size(), Expected[Max]) << Max;
        EXPECT_TRUE(FUtf8::IsValid(Cut)) << Max;
    }
    EXPECT_EQ(FUtf8::Left(Text, 3), "a\xC3\xBC\xE2\x82\xAC");
    EXPECT_EQ(FUtf8::Mid(Text, 3, 1), "\xF0\x9F\x8E\xAC");
    EXPECT_EQ(FUtf8::Mid(Text, 4), "b");
    EXPECT_EQ(FUtf8::Left(Text, 100), Text);
    EXPECT_EQ(FUtf8::CodePointCount(Text), 5u);
}

TEST(Utf8, MalformedBytesAndConversions)
{
    // Eight bytes in total, and since each bad byte decodes separately, eight code points are
    // expected below.
    const std::string Bad = "x\xC3(\xED\xA0\x80\xC0\xAF";
    EXPECT_FALSE(FUtf8::IsValid(Bad));
    // A lone lead byte, an encoded surrogate and an overlong form each decode byte by byte as U+FFFD.
    const std::u32string Decoded = FUtf8::ToUtf32(Bad);
    EXPECT_EQ(Decoded, (std::u32string{U'x', 0xFFFD, U'(', 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}));
    // A truncated tail is dropped whole rather than cut.
    EXPECT_EQ(FUtf8::TruncateBytes("ab\xE2\x82\xAC", 4), "ab");

    const std::u32string Wide = U"K\u00FC\u20AC\U0001F3AC";
    EXPECT_EQ(FUtf8::ToUtf32(FUtf8::FromUtf32(Wide)), Wide);
    // A surrogate and a value above 0x10FFFF have no valid encoding, so both are written as
    // U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(FUtf8::FromUtf32(std::u32string{0xD800, 0x110000}), "\xEF\xBF\xBD\xEF\xBF\xBD");

    size_t Pos = 0;
    char32_t CodePoint = 0;
    std::u32string Walked;
    const std::string Text = FUtf8::FromUtf32(Wide);
    // Next moves Pos past the character it read and returns false at the end, leaving Pos equal to
    // the text size.
    while (FUtf8::Next(Text, Pos, CodePoint))
        Walked.push_back(CodePoint);
    EXPECT_EQ(Walked, Wide);
    EXPECT_EQ(Pos, Text.size());
}
