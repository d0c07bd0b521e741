#include "SoundSynth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace {

constexpr double kRate = SoundSynth::kSampleRate;
constexpr double kPi = 3.14159265358979323846;

// MIDI note numbers of the C major pentatonic notes the clips use.
enum Note : int {
  G2 = 43, A2 = 45, C3 = 48, D3 = 50, E3 = 52, G3 = 55, A3 = 57,
  C4 = 60, D4 = 62, E4 = 64, G4 = 67, A4 = 69,
  C5 = 72, D5 = 74, E5 = 76, G5 = 79, A5 = 81,
  C6 = 84, D6 = 86, E6 = 88, G6 = 91, A6 = 93,
};

double Hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// One sine cycle, read with a 32-bit phase (a full turn is 2^32), so whole-number harmonics are a plain
// multiply that wraps by itself. 8192 points with linear interpolation are far finer than 16-bit output.
class SineTable {
 public:
  static constexpr int kBits = 13;
  static constexpr int kSize = 1 << kBits;
  SineTable() {
    for (int i = 0; i <= kSize; ++i) table_[static_cast<size_t>(i)] = std::sin(2.0 * kPi * i / kSize);
  }
  double operator()(uint32_t phase) const { return Lookup(table_.data(), phase); }
  const double* data() const { return table_.data(); }
  // The lookup itself, on a raw table, so the sample loops stay quick in unoptimised builds too.
  static inline double Lookup(const double* table, uint32_t phase) {
    const uint32_t i = phase >> (32 - kBits);
    const double fr = static_cast<double>(phase & ((1u << (32 - kBits)) - 1)) * (1.0 / (1u << (32 - kBits)));
    return table[i] + (table[i + 1] - table[i]) * fr;
  }
  // Sine of a phase given in turns (any real number).
  double Turns(double turns) const {
    double f = turns - std::floor(turns);
    return (*this)(static_cast<uint32_t>(std::min(f * 4294967296.0, 4294967295.0)));
  }

 private:
  std::array<double, kSize + 1> table_{};
};
const SineTable& Sine() {
  static const SineTable table;
  return table;
}

// Phase increment per sample for a frequency.
uint32_t PhaseStep(double hz) {
  return static_cast<uint32_t>(static_cast<int64_t>(hz * (4294967296.0 / kRate) + 0.5) & 0xFFFFFFFFll);
}

// Smooth 0 -> 1 ramp over x in [0, 1].
double Ramp(double x) {
  if (x >= 1) return 1;
  if (x <= 0) return 0;
  double s = Sine().Turns(x * 0.25);
  return s * s;
}

// Interleaved samples in doubles. A circular buffer wraps whatever runs past its end back to its start,
// which is how the music loop joins without a seam.
struct Buffer {
  Buffer(int ch, size_t n, bool circ) : channels(ch), frames(n), circular(circ), data(n * static_cast<size_t>(ch), 0.0f) {}
  Buffer(int ch, double seconds, bool circ) : Buffer(ch, static_cast<size_t>(std::lround(seconds * kRate)), circ) {}
  double At(size_t frame, int ch) const { return data[frame * static_cast<size_t>(channels) + static_cast<size_t>(ch)]; }

  int channels;
  size_t frames;
  bool circular;
  // Single precision: ample for 16-bit output, and the 36 s stereo music needs half the memory.
  std::vector<float> data;
};

// A harmonic of a tone: frequency multiple, level, and how much faster than the fundamental it fades.
struct Partial {
  uint32_t mult;
  double amp;
  double decayScale;
};
using Timbre = std::vector<Partial>;
// Pure and round; a touch of octave for warmth.
const Timbre kSoft = {{1, 1, 1}, {2, 0.12, 1.6}};
// Triangle-like: odd harmonics at 1/9 and 1/25, alternating in sign.
const Timbre kTriangle = {{1, 1, 1}, {3, -1.0 / 9, 1.3}, {5, 1.0 / 25, 1.6}};
// Struck: the upper harmonics ring briefly and leave the fundamental.
const Timbre kBell = {{1, 1, 1}, {2, 0.25, 2.2}, {3, 0.08, 3.5}};
// Plucked, like a kalimba.
const Timbre kPluck = {{1, 1, 1}, {2, 0.18, 2.5}, {4, 0.05, 4}};
// Sustained pad: no decay at all, the envelope holds.
const Timbre kPad = {{1, 1, 0}, {2, 0.15, 0}};

