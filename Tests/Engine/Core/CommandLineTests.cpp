/*
 * The tests cover splitting a command line into tokens, looking up values and switches in it, and
 * the process-wide stored line. The FParse functions work on text passed to them, while
 * FCommandLine keeps one shared line that its getter hands to those parsers. The last test also
 * drives the startup filter, which may replace the stored line and runs once until it is reset.
 * Because that state is shared, the test resets it before use and clears it at the end.
 */
#include <gtest/gtest.h>

#include "Core/CommandLine.h"
#include "Core/Parse.h"

TEST(CommandLineTokenizer, QuoteAndEmptyPairRules)
{
    struct FCase
    {
        const char* Line;
        std::vector<std::string> Tokens;
    };
    const FCase Cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"-windowed -ResX=1280", {"-windowed", "-ResX=1280"}},
        {"  a\tb\r\nc  ", {"a", "b", "c"}},
        // A leading quote: the text up to the next quote, without the quotes.
        {"\"two words\" next", {"two words", "next"}},
        // Other tokens keep their quotes and run to white space outside them.
        {"-Path=\"C:/My Films\" -vr", {"-Path=\"C:/My Films\"", "-vr"}},
        {"a\"b c\"d e", {"a\"b c\"d", "e"}},
        // An empty quoted pair ends the splitting.
        {"-vr \"\" -nosound", {"-vr"}},
        {"\"\"", {}},
        // A quoted token ends at its closing quote even without white space after it.
        {"\"ab\"cd", {"ab", "cd"}},
        // An unterminated quote runs to the end.
        {"\"open ended", {"open ended"}},
        {"-x=\"open ended", {"-x=\"open ended"}},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(FParse::Tokenize(Case.Line), Case.Tokens) << Case.Line;

    // Token takes the view by reference and moves it past what it read, so repeated calls walk the
    // line. The space after a token is left for the next call to skip.
    std::string_view Stream = "first \"second\" rest";
    std::string Token;
    ASSERT_TRUE(FParse::Token(Stream, Token, false));
    EXPECT_EQ(Token, "first");
    ASSERT_TRUE(FParse::Token(Stream, Token, false));
    EXPECT_EQ(Token, "second");
    EXPECT_EQ(Stream, " rest");

    Stream = "\"say \\\"hi\\\"\" x";
    // With the last argument true, a backslash before a quote makes it part of the token instead
    // of its end.
    ASSERT_TRUE(FParse::Token(Stream, Token, true));
    EXPECT_EQ(Token, "say \"hi\"");
}

TEST(CommandLineParse, ValueRules)
{
    struct FCase
    {
        const char* Line;
        const char* Match;
        bool bFound;
        const char* Value;
    };
    // An unquoted value ends at white space, a comma or a closing parenthesis, and quotes keep
    // those characters. A match with nothing after it is found with an empty value, and of
    // repeated options the first one wins.
    const FCase Cases[] = {
        {"-RBLRunDir=Alpha -vr", "RBLRunDir=", true, "Alpha"},
        {"-rblrundir=Alpha", "RBLRunDir=", true, "Alpha"},
        {"-RBLRunDir=\"My Runs\" -vr", "RBLRunDir=", true, "My Runs"},
        {"-RBLRunDir=\"a,b)c\"", "RBLRunDir=", true, "a,b)c"},
        {"-RBLRunDir=a,b", "RBLRunDir=", true, "a"},
        {"-RBLRunDir=a)b", "RBLRunDir=", true, "a"},
        {"-RBLRunDir=a\tb", "RBLRunDir=", true, "a"},
        {"-RBLRunDir= x", "RBLRunDir=", true, ""},
        {"-RBLRunDir=", "RBLRunDir=", true, ""},
        {"-vr", "RBLRunDir=", false, ""},
        // The match must start a word: a longer name that ends in it is another option.
        {"-XRBLRunDir=Bad", "RBLRunDir=", false, ""},
        {"-XRBLRunDir=Bad -RBLRunDir=Good", "RBLRunDir=", true, "Good"},
        // Text inside quotes is not an option.
        {"-Note=\"-RBLRunDir=Bad\"", "RBLRunDir=", false, ""},
        {"-A=1 -RBLProfile=Ann -RBLProfile=Bob", "RBLProfile=", true, "Ann"},
    };
    for (const FCase& Case : Cases)
    {
        // The preset text shows that a failed lookup leaves the caller's variable alone, so
        // callers can store their default in it beforehand.
        std::string Value = "untouched";
        EXPECT_EQ(FParse::Value(Case.Line, Case.Match, Value), Case.bFound) << Case.Line;
        EXPECT_EQ(Value, Case.bFound ? Case.Value : "untouched") << Case.Line;
    }
    std::string Value;
    EXPECT_TRUE(FParse::Value("-Name=a,b", "Name=", Value, /*bStopOnSeparator=*/false));
    EXPECT_EQ(Value, "a,b");
}

