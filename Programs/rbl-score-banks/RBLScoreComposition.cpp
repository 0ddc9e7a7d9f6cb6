/*
 * Writes the piece as lists of timed notes, one list per stem. RBLComposeStem picks a composer by
 * stem number, and that composer walks the phrases in turn, adding notes at absolute beats. The
 * harmony comes from one table of sections, read through RBLScoreChordAt, ChordSpans or directly,
 * and Near places its pitch classes in each instrument's register. Lead melodies, drum patterns
 * and effect times are written out by hand, so they do not follow a change to the chords or the
 * phrase order. The only shared state is constant tables.
 */
#include "RBLScoreComposition.h"

#include <algorithm>
#include <cmath>

namespace
{
// Pitch classes counted in semitones from C = 0, in the order root, third, fifth. They carry no
// octave and wrap at 12: in Bb the root is 10 and the third, D, is 2. Near turns them into MIDI
// notes.
constexpr FRBLScoreChord Dm{2, 5, 9};
constexpr FRBLScoreChord Bb{10, 2, 5};
constexpr FRBLScoreChord A{9, 1, 4};
constexpr FRBLScoreChord Gm{7, 10, 2};
constexpr FRBLScoreChord C{0, 4, 7};
constexpr FRBLScoreChord Eb{3, 7, 10};

struct FChordSegment
{
    double Offset; // beats into the phrase
    FRBLScoreChord Chord;
};

// Two chords per section; the climax (section 7) turns to the dominant a beat early.
struct FSectionHarmony
{
    // First starts at offset 0 in every row, and RBLScoreChordAt relies on that: it tests only
    // Second.Offset, which is both the end of the first chord and the start of the second.
    FChordSegment First;
    FChordSegment Second;
};

constexpr FSectionHarmony SectionHarmony[8] = {
    {{0.0, Dm}, {4.0, Dm}}, // 0 home
    {{0.0, Bb}, {4.0, A}},  // 1
    {{0.0, Gm}, {4.0, A}},  // 2
    {{0.0, Dm}, {4.0, C}},  // 3 main theme
    {{0.0, Bb}, {4.0, C}},  // 4
    {{0.0, Eb}, {4.0, A}},  // 5 the flat second: the tensest turn
    {{0.0, A}, {4.0, A}},   // 6 dominant pedal, the build
    {{0.0, Bb}, {3.0, A}},  // 7 climax
};

// Offset and Length are in beats, the offset counted from the start of the phrase. Midi is a fixed
// note number, 69 being the A at 440 Hz.
struct FMelodyNote
{
    double Offset;
    double Length;
    int32_t Midi;
};

// The lead's line for each section (section 6 is an arpeggio, written in code).
const std::vector<FMelodyNote>& SectionMelody(int32_t Section)
{
    // Built on first use and kept for the whole run, so the returned reference stays valid. The
    // notes of each filled row join without gap or overlap and cover 8 beats; an edit should keep
    // that sum.
    static const std::vector<FMelodyNote> Melodies[8] = {
        {{0, 1.5, 74}, {1.5, 0.5, 77}, {2, 1, 76}, {3, 1, 74}, {4, 1.5, 72}, {5.5, 0.5, 74}, {6, 2, 69}},
        {{0, 1.5, 77}, {1.5, 0.5, 79}, {2, 2, 77}, {4, 1.5, 76}, {5.5, 0.5, 73}, {6, 2, 76}},
        {{0, 1, 79}, {1, 1, 77}, {2, 1, 74}, {3, 1, 70}, {4, 2, 73}, {6, 1, 76}, {7, 1, 81}},
        {{0, 2, 81}, {2, 1, 77}, {3, 1, 74}, {4, 2, 79}, {6, 1, 76}, {7, 1, 72}},
        {{0, 1.5, 77}, {1.5, 0.5, 74}, {2, 2, 70}, {4, 1.5, 79}, {5.5, 0.5, 76}, {6, 2, 72}},
        {{0, 1, 75}, {1, 1, 79}, {2, 2, 82}, {4, 1, 81}, {5, 1, 76}, {6, 2, 73}},
        {},
        {{0, 1, 82}, {1, 1, 81}, {2, 1, 77}, {3, 1, 76}, {4, 1, 73}, {5, 1, 76}, {6, 2, 81}},
    };
    return Melodies[std::clamp(Section, 0, 7)];
}

// The lowest pitch of pitch class Pc at or above Low.
int32_t Near(int32_t Pc, int32_t Low)
{
    // The remainder of a negative number is negative in C++, so 12 is added and the remainder
    // taken again. Near(2, 31): -29 % 12 is -5, plus 12 is 7, giving 38, a D. The result lies
    // between Low and Low + 11.
    int32_t Midi = Low + ((Pc - Low) % 12 + 12) % 12;
    return Midi;
}

int32_t BassRoot(const FRBLScoreChord& Chord)
{
    return Near(Chord.Root, 31);
}

void Add(std::vector<FRBLScoreNote>& Notes, double Beat, double Length, int32_t Midi, float Velocity, float Pan,
         ERBLScoreSound Sound)
{
    Notes.push_back({Beat, Length, Midi, Velocity, Pan, Sound});
}

// Every chord segment of the piece, in order, with its start and length in beats.
struct FChordSpan
{
    double Beat;
    double Length;
    FRBLScoreChord Chord;
};

std::vector<FChordSpan> ChordSpans()
{
    // Each phrase gives two spans that together fill it. With a split at 4.0 both last 4 beats;
    // with the climax row's split at 3.0 they last 3 and 5.
    std::vector<FChordSpan> Spans;
    for (int32_t Phrase = 0; Phrase < RBLScorePhrases; ++Phrase)
    {
        const FSectionHarmony& H = SectionHarmony[RBLScorePhraseSections[Phrase]];
        const double Base = Phrase * double(RBLScorePhraseBeats);
        Spans.push_back({Base + H.First.Offset, H.Second.Offset - H.First.Offset, H.First.Chord});
        Spans.push_back({Base + H.Second.Offset, RBLScorePhraseBeats - H.Second.Offset, H.Second.Chord});
    }
    return Spans;
}

void ComposeBed(std::vector<FRBLScoreNote>& Notes)
{
    for (const FChordSpan& Span : ChordSpans())
    {
        // Spreads the chord over four pad voices, root and fifth low, root and third above them.
        // Dm gives 50, 57, 62 and 65, with the sub note at 38. The upper two are softer and panned
        // wider.
        const int32_t Low = Near(Span.Chord.Root, 48);
        const int32_t Voicing[4] = {Low, Near(Span.Chord.Fifth, Low + 1), Near(Span.Chord.Root, 60),
                                    Near(Span.Chord.Third, 62)};
        const float Pans[4] = {-0.25f, 0.25f, -0.45f, 0.45f};
        for (int32_t I = 0; I < 4; ++I)
        {
            Add(Notes, Span.Beat, Span.Length, Voicing[I], I < 2 ? 1.0f : 0.75f, Pans[I], ERBLScoreSound::Pad);
        }
        Add(Notes, Span.Beat, Span.Length, Near(Span.Chord.Root, 36), 1.0f, 0.0f, ERBLScoreSound::Sub);
    }
}

void ComposeBass(std::vector<FRBLScoreNote>& Notes)
{
    // Eighths over four beats: octave leaps and a fifth on the last.
    constexpr int32_t Steps[8] = {0, 0, 12, 0, 0, 0, 12, 7};
    constexpr float Accents[8] = {1.0f, 0.6f, 0.8f, 0.6f, 0.9f, 0.6f, 0.8f, 0.7f};
    for (int32_t Phrase = 0; Phrase < RBLScorePhrases; ++Phrase)
    {
        const double Base = Phrase * double(RBLScorePhraseBeats);
        if (Phrase == 7)
        {
            // The build: driving sixteenths on the root, growing.
            for (int32_t I = 0; I < 32; ++I)
            {
                const double Beat = Base + I * 0.25;
                const FRBLScoreChord Chord = RBLScoreChordAt(Beat);
                // The third sixteenth of every beat jumps up an octave, and the velocity climbs
                // evenly from 0.55 to 1.0 over the 32 notes.
                Add(Notes, Beat, 0.25, BassRoot(Chord) + (I % 4 == 2 ? 12 : 0), 0.55f + 0.45f * I / 31.0f, 0.0f,
                    ERBLScoreSound::Bass);
            }
            continue;
        }
        double Start = 0.0;
        if (Phrase == 14)
        {
            // The climax hit: one long low note, then the ostinato resumes on the dominant.
            Add(Notes, Base, 3.0, BassRoot(RBLScoreChordAt(Base)), 1.0f, 0.0f, ERBLScoreSound::Bass);
            // The loop below skips the eighths before this offset but still counts them, so the
            // ostinato comes back in the middle of its pattern: I = 6, an octave leap with accent
            // 0.8.
            Start = 3.0;
        }
        for (int32_t I = 0; I < 16; ++I)
        {
            const double Offset = I * 0.5;
            if (Offset < Start)
            {
                continue;
            }
            const double Beat = Base + Offset;
            const FRBLScoreChord Chord = RBLScoreChordAt(Beat);
            const int32_t Root = BassRoot(Chord);
            const int32_t Step = Steps[I % 8];
            // A step of 7 marks the chord's fifth and is looked up in the chord; the other steps
            // are semitones added to the root. For Dm the root is 38, the leap 50 and the fifth
            // 45.
            const int32_t Midi = Step == 7 ? Near(Chord.Fifth, Root) : Root + Step;
            const float Velocity = Accents[I % 8] * (Phrase < 2 ? 0.8f : 1.0f);
            Add(Notes, Beat, 0.5, Midi, Velocity, 0.0f, ERBLScoreSound::Bass);
        }
    }
}

void ComposeDrums(std::vector<FRBLScoreNote>& Notes)
{
    for (int32_t Phrase = 0; Phrase < RBLScorePhrases; ++Phrase)
    {
        const double Base = Phrase * double(RBLScorePhraseBeats);
        // Kick and Snare take offsets within the phrase and add Base themselves.
        auto Kick = [&](double Offset, float Velocity)
        { Add(Notes, Base + Offset, 0.5, 36, Velocity, 0.0f, ERBLScoreSound::Kick); };
        auto Snare = [&](double Offset, float Velocity)
        { Add(Notes, Base + Offset, 0.5, 38, Velocity, 0.05f, ERBLScoreSound::Snare); };
        if (Phrase < 2)
        {
            for (double Offset : {0.0, 2.0, 4.0, 6.0})
            {
                Kick(Offset, 0.8f);
            }
        }
        else if (Phrase == 7)
        {
            for (int32_t Beat = 0; Beat < 8; ++Beat)
            {
                Kick(Beat, 0.9f);
            }
            // The snare roll speeds up as it grows: four eighths from 0.4 to 0.7, then eight
            // sixteenths from 0.6 to 0.95, ending a quarter beat before the next phrase.
            for (int32_t I = 0; I < 4; ++I)
            {
                Snare(4.0 + I * 0.5, 0.4f + 0.1f * I);
            }
            for (int32_t I = 0; I < 8; ++I)
            {
                Snare(6.0 + I * 0.25, 0.6f + 0.05f * I);
            }
        }
        else if (Phrase == 14)
        {
            Kick(0.0, 1.0f);
            Snare(0.0, 1.0f);
            // No drum falls between the opening hit and beat 3, the same gap that the bass and the
            // strings leave in this phrase.
            for (double Offset : {3.0, 4.0, 4.75, 6.0, 6.5})
            {
                Kick(Offset, 0.95f);
            }
            for (double Offset : {5.0, 7.0, 7.5, 7.75})
            {
                Snare(Offset, 0.9f);
            }
        }
        else
        {
            const bool bFill = Phrase == 5 || Phrase == 11;
            for (double Bar : {0.0, 4.0})
            {
                Kick(Bar + 0.0, 1.0f);
                Kick(Bar + 0.75, 0.7f);
                Kick(Bar + 2.0, 0.95f);
                Kick(Bar + 2.5, 0.75f);
                Snare(Bar + 1.0, 0.9f);
                // In a fill phrase the last backbeat would fall on 4.0 + 3.0 = 7.0, exactly where
                // the fill's first snare starts, so it is left out to avoid two snares at once.
                if (!(bFill && Bar == 4.0))
                {
                    Snare(Bar + 3.0, 0.95f);
                }
            }
            if (bFill)
            {
                for (int32_t I = 0; I < 4; ++I)
                {
                    Snare(7.0 + I * 0.25, 0.7f + 0.1f * I);
                }
            }
        }
    }
}

void ComposeStrings(std::vector<FRBLScoreNote>& Notes)
{
    constexpr float Accents[8] = {1.0f, 0.55f, 0.75f, 0.55f, 0.85f, 0.55f, 0.75f, 0.6f};
    for (int32_t Phrase = 0; Phrase < RBLScorePhrases; ++Phrase)
    {
        const double Base = Phrase * double(RBLScorePhraseBeats);
        for (int32_t I = 0; I < 32; ++I)
        {
            const double Offset = I * 0.25;
            if (Phrase == 14 && Offset < 3.0)
            {
                continue; // the climax hit leaves room
            }
            const double Beat = Base + Offset;
            // The chord is asked for at every note, so the pattern follows a change wherever it
            // falls, even in the middle of its eight steps.
            const FRBLScoreChord Chord = RBLScoreChordAt(Beat);
            const int32_t Low = Near(Chord.Root, 55);
            // Eight sixteenths, so the figure repeats every two beats. For Dm it runs 62, 62, 69,
            // 62, 65, 62, 69, 74.
            const int32_t Pattern[8] = {
                Low, Low, Near(Chord.Fifth, Low), Low, Near(Chord.Third, Low), Low, Near(Chord.Fifth, Low), Low + 12};
            const float Velocity = Accents[I % 8] * (Phrase < 2 ? 0.8f : 1.0f);
            Add(Notes, Beat, 0.25, Pattern[I % 8], Velocity, (I % 2) ? 0.35f : -0.35f, ERBLScoreSound::Strings);
        }
    }
}

void ComposeBrass(std::vector<FRBLScoreNote>& Notes)
{
    // Plays a four-voice chord and looks up the harmony at Beat itself, so a caller only chooses
    // the time. Dm is voiced 50, 57, 62, 65.
    auto Chord4 = [&](double Beat, double Length, float Velocity)
    {
        const FRBLScoreChord Chord = RBLScoreChordAt(Beat);
        const int32_t Low = Near(Chord.Root, 50);
        const int32_t Voicing[4] = {Low, Near(Chord.Fifth, Low), Low + 12, Near(Chord.Third, Low + 12)};
        const float Pans[4] = {-0.2f, 0.2f, -0.4f, 0.4f};
        for (int32_t I = 0; I < 4; ++I)
        {
            Add(Notes, Beat, Length, Voicing[I], Velocity, Pans[I], ERBLScoreSound::Brass);
        }
    };
    // Brass and lead both start at phrase 2 and are silent before it.
    for (int32_t Phrase = 2; Phrase < RBLScorePhrases; ++Phrase)
    {
        const int32_t Section = RBLScorePhraseSections[Phrase];
        const FSectionHarmony& H = SectionHarmony[Section];
        const double Base = Phrase * double(RBLScorePhraseBeats);
        // The swells stop a quarter beat short of the next chord. In section 7 they last 2.75 and
        // 4.75 beats, from offsets 0 and 3.
        if (Section == 5 || Section == 6 || Section == 7)
        {
            // Swells that hold each chord.
            Chord4(Base + H.First.Offset, H.Second.Offset - H.First.Offset - 0.25, 0.9f);
            Chord4(Base + H.Second.Offset, RBLScorePhraseBeats - H.Second.Offset - 0.25, 1.0f);
        }
        else if (Section == 3 || Section == 4)
        {
            for (double Bar : {0.0, 4.0})
            {
                Chord4(Base + Bar, 0.75, 1.0f);
                Chord4(Base + Bar + 1.5, 0.5, 0.8f);
                Chord4(Base + Bar + 2.5, 1.0, 0.85f);
            }
        }
        else
        {
            // Both stabs fall in the first four beats, so in these sections the second chord gets
            // no brass.
            Chord4(Base, 0.75, 0.85f);
            Chord4(Base + 2.5, 0.75, 0.7f);
        }
    }
}

void ComposeLead(std::vector<FRBLScoreNote>& Notes)
{
    for (int32_t Phrase = 2; Phrase < RBLScorePhrases; ++Phrase)
    {
        const int32_t Section = RBLScorePhraseSections[Phrase];
        const double Base = Phrase * double(RBLScorePhraseBeats);
        if (Section == 6)
        {
            // The notes of an A major chord, matching section 6 in SectionHarmony. They are fixed
            // here, so a new chord in that row needs new numbers here too. From the ninth note on
            // the figure plays an octave higher, and 0.45 beats in a step of 0.5 leaves a small
            // gap between notes.
            constexpr int32_t Arpeggio[4] = {69, 73, 76, 81};
            for (int32_t I = 0; I < 16; ++I)
            {
                Add(Notes, Base + I * 0.5, 0.45, Arpeggio[I % 4] + (I >= 8 ? 12 : 0), 0.5f + 0.5f * I / 15.0f, 0.1f,
                    ERBLScoreSound::Lead);
            }
            continue;
        }
        for (const FMelodyNote& Note : SectionMelody(Section))
        {
            Add(Notes, Base + Note.Offset, Note.Length, Note.Midi, 1.0f, 0.1f, ERBLScoreSound::Lead);
        }
    }
}

void ComposePercussion(std::vector<FRBLScoreNote>& Notes)
{
    constexpr float HatAccents[4] = {0.45f, 0.2f, 0.7f, 0.2f};
    for (int32_t Phrase = 0; Phrase < RBLScorePhrases; ++Phrase)
    {
        const double Base = Phrase * double(RBLScorePhraseBeats);
        if (Phrase < 2)
        {
            for (int32_t I = 0; I < 16; ++I)
            {
                Add(Notes, Base + I * 0.5, 0.25, 0, (I % 2) ? 0.35f : 0.6f, -0.3f, ERBLScoreSound::Shaker);
            }
            continue;
        }
        // In these phrases the hats stop at beat 6 and six toms take over. The break also drops
        // the open hat at 7.5.
        const bool bToms = Phrase == 3 || Phrase == 6 || Phrase == 12 || Phrase == 13;
        for (int32_t I = 0; I < 32; ++I)
        {
            const double Offset = I * 0.25;
            if (bToms && Offset >= 6.0)
            {
                break;
            }
            // Comparing doubles with == is exact here, since multiples of 0.25 have no rounding
            // error in binary.
            if (Offset == 3.5 || Offset == 7.5)
            {
                Add(Notes, Base + Offset, 0.5, 0, 0.6f, 0.3f, ERBLScoreSound::OpenHat);
                continue;
            }
            Add(Notes, Base + Offset, 0.25, 0, HatAccents[I % 4], 0.3f, ERBLScoreSound::ClosedHat);
        }
        if (bToms)
        {
            constexpr double Offsets[6] = {6.0, 6.5, 7.0, 7.25, 7.5, 7.75};
            constexpr int32_t Pitches[6] = {50, 47, 45, 43, 40, 38};
            for (int32_t I = 0; I < 6; ++I)
            {
                // The toms fall in pitch while they grow from 0.8 to 1.0 and move across from pan
                // 0.4 to -0.4.
                Add(Notes, Base + Offsets[I], 0.5, Pitches[I], 0.8f + 0.04f * I, 0.4f - 0.16f * I, ERBLScoreSound::Tom);
            }
        }
        // With 8 beats to a phrase these start at beats 32, 64 and 112, the same beats as the
        // later impacts in ComposeFx. Move them together.
        if (Phrase == 4 || Phrase == 8 || Phrase == 14)
        {
            Add(Notes, Base, 2.0, 0, 1.0f, 0.0f, ERBLScoreSound::Taiko);
        }
        if (Phrase == 7)
        {
            for (double Offset : {0.0, 2.0, 4.0, 6.0, 6.5, 7.0, 7.5})
            {
                Add(Notes, Base + Offset, 1.0, 0, 0.75f, 0.0f, ERBLScoreSound::Taiko);
            }
        }
    }
}

void ComposeFx(std::vector<FRBLScoreNote>& Notes)
{
    for (int32_t Phrase = 0; Phrase < RBLScorePhrases; ++Phrase)
    {
        const double Base = Phrase * double(RBLScorePhraseBeats);
        const bool bDouble = Phrase == 7 || Phrase == 13;
        // Either way the ticks fill 8 beats: 16 of half a beat or 8 of a whole one.
        const int32_t Ticks = bDouble ? 16 : 8;
        for (int32_t I = 0; I < Ticks; ++I)
        {
            const double Step = bDouble ? 0.5 : 1.0;
            Add(Notes, Base + I * Step, 0.25, I % 2, 0.5f, (I % 2) ? 0.2f : -0.2f, ERBLScoreSound::Tick);
        }
    }
    // Absolute beats, not derived from the phrase table. Each riser lasts 8 beats and ends where
    // an impact falls: 24 + 8 = 32, 56 + 8 = 64, 104 + 8 = 112.
    for (double Beat : {24.0, 56.0, 104.0})
    {
        Add(Notes, Beat, 8.0, 0, 1.0f, 0.0f, ERBLScoreSound::Riser);
    }
    // Ends at beat 128, where RBLScoreChordAt wraps to 0, and so leads into the impact at beat 0
    // when the piece loops.
    Add(Notes, 124.0, 4.0, 0, 0.7f, 0.0f, ERBLScoreSound::Riser);
    Add(Notes, 0.0, 4.0, 0, 0.6f, 0.0f, ERBLScoreSound::Impact);
    for (double Beat : {32.0, 64.0, 112.0})
    {
        Add(Notes, Beat, 4.0, 0, 1.0f, 0.0f, ERBLScoreSound::Impact);
    }
}
} // namespace