struct Tone {
  double start = 0;       // seconds
  double length = 0.5;    // seconds; the envelope is back at zero at the end of the window
  double hz = 440;
  double glideTo = 0;     // Hz reached after glideTime (0: steady pitch)
  double glideTime = 0;
  double amp = 1;
  double attack = 0.005;  // seconds of smooth rise
  double decay = 0.2;     // time constant of the fade after the attack; 0 holds the level
  double release = 0.03;  // smooth fall over the last seconds of the window
  double vibratoHz = 0;
  double vibratoCents = 0;
  double pan = 0;         // -1 left .. 1 right (stereo buffers)
  Timbre timbre = kSoft;
};

void AddTone(Buffer& b, const Tone& t) {
  const SineTable& sine = Sine();
  const long n = std::lround(t.length * kRate);
  const long start = std::lround(t.start * kRate);
  const long frames = static_cast<long>(b.frames);
  if (n <= 0 || frames == 0) return;
  const double angle = (std::clamp(t.pan, -1.0, 1.0) + 1) * kPi / 4;
  const double gainL = b.channels == 1 ? 1.0 : std::cos(angle);
  const double gainR = std::sin(angle);

  // Partials in plain local arrays: the loop below runs for every sample of every note.
  constexpr size_t kMaxPartials = 4;
  const size_t parts = std::min(t.timbre.size(), kMaxPartials);
  double env[kMaxPartials], fall[kMaxPartials], level[kMaxPartials];
  uint32_t mult[kMaxPartials];
  for (size_t k = 0; k < parts; ++k) {
    double rate = t.decay > 0 ? t.timbre[k].decayScale / t.decay : 0.0;
    fall[k] = std::exp(-rate / kRate);
    env[k] = 1.0;
    level[k] = t.timbre[k].amp * t.amp;
    mult[k] = t.timbre[k].mult;
  }
  const double* table = sine.data();
  float* data = b.data.data();
  const long glideFrames = (t.glideTo > 0 && t.glideTime > 0) ? std::max(1L, std::lround(t.glideTime * kRate)) : 0;
  const double glideStep = glideFrames > 0 ? std::pow(t.glideTo / t.hz, 1.0 / glideFrames) : 1.0;
  const double vibratoDepth = t.vibratoCents / 1200.0 * std::log(2.0);
  const uint32_t vibratoStep = PhaseStep(t.vibratoHz);
  const long attackFrames = std::lround(t.attack * kRate);
  const long releaseFrames = std::lround(t.release * kRate);

  // Where the first sample lands; a circular buffer wraps, a plain one drops what falls outside.
  long pos = start;
  if (b.circular) {
    pos %= frames;
    if (pos < 0) pos += frames;
  }
  const size_t stride = static_cast<size_t>(b.channels);
  const bool bending = glideFrames > 0 || vibratoDepth != 0;
  uint32_t phase = 0;
  uint32_t vibratoPhase = 0;
  double vibrato = 1.0;
  uint32_t step = PhaseStep(t.hz);
  double hz = t.hz;
  for (long i = 0; i < n; ++i, ++pos) {
    if (pos >= frames) {
      if (!b.circular) break;
      pos = 0;
    }
    double shape = 1.0;
    if (i < attackFrames) shape *= Ramp(static_cast<double>(i) / attackFrames);
    if (n - i <= releaseFrames) shape *= Ramp(static_cast<double>(n - i) / releaseFrames);
    double s = 0;
    for (size_t k = 0; k < parts; ++k) {
      s += level[k] * env[k] * SineTable::Lookup(table, phase * mult[k]);
      env[k] *= fall[k];
    }
    if (pos >= 0) {
      const double v = shape * s;
      float* out = data + static_cast<size_t>(pos) * stride;
      out[0] += static_cast<float>(v * gainL);
      if (stride == 2) out[1] += static_cast<float>(v * gainR);
    }
    phase += step;
    if (bending) {
      if (i < glideFrames) hz *= glideStep;
      double f = hz;
      if (vibratoDepth != 0) {
        // Vibrato moves a few cents a few times a second: a fresh value every 16 samples is plenty.
        if ((i & 15) == 0) vibrato = 1.0 + vibratoDepth * SineTable::Lookup(table, vibratoPhase);
        vibratoPhase += vibratoStep;
        f *= vibrato;
      }
      step = PhaseStep(f);
    }
  }
}