TEST(CommandLineParse, NumbersAndBools)
{
    int32_t Int = -1;
    EXPECT_TRUE(FParse::Value("-RBLGenSeed=1234 -x", "RBLGenSeed=", Int));
    EXPECT_EQ(Int, 1234);
    EXPECT_TRUE(FParse::Value("-RBLGenSeed=abc", "RBLGenSeed=", Int));
    EXPECT_EQ(Int, 0); // text that is no number reads 0
    // Reading stops at the first character that cannot continue the number, so "-12x" gives -12.
    EXPECT_TRUE(FParse::Value("-RBLGenSeed=-12x", "RBLGenSeed=", Int));
    EXPECT_EQ(Int, -12);
    Int = 5;
    EXPECT_FALSE(FParse::Value("-vr", "RBLGenSeed=", Int));
    EXPECT_EQ(Int, 5);
    int64_t Big = 0;
    // A number too large for 64 bits is held at the maximum instead of wrapping.
    EXPECT_TRUE(FParse::Value("-T=99999999999999999999", "T=", Big));
    EXPECT_EQ(Big, INT64_MAX);
    float Single = 0.0f;
    EXPECT_TRUE(FParse::Value("-Speed=0.5,", "Speed=", Single));
    EXPECT_EQ(Single, 0.5f);
    bool bValue = false;
    EXPECT_TRUE(FParse::Bool("-Flag=True", "Flag=", bValue));
    EXPECT_TRUE(bValue);
    EXPECT_TRUE(FParse::Bool("-Flag=off", "Flag=", bValue));
    EXPECT_FALSE(bValue);
    // Starting from true reveals a wrong write: an unknown word must return false and leave the
    // variable as it was, not set it to false.
    bValue = true;
    EXPECT_FALSE(FParse::Bool("-Flag=maybe", "Flag=", bValue));
    EXPECT_TRUE(bValue);
}

TEST(CommandLineParse, SwitchTests)
{
    struct FCase
    {
        const char* Line;
        const char* Name;
        bool bFound;
    };
    // A switch needs '-' or '/' at the start of a word and the whole name after it, in either
    // letter case. A following '=' also ends the name, so "-RBLAutoPlay=1" counts but
    // "-RBLAutoPlayFast" does not.
    const FCase Cases[] = {
        {"-RBLAutoPlay", "RBLAutoPlay", true},
        {"x /rblautoplay y", "RBLAutoPlay", true},
        {"-RBLAutoPlay=1", "RBLAutoPlay", true},
        {"-RBLAutoPlayFast", "RBLAutoPlay", false},
        {"-NoRBLAutoPlay", "RBLAutoPlay", false},
        {"x-RBLAutoPlay", "RBLAutoPlay", false},
        {"-Out=/RBLAutoPlay", "RBLAutoPlay", false},
        {"-Note=\"text -RBLAutoPlay\"", "RBLAutoPlay", false},
        {"", "RBLAutoPlay", false},
        {"-vr", "", false},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(FParse::Param(Case.Line, Case.Name), Case.bFound) << Case.Line << " / " << Case.Name;
}

namespace
{
// The filter takes no arguments and returns nothing, so it reports its calls through this counter.
int GFilterRuns = 0;
void TestFilter()
{
    ++GFilterRuns;
    FCommandLine::Set(" -vr");
}
} // namespace

TEST(CommandLine, StoreAndStartupFilterRunOnce)
{
    const char* Argv[] = {"reelbrawl", "-vr", "-RBLAutoPlay", "-Path=My Films", "two words"};
    // The program name in Argv[0] is dropped. An argument with a space gets quotes, placed after
    // the '=' when it has one, so that the value lookup below reads "My Films" back whole.
    EXPECT_EQ(FCommandLine::BuildFromArgs(5, Argv), "-vr -RBLAutoPlay -Path=\"My Films\" \"two words\"");
    FCommandLine::SetFromArgs(5, Argv);
    EXPECT_TRUE(FParse::Param(FCommandLine::Get(), "RBLAutoPlay"));
    std::string Value;
    EXPECT_TRUE(FParse::Value(FCommandLine::Get(), "Path=", Value));
    EXPECT_EQ(Value, "My Films");

    FCommandLine::ResetStartupFilterRun();
    FCommandLine::SetStartupFilter(&TestFilter);
    GFilterRuns = 0;
    EXPECT_TRUE(FCommandLine::RunStartupFilter());
    // The second call must neither run the filter nor report a run, hence the count of 1 below.
    EXPECT_FALSE(FCommandLine::RunStartupFilter());
    EXPECT_EQ(GFilterRuns, 1);
    EXPECT_EQ(FCommandLine::Get(), " -vr");
    EXPECT_FALSE(FParse::Param(FCommandLine::Get(), "RBLAutoPlay"));

    // With no filter set there is nothing to run, even after a reset. This also takes TestFilter
    // out of the shared state, so that later tests do not meet it.
    FCommandLine::SetStartupFilter(nullptr);
    FCommandLine::ResetStartupFilterRun();
    EXPECT_FALSE(FCommandLine::RunStartupFilter());
    FCommandLine::Set("");
}