FRBLScoreChord RBLScoreChordAt(double Beat)
{
    // floor rounds down for negative beats too, so they wrap from the end: -1 becomes 127 and 130
    // becomes 2.
    const double Wrapped = Beat - 128.0 * std::floor(Beat / 128.0);
    // For a tiny negative beat the wrapped value can round to exactly 128, one phrase past the
    // end; the clamp keeps the index inside the table.
    const int32_t Phrase = std::clamp(static_cast<int32_t>(Wrapped / RBLScorePhraseBeats), 0, RBLScorePhrases - 1);
    const double Offset = Wrapped - Phrase * double(RBLScorePhraseBeats);
    const FSectionHarmony& H = SectionHarmony[RBLScorePhraseSections[Phrase]];
    // The split beat itself belongs to the second chord: with a split at 4.0, offset 3.75 gives
    // the first chord and 4.0 the second.
    return Offset < H.Second.Offset ? H.First.Chord : H.Second.Chord;
}

// Gives only the section's opening chord. Numbers outside the table are clamped, so -1 reads
// section 0 and 9 reads section 7.
FRBLScoreChord RBLScoreSectionChord(int32_t Section)
{
    return SectionHarmony[std::clamp(Section, 0, 7)].First.Chord;
}

// An unknown stem number gives an empty list, not an error. Notes come in the order they were
// added, which is not always by beat: ComposeFx adds all ticks before the first riser, so code
// that needs time order must sort.
std::vector<FRBLScoreNote> RBLComposeStem(int32_t Stem)
{
    std::vector<FRBLScoreNote> Notes;
    switch (Stem)
    {
    case 0:
        ComposeBed(Notes);
        break;
    case 1:
        ComposeBass(Notes);
        break;
    case 2:
        ComposeDrums(Notes);
        break;
    case 3:
        ComposeStrings(Notes);
        break;
    case 4:
        ComposeBrass(Notes);
        break;
    case 5:
        ComposeLead(Notes);
        break;
    case 6:
        ComposePercussion(Notes);
        break;
    case 7:
        ComposeFx(Notes);
        break;
    default:
        break;
    }
    return Notes;
}