double Peak(const Buffer& b) {
  double p = 0;
  for (float v : b.data) p = std::max(p, static_cast<double>(std::abs(v)));
  return p;
}

// RMS of the loudest 50 ms (all channels), or of the whole buffer when it is shorter.
double LoudestWindowRms(const std::vector<double>& power, size_t frames) {
  const size_t window = std::min(frames, static_cast<size_t>(kRate * 0.05));
  if (window == 0) return 0;
  const size_t hop = std::max<size_t>(1, static_cast<size_t>(kRate * 0.01));
  double best = 0;
  for (size_t s = 0; s + window <= frames; s += hop) {
    double sum = 0;
    for (size_t i = s; i < s + window; ++i) sum += power[i];
    best = std::max(best, sum / window);
  }
  return std::sqrt(best);
}

std::vector<double> FramePower(const Buffer& b) {
  std::vector<double> p(b.frames, 0.0);
  for (size_t i = 0; i < b.frames; ++i) {
    double sum = 0;
    for (int c = 0; c < b.channels; ++c) sum += b.At(i, c) * b.At(i, c);
    p[i] = sum / b.channels;
  }
  return p;
}

eng::AudioClipPtr ToClip(std::string name, const Buffer& b, double gain) {
  std::vector<int16_t> pcm(b.data.size());
  for (size_t i = 0; i < b.data.size(); ++i) {
    double v = std::clamp(b.data[i] * gain, -1.0, 1.0) * 32767.0;
    pcm[i] = static_cast<int16_t>(std::lround(v));
  }
  return std::make_shared<eng::AudioClip>(std::move(name), SoundSynth::kSampleRate, b.channels, std::move(pcm));
}

// Effects: take out any DC with a smooth bump (so the ends stay at silence), then level the clip to
// the shared loudness (offsetDb lets frequent or background sounds sit a little lower), never letting
// its peak above the effect ceiling.
eng::AudioClipPtr FinishEffect(std::string name, Buffer b, double offsetDb = 0) {
  const size_t n = b.frames;
  if (n > 2) {
    double sum = 0, bump = 0;
    std::vector<double> w(n);
    for (size_t i = 0; i < n; ++i) {
      double s = Sine().Turns(0.5 * static_cast<double>(i) / static_cast<double>(n - 1));
      w[i] = s * s;
      bump += w[i];
    }
    for (float v : b.data) sum += v;
    const double c = sum / b.channels / bump;
    for (size_t i = 0; i < n; ++i)
      for (int ch = 0; ch < b.channels; ++ch)
        b.data[i * static_cast<size_t>(b.channels) + static_cast<size_t>(ch)] -= static_cast<float>(c * w[i]);
  }
  const double loud = LoudestWindowRms(FramePower(b), n);
  const double peak = Peak(b);
  double gain = 1;
  if (loud > 0) gain = std::pow(10.0, (SoundSynth::kEffectLoudnessDb + offsetDb) / 20.0) / loud;
  if (peak > 0) gain = std::min(gain, SoundSynth::kEffectPeak / peak);
  return ToClip(std::move(name), b, gain);
}

Tone Struck(double start, int note, double amp, double decay, double length, const Timbre& timbre = kBell) {
  Tone t;
  t.start = start;
  t.hz = Hz(note);
  t.amp = amp;
  t.decay = decay;
  t.length = length;
  t.attack = 0.004;
  t.release = std::min(0.08, length * 0.3);
  t.timbre = timbre;
  return t;
}

// Small deterministic generator for the sparkle timings, so every build makes the same clips.
struct Lcg {
  uint32_t state;
  double Next() {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / 16777216.0;
  }
};

}  // namespace

