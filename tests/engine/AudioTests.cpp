// Audio clips, sources and the mixer service (on SDL's dummy driver, its disk driver, or with no device
// at all), and the haptics service.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../TestSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/services/Haptics.h"

using namespace eng;
using testsupport::EngineTest;

namespace {

// A quiet sine clip of the given length.
AudioClipPtr ToneClip(const std::string& name, float seconds, int channels = 1) {
  // The float product is cut down to whole frames, so 0.1 s at 44100 Hz gives 4410 frames, and a
  // length shorter than one frame gives an empty clip.
  const int rate = 44100;
  const size_t frames = static_cast<size_t>(seconds * rate);
  // Samples are interleaved: the value for frame i and channel c sits at i * channels + c, so the
  // stereo vector holds twice as many values as there are frames. Each channel gets the same 440
  // Hz wave, with a peak of 3000 out of 32767.
  std::vector<int16_t> pcm(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      pcm[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
          static_cast<int16_t>(3000 * std::sin(2 * 3.14159265 * 440 * static_cast<double>(i) / rate));
  return std::make_shared<AudioClip>(name, rate, channels, std::move(pcm));
}

// Mixer channels currently playing, with their volumes.
std::vector<int> PlayingChannelVolumes() {
  // Volumes come out in channel order, not in the order the voices were started. Passing -1 to
  // Mix_Volume reads the volume without changing it. A paused or silent channel still counts as
  // playing, which lets the tests tell muted voices (zeros in the list) from stopped ones (missing
  // from it).
  std::vector<int> out;
  for (int ch = 0; ch < AudioService::kMixerChannels; ++ch)
    if (Mix_Playing(ch)) out.push_back(Mix_Volume(ch, -1));
  return out;
}

class AudioTest : public EngineTest {
 protected:
  AudioSource* MakeSource(const std::string& objectName = "Speaker") {
    GameObject* go = engine().tree().CreateGameObject(objectName);
    return go->AddComponent<AudioSource>();
  }
  AudioService& audio() { return engine().services().Get<AudioService>(); }
};

// ---------------------------------------------------------------- clips

TEST(AudioClip, WavBytesLoadBackThroughSdlWithTheSameFormatAndSamples) {
  // Mono and stereo both go through the round trip, so a channel count or block size written
  // wrongly in the header would show in at least one of them.
  for (int channels : {1, 2}) {
    AudioClipPtr clip = ToneClip("t", 0.1f, channels);
    std::vector<uint8_t> wav = clip->ToWav();
    SDL_AudioSpec spec;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    // SDL reads straight from the memory of wav without copying it first, so the vector has to
    // outlive this call. The 1 tells SDL to close the stream itself, whether the load succeeds or
    // not.
    ASSERT_NE(SDL_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1, &spec, &buf, &len),
              nullptr)
        << SDL_GetError();
    EXPECT_EQ(spec.freq, 44100);
    EXPECT_EQ(spec.channels, channels);
    EXPECT_EQ(spec.format, AUDIO_S16LSB);
    // samples() counts 16-bit values over all channels while len counts bytes, hence the factor of
    // 2: 0.1 s of mono is 4410 samples and 8820 bytes. This has to be an ASSERT, since the memcmp
    // below reads len bytes from both buffers.
    ASSERT_EQ(len, clip->samples().size() * 2);
    EXPECT_EQ(std::memcmp(buf, clip->samples().data(), len), 0);
    SDL_FreeWAV(buf);
  }
}

TEST(AudioClip, FramesLengthAndBadFormats) {
  std::vector<int16_t> five(5, 100);
  // Five values in stereo make two whole frames, so four samples remain, and 2 frames / 1000 Hz
  // gives the 0.002 s checked below.
  AudioClip stereo("s", 1000, 2, five);  // a trailing half frame is dropped
  EXPECT_EQ(stereo.frameCount(), 2u);
  EXPECT_EQ(stereo.samples().size(), 4u);
  EXPECT_FLOAT_EQ(stereo.length(), 0.002f);
  // A rate of zero or below, or a channel count other than 1 or 2, leaves the clip empty even
  // though samples were passed in. Its length is then exactly zero, never a division by a bad
  // rate.
  for (auto [rate, channels] : std::vector<std::pair<int, int>>{{0, 1}, {44100, 0}, {44100, 3}, {-5, 2}}) {
    AudioClip bad("bad", rate, channels, five);
    EXPECT_TRUE(bad.empty()) << rate << " Hz, " << channels << " channels";
    EXPECT_EQ(bad.length(), 0.0f);
  }
  // Ids tell clips apart even when the format matches and neither has any samples.
  EXPECT_NE(AudioClip("a", 44100, 1, {}).id(), AudioClip("b", 44100, 1, {}).id());
}

// A file clip knows its format and length from the header alone; anything else is refused with a reason.
TEST(AudioClip, FileClipsReadTheirFormatFromTheHeaderAndRefuseWhatIsNotASound) {
  testsupport::TempDir dir;
  const std::string wav = (dir.path() / "tone.wav").string();
  ASSERT_TRUE(ToneClip("t", 0.25f, 2)->SaveWav(wav));
  AudioClipPtr clip = AudioClip::FromFile("Tone", wav);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name(), "Tone");
  EXPECT_EQ(clip->path(), wav);
  EXPECT_EQ(clip->sampleRate(), 44100);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frameCount(), 11025u);
  EXPECT_TRUE(clip->samples().empty());

  std::vector<uint8_t> good = ToneClip("t", 0.01f)->ToWav();
  std::vector<uint8_t> eightBit = good;
  eightBit[34] = 8;  // bits per sample
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"text", {'h', 'e', 'l', 'l', 'o', '!'}, "neither a WAV nor an Ogg file"},
      {"other RIFF", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a WAV file"},
      {"short", {'R', 'I'}, "too short"},
      {"headerless", std::vector<uint8_t>(good.begin(), good.begin() + 36), "no format or data chunk"},
      {"8-bit", eightBit, "not 16-bit PCM"},
      {"ogg without vorbis", {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 30}, "not a Vorbis stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir.path() / (std::string(c.name) + ".snd")).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    std::string error;
    EXPECT_EQ(AudioClip::FromFile("x", path, &error), nullptr);
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  EXPECT_EQ(AudioClip::FromFile("x", (dir.path() / "absent.ogg").string(), &error), nullptr);
  EXPECT_EQ(error, "cannot be opened");
}

// ---------------------------------------------------------------- sources and the play log

TEST_F(AudioTest, DummyDriverOpensTheDeviceAndVoicesReachMixerChannels) {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  // The channel checks below depend on a device that opens without sound hardware, so the test
  // runs just when the environment has chosen SDL's dummy driver.
  if (!driver || std::string(driver) != "dummy") GTEST_SKIP() << "needs SDL_AUDIODRIVER=dummy";
  AudioSource* src = MakeSource();
  ASSERT_TRUE(audio().deviceOpen()) << audio().deviceError();
  // The source's volume and the scale given to each one-shot are multiplied, then mapped to
  // SDL_mixer's range of 0 to 128.
  src->SetVolume(0.5f);
  src->PlayOneShot(ToneClip("a", 1), 1.0f);
  src->PlayOneShot(ToneClip("b", 1), 0.5f);
  std::vector<int> volumes = PlayingChannelVolumes();
  // Asserting the size first keeps the two index reads below in range. Both clips last a second,
  // and they are expected on channels in the order they were played.
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_EQ(volumes[0], 64);  // 0.5 of MIX_MAX_VOLUME
  EXPECT_EQ(volumes[1], 32);  // 0.5 * 0.5
  // Mute silences the channels without stopping them; unmute brings the volumes back.
  src->SetMute(true);
  // Two zeros, not an empty list, show that both channels still run while muted.
  EXPECT_EQ(PlayingChannelVolumes(), (std::vector<int>{0, 0}));
  src->SetMute(false);
  EXPECT_EQ(PlayingChannelVolumes(), (std::vector<int>{64, 32}));
  src->Stop();
  EXPECT_TRUE(PlayingChannelVolumes().empty());
  EXPECT_FALSE(log_.HasContaining(Log::Level::Warning, "Audio device unavailable"));
}

// On the dummy driver nothing is heard, so a file clip is never read: its voice runs on the clock and
// in the log alone (here the file is gone before the play, and nothing notices).
TEST_F(AudioTest, FileClipsAreNotDecodedOnTheDummyDriver) {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (!driver || std::string(driver) != "dummy") GTEST_SKIP() << "needs SDL_AUDIODRIVER=dummy";
  ASSERT_TRUE(audio().deviceOpen()) << audio().deviceError();
  testsupport::TempDir dir;
  const std::string wav = (dir.path() / "tone.wav").string();
  ASSERT_TRUE(ToneClip("t", 0.5f)->SaveWav(wav));
  AudioClipPtr clip = AudioClip::FromFile("Tone", wav);
  ASSERT_NE(clip, nullptr);
  std::filesystem::remove(wav);
  AudioSource* src = MakeSource();
  src->PlayOneShot(clip);
  EXPECT_EQ(audio().activeVoiceCount(), 1);
  EXPECT_TRUE(PlayingChannelVolumes().empty());
  ASSERT_EQ(audio().playLog().size(), 1u);
  EXPECT_EQ(audio().playLog()[0].clip, "Tone");
  engine().StepFrames(40);  // 0.67 s: the voice has ended on the clock
  EXPECT_EQ(audio().activeVoiceCount(), 0);
  EXPECT_FALSE(log_.HasContaining(Log::Level::Warning, "could not be loaded"));
}

// A clip already in the device's format (the music: stereo at the device rate) is played from its
// own samples rather than from a converted copy; the chunk then keeps the clip alive for as long as a
// mixer channel may still read it, even after the voice has ended on the engine clock. Other clips
// (mono sound effects) are converted into chunks of the mixer's own.
TEST_F(AudioTest, ClipsInTheDeviceFormatPlayFromTheirOwnSamplesWhichOutliveEveryChannelReadingThem) {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (!driver || std::string(driver) != "dummy") GTEST_SKIP() << "needs SDL_AUDIODRIVER=dummy";
  ASSERT_TRUE(audio().deviceOpen()) << audio().deviceError();
  int rate = 0, channels = 0;
  Uint16 format = 0;
  // Mix_QuerySpec returns 0 when no device is open. Rate and sample format are asserted because
  // the borrowing case needs them to match ToneClip's output; the channel count is left open and
  // used below to work out which clip should be borrowed.
  ASSERT_NE(Mix_QuerySpec(&rate, &format, &channels), 0);
  ASSERT_EQ(rate, 44100);
  ASSERT_EQ(format, AUDIO_S16SYS);
  AudioSource* src = MakeSource();
  auto playingChannel = [] {  // the test's only voice
    for (int ch = 0; ch < AudioService::kMixerChannels; ++ch)
      if (Mix_Playing(ch)) return ch;
    return -1;
  };
  for (int clipChannels : {1, 2}) {
    SCOPED_TRACE(clipChannels);
    AudioClipPtr clip = ToneClip("Tone", 0.25f, clipChannels);
    // The weak pointer watches the clip's lifetime without prolonging it, so after the test drops
    // its own reference, expired() tells whether the engine still holds one.
    std::weak_ptr<const AudioClip> watch = clip;
    src->PlayOneShot(clip);
    const int ch = playingChannel();
    ASSERT_EQ(audio().activeVoiceCount(), 1);
    ASSERT_GE(ch, 0);
    // Equal addresses mean the mixer chunk points into the clip's own sample buffer; a converted
    // chunk has a buffer of its own somewhere else.
    const bool borrowed = Mix_GetChunk(ch)->abuf == reinterpret_cast<const Uint8*>(clip->samples().data());
    EXPECT_EQ(borrowed, clipChannels == channels);
    // The channel is held (paused) past the clip's end on the engine clock, then let go.
    Mix_Pause(ch);
    // From here on the engine alone can keep the clip alive. The 30 frames that follow are 0.5 s,
    // twice the clip's 0.25 s, so the voice ends on the engine clock while the paused channel has
    // not finished reading.
    clip.reset();
    Step(30);
    EXPECT_EQ(audio().activeVoiceCount(), 0);
    // SDL_mixer reports a paused channel as playing, which is what makes the pause a way to hold
    // the chunk in use.
    ASSERT_TRUE(Mix_Playing(ch));
    if (borrowed) {
      EXPECT_FALSE(watch.expired()) << "the channel still reads the clip's samples";
    } else {
      EXPECT_TRUE(watch.expired()) << "the converted chunk needs nothing of the clip";
    }
    Mix_HaltChannel(ch);
    // One frame after the halt is enough for the last hold on the clip to be dropped. For the
    // converted chunk the clip was already gone, so the check below passes for both kinds.
    Step();
    EXPECT_TRUE(watch.expired());
  }
}

TEST_F(AudioTest, PlayLogRecordsClipSourceVolumeMuteAndKind) {
  AudioSource* music = MakeSource("Music");
  AudioSource* sfx = MakeSource("Effects");
  // The music source is given settings that differ from a plain one-shot in volume, mute and loop,
  // so a field taken from the wrong source or a default would show up in the records.
  music->SetClip(ToneClip("Loop", 2));
  music->SetLoop(true);
  music->SetVolume(0.5f);
  music->SetMute(true);
  music->Play();
  sfx->PlayOneShot(ToneClip("Boom", 0.2f), 0.8f);
  sfx->PlayOneShot(nullptr, 1.0f);  // nothing to play: no record

  const auto& playLog = audio().playLog();
  ASSERT_EQ(playLog.size(), 2u);
  EXPECT_EQ(playLog[0].clip, "Loop");
  EXPECT_EQ(playLog[0].source.get(), music);
  EXPECT_EQ(playLog[0].objectName, "Music");
  // The record keeps the volume that was set, 0.5, and notes the mute separately, so a muted play
  // is not logged as a play at volume zero.
  EXPECT_FLOAT_EQ(playLog[0].volume, 0.5f);
  EXPECT_TRUE(playLog[0].muted);
  EXPECT_FALSE(playLog[0].oneShot);
  EXPECT_TRUE(playLog[0].loop);
  EXPECT_EQ(playLog[1].clip, "Boom");
  EXPECT_EQ(playLog[1].source.get(), sfx);
  // The effects source was never given a volume of its own, so the 0.8 is the one-shot's scale
  // unchanged.
  EXPECT_FLOAT_EQ(playLog[1].volume, 0.8f);
  EXPECT_FALSE(playLog[1].muted);
  EXPECT_TRUE(playLog[1].oneShot);
}

TEST_F(AudioTest, OneShotsOverlapAndEndWithTheirClipWhileTheMainVoiceGoesOn) {
  AudioSource* src = MakeSource();
  // Timeline in seconds: Main runs 0 to 10, the first Short 0 to 0.25, the second Short 0.1 to
  // 0.35 and Long 0.1 to 1.1. The counts below are taken at 0.1, 0.3, 0.45 and 1.45, away from
  // these ends, so rounding in the frame times cannot change them.
  src->SetClip(ToneClip("Main", 10));
  src->Play();
  AudioClipPtr shortClip = ToneClip("Short", 0.25f);
  src->PlayOneShot(shortClip);
  Step(6);  // 0.1 s
  src->PlayOneShot(shortClip);
  src->PlayOneShot(ToneClip("Long", 1));
  EXPECT_EQ(audio().VoiceCount(*src), 4);
  Step(12);  // 0.3 s: the first short one is over, the second not yet
  EXPECT_EQ(audio().VoiceCount(*src), 3);
  Step(9);  // 0.45 s
  EXPECT_EQ(audio().VoiceCount(*src), 2);
  Step(60);
  EXPECT_EQ(audio().VoiceCount(*src), 1);
  EXPECT_TRUE(src->isPlaying());
  // The steps add up to 6 + 12 + 9 + 60 = 87 frames, or 1.45 s. time() follows the main voice and
  // is not disturbed by the one-shots.
  EXPECT_NEAR(src->time(), 87 / 60.0f, 1e-3f);
}

TEST_F(AudioTest, MutedVoiceKeepsRunningPauseHoldsItPlayRestartsIt) {
  AudioSource* src = MakeSource();
  src->SetClip(ToneClip("Loop", 1));
  src->SetLoop(true);
  src->Play();
  Step(30);
  EXPECT_NEAR(src->time(), 0.5f, 1e-3f);
  src->SetMute(true);
  Step(15);
  EXPECT_TRUE(src->isPlaying());
  // The position moves on while muted: 45 frames at 60 per second are 0.75 s. Unmuting therefore
  // does not pick up from where the mute began.
  EXPECT_NEAR(src->time(), 0.75f, 1e-3f);
  src->SetMute(false);
  Step(30);  // wraps round the 1 s loop
  // 75 frames are 1.25 s, which on a 1 s loop reads as 0.25.
  EXPECT_NEAR(src->time(), 0.25f, 1e-3f);
  src->Pause();
  Step(30);
  EXPECT_FALSE(src->isPlaying());
  EXPECT_TRUE(src->isPaused());
  // Another 30 frames leave the position where it was, so paused time is not counted; after
  // UnPause, 6 frames bring it from 0.25 to 0.35.
  EXPECT_NEAR(src->time(), 0.25f, 1e-3f);
  src->UnPause();
  Step(6);
  EXPECT_NEAR(src->time(), 0.35f, 1e-3f);
  src->Play();
  EXPECT_EQ(src->time(), 0.0f);
  // Play on a source that is already playing replaces its main voice instead of adding a second
  // one, unlike PlayOneShot.
  EXPECT_EQ(audio().VoiceCount(*src), 1);
  EXPECT_EQ(audio().playLog().size(), 2u);  // mute, pause and resume are not plays
}

TEST_F(AudioTest, NonLoopingMainVoiceEndsAndSourcesWithoutClipOrVolumeOutOfRangeBehave) {
  AudioSource* src = MakeSource();
  src->Play();  // no clip
  EXPECT_FALSE(src->isPlaying());
  EXPECT_TRUE(audio().playLog().empty());
  src->SetVolume(3.0f);
  // Volumes are clamped to the range 0 to 1, so 3 becomes 1 and -1 becomes 0. The volume is put
  // back to 1 before the clip is played.
  EXPECT_EQ(src->volume(), 1.0f);
  src->SetVolume(-1.0f);
  EXPECT_EQ(src->volume(), 0.0f);
  src->SetVolume(1.0f);
  src->SetClip(ToneClip("Once", 0.5f));
  src->Play();
  // 20 frames are 0.33 s of a 0.5 s clip, so it still plays; 40 frames are 0.67 s, past the end. A
  // finished voice leaves time() at zero and not at the clip's length.
  Step(20);
  EXPECT_TRUE(src->isPlaying());
  Step(20);
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(src->time(), 0.0f);
}

TEST_F(AudioTest, DestroyingTheSourceStopsItsVoices) {
  AudioSource* src = MakeSource();
  src->SetClip(ToneClip("Loop", 1));
  src->SetLoop(true);
  src->Play();
  src->PlayOneShot(ToneClip("Shot", 2));
  ASSERT_EQ(audio().activeVoiceCount(), 2);
  engine().tree().Destroy(src->gameObject());
  Step();
  EXPECT_EQ(audio().activeVoiceCount(), 0);
  if (audio().deviceOpen()) {
    EXPECT_TRUE(PlayingChannelVolumes().empty());
  }
  ASSERT_EQ(audio().playLog().size(), 2u);
  EXPECT_FALSE(audio().playLog()[0].source);  // the record's source reads null now
}

TEST_F(AudioTest, CopiedSourceTakesTheSettingsButNoVoices) {
  GameObject* tmpl = engine().tree().CreateTemplate("SpeakerTemplate");
  AudioSource* src = tmpl->AddComponent<AudioSource>();
  src->SetClip(ToneClip("Loop", 1));
  src->SetLoop(true);
  src->SetVolume(0.3f);
  src->SetMute(true);
  GameObject* copy = engine().tree().Instantiate(*tmpl);
  auto* c = copy->GetComponent<AudioSource>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->clip(), src->clip());
  EXPECT_TRUE(c->loop());
  EXPECT_FLOAT_EQ(c->volume(), 0.3f);
  EXPECT_TRUE(c->mute());
  EXPECT_FALSE(c->isPlaying());
}

