/*
 * Renders the score to audio by synthesis: one entry point turns a stem's notes into a looping
 * stereo buffer at a given tempo, the other builds a short sustained loop from a section's chord.
 * For a stem, notes are composed in beats, converted to seconds, dispatched by sound to a renderer
 * that adds frames into the shared buffer, then echo (lead stem), room and level run over the
 * whole buffer in that order. Everything is made to be seamless when looped: note tails wrap to
 * the start, and the effects are primed with an earlier pass over the same audio. The buffer must
 * be sized and silenced with Reset first, because rendering adds to what it holds.
 */
#include "RBLScoreSynth.h"

#include "RBLScoreComposition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace
{
constexpr double Pi = 3.14159265358979323846;
constexpr double TwoPi = 2.0 * Pi;

// Equal temperament with note 69 at 440 Hz; 12 steps double the frequency, so 57 gives 220 Hz.
// Taking a double allows fractional pitches.
double MidiToHz(double Midi)
{
    return 440.0 * std::pow(2.0, (Midi - 69.0) / 12.0);
}

// Turns a detune in hundredths of a semitone into a frequency ratio: 1200 gives 2.0, and 6 gives
// about 1.0035. Opposite signs give reciprocal ratios, so paired oscillators stay centred on the
// note.
double Cents(double Value)
{
    return std::pow(2.0, Value / 1200.0);
}

// Band-limited single-cycle tables: saw and square with a few harmonic counts, so a note never
// carries partials above its limit.
class FWaveTables
{
public:
    static constexpr int32_t Size = 4096;
    // Harmonics in each table, in ascending order. Pick relies on that order, and Sine relies on
    // the first entry being 1, so new counts must keep both.
    static constexpr std::array<int32_t, 13> Counts = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96};

    // The tables are built on the first call and then shared by the renderers. They are not
    // resized after construction, so the raw pointers handed to oscillators stay valid.
    static const FWaveTables& Get()
    {
        static const FWaveTables Tables;
        return Tables;
    }

    // The saw (or square) table with the most harmonics below Limit Hz at Frequency.
    const float* Saw(double Frequency, double Limit) const { return Saws[Pick(Frequency, Limit)].data(); }
    const float* Square(double Frequency, double Limit) const { return Squares[Pick(Frequency, Limit)].data(); }
    // Table 0 holds one harmonic, which is a plain sine at full amplitude.
    const float* Sine() const { return Saws[0].data(); }

private:
    FWaveTables()
    {
        for (size_t T = 0; T < Counts.size(); ++T)
        {
            // One extra sample repeats the first (I % Size gives 0 at I == Size), so an oscillator
            // can interpolate past the last sample without wrapping its index.
            Saws[T].assign(Size + 1, 0.0f);
            Squares[T].assign(Size + 1, 0.0f);
            for (int32_t I = 0; I <= Size; ++I)
            {
                const double X = double(I % Size) / Size;
                double Saw = 0.0;
                double Square = 0.0;
                for (int32_t H = 1; H <= Counts[T]; ++H)
                {
                    // Alternating signs put the saw's jump in the middle of the cycle, so the
                    // table starts at zero and a note begun at phase 0 has no step.
                    Saw += std::sin(TwoPi * H * X) / H * ((H % 2) ? 1.0 : -1.0);
                    if (H % 2)
                    {
                        Square += std::sin(TwoPi * H * X) / H;
                    }
                }
                // The 2/Pi factor brings the harmonic sum to roughly -1..1. The single-harmonic
                // table is left unscaled because its sine already peaks at 1.
                Saws[T][I] = static_cast<float>(T == 0 ? Saw : Saw * (2.0 / Pi));
                Squares[T][I] = static_cast<float>(T == 0 ? Square : Square * (4.0 / Pi) * 0.8);
            }
        }
    }

    // Keeps the last count that fits, which is the largest because Counts ascends. For 220 Hz and
    // a 3500 Hz limit, 12 harmonics reach 2640 Hz and fit, while 16 reach 3520 Hz and do not. If
    // even the fundamental is above the limit, it falls back to the sine.
    static size_t Pick(double Frequency, double Limit)
    {
        size_t Best = 0;
        for (size_t T = 0; T < Counts.size(); ++T)
        {
            if (Frequency * Counts[T] < Limit)
            {
                Best = T;
            }
        }
        return Best;
    }

    std::array<std::vector<float>, Counts.size()> Saws;
    std::array<std::vector<float>, Counts.size()> Squares;
};

// Reads a wavetable with linear interpolation. Table must be set before Next is called; Phase is a
// fraction of a cycle and must start in 0..1.
struct FOscillator
{
    const float* Table = nullptr;
    double Phase = 0.0;
    double Increment = 0.0; // cycles per frame

    // IncrementScale bends the pitch for this one step, which is how vibrato is applied without
    // touching the base increment.
    float Next(double IncrementScale = 1.0)
    {
        const double Index = Phase * FWaveTables::Size;
        const int32_t I = static_cast<int32_t>(Index);
        const double Fraction = Index - I;
        const float Value = static_cast<float>(Table[I] + (Table[I + 1] - Table[I]) * Fraction);
        Phase += Increment * IncrementScale;
        // Wrapping to 0..1 keeps the table index below Size, so reading I + 1 stays within the
        // extra sample.
        Phase -= std::floor(Phase);
        return Value;
    }
};

// Trapezoidal state-variable filter (low, band and high pass outputs).
struct FFilter
{
    // Coefficients from Set, kept apart from the running state in Ic1 and Ic2. Set can therefore
    // be called in the middle of a note to move the cutoff without resetting the sound.
    double A1 = 0.0, A2 = 0.0, A3 = 0.0, K = 1.0;
    double Ic1 = 0.0, Ic2 = 0.0;
    double Low = 0.0, Band = 0.0, High = 0.0;