namespace SoundSynth {

eng::AudioClipPtr MakeButtonClick() {
  Buffer b(1, 0.08, false);
  Tone tick;
  tick.hz = Hz(G6);
  tick.glideTo = Hz(C6);
  tick.glideTime = 0.012;
  tick.attack = 0.0015;
  tick.decay = 0.018;
  tick.release = 0.02;
  tick.length = 0.08;
  AddTone(b, tick);
  Tone body = tick;
  body.hz = Hz(C5);
  body.glideTo = 0;
  body.amp = 0.4;
  body.decay = 0.02;
  AddTone(b, body);
  return FinishEffect("ButtonClick", std::move(b), -4);
}

eng::AudioClipPtr MakeSnakeMove() {
  Buffer b(1, 0.2, false);
  Tone swish;
  swish.hz = Hz(E5);
  swish.glideTo = Hz(A5);
  swish.glideTime = 0.08;
  swish.attack = 0.006;
  swish.decay = 0.07;
  swish.release = 0.05;
  swish.length = 0.2;
  swish.timbre = kTriangle;
  AddTone(b, swish);
  Tone sub = swish;
  sub.hz = Hz(E4);
  sub.glideTo = Hz(A4);
  sub.amp = 0.35;
  sub.timbre = kSoft;
  AddTone(b, sub);
  return FinishEffect("SnakeMove", std::move(b), -2);
}

eng::AudioClipPtr MakeSnakeCollision(int variant) {
  static constexpr int kFrom[3] = {E4, D4, G4};
  static constexpr int kTo[3] = {A3, G3, C4};
  const int v = std::clamp(variant, 0, 2);
  Buffer b(1, 0.3, false);
  Tone bonk;
  bonk.hz = Hz(kFrom[v]);
  bonk.glideTo = Hz(kTo[v]);
  bonk.glideTime = 0.07;
  bonk.attack = 0.002;
  bonk.decay = 0.09;
  bonk.release = 0.06;
  bonk.length = 0.3;
  bonk.timbre = {{1, 1, 1}, {2, 0.35, 2.5}, {3, 0.12, 3.5}};
  AddTone(b, bonk);
  Tone thud;
  thud.hz = Hz(kTo[v] - 12);
  thud.attack = 0.002;
  thud.decay = 0.06;
  thud.release = 0.06;
  thud.length = 0.3;
  thud.amp = 0.6;
  AddTone(b, thud);
  return FinishEffect("SnakeCollision" + std::to_string(v + 1), std::move(b));
}

eng::AudioClipPtr MakeSnakeEscape(int variant) {
  static constexpr int kArp[3][3] = {{C5, E5, G5}, {D5, G5, A5}, {E5, G5, C6}};
  const int v = std::clamp(variant, 0, 2);
  const double total = 0.5;
  Buffer b(1, total, false);
  for (int i = 0; i < 3; ++i) {
    double start = 0.06 * i;
    AddTone(b, Struck(start, kArp[v][i], i == 1 ? 0.9 : 1.0, i == 2 ? 0.2 : 0.12, total - start));
  }
  Tone whoosh;
  whoosh.hz = Hz(G4);
  whoosh.glideTo = Hz(G5);
  whoosh.glideTime = 0.15;
  whoosh.attack = 0.02;
  whoosh.decay = 0.1;
  whoosh.release = 0.08;
  whoosh.length = 0.3;
  whoosh.amp = 0.25;
  AddTone(b, whoosh);
  return FinishEffect("SnakeEscape" + std::to_string(v + 1), std::move(b));
}

eng::AudioClipPtr MakeSnakeHint() {
  const double total = 0.7;
  Buffer b(1, total, false);
  Tone first = Struck(0, E5, 1.0, 0.22, total, kSoft);
  first.attack = 0.01;
  AddTone(b, first);
  Tone second = Struck(0.15, A5, 1.0, 0.35, total - 0.15, kSoft);
  second.attack = 0.01;
  AddTone(b, second);
  return FinishEffect("SnakeHint", std::move(b), -2);
}

eng::AudioClipPtr MakeWin() {
  const double total = 1.9;
  Buffer b(1, total, false);
  const int arp[4] = {C5, E5, G5, C6};
  for (int i = 0; i < 4; ++i) AddTone(b, Struck(0.1 * i, arp[i], 0.8, 0.25, total - 0.1 * i));
  for (int note : arp) AddTone(b, Struck(0.45, note, 0.45, 0.7, total - 0.45));
  Tone bass = Struck(0.45, C4, 0.4, 0.8, total - 0.45, kSoft);
  bass.attack = 0.01;
  bass.release = 0.2;
  AddTone(b, bass);
  const int sparkle[3] = {E6, G6, A6};
  for (int i = 0; i < 3; ++i) AddTone(b, Struck(0.55 + 0.1 * i, sparkle[i], 0.25, 0.2, total - 0.55 - 0.1 * i));
  return FinishEffect("Win", std::move(b));
}

eng::AudioClipPtr MakeLose() {
  const double total = 1.6;
  Buffer b(1, total, false);
  const int fall[4] = {E5, D5, C5, A4};
  const double at[4] = {0, 0.22, 0.44, 0.70};
  for (int i = 0; i < 4; ++i) {
    Tone t = Struck(at[i], fall[i], 0.8, i == 3 ? 0.6 : 0.25, total - at[i], kSoft);
    t.attack = 0.012;
    t.release = 0.2;
    if (i == 3) {
      t.vibratoHz = 5;
      t.vibratoCents = 12;
    }
    AddTone(b, t);
  }
  for (int note : {A3, E4}) {
    Tone pad = Struck(0.70, note, 0.3, 0.7, total - 0.70, kSoft);
    pad.attack = 0.05;
    pad.release = 0.25;
    AddTone(b, pad);
  }
  return FinishEffect("Lose", std::move(b), -1);
}

eng::AudioClipPtr MakeRevive() {
  const double total = 1.1;
  Buffer b(1, total, false);
  const int rise[5] = {G4, A4, C5, D5, E5};
  for (int i = 0; i < 5; ++i) AddTone(b, Struck(0.06 * i, rise[i], 0.6, 0.15, total - 0.06 * i, kPluck));
  for (int note : {E5, A5, C6}) {
    Tone t = Struck(0.32, note, 0.5, 0.45, total - 0.32);
    t.vibratoHz = 6;
    t.vibratoCents = 8;
    t.release = 0.2;
    AddTone(b, t);
  }
  return FinishEffect("Revive", std::move(b));
}

eng::AudioClipPtr MakeGetReward() {
  const double total = 0.8;
  Buffer b(1, total, false);
  AddTone(b, Struck(0, G5, 1.0, 0.12, total));
  AddTone(b, Struck(0.08, C6, 1.0, 0.3, total - 0.08));
  AddTone(b, Struck(0.16, E6, 0.45, 0.15, total - 0.16));
  AddTone(b, Struck(0.22, G6, 0.45, 0.15, total - 0.22));
  AddTone(b, Struck(0.28, A6, 0.3, 0.2, total - 0.28));
  return FinishEffect("GetReward", std::move(b));
}

eng::AudioClipPtr MakeFirework() {
  const double total = 1.5;
  Buffer b(1, total, false);
  Tone pop;
  pop.hz = Hz(C5);
  pop.glideTo = Hz(C3);
  pop.glideTime = 0.05;
  pop.attack = 0.002;
  pop.decay = 0.05;
  pop.release = 0.05;
  pop.length = 0.2;
  AddTone(b, pop);
  const int sparkle[5] = {C6, D6, E6, G6, A6};
  Lcg rng{20240611u};
  for (int i = 0; i < 9; ++i) {
    double start = 0.12 + 0.88 * rng.Next();
    int note = sparkle[static_cast<int>(rng.Next() * 5) % 5];
    double amp = 0.25 + 0.2 * rng.Next();
    AddTone(b, Struck(start, note, amp, 0.1, std::min(0.35, total - start)));
  }
  return FinishEffect("Firework", std::move(b), -1);
}

eng::AudioClipPtr MakeBackgroundMusic() {
  const size_t beatFrames = static_cast<size_t>(SoundSynth::kSampleRate) * 60 / kMusicBpm;
  const double beat = static_cast<double>(beatFrames) / kRate;
  static_assert(kMusicBars % 4 == 0, "the chord cycle is four bars long");
  const size_t frames = beatFrames * 4 * kMusicBars;
  Buffer mix(2, frames, true);
  // The chords repeat every four bars, so they are rendered once into a circular four-bar cycle and
  // laid three times along the loop; only the tune differs from cycle to cycle.
  const size_t cycleFrames = beatFrames * 4 * 4;
  Buffer chordCycle(2, cycleFrames, true);

  // One chord per bar, the cycle of four played three times: C, Am, Dsus4, G6 (pentatonic tones only).
  struct Chord {
    std::array<int, 3> pad;
    std::array<int, 2> bass;
  };
  const std::array<Chord, 4> chords = {{
      {{C4, E4, G4}, {C3, G3}},
      {{C4, E4, A4}, {A2, E3}},
      {{D4, G4, A4}, {D3, A3}},
      {{D4, E4, G4}, {G2, D3}},
  }};
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& chord = chords[static_cast<size_t>(bar)];
    const double barStart = bar * 4 * beat;
    for (int note : chord.pad) {
      // Each pad note twice, slightly detuned left and right, for a soft, wide chorus.
      for (int side = 0; side < 2; ++side) {
        Tone pad;
        pad.start = barStart - 0.15;
        pad.length = 4 * beat + 0.9;
        pad.hz = Hz(note + (side == 0 ? -0.03 : 0.03));
        pad.amp = 0.2;
        pad.attack = 0.6;
        pad.decay = 0;
        pad.release = 0.9;
        pad.vibratoHz = 0.3 + 0.07 * side;
        pad.vibratoCents = 4;
        pad.pan = side == 0 ? -0.6 : 0.6;
        pad.timbre = kPad;
        AddTone(chordCycle, pad);
      }
    }
    for (int i = 0; i < 2; ++i) {
      Tone bass;
      bass.start = barStart + 2 * i * beat;
      bass.length = 1.9 * beat;
      bass.hz = Hz(chord.bass[static_cast<size_t>(i)]);
      bass.amp = 0.55;
      bass.attack = 0.02;
      bass.decay = 0.7;
      bass.release = 0.15;
      bass.timbre = {{1, 1, 1}, {2, 0.3, 1.5}, {3, 0.1, 2}};
      AddTone(chordCycle, bass);
    }
  }
  for (size_t start = 0; start < mix.data.size(); start += chordCycle.data.size())
    std::copy(chordCycle.data.begin(), chordCycle.data.end(), mix.data.begin() + static_cast<long>(start));
  std::vector<float>().swap(chordCycle.data);  // done with it: keep the peak of memory low

