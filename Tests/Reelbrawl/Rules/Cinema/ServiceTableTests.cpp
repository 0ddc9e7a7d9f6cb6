// Each service's limits and price table, row by row.
#include "Cinema/RBLCinemaService.h"

#include <gtest/gtest.h>

namespace
{
TEST(CinemaServiceTable, LimitsOfEveryService)
{
    // Expected limits are literals here, so a deliberate change to a service's limits has to be
    // repeated in its row.
    struct FRow
    {
        ERBLCinemaService Service;
        float MinClip, MaxClip, PreferredMin, PreferredMax;
        int32_t PromptChars, MaxHeight;
        bool bClipAudio;
        int32_t Crf;
    };
    // In each row the preferred range lies inside the allowed one and ends at the same maximum;
    // Fal, for instance, allows 2 to 14 seconds and prefers 7 to 14.
    const FRow Rows[] = {
        {ERBLCinemaService::Runway, 2, 20, 10, 20, 1000, 1080, true, 15},
        {ERBLCinemaService::Kling, 3, 20, 10, 20, 2400, 1080, true, 15},
        {ERBLCinemaService::Higgsfield, 4, 20, 10, 20, 2000, 1080, true, 15},
        {ERBLCinemaService::HiggsfieldReal, 4, 20, 10, 20, 2000, 1080, true, 15},
        {ERBLCinemaService::Fal, 2, 14, 7, 14, 1500, 720, false, 20},
        {ERBLCinemaService::FalLucy, 2, 60, 10, 60, 1500, 720, false, 22},
        {ERBLCinemaService::Mock, 2, 20, 10, 20, 2000, 1080, true, 15},
    };
    for (const FRow& Row : Rows)
    {
        // All rows share the same expectation lines, so the trace is what tells which service
        // failed.
        SCOPED_TRACE(RBLCinemaServiceName(Row.Service));
        const FRBLServiceLimits L(Row.Service);
        EXPECT_FLOAT_EQ(L.MinClipSeconds, Row.MinClip);
        EXPECT_FLOAT_EQ(L.MaxClipSeconds, Row.MaxClip);
        EXPECT_FLOAT_EQ(L.PreferredMinSeconds, Row.PreferredMin);
        EXPECT_FLOAT_EQ(L.PreferredMaxSeconds, Row.PreferredMax);
        EXPECT_EQ(L.MaxPromptChars, Row.PromptChars);
        EXPECT_EQ(L.MaxHeight, Row.MaxHeight);
        EXPECT_EQ(L.bClipAudio, Row.bClipAudio);
        EXPECT_EQ(L.ClipCrf, Row.Crf);
    }
}

// Dollars a second by picture height: up to 480, 481 to 720, above 720; none for Kling and Mock.
TEST(CinemaServiceTable, PricesByHeightBand)
{
    struct FRow
    {
        ERBLCinemaService Service;
        float Low, Mid, High;
    };
    // A price of -1 means there is none, and the cast value 40 must give that answer too.
    const FRow Rows[] = {
        {ERBLCinemaService::Runway, 0.28f, 0.28f, 0.28f},
        {ERBLCinemaService::Higgsfield, 0.318f, 0.681f, 1.632f},
        {ERBLCinemaService::HiggsfieldReal, 0.154f, 0.3446f, 0.8346f},
        {ERBLCinemaService::Fal, 0.03f, 0.03f, 0.03f},
        {ERBLCinemaService::FalLucy, 0.01f, 0.01f, 0.01f},
        {ERBLCinemaService::Kling, -1.f, -1.f, -1.f},
        {ERBLCinemaService::Mock, -1.f, -1.f, -1.f},
        {static_cast<ERBLCinemaService>(40), -1.f, -1.f, -1.f},
    };
    for (const FRow& Row : Rows)
    {
        // The number is traced instead of the name, because a value past the table also reads as
        // "mock" and would look like the Mock row.
        SCOPED_TRACE(static_cast<int>(Row.Service));
        // The heights sit on both sides of each band edge: Higgsfield costs 0.318 at 480 but 0.681
        // at 481, and 0.681 at 720 but 1.632 at 721.
        EXPECT_FLOAT_EQ(RBLCinemaPricePerSecond(Row.Service, 1), Row.Low);
        EXPECT_FLOAT_EQ(RBLCinemaPricePerSecond(Row.Service, 480), Row.Low);
        EXPECT_FLOAT_EQ(RBLCinemaPricePerSecond(Row.Service, 481), Row.Mid);
        EXPECT_FLOAT_EQ(RBLCinemaPricePerSecond(Row.Service, 720), Row.Mid);
        EXPECT_FLOAT_EQ(RBLCinemaPricePerSecond(Row.Service, 721), Row.High);
        EXPECT_FLOAT_EQ(RBLCinemaPricePerSecond(Row.Service, 2160), Row.High);
    }
}

// A value past the table reads as the stand-in; no name parses as nothing.
TEST(CinemaServiceTable, OutOfRangeValuesAndNoName)
{
    // The count used as a value is the first one past the last service.
    const auto Past = static_cast<ERBLCinemaService>(RBLCinemaServiceCount);
    EXPECT_STREQ(RBLCinemaServiceName(Past), "mock");
    EXPECT_STREQ(RBLCinemaModelLabel(Past), "local stand-in");
    // The last real service has the same name as the fallback, so this pins the end of the table.
    EXPECT_STREQ(RBLCinemaServiceName(static_cast<ERBLCinemaService>(RBLCinemaServiceCount - 1)), "mock");
    // Parsed starts as Kling so that a failed parse which still wrote a default such as Mock would
    // be noticed.
    ERBLCinemaService Parsed = ERBLCinemaService::Kling;
    EXPECT_FALSE(RBLParseCinemaService(nullptr, Parsed));
    EXPECT_EQ(Parsed, ERBLCinemaService::Kling);
}
} // namespace