    void Set(double Cutoff, double Q, double SampleRate)
    {
        // The upper bound keeps the tangent finite: it grows without limit as the cutoff nears
        // half the sample rate.
        const double Fc = std::clamp(Cutoff, 20.0, 0.45 * SampleRate);
        const double G = std::tan(Pi * Fc / SampleRate);
        K = 1.0 / Q;
        A1 = 1.0 / (1.0 + G * (G + K));
        A2 = G * A1;
        A3 = G * A2;
    }
    // Gives a second channel the same response without computing the tangent again, leaving that
    // channel's own state alone.
    void CopyCoefficients(const FFilter& Other)
    {
        A1 = Other.A1;
        A2 = Other.A2;
        A3 = Other.A3;
        K = Other.K;
    }
    // Advances the filter by one sample and leaves all three outputs in Low, Band and High until
    // the next call, so a caller reads whichever it wants afterwards.
    void Process(double In)
    {
        const double V3 = In - Ic2;
        const double V1 = A1 * Ic1 + A2 * V3;
        const double V2 = Ic2 + A2 * Ic1 + A3 * V3;
        Ic1 = 2.0 * V1 - Ic1;
        Ic2 = 2.0 * V2 - Ic2;
        Low = V2;
        Band = V1;
        High = In - K * V1 - V2;
    }
};

struct FNoise
{
    uint32_t State;
    // A xorshift state of zero would stay zero and produce a constant, so a zero seed is replaced.
    explicit FNoise(uint32_t Seed) : State(Seed ? Seed : 0x9E3779B9u) {}
    // Steps the generator and maps its 32-bit state to the range between -1 and 1. The same seed
    // repeats the same sequence, which keeps renders reproducible.
    double Next()
    {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        return double(State) * (2.0 / 4294967296.0) - 1.0;
    }
};

// Exponential decay as a running product.
struct FDecay
{
    double Value = 1.0;
    double Factor = 1.0;
    // Seconds is the time to fall to 1/e, about 0.37, and not the time to silence. After five
    // times that long the level is about 0.007.
    FDecay(double Seconds, double SampleRate) : Factor(std::exp(-1.0 / (Seconds * SampleRate))) {}
    // Returns the level before decaying it, so the first call gives exactly 1. It must be called
    // once per frame, even when the value goes unused, or the decay runs slow.
    double Next()
    {
        const double Out = Value;
        Value *= Factor;
        return Out;
    }
};

void PanGains(double Pan, double& OutLeft, double& OutRight)
{
    const double Angle = (std::clamp(Pan, -1.0, 1.0) + 1.0) * Pi / 4.0;
    OutLeft = std::cos(Angle);
    OutRight = std::sin(Angle);
}

// Mixes the stem and the note's position in its list into a noise seed, so repeated hits differ
// from one another. Tempo plays no part in it. The unsigned arithmetic is meant to wrap.
uint32_t NoteSeed(int32_t Stem, size_t Index)
{
    uint32_t H = 0x811C9DC5u ^ uint32_t(Stem * 7919);
    H = (H ^ uint32_t(Index)) * 16777619u;
    H ^= H >> 15;
    return H * 2246822519u + 1u;
}

// Writes a note's frames into the stem, wrapping at the loop's end.
class FNoteWriter
{
public:
    FNoteWriter(FRBLStemBuffer& InOut, double StartSeconds)
        : Out(InOut), Frame(static_cast<int64_t>(std::ceil(StartSeconds * InOut.SampleRate)) % InOut.Frames)
    {
    }
    void Add(double Left, double Right)
    {
        // Adds to the interleaved left and right samples so that overlapping notes mix. A tail
        // that passes the end continues at frame 0, where the next time round the loop expects it.
        Out.Data[size_t(Frame) * 2] += static_cast<float>(Left);
        Out.Data[size_t(Frame) * 2 + 1] += static_cast<float>(Right);
        if (++Frame == Out.Frames)
        {
            Frame = 0;
        }
    }

private:
    FRBLStemBuffer& Out;
    int64_t Frame;
};

// Timing shared by the notes of one render; SecondsPerBeat is 60 / BPM, for example 0.5 at 120.
struct FContext
{
    double SampleRate;
    double SecondsPerBeat;
};

// ---- pitched instruments ----

void RenderPad(FRBLStemBuffer& Out, const FRBLScoreNote& Note, const FContext& C, bool bSub)
{
    const double Rate = C.SampleRate;
    const double Start = Note.Beat * C.SecondsPerBeat;
    const double Length = Note.Length * C.SecondsPerBeat;
    // Short notes get a proportionally shorter attack, so they still reach full level: a 0.4 s
    // note rises in 0.1 s instead of 0.3 s.
    const double Attack = std::min(0.3, 0.25 * Length);
    const double Release = 0.8;
    const int64_t Total = static_cast<int64_t>((Length + Release) * Rate);
    const double Frequency = MidiToHz(Note.Midi);
    const FWaveTables& Tables = FWaveTables::Get();

    FOscillator Osc[2];
    Osc[0].Table = bSub ? Tables.Sine() : Tables.Saw(Frequency, 3500.0);
    Osc[1].Table = Osc[0].Table;
    // The 6-cent offsets up and down make the pair beat slowly, about 1.5 times a second at 220
    // Hz. The sub keeps both sines equal because such beating would make the low end swell and
    // fade.
    Osc[0].Increment = Frequency * (bSub ? 1.0 : Cents(-6.0)) / Rate;
    Osc[1].Increment = Frequency * (bSub ? 1.0 : Cents(6.0)) / Rate;
    Osc[1].Phase = bSub ? 0.0 : 0.37;
    double L0, R0, L1, R1;
    PanGains(Note.Pan - 0.3, L0, R0);
    PanGains(Note.Pan + 0.3, L1, R1);
    FFilter Filter[2];
    const double Amp = (bSub ? 0.10 : 0.055) * Note.Velocity;
    // Reaches exp(-4), about 0.018, at the end of the 0.8 s release, where the note is cut.
    const double ReleaseFactor = std::exp(-4.0 / (Release * Rate));
    double ReleaseLevel = 1.0;
    double Throb = 1.0;
    FNoteWriter Writer(Out, Start);
    for (int64_t N = 0; N < Total; ++N)
    {
        const double T = N / Rate;
        // Slow-moving values are refreshed once in 16 frames to save the tangent and exponentials.
        // Frame 0 qualifies, so the filter has its coefficients before its first sample.
        if (N % 16 == 0)
        {
            const double Swell = std::min(1.0, T / std::max(Length, 0.5));
            Filter[0].Set(350.0 + 1100.0 * Swell, 0.8, Rate);
            Filter[1].CopyCoefficients(Filter[0]);
            const double Beat = (Start + T) / C.SecondsPerBeat;
            // A pulse that jumps to 1 on the beat and sinks towards 0.72. It follows the position
            // in the piece, not the note's age, so overlapping pad notes pulse together.
            Throb = 0.72 + 0.28 * std::exp(-5.0 * (Beat - std::floor(Beat)));
        }
        double Env = T < Attack ? T / Attack : 1.0;
        if (T >= Length)
        {
            ReleaseLevel *= ReleaseFactor;
            Env *= ReleaseLevel;
        }
        const double A = Osc[0].Next();
        const double B = Osc[1].Next();
        double Left = A * L0 + B * L1;
        double Right = A * R0 + B * R1;
        if (!bSub)
        {
            Filter[0].Process(Left);
            Filter[1].Process(Right);
            Left = Filter[0].Low;
            Right = Filter[1].Low;
        }
        const double Gain = Amp * Env * Throb;
        Writer.Add(Left * Gain, Right * Gain);
    }
}