  // The tune, in beats from the start of the loop: two similar phrases and an answering one.
  struct MelodyNote {
    double at;
    int note;
    double beats;
  };
  static const MelodyNote kTune[] = {
      // bars 1-4
      {0, E5, 1}, {1, G5, 1}, {2, A5, 0.5}, {2.5, G5, 0.5}, {3, E5, 1},
      {4, C5, 1.5}, {5.5, D5, 0.5}, {6, E5, 2},
      {8, D5, 1}, {9, E5, 0.5}, {9.5, G5, 0.5}, {10, A5, 1.5}, {11.5, G5, 0.5},
      {12, D5, 2}, {14, E5, 1},
      // bars 5-8
      {16, E5, 1}, {17, G5, 1}, {18, A5, 0.5}, {18.5, C6, 0.5}, {19, A5, 1},
      {20, G5, 1.5}, {21.5, E5, 0.5}, {22, C5, 2},
      {24, D5, 1}, {25, E5, 0.5}, {25.5, G5, 0.5}, {26, A5, 1}, {27, G5, 1},
      {28, E5, 1}, {29, D5, 1}, {30, C5, 2},
      // bars 9-12
      {32, G5, 2}, {34, E5, 1}, {35, D5, 1},
      {36, C5, 2}, {38, A4, 1}, {39, C5, 1},
      {40, D5, 1.5}, {41.5, E5, 0.5}, {42, G5, 2},
      {44, A5, 1}, {45, G5, 1}, {46, D5, 2},
  };
  // The tune goes straight into the mix; the echo reads its mono sum, kept apart (half the memory of a
  // stereo copy).
  Buffer tune(1, frames, true);
  int index = 0;
  for (const MelodyNote& m : kTune) {
    Tone t;
    t.start = m.at * beat;
    t.length = m.beats * beat + 0.5;
    t.hz = Hz(m.note);
    t.amp = 0.5;
    t.attack = 0.006;
    t.decay = 0.5;
    t.release = 0.3;
    t.pan = (index++ % 2 == 0) ? -0.25 : 0.25;
    t.timbre = kPluck;
    AddTone(mix, t);
    // The same note as (left + right) / 2 of its panned stereo.
    const double angle = (t.pan + 1) * kPi / 4;
    t.amp *= 0.5 * (std::cos(angle) + std::sin(angle));
    AddTone(tune, t);
  }

