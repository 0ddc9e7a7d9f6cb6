/*
 * Generates short synthetic sounds from a description and checks the samples themselves: length,
 * peak, quiet ending, repeatability, pitch and behaviour on bad numbers. No audio device or engine
 * is involved, and each test builds its own description and leaves unnamed fields at their
 * defaults.
 */
#include "Audio/SoundStandIn.h"
#include "AudioTestUtil.h"

#include <gtest/gtest.h>

using namespace AudioTest;

TEST(SoundStandIn, EveryKindIsAudibleAtItsPeakAndStartsQuietly)
{
    const ESoundStandInKind Kinds[] = {ESoundStandInKind::NoiseBurst, ESoundStandInKind::Thump,
                                       ESoundStandInKind::Sweep, ESoundStandInKind::Click, ESoundStandInKind::Blip};
    for (ESoundStandInKind Kind : Kinds)
    {
        SCOPED_TRACE(int(Kind));
        FSoundStandInDesc Desc;
        Desc.Kind = Kind;
        Desc.Duration = 0.3f;
        Desc.Volume = 0.6f;
        auto Wave = FSoundStandIn::Generate(Desc);
        ASSERT_TRUE(Wave && Wave->IsValid());
        // 0.3 s at 48000 frames per second is 14400 frames, so this also pins the rate used when
        // none is passed.
        EXPECT_EQ(Wave->GetNumFrames(), 14400);
        float Peak = 0.0f;
        for (float S : Wave->Samples)
        {
            Peak = std::max(Peak, std::fabs(S));
        }
        EXPECT_NEAR(Peak, 0.6f, 1e-4);
        EXPECT_LT(std::fabs(Wave->Samples.back()), 0.01f); // ends without a click
    }
}

TEST(SoundStandIn, SameDescriptionSameSamplesOtherSeedOtherNoise)
{
    FSoundStandInDesc Desc;
    Desc.Kind = ESoundStandInKind::NoiseBurst;
    auto A = FSoundStandIn::Generate(Desc);
    auto B = FSoundStandIn::Generate(Desc);
    EXPECT_EQ(A->Samples, B->Samples);
    // The inequality below holds only while the default seed is something other than 2.
    Desc.Seed = 2;
    EXPECT_NE(FSoundStandIn::Generate(Desc)->Samples, A->Samples);
}

TEST(SoundStandIn, BlipSoundsAtItsFrequency)
{
    FSoundStandInDesc Desc;
    Desc.Kind = ESoundStandInKind::Blip;
    Desc.StartHz = 1000.0f;
    Desc.Duration = 0.1f;
    Desc.Decay = 0.0f;
    auto Wave = FSoundStandIn::Generate(Desc);
    // A tone crosses zero twice per cycle: 1000 Hz for 0.1 s gives about 200 crossings, and 200 /
    // 0.2 is 1000. The tolerance of 15 Hz allows for three crossings more or less.
    EXPECT_NEAR(ZeroCrossings(Wave->Samples, Wave->Samples.size()) / (2.0 * 0.1), 1000.0, 15.0);
}

TEST(SoundStandIn, BadNumbersStillGiveASound)
{
    FSoundStandInDesc Desc;
    Desc.Duration = std::nanf("");
    Desc.StartHz = -5.0f;
    Desc.Volume = 7.0f;
    auto Wave = FSoundStandIn::Generate(Desc, 0);
    ASSERT_TRUE(Wave && Wave->IsValid());
    for (float S : Wave->Samples)
    {
        ASSERT_TRUE(std::isfinite(S));
        ASSERT_LE(std::fabs(S), 1.0f);
    }
}