// A saw through a low-pass that snaps shut, plus a sine one octave below that skips the filter and
// keeps its weight when the cutoff drops. Both channels get the same signal, so the note's pan has
// no effect.
void RenderBass(FRBLStemBuffer& Out, const FRBLScoreNote& Note, const FContext& C)
{
    const double Rate = C.SampleRate;
    const double Start = Note.Beat * C.SecondsPerBeat;
    // The 0.9 leaves a gap between repeated notes and the cap keeps long ones short: half a beat
    // at 120 BPM sounds for 0.225 s before its release.
    const double Gate = std::min(Note.Length * C.SecondsPerBeat * 0.9, 0.4);
    const int64_t Total = static_cast<int64_t>((Gate + 0.2) * Rate);
    const double Frequency = MidiToHz(Note.Midi);
    const FWaveTables& Tables = FWaveTables::Get();
    FOscillator Saw{Tables.Saw(Frequency, 4000.0), 0.0, Frequency / Rate};
    FOscillator Sub{Tables.Sine(), 0.0, 0.5 * Frequency / Rate};
    FFilter Filter;
    FDecay Body(0.45, Rate);
    FDecay Sweep(0.08, Rate);
    const double ReleaseFactor = std::exp(-1.0 / (0.03 * Rate));
    double ReleaseLevel = 1.0;
    const double Amp = 0.24 * Note.Velocity;
    FNoteWriter Writer(Out, Start);
    for (int64_t N = 0; N < Total; ++N)
    {
        const double T = N / Rate;
        // Advanced on each frame although the filter reads it on one in 16, since the decay rate
        // is defined per frame.
        const double Cut = Sweep.Next();
        if (N % 16 == 0)
        {
            // Velocity sets brightness as well as loudness: at full velocity the cutoff starts at
            // 2580 Hz and falls towards 180 Hz, while softer notes open less.
            Filter.Set(180.0 + 2400.0 * Cut * Note.Velocity, 1.4, Rate);
        }
        double Env = std::min(1.0, T / 0.003) * Body.Next();
        if (T >= Gate)
        {
            ReleaseLevel *= ReleaseFactor;
            Env *= ReleaseLevel;
        }
        Filter.Process(Saw.Next());
        const double Value = (Filter.Low + 0.5 * Sub.Next()) * Env * Amp;
        Writer.Add(Value, Value);
    }
}

// Short bowed notes from two detuned saws. They hold for 0.2 s at most, however long the note is,
// so the ostinato stays detached at slow tempos.
void RenderStrings(FRBLStemBuffer& Out, const FRBLScoreNote& Note, const FContext& C)
{
    const double Rate = C.SampleRate;
    const double Start = Note.Beat * C.SecondsPerBeat;
    const double Gate = std::min(Note.Length * C.SecondsPerBeat, 0.2);
    const int64_t Total = static_cast<int64_t>((Gate + 0.15) * Rate);
    const double Frequency = MidiToHz(Note.Midi);
    const FWaveTables& Tables = FWaveTables::Get();
    // Starting the saws half a cycle apart keeps their attacks from coinciding and adding up to
    // one sharp peak.
    FOscillator Osc[2] = {{Tables.Saw(Frequency, 7000.0), 0.0, Frequency * Cents(-8.0) / Rate},
                          {Tables.Saw(Frequency, 7000.0), 0.5, Frequency * Cents(8.0) / Rate}};
    double L0, R0, L1, R1;
    PanGains(Note.Pan - 0.2, L0, R0);
    PanGains(Note.Pan + 0.2, L1, R1);
    FFilter Filter[2];
    Filter[0].Set(2800.0, 0.8, Rate);
    Filter[1].Set(2800.0, 0.8, Rate);
    FDecay Body(0.09, Rate);
    const double ReleaseFactor = std::exp(-1.0 / (0.03 * Rate));
    double ReleaseLevel = 1.0;
    const double Amp = 0.085 * Note.Velocity;
    FNoteWriter Writer(Out, Start);
    for (int64_t N = 0; N < Total; ++N)
    {
        const double T = N / Rate;
        // A 4 ms rise avoids a click, then the level falls from the accent towards a floor of
        // 0.35, which the release fades out after the gate.
        double Env = std::min(1.0, T / 0.004) * (0.35 + 0.65 * Body.Next());
        if (T >= Gate)
        {
            ReleaseLevel *= ReleaseFactor;
            Env *= ReleaseLevel;
        }
        const double A = Osc[0].Next();
        const double B = Osc[1].Next();
        Filter[0].Process(A * L0 + B * L1);
        Filter[1].Process(A * R0 + B * R1);
        Writer.Add(Filter[0].Low * Env * Amp, Filter[1].Low * Env * Amp);
    }
}