  // Ping-pong echo of the tune, three quarters of a beat apart, read circularly like everything else.
  const size_t delay = static_cast<size_t>(std::lround(0.75 * beat * kRate));
  const double tapGain[4] = {0.32, 0.18, 0.1, 0.055};
  float* out = mix.data.data();
  const float* mono = tune.data.data();
  for (size_t k = 0; k < 4; ++k) {
    const size_t shift = delay * (k + 1) % frames;
    const size_t side = k % 2 == 0 ? 1 : 0;
    for (size_t i = 0; i < frames; ++i) {
      size_t from = i >= shift ? i - shift : i + frames - shift;
      out[i * 2 + side] += static_cast<float>(tapGain[k] * mono[from]);
    }
  }
  std::vector<float>().swap(tune.data);

  // A loop may drop its DC by subtracting the mean: the signal is periodic, so no step appears.
  for (int ch = 0; ch < 2; ++ch) {
    double sum = 0;
    for (size_t i = 0; i < frames; ++i) sum += mix.At(i, ch);
    const double mean = sum / frames;
    for (size_t i = 0; i < frames; ++i) mix.data[i * 2 + static_cast<size_t>(ch)] -= static_cast<float>(mean);
  }
  const double rms = std::sqrt(std::accumulate(mix.data.begin(), mix.data.end(), 0.0,
                                               [](double acc, float v) { return acc + double{v} * v; }) /
                               static_cast<double>(mix.data.size()));
  const double peak = Peak(mix);
  double gain = rms > 0 ? std::pow(10.0, kMusicLoudnessDb / 20.0) / rms : 1.0;
  if (peak > 0) gain = std::min(gain, kMusicPeak / peak);
  return ToClip("BackgroundMusic", mix, gain);
}

