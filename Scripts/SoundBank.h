#pragma once
// The game's sounds, synthesised at load by our own code: soft sine and triangle-like tones with
// short envelopes, every clip in C major pentatonic (C D E G A), effects at one loudness and the
// music loop quieter, calm under the effects. Effects are mono, the music is stereo; 44.1 kHz, 16 bit.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

struct SoundBank {
  eng::AudioClipPtr snakeMove;
  std::vector<eng::AudioClipPtr> snakeCollision;  // three variants
  std::vector<eng::AudioClipPtr> snakeEscape;     // three variants
  eng::AudioClipPtr snakeHint;
  eng::AudioClipPtr win;
  eng::AudioClipPtr lose;
  eng::AudioClipPtr revive;
  eng::AudioClipPtr getReward;
  eng::AudioClipPtr firework;
  eng::AudioClipPtr backgroundMusic;
  eng::AudioClipPtr buttonClick;

  // Every clip, the effects first and the music last.
  std::vector<eng::AudioClipPtr> All() const;
};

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

// Level measures on a clip (all channels together), as fractions of full scale.
struct Levels {
  double peak = 0;           // largest |sample|
  double mean = 0;           // DC offset
  double rms = 0;            // over the whole clip
  double loudestWindowRms = 0;  // RMS of the loudest 50 ms
};
Levels Measure(const eng::AudioClip& clip);
}  // namespace SoundSynth

// Builds every clip (about a quarter of a second: the music is 36 s of stereo). Safe on any thread;
// it allocates about 20 MB while the music is made (single-precision buffers, the echo read from a
// mono copy of the tune) and keeps the 6 MB of finished clips.
SoundBank BuildSoundBank();
// One bank per process, shared; clips are immutable. Every function below is safe on any thread, so a
// loading screen can build the bank on its worker while it draws:
//  - PrepareSoundBank starts building it on a background thread and returns at once (later calls do
//    nothing);
//  - SoundBankReady says whether it is built (never blocks);
//  - DefaultSoundBank returns it, waiting for a build under way, or building it on the calling thread
//    when none was started.
void PrepareSoundBank();
bool SoundBankReady();
const SoundBank& DefaultSoundBank();
