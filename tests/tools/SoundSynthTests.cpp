// The sound synthesiser that writes Resources/Sounds (its clips checked as data: levels, DC, clean
// starts and ends, the music's seamless loop), and the shipped files checked against it: decoded by the
// mixer as the game plays them, each has the synthesised clip's length, level and waveform, so a change
// to the synthesiser without the files written again fails here.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../TestSupport.h"
#include "Scripts/SoundManager.h"
#include "engine/audio/AudioClip.h"
#include "tools/sounds/SoundSynth.h"

using namespace eng;

namespace {

// Made once for the whole file (about a quarter of a second).
const std::vector<AudioClipPtr>& Synthesised() {
  static const std::vector<AudioClipPtr> clips = SoundSynth::MakeAll();
  return clips;
}
bool IsMusic(const AudioClip& clip) { return clip.name() == "BackgroundMusic"; }

double Db(double x) { return 20 * std::log10(x); }

TEST(SoundSynth, EveryClipStaysUnderFullScaleWithoutDcAndEffectsStartAndEndInSilence) {
  for (const AudioClipPtr& clip : Synthesised()) {
    SCOPED_TRACE(clip->name());
    ASSERT_FALSE(clip->empty());
    EXPECT_EQ(clip->sampleRate(), 44100);
    SoundSynth::Levels l = SoundSynth::Measure(*clip);
    EXPECT_LT(l.peak, 0.89);  // at least 1 dB of headroom
    EXPECT_GT(l.peak, 0.1);   // and not near silence either
    EXPECT_LT(std::abs(l.mean), 1e-4);
    if (IsMusic(*clip)) continue;
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_LE(l.peak, SoundSynth::kEffectPeak + 1.0 / 32768);
    const auto& s = clip->samples();
    // A clip that begins or ends away from zero clicks.
    EXPECT_LE(std::abs(s.front()), 8);
    EXPECT_LE(std::abs(s.back()), 8);
  }
}

TEST(SoundSynth, EffectsShareOneLoudnessAndTheMusicSitsWellUnderThem) {
  double quietestEffect = 0;
  for (const AudioClipPtr& clip : Synthesised()) {
    if (IsMusic(*clip)) continue;
    SCOPED_TRACE(clip->name());
    double loud = Db(SoundSynth::Measure(*clip).loudestWindowRms);
    EXPECT_NEAR(loud, SoundSynth::kEffectLoudnessDb - 2, 3.0);
    quietestEffect = quietestEffect == 0 ? loud : std::min(quietestEffect, loud);
  }
  SoundSynth::Levels music = SoundSynth::Measure(*Synthesised().back());
  EXPECT_NEAR(Db(music.rms), SoundSynth::kMusicLoudnessDb, 0.5);
  // Played at half volume, the music's loudest moments stay under the quietest effect.
  EXPECT_LT(Db(music.loudestWindowRms * SoundManager::kMusicVolume), quietestEffect - 3);
}

TEST(SoundSynth, MusicIsALongStereoLoopWhoseEndsJoinWithoutAJump) {
  const AudioClip& music = *Synthesised().back();
  EXPECT_GE(music.length(), 30.0f);
  ASSERT_EQ(music.channels(), 2);
  const auto& s = music.samples();
  const size_t n = music.frameCount();
  for (size_t ch = 0; ch < 2; ++ch) {
    auto at = [&](size_t i) { return static_cast<double>(s[i * 2 + ch]); };
    double maxStep = 0, maxBend = 0;
    for (size_t i = 1; i + 1 < n; ++i) {
      maxStep = std::max(maxStep, std::abs(at(i) - at(i - 1)));
      maxBend = std::max(maxBend, std::abs(at(i + 1) - 2 * at(i) + at(i - 1)));
    }
    // Across the join the wave moves (and bends) no more than it does anywhere inside the loop.
    const double joinStep = std::abs(at(0) - at(n - 1));
    const double joinBend = std::max(std::abs(at(0) - 2 * at(n - 1) + at(n - 2)), std::abs(at(1) - 2 * at(0) + at(n - 1)));
    EXPECT_LE(joinStep, maxStep) << "channel " << ch;
    EXPECT_LE(joinBend, maxBend) << "channel " << ch;
    EXPECT_LT(joinStep, 0.01 * 32768) << "channel " << ch;
    // The join is not simply silence: the music really runs through it.
    double around = 0;
    for (size_t i = n - 2205; i < n; ++i) around = std::max(around, std::abs(at(i)));
    EXPECT_GT(around, 0.02 * 32768) << "channel " << ch;
  }
}

TEST(SoundSynth, BuildingTwiceGivesTheSameSamples) {
  EXPECT_EQ(SoundSynth::MakeFirework()->samples(), SoundSynth::MakeFirework()->samples());
  EXPECT_EQ(SoundSynth::MakeSnakeEscape(1)->samples(), SoundSynth::MakeSnakeEscape(1)->samples());
  EXPECT_NE(SoundSynth::MakeSnakeEscape(0)->samples(), SoundSynth::MakeSnakeEscape(2)->samples());
}


// What the game plays: every shipped file, through the mixer's own decoder into the device format
// (44.1 kHz stereo, 16 bit; a mono effect comes out on both channels), against the synthesiser's clip.
TEST(SoundFiles, EveryShippedFileDecodesToTheSynthesisedClip) {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (!driver || std::string(driver) != "dummy") GTEST_SKIP() << "needs SDL_AUDIODRIVER=dummy";
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
  for (const AudioClipPtr& made : Synthesised()) {
    SCOPED_TRACE(made->name());
    const std::string path = testsupport::SourceDir() + "/Resources/Sounds/" + made->name() + ".ogg";
    std::string error;
    AudioClipPtr header = AudioClip::FromFile(made->name(), path, &error);
    ASSERT_NE(header, nullptr) << error;
    EXPECT_EQ(header->sampleRate(), made->sampleRate());
    EXPECT_EQ(header->channels(), made->channels());
    EXPECT_EQ(header->frameCount(), made->frameCount());

    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    ASSERT_NE(chunk, nullptr) << Mix_GetError();
    const auto* pcm = reinterpret_cast<const int16_t*>(chunk->abuf);
    const size_t frames = chunk->alen / 4;
    EXPECT_EQ(frames, made->frameCount()) << "the same length to the sample";
    const size_t n = std::min(frames, made->frameCount());
    const size_t ch = static_cast<size_t>(made->channels());
    double signal = 0, fileSignal = 0, residue = 0, peakMade = 0, peakFile = 0;
    for (size_t i = 0; i < n; ++i)
      for (size_t c = 0; c < 2; ++c) {
        const double a = made->samples()[i * ch + (ch == 2 ? c : 0)] / 32768.0;
        const double b = pcm[i * 2 + c] / 32768.0;
        signal += a * a;
        fileSignal += b * b;
        residue += (a - b) * (a - b);
        peakMade = std::max(peakMade, std::abs(a));
        peakFile = std::max(peakFile, std::abs(b));
      }
    Mix_FreeChunk(chunk);
    // Level: the whole clip's RMS within half a decibel, the peak within one and a half.
    EXPECT_NEAR(10 * std::log10(fileSignal / signal), 0.0, 0.5);
    EXPECT_NEAR(20 * std::log10(peakFile), 20 * std::log10(peakMade), 1.5);
    // Notes and timing: what the codec leaves out stays well under the sound (a different note, an
    // echo out of place or a shifted start would leave a residue as loud as the clip).
    EXPECT_LT(10 * std::log10(residue / signal), -15.0);
  }
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace
