#pragma once
// The game's sound synthesiser: soft sine and triangle-like tones with short envelopes, every clip in
// C major pentatonic (C D E G A), effects at one loudness and the music loop quieter, calm under the
// effects. Effects are mono, the music is stereo; 44.1 kHz, 16 bit.
// It runs offline: tools/sounds/make_sounds writes every clip into Resources/Sounds, which the game
// loads (making them all takes about a quarter of a second of CPU, too much for every start).
#include <vector>

#include "engine/audio/AudioClip.h"

namespace SoundSynth {
constexpr int kSampleRate = 44100;

// Loudness targets. Effects: the loudest 50 ms of each clip sits near kEffectLoudnessDb (RMS, dB
// below full scale) and no sample goes above kEffectPeak, so two effects at once still have headroom.
constexpr double kEffectLoudnessDb = -18.0;
constexpr double kEffectPeak = 0.5;
// The music: RMS over the whole loop, well under the effects (and it plays at half volume besides).
constexpr double kMusicLoudnessDb = -24.0;
constexpr double kMusicPeak = 0.45;

// The background loop: 80 beats per minute, 12 bars of four beats (36 s), an exact whole number of
// samples per beat, rendered circularly so its end runs straight on into its start.
constexpr int kMusicBpm = 80;
constexpr int kMusicBars = 12;

eng::AudioClipPtr MakeButtonClick();
eng::AudioClipPtr MakeSnakeMove();
eng::AudioClipPtr MakeSnakeCollision(int variant);  // 0, 1, 2
eng::AudioClipPtr MakeSnakeEscape(int variant);     // 0, 1, 2
eng::AudioClipPtr MakeSnakeHint();
eng::AudioClipPtr MakeWin();
eng::AudioClipPtr MakeLose();
eng::AudioClipPtr MakeRevive();
eng::AudioClipPtr MakeGetReward();
eng::AudioClipPtr MakeFirework();
eng::AudioClipPtr MakeBackgroundMusic();
// Every clip, named as its file: the effects first, the music last.
std::vector<eng::AudioClipPtr> MakeAll();

// Level measures on a clip (all channels together), as fractions of full scale.
struct Levels {
  double peak = 0;           // largest |sample|
  double mean = 0;           // DC offset
  double rms = 0;            // over the whole clip
  double loudestWindowRms = 0;  // RMS of the loudest 50 ms
};
Levels Measure(const eng::AudioClip& clip);
}  // namespace SoundSynth