// Three saws, detuned by -5, 0 and +5 cents and panned 0.25 apart around the note's position, go
// through one low-pass per channel whose opening shapes the attack.
void RenderBrass(FRBLStemBuffer& Out, const FRBLScoreNote& Note, const FContext& C)
{
    const double Rate = C.SampleRate;
    const double Start = Note.Beat * C.SecondsPerBeat;
    const double Length = Note.Length * C.SecondsPerBeat;
    const int64_t Total = static_cast<int64_t>((Length + 0.5) * Rate);
    const double Frequency = MidiToHz(Note.Midi);
    const FWaveTables& Tables = FWaveTables::Get();
    const float* Table = Tables.Saw(Frequency, 6000.0);
    FOscillator Osc[3] = {{Table, 0.0, Frequency * Cents(-5.0) / Rate},
                          {Table, 0.33, Frequency / Rate},
                          {Table, 0.66, Frequency * Cents(5.0) / Rate}};
    double Ls[3], Rs[3];
    for (int32_t I = 0; I < 3; ++I)
    {
        PanGains(Note.Pan + 0.25 * (I - 1), Ls[I], Rs[I]);
    }
    FFilter Filter[2];
    const double ReleaseFactor = std::exp(-1.0 / (0.08 * Rate));
    double ReleaseLevel = 1.0;
    const double Amp = 0.05 * Note.Velocity;
    FNoteWriter Writer(Out, Start);
    for (int64_t N = 0; N < Total; ++N)
    {
        const double T = N / Rate;
        if (N % 16 == 0)
        {
            // The first factor opens the filter within tens of milliseconds, the second lets it
            // settle to 0.55. At full velocity the cutoff ends near 250 + 2600 * 0.55 = 1680 Hz.
            const double Open = (1.0 - std::exp(-T / 0.04)) * (0.55 + 0.45 * std::exp(-T / 0.35));
            Filter[0].Set(250.0 + 2600.0 * Open * Note.Velocity, 0.9, Rate);
            Filter[1].CopyCoefficients(Filter[0]);
        }
        double Env = std::min(1.0, T / 0.03);
        if (T >= Length)
        {
            ReleaseLevel *= ReleaseFactor;
            Env *= ReleaseLevel;
        }
        double Left = 0.0;
        double Right = 0.0;
        for (int32_t I = 0; I < 3; ++I)
        {
            const double V = Osc[I].Next();
            Left += V * Ls[I];
            Right += V * Rs[I];
        }
        Filter[0].Process(Left);
        Filter[1].Process(Right);
        Writer.Add(Filter[0].Low * Env * Amp, Filter[1].Low * Env * Amp);
    }
}

// A saw and a slightly sharp square share one filter and one vibrato. The note is held for 95% of
// its length, so repeated pitches are heard as separate notes.
void RenderLead(FRBLStemBuffer& Out, const FRBLScoreNote& Note, const FContext& C)
{
    const double Rate = C.SampleRate;
    const double Start = Note.Beat * C.SecondsPerBeat;
    const double Length = Note.Length * C.SecondsPerBeat * 0.95;
    const int64_t Total = static_cast<int64_t>((Length + 0.3) * Rate);
    const double Frequency = MidiToHz(Note.Midi);
    const FWaveTables& Tables = FWaveTables::Get();
    FOscillator Saw{Tables.Saw(Frequency, 8000.0), 0.0, Frequency / Rate};
    FOscillator Square{Tables.Square(Frequency * Cents(4.0), 8000.0), 0.25, Frequency * Cents(4.0) / Rate};
    double L, R;
    PanGains(Note.Pan, L, R);
    FFilter Filter;
    Filter.Set(3000.0, 1.1, Rate);
    const double ReleaseFactor = std::exp(-1.0 / (0.05 * Rate));
    double ReleaseLevel = 1.0;
    double Vibrato = 1.0;
    const double Amp = 0.11 * Note.Velocity;
    FNoteWriter Writer(Out, Start);
    for (int64_t N = 0; N < Total; ++N)
    {
        const double T = N / Rate;
        if (N % 16 == 0)
        {
            // Vibrato waits 0.25 s and reaches full depth at 0.55 s, so quick notes stay straight
            // and held ones bloom. The depth of 0.18 semitone shifts the pitch by about 1% at
            // most.
            const double Depth = 0.18 * std::clamp((T - 0.25) / 0.3, 0.0, 1.0); // semitones
            Vibrato = std::pow(2.0, Depth * std::sin(TwoPi * 5.5 * T) / 12.0);
        }
        // Rises over 12 ms, then eases from 1.0 to 0.9; the two branches meet at 1.0, so there is
        // no step between them.
        double Env = T < 0.012 ? T / 0.012 : 0.9 + 0.1 * std::exp(-(T - 0.012) / 0.1);
        if (T >= Length)
        {
            ReleaseLevel *= ReleaseFactor;
            Env *= ReleaseLevel;
        }
        Filter.Process(0.6 * Saw.Next(Vibrato) + 0.4 * Square.Next(Vibrato));
        const double Value = Filter.Low * Env * Amp;
        Writer.Add(Value * L, Value * R);
    }
}

// ---- drums, percussion and effects ----

void RenderKick(FRBLStemBuffer& Out, const FRBLScoreNote& Note, const FContext& C, uint32_t Seed)
{
    const double Rate = C.SampleRate;
    const int64_t Total = static_cast<int64_t>(0.9 * Rate);
    FNoise Noise(Seed);
    FDecay Pitch(0.03, Rate), Body(0.32, Rate), Click(0.003, Rate);
    double Phase = 0.0;
    const double Amp = 0.55 * Note.Velocity;
    FNoteWriter Writer(Out, Note.Beat * C.SecondsPerBeat);
    for (int64_t N = 0; N < Total; ++N)
    {
        const double Frequency = 45.0 + 115.0 * Pitch.Next();
        const double Value =
            std::tanh(1.6 * std::sin(TwoPi * Phase)) * Body.Next() + 0.25 * Noise.Next() * Click.Next();
        // The changing frequency is accumulated into a phase. Computing the sine from frequency
        // times time would shift the phase already elapsed whenever the frequency moved.
        Phase += Frequency / Rate;
        Phase -= std::floor(Phase);
        Writer.Add(Value * Amp, Value * Amp);
    }
}