Levels Measure(const eng::AudioClip& clip) {
  Levels l;
  const auto& s = clip.samples();
  if (s.empty()) return l;
  double sum = 0, sq = 0;
  for (int16_t v : s) {
    double x = v / 32768.0;
    l.peak = std::max(l.peak, std::abs(x));
    sum += x;
    sq += x * x;
  }
  l.mean = sum / s.size();
  l.rms = std::sqrt(sq / s.size());
  Buffer b(clip.channels(), clip.frameCount(), false);
  for (size_t i = 0; i < s.size(); ++i) b.data[i] = static_cast<float>(s[i] / 32768.0);
  l.loudestWindowRms = LoudestWindowRms(FramePower(b), b.frames);
  return l;
}

}  // namespace SoundSynth

std::vector<eng::AudioClipPtr> SoundSynth::MakeAll() {
  std::vector<eng::AudioClipPtr> all{MakeSnakeMove()};
  for (int v = 0; v < 3; ++v) all.push_back(MakeSnakeCollision(v));
  for (int v = 0; v < 3; ++v) all.push_back(MakeSnakeEscape(v));
  for (auto make : {MakeSnakeHint, MakeWin, MakeLose, MakeRevive, MakeGetReward, MakeFirework, MakeButtonClick,
                    MakeBackgroundMusic})
    all.push_back(make());
  return all;
}
