/*
 * Pins down the exact text the JSON writer produces, what the reader accepts and refuses, and how
 * objects keep their order and find members. A document built in code and a stored fixture hold
 * the same content, so writing and reading are checked against the same bytes. The reader tests
 * run from malformed and hostile input to typed access with fallbacks. The object tests repeat
 * their checks over several sizes, then change an object and look up again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <unordered_set>

#include "Support/CollidingJsonKeys.h"

#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/JsonWriter.h"

namespace
{
// Builds in code what PrettyNested.json holds as text. Members are written in insertion order, so
// adding, moving or changing one here means changing the fixture too.
FJson MakeNestedDocument()
{
    FJson Doc = FJson::object();
    Doc["version"] = 1;
    Doc["name"] = "Take \"One\"\\Cut\r\n\t/\xC3\xBC";
    Doc["ratio"] = 0.1;
    Doc["whole"] = 3.0;
    Doc["negative"] = -2.5;
    Doc["tiny"] = 1.5e-7;
    Doc["big"] = 1e20;
    Doc["ended"] = true;
    Doc["closed"] = false;
    Doc["nothing"] = nullptr;
    Doc["items"] = FJson::array();
    Doc["verbsSpent"] = FJson::object();
    Doc["table"] = FJson::array({1, 2, -3});
    FJson First = FJson::object();
    First["scene"] = 1;
    First["file"] = "Scene01.mp4";
    First["tags"] = FJson::array();
    FJson Second = FJson::object();
    Second["scene"] = 2;
    Second["nested"] = FJson::array({FJson::array(), FJson::object()});
    Doc["clips"] = FJson::array({First, Second});
    Doc["control"] = std::string("\x01");
    return Doc;
}

// ASSERT macros need a void function, so a failed load is only recorded here and the caller still
// gets Text back.
std::string LoadFixture(const char* Name)
{
    std::string Text;
    EXPECT_TRUE(FFileUtil::LoadFileToString(std::string(RBL_TEST_DIR) + "/Fixtures/" + Name, Text)) << Name;
    return Text;
}
} // namespace

TEST(JsonWriter, PrettyMatchesFixtureByteForByte)
{
    const std::string Expected = LoadFixture("PrettyNested.json");
    ASSERT_FALSE(Expected.empty());
    EXPECT_EQ(FJsonWriter::WritePretty(MakeNestedDocument()), Expected);
}

TEST(JsonWriter, ReadingKeepsMemberOrderSoRewriteIsIdentical)
{
    const std::string Expected = LoadFixture("PrettyNested.json");
    FJson Parsed;
    ASSERT_TRUE(FJsonUtil::Parse(Expected, Parsed));
    // 3.0 is written as 3 and may come back as an integer; the number's type may change on the
    // way, but the text may not.
    EXPECT_EQ(FJsonWriter::WritePretty(Parsed), Expected);
}

TEST(JsonWriter, CompactKeepsInsertionOrderWithoutWhiteSpace)
{
    FJson Doc = FJson::object();
    // The keys are deliberately out of alphabetical order, so an object that sorted its members
    // would fail.
    Doc["z"] = 1;
    Doc["a"] = FJson::array({true, 2.5, "x"});
    Doc["m"] = FJson::object();
    Doc["e"] = FJson::array();
    EXPECT_EQ(FJsonWriter::WriteCompact(Doc), "{\"z\":1,\"a\":[true,2.5,\"x\"],\"m\":{},\"e\":[]}");
}

TEST(JsonWriter, NumberForms)
{
    struct FCase
    {
        double Value;
        const char* Text;
    };
    // Negative zero loses its sign, and whole values such as 2^53 - 1 print without a fraction or
    // exponent. 1.0 / 3.0 needs 16 digits to read back as the same double. NaN and infinity have
    // no JSON form and become null.
    const FCase Cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {3.0, "3"},
        {-42.0, "-42"},
        {0.1, "0.1"},
        {0.123, "0.123"},
        {-2.5, "-2.5"},
        {1.5e-7, "1.5e-07"},
        {1e20, "1e+20"},
        {123456789012.0, "123456789012"},
        {9007199254740991.0, "9007199254740991"},
        {1.0 / 3.0, "0.3333333333333333"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const FCase& Case : Cases)
    {
        std::string Out;
        FJsonWriter::AppendNumber(Out, Case.Value);
        EXPECT_EQ(Out, Case.Text) << Case.Value;
    }
    // A float widened to double prints its double value.
    EXPECT_EQ(FJsonWriter::WriteCompact(FJson(static_cast<double>(0.5f))), "0.5");
    // Integers stay integers, including the 64-bit extremes.
    EXPECT_EQ(FJsonWriter::WriteCompact(FJson(INT64_MIN)), "-9223372036854775808");
    // 2^64 - 1 fits neither a signed 64-bit integer nor, exactly, a double, so unsigned values
    // need their own path.
    EXPECT_EQ(FJsonWriter::WriteCompact(FJson(UINT64_MAX)), "18446744073709551615");
}

TEST(JsonWriter, StringEscapesAndMalformedUtf8)
{
    struct FCase
    {
        // A std::string, because one case holds a NUL byte that would end a C string early.
        std::string Text;
        const char* Json;
    };
    // Valid UTF-8 and the slash pass through unescaped. A byte that is not valid UTF-8 becomes
    // U+FFFD, written EF BF BD. The last case stops after two bytes of a three-byte character, and
    // each of the two gets its own replacement.
    const FCase Cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
        {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {std::string("\x00\x1f", 2), "\"\\u0000\\u001f\""},
        {"\xE2\x82\xAC \xF0\x9F\x8E\xAC", "\"\xE2\x82\xAC \xF0\x9F\x8E\xAC\""},
        {"bad\xFFtail", "\"bad\xEF\xBF\xBDtail\""},
        {"cut\xE2\x82", "\"cut\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(FJsonWriter::WriteCompact(FJson(Case.Text)), Case.Json);
}

TEST(JsonWriter, ScalarRootAndEmptyRoots)
{
    EXPECT_EQ(FJsonWriter::WritePretty(FJson::object()), "{}");
    EXPECT_EQ(FJsonWriter::WritePretty(FJson::array()), "[]");
    EXPECT_EQ(FJsonWriter::WritePretty(FJson(true)), "true");
    // A filled array breaks lines with CRLF and indents with a tab, while empty containers stay on
    // one line.
    EXPECT_EQ(FJsonWriter::WritePretty(FJson::array({1})), "[\r\n\t1\r\n]");
}

TEST(JsonReader, MalformedTextIsAVisibleFailure)
{
    const char* Bad[] = {
        "",        "{",   "{\"a\":}",         "{\"a\":1,}", "[1 2]",          "{\"a\":1} trailing",
        "{'a':1}", "nul", "{\"a\":\"\xFF\"}", "{\"a\":01}", "\"unterminated",
    };
    for (const char* Text : Bad)
    {
        // Out starts as a filled array, so finding null afterwards proves that a failed parse
        // resets it.
        FJson Out = FJson::array({1});
        EXPECT_FALSE(FJsonUtil::Parse(Text, Out)) << Text;
        EXPECT_TRUE(Out.is_null()) << Text;
    }
    // A NUL byte ends nothing: what follows it is trailing text, and a raw NUL in a string is a
    // control character.
    for (const std::string& Text : {std::string("{\"a\":1}\0{{{{not json", 20), std::string("{\"a\":1}\0", 8),
                                    std::string("\0{\"a\":1}", 8), std::string("{\"a\":\"x\0y\"}", 11)})
    {
        // The explicit lengths keep the NUL in the text: 7 bytes of object, the NUL and 12 bytes
        // after it make 20.
        FJson Out = FJson::array({1});
        EXPECT_FALSE(FJsonUtil::Parse(Text, Out)) << Text.size();
        EXPECT_TRUE(Out.is_null()) << Text.size();
    }
    // Hostile nesting is refused instead of recursing without end.
    const std::string Deep = std::string(10000, '[') + std::string(10000, ']');
    FJson Out;
    // The brackets balance, so depth is the only reason to refuse this text.
    EXPECT_FALSE(FJsonUtil::Parse(Deep, Out));
    // Valid, but not an object.
    EXPECT_FALSE(FJsonUtil::ParseObject("[1]", Out));
    // The three leading bytes are a UTF-8 byte order mark, which the reader skips.
    EXPECT_TRUE(FJsonUtil::ParseObject("\xEF\xBB\xBF{\"a\":1}", Out));
}

TEST(JsonReader, KeysMadeToCollideInTheStandardHashAreIndexedApart)
{
    const std::vector<std::string> Keys = RBLCollidingJsonKeys::Make(20000);
    // What a hostile file holds: distinct keys of one std::hash value.
    const size_t Common = std::hash<std::string_view>{}(Keys[0]);
    for (const std::string& Key : Keys)
    {
        // With another string hash the keys would not collide and the test would prove nothing, so
        // it stops here.
        ASSERT_EQ(std::hash<std::string_view>{}(Key), Common) << "the keys are made for libstdc++'s string hash";
    }
    // Equal keys would share a hash too, so the keys must also be shown to be distinct.
    ASSERT_EQ(std::unordered_set<std::string>(Keys.begin(), Keys.end()).size(), Keys.size());

    // The index's own hash spreads them over its slots as it would spread any keys.
    std::unordered_set<uint64_t> Slots;
    for (const std::string& Key : Keys)
    {
        Slots.insert(RBLJsonKeyHash(Key) & 0xFFFF);
    }
    // An even spread of 20000 keys fills about 65536 * (1 - e^(-20000/65536)), or 17200 slots, so
    // 15000 leaves room for chance.
    EXPECT_GT(Slots.size(), 15000u) << "of 20000 keys in 65536 slots";

    FJson Doc;
    ASSERT_TRUE(FJsonUtil::ParseObject(RBLCollidingJsonKeys::MakeObjectText(Keys), Doc));
    ASSERT_EQ(Doc.size(), Keys.size());
    size_t Index = 0;
    for (auto It = Doc.begin(); It != Doc.end(); ++It, ++Index)
    {
        ASSERT_EQ(It.key(), Keys[Index]) << "members keep their order";
    }
    // Samples 21 of the keys. Each value is expected to be the key's position, so the fallback -1
    // cannot pass for a found one.
    for (size_t I = 0; I < Keys.size(); I += 997)
    {
        EXPECT_EQ(FJsonUtil::GetIntField(Doc, Keys[I], -1), static_cast<int32_t>(I));
    }
}

TEST(JsonReader, TolerantTypedAccess)
{
    FJson Doc;
    ASSERT_TRUE(FJsonUtil::ParseObject(
        R"({"i": 7, "f": 2.5, "neg": -2.5, "s": "12", "word": "abc", "b": true, "arr": [1], "obj": {"x": 1},
            "huge": 1e12, "n": null})",
        Doc));
    EXPECT_EQ(FJsonUtil::GetIntField(Doc, "i"), 7);
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, where truncation or rounding to
    // even would give 2 and -2.
    EXPECT_EQ(FJsonUtil::GetIntField(Doc, "f"), 3);
    EXPECT_EQ(FJsonUtil::GetIntField(Doc, "neg"), -3);
    EXPECT_EQ(FJsonUtil::GetIntField(Doc, "s"), 12);
    EXPECT_EQ(FJsonUtil::GetIntField(Doc, "word", -1), -1);
    EXPECT_EQ(FJsonUtil::GetIntField(Doc, "huge", -1), -1); // out of int32 range
    EXPECT_EQ(FJsonUtil::GetIntField(Doc, "missing", 5), 5);
    EXPECT_DOUBLE_EQ(FJsonUtil::GetNumberField(Doc, "b"), 1.0);
    EXPECT_DOUBLE_EQ(FJsonUtil::GetNumberField(Doc, "arr", -1.0), -1.0);
    EXPECT_EQ(FJsonUtil::GetStringField(Doc, "word"), "abc");
    // Conversion goes one way: the text "12" reads as a number, but the number 7 does not read as
    // text.
    EXPECT_EQ(FJsonUtil::GetStringField(Doc, "i", "dflt"), "dflt");
    EXPECT_TRUE(FJsonUtil::GetBoolField(Doc, "b"));
    EXPECT_TRUE(FJsonUtil::GetBoolField(Doc, "i"));
    EXPECT_FALSE(FJsonUtil::GetBoolField(Doc, "word"));
    EXPECT_NE(FJsonUtil::GetArrayField(Doc, "arr"), nullptr);
    // A member of the wrong type gives a null pointer, just as callers would see for a field to
    // skip.
    EXPECT_EQ(FJsonUtil::GetArrayField(Doc, "obj"), nullptr);
    EXPECT_NE(FJsonUtil::GetObjectField(Doc, "obj"), nullptr);
    EXPECT_EQ(FJsonUtil::GetObjectField(Doc, "n"), nullptr);

    double Number = 99.0;
    // A null member counts as no number, and the caller's variable keeps its old value.
    EXPECT_FALSE(FJsonUtil::TryGetNumberField(Doc, "n", Number));
    EXPECT_EQ(Number, 99.0);
    // Field access on a non-object never throws.
    EXPECT_EQ(FJsonUtil::FindField(FJson::array({1}), "a"), nullptr);
    EXPECT_EQ(FJsonUtil::GetIntField(FJson(5), "a", 4), 4);
}

namespace
{
// {"k0": 0, "k1": 1, ...} with Count keys, optionally with every key given a second time at the end.
std::string ManyKeys(int Count, bool bRepeat)
{
    std::string Text = "{";
    for (int Pass = 0; Pass < (bRepeat ? 2 : 1); ++Pass)
    {
        for (int I = 0; I < Count; ++I)
        {
            // Text is longer than the opening brace once a key is in, so only the first key goes
            // without a comma. The second pass adds Count to the values: with Count 3, k1 is first
            // 1, then 4.
            Text += (Text.size() > 1 ? ",\"k" : "\"k") + std::to_string(I) + "\":" + std::to_string(I + Pass * Count);
        }
    }
    return Text + "}";
}
} // namespace

TEST(JsonObjects, OrderDuplicatesAndLookupsHoldForSmallAndLargeObjects)
{
    // Below and above the size at which objects are indexed.
    for (const int Count : {3, 8, 9, 100, 100000})
    {
        FJson Root;
        ASSERT_TRUE(FJsonUtil::ParseObject(ManyKeys(Count, true), Root)) << Count;
        ASSERT_EQ(Root.size(), static_cast<size_t>(Count)) << Count;
        // A key given twice keeps its first place and its last value.
        int Expected = 0;
        for (auto It = Root.begin(); It != Root.end(); ++It, ++Expected)
        {
            ASSERT_EQ(It.key(), "k" + std::to_string(Expected)) << Count;
            ASSERT_EQ(It.value().get<int>(), Expected + Count) << Count;
        }
        // Takes about 50 samples from large objects. Without the minimum of 1, Count / 50 would be
        // a step of 0 for small ones and the loop would not end.
        for (int I = 0; I < Count; I += std::max(1, Count / 50))
        {
            EXPECT_EQ(FJsonUtil::GetIntField(Root, "k" + std::to_string(I), -1), I + Count) << Count;
        }
        EXPECT_FALSE(FJsonUtil::HasField(Root, "k" + std::to_string(Count)));
        EXPECT_FALSE(FJsonUtil::HasField(Root, "K0")) << "keys compare exactly";
        // Writing gives the keys once, in their first places, with their last values.
        FJson Written;
        ASSERT_TRUE(FJsonUtil::ParseObject(FJsonWriter::WriteCompact(Root), Written));
        // Object comparison takes order into account, so this checks places as well as values.
        EXPECT_EQ(Written, Root);
    }
}

TEST(JsonObjects, ChangesKeepLookupsRight)
{
    FJson Object = FJson::object();
    for (int I = 0; I < 40; ++I)
    {
        Object["m" + std::to_string(I)] = I;
    }
    // Removal keeps the order of the rest and every lookup.
    Object.erase("m3");
    Object.erase("m30");
    EXPECT_EQ(Object.size(), 38u);
    EXPECT_EQ(Object.begin().key(), "m0");
    EXPECT_EQ(std::next(Object.begin(), 3).key(), "m4");
    for (int I = 0; I < 40; ++I)
    {
        EXPECT_EQ(Object.contains("m" + std::to_string(I)), I != 3 && I != 30) << I;
    }
    // Removing m3 and m30 moved m31 from place 31 to 29, so a lookup using old positions would
    // miss it.
    EXPECT_EQ(Object["m31"].get<int>(), 31);
    // Copies look up on their own; assigning to an existing key changes no order.
    FJson Copy = Object;
    Copy["m0"] = "first";
    Copy["new"] = true;
    EXPECT_EQ(Copy.begin().value(), "first");
    EXPECT_EQ(Object.begin().value(), 0);
    EXPECT_EQ(std::prev(Copy.end()).key(), "new");
    EXPECT_EQ(Copy.find("m39")->get<int>(), 39);
    EXPECT_NE(Copy, Object);
    Copy.erase("new");
    Copy["m0"] = 0;
    // Assigning to m0 left it in first place, so restoring its value and erasing the added key
    // makes the two equal again.
    EXPECT_EQ(Copy, Object);
    // Equal members in another order are another object, as written text would be.
    EXPECT_NE(FJson::parse(R"({"a":1,"b":2})"), FJson::parse(R"({"b":2,"a":1})"));
    Object.clear();
    EXPECT_TRUE(Object.empty());
    // An emptied object must take new members without finding leftovers of the old ones.
    Object["again"] = 1;
    EXPECT_EQ(FJsonUtil::GetIntField(Object, "again"), 1);
}