// Three layers with their own decays: a short 190 Hz tone for the drum head, band-passed noise for
// the longest rattle and high-passed noise for the crack. Both filters take the same noise sample.
void RenderSnare(FRBLStemBuffer& Out, const FRBLScoreNote& Note, const FContext& C, uint32_t Seed)
{
    const double Rate = C.SampleRate;
    const int64_t Total = static_cast<int64_t>(0.6 * Rate);
    FNoise Noise(Seed);
    FFilter Band, Snap;
    Band.Set(2000.0, 0.7, Rate);
    Snap.Set(5000.0, 0.7, Rate);
    FDecay Tone(0.06, Rate), Rattle(0.15, Rate), Crack(0.05, Rate);
    double Phase = 0.0;
    double L, R;
    PanGains(Note.Pan, L, R);
    const double Amp = 0.36 * Note.Velocity;
    FNoteWriter Writer(Out, Note.Beat * C.SecondsPerBeat);
    for (int64_t N = 0; N < Total; ++N)
    {
        const double White = Noise.Next();
        Band.Process(White);
        Snap.Process(White);
        const double Value = 0.45 * std::sin(TwoPi * Phase) * Tone.Next() + 1.1 * Band.Band * Rattle.Next() +
                             0.3 * Snap.High * Crack.Next();
        Phase += 190.0 / Rate;
        Writer.Add(Value * Amp * L, Value * Amp * R);
    }
}

// Shared by the hats and the shaker, which differ in filter, timing and level. The sound is cut
// after Seconds with no fade, so Seconds should be several times DecaySeconds: the closed hat's
// 0.2 s against 0.03 s ends near 0.001.
void RenderNoiseHit(FRBLStemBuffer& Out, const FRBLScoreNote& Note, const FContext& C, uint32_t Seed, double Cutoff,
                    bool bHighPass, double AttackSeconds, double DecaySeconds, double Seconds, double Amp)
{
    const double Rate = C.SampleRate;
    const int64_t Total = static_cast<int64_t>(Seconds * Rate);
    FNoise Noise(Seed);
    FFilter Filter;
    Filter.Set(Cutoff, bHighPass ? 0.7 : 1.0, Rate);
    FDecay Decay(DecaySeconds, Rate);
    double L, R;
    PanGains(Note.Pan, L, R);
    const double Gain = Amp * Note.Velocity;
    FNoteWriter Writer(Out, Note.Beat * C.SecondsPerBeat);
    for (int64_t N = 0; N < Total; ++N)
    {
        const double T = N / Rate;
        Filter.Process(Noise.Next());
        // An attack of zero skips the ramp and with it a division by zero. The decay already runs
        // during the attack, so a slow attack also lowers the peak.
        const double Env = (AttackSeconds > 0.0 ? std::min(1.0, T / AttackSeconds) : 1.0) * Decay.Next();
        const double Value = (bHighPass ? Filter.High : Filter.Band * 1.5) * Env * Gain;
        Writer.Add(Value * L, Value * R);
    }
}

// Shared by toms and taiko: a sine whose pitch starts at BaseHz * (1 + Bend) and drops to BaseHz,
// plus a short low-passed noise thump. The taiko values give 62 * 1.8 = 111.6 Hz falling to 62 Hz.
void RenderDrum(FRBLStemBuffer& Out, const FRBLScoreNote& Note, const FContext& C, uint32_t Seed, double BaseHz,
                double Bend, double DecaySeconds, double Seconds, double NoiseCutoff, double NoiseAmount, double Amp)
{
    const double Rate = C.SampleRate;
    const int64_t Total = static_cast<int64_t>(Seconds * Rate);
    FNoise Noise(Seed);
    FFilter Filter;
    Filter.Set(NoiseCutoff, 1.0, Rate);
    FDecay PitchDrop(0.045, Rate), Body(DecaySeconds, Rate), Thump(0.03, Rate);
    double Phase = 0.0;
    double L, R;
    PanGains(Note.Pan, L, R);
    const double Gain = Amp * Note.Velocity;
    FNoteWriter Writer(Out, Note.Beat * C.SecondsPerBeat);
    for (int64_t N = 0; N < Total; ++N)
    {
        const double Frequency = BaseHz * (1.0 + Bend * PitchDrop.Next());
        Filter.Process(Noise.Next());
        const double Value = std::sin(TwoPi * Phase) * Body.Next() + NoiseAmount * Filter.Low * Thump.Next();
        Phase += Frequency / Rate;
        Phase -= std::floor(Phase);
        Writer.Add(Value * Gain * L, Value * Gain * R);
    }
}

void RenderTick(FRBLStemBuffer& Out, const FRBLScoreNote& Note, const FContext& C, uint32_t Seed)
{
    const double Rate = C.SampleRate;
    const int64_t Total = static_cast<int64_t>(0.05 * Rate);
    FNoise Noise(Seed);
    FFilter Filter;
    Filter.Set(4000.0, 0.7, Rate);
    FDecay Ring(0.005, Rate), Click(0.002, Rate);
    // Midi acts as a switch here and not as a pitch: zero gives the higher tick, anything else the
    // lower one.
    const double Frequency = Note.Midi ? 2500.0 : 3200.0;
    double L, R;
    PanGains(Note.Pan, L, R);
    const double Gain = 0.08 * Note.Velocity;
    FNoteWriter Writer(Out, Note.Beat * C.SecondsPerBeat);
    for (int64_t N = 0; N < Total; ++N)
    {
        Filter.Process(Noise.Next());
        const double Value = std::sin(TwoPi * Frequency * N / Rate) * Ring.Next() + 0.5 * Filter.High * Click.Next();
        Writer.Add(Value * Gain * L, Value * Gain * R);
    }
}

// Noise and a tone climb together and grow louder until the note's length is reached, so the peak
// falls at Beat + Length. A riser should therefore end on the beat it leads into.
void RenderRiser(FRBLStemBuffer& Out, const FRBLScoreNote& Note, const FContext& C, uint32_t Seed)
{
    const double Rate = C.SampleRate;
    const double Length = Note.Length * C.SecondsPerBeat;
    const int64_t Total = static_cast<int64_t>((Length + 0.06) * Rate);
    FNoise Noise(Seed);
    FFilter Filter;
    double TonePhase = 0.0;
    const double Amp = 0.05 * Note.Velocity;
    FNoteWriter Writer(Out, Note.Beat * C.SecondsPerBeat);
    double L = 0.7, R = 0.7;
    for (int64_t N = 0; N < Total; ++N)
    {
        const double T = N / Rate;
        const double Progress = std::min(1.0, T / Length);
        if (N % 16 == 0)
        {
            // Exponential sweeps sound even to the ear: the filter goes from 250 to 7000 Hz and
            // the tone below from 200 to 800 Hz, two octaves.
            Filter.Set(250.0 * std::pow(28.0, Progress), 2.5, Rate);
            PanGains(0.6 * std::sin(TwoPi * 0.25 * T), L, R);
        }
        Filter.Process(Noise.Next());
        const double Frequency = 200.0 * std::pow(4.0, Progress);
        TonePhase += Frequency / Rate;
        TonePhase -= std::floor(TonePhase);
        // Squaring holds the build-up back: halfway through, the level is a quarter of the peak.
        // The last 0.06 s then fades linearly to zero to avoid a click.
        double Env = Progress * Progress;
        if (T > Length)
        {
            Env *= std::max(0.0, 1.0 - (T - Length) / 0.06);
        }
        const double Value = (Filter.Band * 2.0 + 0.2 * std::sin(TwoPi * TonePhase)) * Env * Amp;
        Writer.Add(Value * L, Value * R);
    }
}