TEST_F(AudioTest, WithoutAnyDeviceEveryPlayIsStillRecordedAndOneWarningIsLogged) {
  // The driver name is read when SDL's audio starts, so changing it has no effect once audio is
  // up.
  if (SDL_WasInit(SDL_INIT_AUDIO)) GTEST_SKIP() << "the audio subsystem is already up in this process";
  const char* old = std::getenv("SDL_AUDIODRIVER");
  // getenv returns a pointer into the environment, which setenv may invalidate, so the value is
  // copied before it is replaced.
  std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  // The source is made and its plays are started while the bad driver name is in force. The
  // variable is put back right afterwards, or removed if it was not set, so later tests in the
  // process see their usual environment.
  AudioSource* src = MakeSource();
  src->SetClip(ToneClip("Loop", 1));
  src->SetLoop(true);
  src->Play();
  src->PlayOneShot(ToneClip("Shot", 0.1f));
  src->PlayOneShot(ToneClip("Shot", 0.1f));
  if (old)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");

  EXPECT_FALSE(audio().deviceOpen());
  EXPECT_FALSE(audio().deviceError().empty());
  EXPECT_EQ(audio().playLog().size(), 3u);
  // Warnings are counted, not just looked for, since three plays without a device must not produce
  // three messages.
  int warnings = 0;
  for (const auto& line : log_.lines())
    if (line.level == Log::Level::Warning && line.text.find("Audio device unavailable") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1);
  // 30 frames are 0.5 s: past both 0.1 s one-shots, and halfway through the looping clip.
  Step(30);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.5f, 1e-3f);
  EXPECT_EQ(audio().VoiceCount(*src), 1);  // the one-shots ended on the engine clock
}