void RenderImpact(FRBLStemBuffer& Out, const FRBLScoreNote& Note, const FContext& C, uint32_t Seed)
{
    const double Rate = C.SampleRate;
    const int64_t Total = static_cast<int64_t>(3.5 * Rate);
    FNoise Noise(Seed);
    FFilter Low, Band;
    Low.Set(1200.0, 0.7, Rate);
    Band.Set(3000.0, 1.0, Rate);
    FDecay PitchDrop(0.08, Rate), Boom(1.0, Rate), Rumble(0.6, Rate), Crash(0.25, Rate);
    double Phase = 0.0;
    const double Amp = 0.35 * Note.Velocity;
    FNoteWriter Writer(Out, Note.Beat * C.SecondsPerBeat);
    // A second generator with a different seed supplies the stereo part, so it does not follow the
    // centre's rumble.
    FNoise Side(Seed ^ 0x5A5A5A5Au);
    for (int64_t N = 0; N < Total; ++N)
    {
        const double Frequency = 34.0 * (1.0 + 1.5 * PitchDrop.Next());
        const double White = Noise.Next();
        Low.Process(White);
        Band.Process(Side.Next());
        const double Center = std::sin(TwoPi * Phase) * Boom.Next() * 1.1 + 0.5 * Low.Low * Rumble.Next();
        const double Spread = 0.25 * Band.Band * Crash.Next();
        Phase += Frequency / Rate;
        Phase -= std::floor(Phase);
        // The spread is added on the left and subtracted on the right, which widens the crash;
        // when the channels are summed to mono it cancels and the centre remains.
        Writer.Add((Center + Spread) * Amp, (Center - Spread) * Amp);
    }
}

// Picks the renderer and holds the tuning of the shared ones. There is no default case, so a sound
// added to the enum stays silent until it gets a case here. Pitched instruments use no noise and
// take no seed.
void RenderNote(FRBLStemBuffer& Out, const FRBLScoreNote& Note, const FContext& C, uint32_t Seed)
{
    switch (Note.Sound)
    {
    case ERBLScoreSound::Pad:
        RenderPad(Out, Note, C, false);
        break;
    case ERBLScoreSound::Sub:
        RenderPad(Out, Note, C, true);
        break;
    case ERBLScoreSound::Bass:
        RenderBass(Out, Note, C);
        break;
    case ERBLScoreSound::Kick:
        RenderKick(Out, Note, C, Seed);
        break;
    case ERBLScoreSound::Snare:
        RenderSnare(Out, Note, C, Seed);
        break;
    case ERBLScoreSound::Strings:
        RenderStrings(Out, Note, C);
        break;
    case ERBLScoreSound::Brass:
        RenderBrass(Out, Note, C);
        break;
    case ERBLScoreSound::Lead:
        RenderLead(Out, Note, C);
        break;
    case ERBLScoreSound::ClosedHat:
        RenderNoiseHit(Out, Note, C, Seed, 7500.0, true, 0.0, 0.03, 0.2, 0.10);
        break;
    case ERBLScoreSound::OpenHat:
        RenderNoiseHit(Out, Note, C, Seed, 6000.0, true, 0.0, 0.2, 0.8, 0.07);
        break;
    case ERBLScoreSound::Shaker:
        RenderNoiseHit(Out, Note, C, Seed, 5500.0, false, 0.012, 0.04, 0.25, 0.09);
        break;
    case ERBLScoreSound::Tom:
        RenderDrum(Out, Note, C, Seed, MidiToHz(Note.Midi), 0.6, 0.28, 1.0, 800.0, 0.2, 0.32);
        break;
    case ERBLScoreSound::Taiko:
        RenderDrum(Out, Note, C, Seed, 62.0, 0.8, 0.55, 2.5, 250.0, 0.5, 0.45);
        break;
    case ERBLScoreSound::Tick:
        RenderTick(Out, Note, C, Seed);
        break;
    case ERBLScoreSound::Riser:
        RenderRiser(Out, Note, C, Seed);
        break;
    case ERBLScoreSound::Impact:
        RenderImpact(Out, Note, C, Seed);
        break;
    }
}

// ---- room and echo, run over the loop twice so the tails wrap ----

class FRoom
{
public:
    explicit FRoom(double SampleRate)
    {
        // Delay lengths are in samples at 44100 Hz and are scaled to keep the same times at other
        // rates: 1116 becomes 1214 at 48000 Hz.
        const double Scale = SampleRate / 44100.0;
        constexpr int32_t CombTimes[4] = {1116, 1188, 1277, 1356};
        constexpr int32_t AllpassTimes[2] = {556, 441};
        for (int32_t Channel = 0; Channel < 2; ++Channel)
        {
            for (int32_t I = 0; I < 4; ++I)
            {
                // The right channel's lines are 23 samples longer before scaling. Both channels
                // receive the same mono input, so this difference is what makes the room stereo.
                Combs[Channel][I].Line.assign(size_t((CombTimes[I] + Channel * 23) * Scale), 0.0);
            }
            for (int32_t I = 0; I < 2; ++I)
            {
                Allpasses[Channel][I].Line.assign(size_t((AllpassTimes[I] + Channel * 23) * Scale), 0.0);
            }
        }
    }

    // Yields the wet signal alone; the caller adds the dry one. Per channel, four combs run side
    // by side to build the tail, then two further delay stages in series thicken it.
    void Process(double Left, double Right, double& OutLeft, double& OutRight)
    {
        const double In = (Left + Right) * 0.15;
        double Out[2];
        for (int32_t Channel = 0; Channel < 2; ++Channel)
        {
            double Sum = 0.0;
            for (FComb& Comb : Combs[Channel])
            {
                Sum += Comb.Process(In);
            }
            for (FAllpass& Allpass : Allpasses[Channel])
            {
                Sum = Allpass.Process(Sum);
            }
            Out[Channel] = Sum;
        }
        OutLeft = Out[0];
        OutRight = Out[1];
    }

private:
    struct FComb
    {
        std::vector<double> Line;
        size_t Index = 0;
        double Store = 0.0;
        double Process(double In)
        {
            const double Out = Line[Index];
            // A low-pass inside the feedback path makes high frequencies die faster, as in a real
            // room. Its gain is at most 1, so the 0.82 below bounds the loop and the tail decays.
            // The shortest comb repeats about every 25 ms and falls by 60 dB in roughly 0.9 s.
            Store = Out * 0.7 + Store * 0.3;
            Line[Index] = In + Store * 0.82;
            if (++Index == Line.size())
            {
                Index = 0;
            }
            return Out;
        }
    };
    struct FAllpass
    {
        std::vector<double> Line;
        size_t Index = 0;
        double Process(double In)
        {
            const double Delayed = Line[Index];
            // A single input of 1 comes out as -1 at once, then as 1, 0.5, 0.25 and so on, one
            // line length apart.
            const double Out = Delayed - In;
            Line[Index] = In + Delayed * 0.5;
            if (++Index == Line.size())
            {
                Index = 0;
            }
            return Out;
        }
    };
    FComb Combs[2][4];
    FAllpass Allpasses[2][2];
};

// Passes counts the runs over the loop, including the final one that writes. The earlier runs fill
// the delay lines, so the start of the buffer receives the tail of its end.
void ApplyRoom(FRBLStemBuffer& Buffer, double Wet, int32_t Passes)
{
    if (Wet <= 0.0)
    {
        return;
    }
    FRoom Room(Buffer.SampleRate);
    const size_t Frames = size_t(Buffer.Frames);
    double L, R;
    for (int32_t Pass = 1; Pass < Passes; ++Pass)
    {
        for (size_t I = 0; I < Frames; ++I)
        {
            // The output is discarded and the buffer left dry; adding the wet signal here would
            // feed reverb back into the room on the next pass.
            Room.Process(Buffer.Data[2 * I], Buffer.Data[2 * I + 1], L, R);
        }
    }
    for (size_t I = 0; I < Frames; ++I)
    {
        Room.Process(Buffer.Data[2 * I], Buffer.Data[2 * I + 1], L, R);
        Buffer.Data[2 * I] += static_cast<float>(L * Wet);
        Buffer.Data[2 * I + 1] += static_cast<float>(R * Wet);
    }
}

// A ping-pong echo of DelayFrames.
void ApplyEcho(FRBLStemBuffer& Buffer, size_t DelayFrames, double Feedback, double Wet)
{
    // With no delay there is nothing to echo, and a delay as long as the loop or longer is
    // skipped, leaving the buffer dry.
    if (DelayFrames == 0 || DelayFrames >= size_t(Buffer.Frames))
    {
        return;
    }
    std::vector<double> Lines[2] = {std::vector<double>(DelayFrames, 0.0), std::vector<double>(DelayFrames, 0.0)};
    size_t Index = 0;
    const size_t Frames = size_t(Buffer.Frames);
    for (int32_t Pass = 0; Pass < 2; ++Pass)
    {
        for (size_t I = 0; I < Frames; ++I)
        {
            const double DelayedL = Lines[0][Index];
            const double DelayedR = Lines[1][Index];
            const double DryL = Buffer.Data[2 * I];
            const double DryR = Buffer.Data[2 * I + 1];
            // The mono input enters the left line, and the two lines feed each other. With
            // feedback 0.35 and wet 0.3, an input of 1 returns at 0.3 on the left, 0.105 on the
            // right, then about 0.037 on the left.
            Lines[0][Index] = 0.5 * (DryL + DryR) + Feedback * DelayedR;
            Lines[1][Index] = Feedback * DelayedL;
            if (++Index == DelayFrames)
            {
                Index = 0;
            }
            // The first pass just loads the lines with the end of the loop. The second writes in
            // place, which works because the dry frame was read before it is replaced.
            if (Pass == 1)
            {
                Buffer.Data[2 * I] = static_cast<float>(DryL + Wet * DelayedL);
                Buffer.Data[2 * I + 1] = static_cast<float>(DryR + Wet * DelayedR);
            }
        }
    }
}

// Wet amount of the room for each stem, indexed by stem number. The bass at 0.1 stays nearly dry,
// and the effects get the most.
constexpr double StemRoom[8] = {0.5, 0.1, 0.3, 0.4, 0.5, 0.45, 0.3, 0.6};
// Output level of each stem, balancing the full mix.
constexpr double StemLevel[8] = {0.39, 0.5, 0.3, 1.23, 0.62, 1.12, 0.36, 0.17};

void ApplyLevel(FRBLStemBuffer& Buffer, double Level)
{
    for (float& Value : Buffer.Data)
    {
        Value = static_cast<float>(Value * Level);
    }
}
} // namespace

// Sizes the buffer for interleaved stereo and fills it with silence. Call it before each render,
// or the new audio is mixed over the old.
void FRBLStemBuffer::Reset(int32_t InFrames, int32_t InSampleRate)
{
    Frames = InFrames;
    SampleRate = InSampleRate;
    Data.assign(size_t(InFrames) * 2, 0.0f);
}

// Out supplies the loop length and sample rate. For the seam to fall on the beat, Frames should
// cover the piece's 128 beats: at 120 BPM that is 64 s, or 2822400 frames at 44100 Hz. A
// non-positive frame count or tempo leaves the buffer as it was.
void RBLRenderTempoStem(int32_t Stem, int32_t Bpm, FRBLStemBuffer& Out)
{
    if (Out.Frames <= 0 || Bpm <= 0)
    {
        return;
    }
    const FContext Context{double(Out.SampleRate), 60.0 / Bpm};
    const std::vector<FRBLScoreNote> Notes = RBLComposeStem(Stem);
    for (size_t I = 0; I < Notes.size(); ++I)
    {
        RenderNote(Out, Notes[I], Context, NoteSeed(Stem, I));
    }
    if (Stem == 5)
    {
        // The lead's echo is three quarters of a beat, so it follows the tempo: 0.375 s at 120
        // BPM. It runs before the room so that the repeats get reverb too.
        ApplyEcho(Out, size_t(0.75 * Context.SecondsPerBeat * Out.SampleRate), 0.35, 0.3);
    }
    ApplyRoom(Out, StemRoom[std::clamp(Stem, 0, 7)], 2);
    // Applied last, so it scales notes, echo and room together and keeps their balance. The clamp
    // keeps an out-of-range stem number within the table.
    ApplyLevel(Out, StemLevel[std::clamp(Stem, 0, 7)]);
}

// Builds a loop that holds a section's first chord, with a heartbeat and a breath of filtered
// noise. Tones are tuned to the loop length, so the pitch can differ slightly from the tempered
// note, more so in short loops.
void RBLRenderFreezeLoop(int32_t Section, FRBLStemBuffer& Out)
{
    if (Out.Frames <= 0)
    {
        return;
    }
    const double Rate = Out.SampleRate;
    const double Seconds = Out.Frames / Rate;
    // Whole cycles per loop, so every tone meets itself at the seam.
    auto LoopHz = [&](double Hz) { return std::max(1.0, std::round(Hz * Seconds)) / Seconds; };

    const FRBLScoreChord Chord = RBLScoreSectionChord(Section);
    // The lowest note at or above Low with the given pitch class. The second modulo handles a
    // negative remainder: for Pc 2 and Low 48, -46 % 12 is -10, which becomes 2, giving note 50.
    auto Near = [](int32_t Pc, int32_t Low) { return Low + ((Pc - Low) % 12 + 12) % 12; };
    const int32_t Root = Near(Chord.Root, 48);
    struct FTone
    {
        int32_t Midi;
        double Amp;
        double Pan;
        // Whole tremolo cycles per loop; a fraction would make the level jump at the seam.
        int32_t TremoloCycles;
    };
    // An open voicing of root, fifth, third and a faint high root. For the chord 2, 5, 9 the notes
    // are 50, 57, 65 and 74.
    const FTone Tones[4] = {{Root, 0.07, -0.3, 2},
                            {Near(Chord.Fifth, Root), 0.06, 0.3, 2},
                            {Near(Chord.Third, 60), 0.05, -0.5, 2},
                            {Near(Chord.Root, 72), 0.022, 0.5, 6}};
    for (const FTone& Tone : Tones)
    {
        const double Hz = LoopHz(MidiToHz(Tone.Midi));
        // One extra cycle per loop is still a whole number, so this tone closes at the seam as
        // well. It goes to the right channel and the plain tone to the left, so the phase between
        // them turns once around per loop.
        const double Beating = Hz + 1.0 / Seconds; // one slow beat across the loop
        double L, R;
        PanGains(Tone.Pan, L, R);
        for (int32_t N = 0; N < Out.Frames; ++N)
        {
            const double T = N / Rate;
            const double Tremolo = 0.8 + 0.2 * std::cos(TwoPi * Tone.TremoloCycles * T / Seconds);
            const double A = std::sin(TwoPi * Hz * T) + 0.2 * std::sin(TwoPi * 2.0 * Hz * T);
            const double B = std::sin(TwoPi * Beating * T) + 0.2 * std::sin(TwoPi * 2.0 * Beating * T);
            Out.Data[2 * size_t(N)] += static_cast<float>(A * L * Tone.Amp * Tremolo);
            Out.Data[2 * size_t(N) + 1] += static_cast<float>(B * R * Tone.Amp * Tremolo);
        }
    }

    // A slow heartbeat: two soft thumps at the top of the loop.
    for (const auto& [Start, Amp] : {std::pair<double, double>{0.0, 0.32}, std::pair<double, double>{0.32, 0.22}})
    {
        const int32_t First = static_cast<int32_t>(Start * Rate);
        // Unlike score notes, a thump is clipped at the loop's end and does not wrap. If the loop
        // is shorter than the start time, the length goes negative and the thump is left out.
        const int32_t Length = std::min(static_cast<int32_t>(0.9 * Rate), Out.Frames - First);
        double Phase = 0.0;
        FDecay PitchDrop(0.03, Rate), Body(0.09, Rate);
        for (int32_t N = 0; N < Length; ++N)
        {
            const double Value = std::sin(TwoPi * Phase) * Body.Next() * Amp;
            // The pitch drops from 78 Hz to 52 Hz while the body fades with a 0.09 s time
            // constant.
            Phase += 52.0 * (1.0 + 0.5 * PitchDrop.Next()) / Rate;
            Out.Data[2 * size_t(First + N)] += static_cast<float>(Value);
            Out.Data[2 * size_t(First + N) + 1] += static_cast<float>(Value);
        }
    }

    // Air: a periodic noise, filtered over the loop twice so the filter meets itself at the seam.
    std::vector<double> Noise(size_t(Out.Frames));
    // The noise is generated once and stored so that both filter passes see identical samples;
    // drawing fresh noise would break the match at the seam. Each section gets its own seed.
    FNoise Source(0xF00Du + uint32_t(Section) * 131u);
    for (double& Value : Noise)
    {
        Value = Source.Next();
    }
    FFilter Air[2];
    Air[0].Set(3000.0, 0.5, Rate);
    Air[1].Set(3400.0, 0.5, Rate);
    for (int32_t Pass = 0; Pass < 2; ++Pass)
    {
        for (int32_t N = 0; N < Out.Frames; ++N)
        {
            Air[0].Process(Noise[size_t(N)]);
            // The right channel reads the same noise half a loop away, which separates it from the
            // left while staying periodic.
            Air[1].Process(Noise[size_t((N + Out.Frames / 2) % Out.Frames)]);
            if (Pass == 1)
            {
                Out.Data[2 * size_t(N)] += static_cast<float>(0.012 * Air[0].Band);
                Out.Data[2 * size_t(N) + 1] += static_cast<float>(0.012 * Air[1].Band);
            }
        }
    }
    // Four passes give three warm-up runs, so a reverb tail longer than this loop can build up
    // before anything is written.
    ApplyRoom(Out, 0.6, 4);
    ApplyLevel(Out, 0.8);
}