// Where the sound is heard (here SDL's disk driver, which mixes into a file as a sound card would), a
// long looping file clip (the music) plays as the mixer's stream, decoded as it plays rather than
// whole before it starts: volume, mute and pause reach the stream. A second long loop while the stream
// is taken, and a short or in-memory loop, play on channels as before; stopping frees the stream.
TEST_F(AudioTest, ALongLoopingFileClipIsStreamedWhereItIsHeard) {
  if (SDL_WasInit(SDL_INIT_AUDIO)) GTEST_SKIP() << "the audio subsystem is already up in this process";
  testsupport::TempDir dir;
  const std::string out = (dir.path() / "mixed.raw").string();
  const char* old = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  const bool open = audio().deviceOpen();
  unsetenv("SDL_DISKAUDIOFILE");
  if (old)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  if (!open) GTEST_SKIP() << "no disk audio driver in this SDL: " << audio().deviceError();

  AudioClipPtr music = AudioClip::FromFile("Music", testsupport::SourceDir() + "/Resources/Sounds/BackgroundMusic.ogg");
  ASSERT_NE(music, nullptr);
  ASSERT_GE(music->length(), AudioService::kStreamAtLeastSeconds);
  AudioSource* src = MakeSource("Music");
  src->SetClip(music);
  src->SetLoop(true);
  src->SetVolume(0.5f);
  src->Play();
  EXPECT_TRUE(audio().IsMainStreamed(*src));
  EXPECT_TRUE(Mix_PlayingMusic());
  EXPECT_TRUE(PlayingChannelVolumes().empty()) << "no channel holds a decoded copy";
  EXPECT_EQ(Mix_VolumeMusic(-1), 64);
  src->SetMute(true);
  EXPECT_EQ(Mix_VolumeMusic(-1), 0);
  src->SetMute(false);
  EXPECT_EQ(Mix_VolumeMusic(-1), 64);
  src->Pause();
  EXPECT_TRUE(Mix_PausedMusic());
  EXPECT_TRUE(src->isPaused());
  src->UnPause();
  EXPECT_FALSE(Mix_PausedMusic());

  // The stream is taken: the same music on another source, and short or in-memory loops, use channels.
  AudioSource* other = MakeSource("Other");
  other->SetClip(music);
  other->SetLoop(true);
  other->Play();
  EXPECT_FALSE(audio().IsMainStreamed(*other));
  EXPECT_EQ(PlayingChannelVolumes().size(), 1u);
  other->SetClip(ToneClip("Hum", 10));
  other->Play();
  EXPECT_FALSE(audio().IsMainStreamed(*other));
  EXPECT_EQ(PlayingChannelVolumes().size(), 1u);
  other->Stop();

  // It is heard: the mixed output holds the music's samples.
  for (int i = 0; i < 100 && std::filesystem::file_size(out) < 64 * 1024; ++i) {
    Step(1);
    SDL_Delay(10);
  }
  std::vector<char> mixed(std::filesystem::file_size(out));
  ASSERT_FALSE(mixed.empty());
  FILE* f = std::fopen(out.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  mixed.resize(std::fread(mixed.data(), 1, mixed.size(), f));
  std::fclose(f);
  EXPECT_NE(std::count_if(mixed.begin(), mixed.end(), [](char c) { return c != 0; }), 0);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_TRUE(audio().IsMainStreamed(*src));

  src->Stop();
  EXPECT_FALSE(audio().IsMainStreamed(*src));
  EXPECT_FALSE(Mix_PlayingMusic());
  // The stream is free again for the next long loop.
  src->Play();
  EXPECT_TRUE(audio().IsMainStreamed(*src));
  EXPECT_FALSE(log_.HasContaining(Log::Level::Warning, "could not be"));
}

TEST_F(AudioTest, ASecondLiveEngineRunsSilentInsteadOfFightingOverTheDevice) {
  AudioService& first = audio();
  if (!first.deviceOpen()) GTEST_SKIP() << "no device in this environment";
  {
    Engine second;
    AudioService& other = second.services().Get<AudioService>();
    EXPECT_FALSE(other.deviceOpen());
    GameObject* go = second.tree().CreateGameObject("Other");
    go->AddComponent<AudioSource>()->PlayOneShot(ToneClip("x", 0.1f));
    EXPECT_EQ(other.playLog().size(), 1u);
    EXPECT_TRUE(PlayingChannelVolumes().empty());  // nothing reached the first engine's mixer
  }
  EXPECT_TRUE(first.deviceOpen());
}

// ---------------------------------------------------------------- haptics

class HapticsTest : public EngineTest {};

TEST_F(HapticsTest, PulsesAreRecordedWithKindAndTimeAndLogged) {
  Step(30);
  Haptics::MediumImpact();
  Step(30);
  Haptics::HeavyImpact();
  Haptics::Vibrate();
  auto& haptics = engine().services().Get<HapticsService>();
  ASSERT_EQ(haptics.pulses().size(), 3u);
  EXPECT_EQ(haptics.pulses()[0].kind, HapticPreset::MediumImpact);
  EXPECT_NEAR(haptics.pulses()[0].time, 0.5, 1e-6);
  EXPECT_EQ(haptics.pulses()[1].kind, HapticPreset::HeavyImpact);
  EXPECT_NEAR(haptics.pulses()[1].time, 1.0, 1e-6);
  EXPECT_EQ(haptics.pulses()[2].kind, HapticPreset::Vibrate);
  EXPECT_EQ(haptics.Count(HapticPreset::Vibrate), 1);
  EXPECT_TRUE(log_.Has(Log::Level::Info, "Haptic pulse: MediumImpact"));
  EXPECT_TRUE(log_.Has(Log::Level::Info, "Haptic pulse: HeavyImpact"));
  EXPECT_TRUE(log_.Has(Log::Level::Info, "Haptic pulse: Vibrate"));
  haptics.SetRumbleEnabled(true);  // no controller attached: the pulse is still recorded
  Haptics::PlayPreset(HapticPreset::HeavyImpact);
  EXPECT_EQ(haptics.Count(HapticPreset::HeavyImpact), 2);
}

// A device that vibrates (the browser's navigator.vibrate) gets every pulse with its length: short taps
// for the impacts, the heavy one longer than the medium, the plain vibration longest.
TEST_F(HapticsTest, ADeviceVibratorGetsEachPulseWithItsLength) {
  auto& haptics = engine().services().Get<HapticsService>();
  std::vector<std::pair<HapticPreset, int>> buzzed;
  haptics.SetVibrator([&](HapticPreset preset, int ms) { buzzed.emplace_back(preset, ms); });
  Haptics::MediumImpact();
  Haptics::HeavyImpact();
  Haptics::Vibrate();
  ASSERT_EQ(buzzed.size(), 3u);
  EXPECT_EQ(buzzed[0], std::make_pair(HapticPreset::MediumImpact, HapticMilliseconds(HapticPreset::MediumImpact)));
  EXPECT_EQ(buzzed[1].first, HapticPreset::HeavyImpact);
  EXPECT_EQ(buzzed[2].first, HapticPreset::Vibrate);
  EXPECT_GT(buzzed[0].second, 0);
  EXPECT_LT(buzzed[0].second, buzzed[1].second);
  EXPECT_LT(buzzed[1].second, buzzed[2].second);
  EXPECT_LE(buzzed[1].second, 100) << "an impact is a tap, not a buzz";
  haptics.SetVibrator(nullptr);
  Haptics::Vibrate();
  EXPECT_EQ(buzzed.size(), 3u);
  EXPECT_EQ(haptics.Count(HapticPreset::Vibrate), 2) << "without a vibrator the pulse is still recorded";
}

}  // namespace

// Every play used to be kept, so a long run's memory grew with its plays (37 -> 76 MB over 18,500
// auto-played levels). The log keeps the most recent plays; the count keeps every one.
TEST_F(AudioTest, PlayLogKeepsOnlyTheMostRecentPlays) {
  AudioSource* src = MakeSource();
  AudioClipPtr clip = ToneClip("tick", 0.01f);
  // Running five times past the limit makes the log drop old entries repeatedly, and the extra 3
  // keeps the run from ending on an exact multiple of the limit.
  const int plays = static_cast<int>(AudioService::kPlayLogLimit) * 5 + 3;
  for (int i = 0; i < plays; ++i) {
    // Each play carries its index modulo 100 as its volume, so the last record can be matched to
    // the last play: with 203 plays, the last index is 202 and the volume 0.02.
    src->SetVolume(static_cast<float>(i % 100) / 100.0f);
    src->PlayOneShot(clip, 1.0f);
  }
  EXPECT_LE(audio().playLog().size(), AudioService::kPlayLogLimit);
  // The lower bound leaves room for dropping old entries in blocks, while still making sure that
  // at least half a limit of history remains.
  EXPECT_GE(audio().playLog().size(), AudioService::kPlayLogLimit / 2);
  EXPECT_EQ(audio().playCount(), plays);
  // Oldest first, ending with the last play.
  EXPECT_FLOAT_EQ(audio().playLog().back().volume, static_cast<float>((plays - 1) % 100) / 100.0f);
}
