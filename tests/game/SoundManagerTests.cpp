// The sound manager (single instance, sources, switches in the store, effects, music, vibration
// feedback), the scene object that carries the game's clips, and those clips checked as data.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "../TestSupport.h"
#include "Scripts/SoundBank.h"
#include "Scripts/SoundManager.h"
#include "engine/audio/AudioService.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/services/Haptics.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/storage/Resources.h"
#include "scenes/SoundSetup.h"

using namespace eng;
using testsupport::EngineTest;

namespace {

// A quiet 16-bit mono sine wave: 0.05 seconds gives 2205 samples, and a step of 0.06 radians per
// sample at 44100 Hz is a tone of about 421 Hz. The name is what the tests look for in the play
// log.
AudioClipPtr Clip(const std::string& name, float seconds) {
  std::vector<int16_t> pcm(static_cast<size_t>(seconds * 44100));
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(2000 * std::sin(0.06 * static_cast<double>(i)));
  return std::make_shared<AudioClip>(name, 44100, 1, std::move(pcm));
}

// Points the resource root somewhere for one test.
struct RootFor {
  // The old root is saved in the initialiser list, before the body replaces it. Keep the object in
  // a named local variable: an unnamed one would be destroyed at once and restore the root
  // straight away.
  explicit RootFor(const std::string& root) : before(Resources::Root()) { Resources::SetRoot(root); }
  ~RootFor() { Resources::SetRoot(before); }
  std::string before;
};

class SoundManagerTest : public EngineTest {
 protected:
  // A sound manager with small clips of its own, built the way a scene builder does it.
  SoundManager* Build(const std::string& name = "SoundManager") {
    // The clips are assigned between BeginBuild and EndBuild, so they are in place before the
    // first frame, when the music starts. snakeEscapeClip is left unset on purpose of the
    // empty-list test.
    engine().tree().BeginBuild();
    auto* sm = engine().tree().CreateGameObject(name)->AddComponent<SoundManager>();
    sm->backgroundMusic = Clip("Music", 4);
    sm->buttonClickClip = Clip("Click", 0.05f);
    sm->winClip = Clip("Win", 1);
    sm->snakeCollisionClip = {Clip("Hit1", 0.2f), Clip("Hit2", 0.2f), Clip("Hit3", 0.2f)};
    engine().tree().EndBuild();
    return sm;
  }
  KeyValueStore& store() { return engine().store(); }
  AudioService& audio() { return engine().services().Get<AudioService>(); }
  HapticsService& haptics() { return engine().services().Get<HapticsService>(); }
  // Leaves out the music, which is logged as a normal play, and returns copies so that clearing
  // the play log later does not affect a result already taken.
  std::vector<AudioPlayRecord> OneShots() const {
    std::vector<AudioPlayRecord> out;
    for (const auto& r : engine_->services().Get<AudioService>().playLog())
      if (r.oneShot) out.push_back(r);
    return out;
  }
};

TEST_F(SoundManagerTest, FreshStoreFirstFrameWritesBothSoundSwitchesAndStartsTheMusicAtHalfVolume) {
  SoundManager* sm = Build();
  EXPECT_EQ(SoundManager::Instance.get(), sm);
  EXPECT_FALSE(sm->sfxSource);  // not before the first frame
  EXPECT_FALSE(store().HasKey("MusicEnabled"));
  // Building already sets Instance, but the sources, the stored defaults and the music wait for
  // this first frame.
  Step();
  // The fallback of -1 is a value the manager does not write here, so a missing key cannot pass
  // for a stored 0 or 1.
  EXPECT_EQ(store().GetInt("MusicEnabled", -1), 1);
  EXPECT_EQ(store().GetInt("SFXEnabled", -1), 1);
  EXPECT_FALSE(store().HasKey("VibrationEnabled"));  // only stored when it is set

  ASSERT_TRUE(sm->musicSource);
  ASSERT_TRUE(sm->sfxSource);
  // Two sources are needed because muting works per source: turning the music off must leave the
  // effects audible, and the other way round.
  EXPECT_NE(sm->musicSource.get(), sm->sfxSource.get());
  EXPECT_EQ(sm->musicSource->gameObject(), sm->gameObject());
  EXPECT_TRUE(sm->musicSource->isPlaying());
  EXPECT_TRUE(sm->musicSource->loop());
  EXPECT_FLOAT_EQ(sm->musicSource->volume(), 0.5f);
  EXPECT_FALSE(sm->musicSource->mute());
  EXPECT_FALSE(sm->sfxSource->loop());
  EXPECT_FALSE(sm->sfxSource->mute());
  ASSERT_EQ(audio().playLog().size(), 1u);
  const AudioPlayRecord& music = audio().playLog()[0];
  EXPECT_EQ(music.clip, "Music");
  EXPECT_EQ(music.source.get(), sm->musicSource.get());
  EXPECT_FLOAT_EQ(music.volume, 0.5f);
  EXPECT_TRUE(music.loop);
  EXPECT_FALSE(music.muted);

  // Effects play once each on the effect source at the volume asked for, overlapping.
  sm->PlaySFX(sm->buttonClickClip, 1);
  sm->PlaySFX(sm->winClip, 0.7f);
  auto shots = OneShots();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].clip, "Click");
  EXPECT_EQ(shots[0].source.get(), sm->sfxSource.get());
  EXPECT_FLOAT_EQ(shots[0].volume, 1.0f);
  EXPECT_EQ(shots[1].clip, "Win");
  EXPECT_FLOAT_EQ(shots[1].volume, 0.7f);
  // Both effects are still sounding, so the second did not cut off the first. The music is not
  // counted, as it plays on the other source.
  EXPECT_EQ(audio().VoiceCount(*sm->sfxSource), 2);
  EXPECT_TRUE(sm->gameObject()->IsAlive());
}

TEST_F(SoundManagerTest, SwitchReadsAreLiveAndOnlyOneMeansOn) {
  SoundManager* sm = Build();
  Step();
  struct Case {
    bool present;
    int value;
    bool on;
  };
  // A missing key means on, and so does 1. The values 2 and -1 mean off, so the test is for
  // equality with 1, not for non-zero.
  for (Case c : {Case{false, 0, true}, Case{true, 1, true}, Case{true, 0, false}, Case{true, 2, false},
                 Case{true, -1, false}}) {
    // The keys are changed in the store directly, past the manager's setters, so a manager that
    // kept its own copy of a switch would give the wrong answer.
    for (const char* key : {"MusicEnabled", "SFXEnabled", "VibrationEnabled"}) {
      if (c.present)
        store().SetInt(key, c.value);
      else
        store().DeleteKey(key);
    }
    SCOPED_TRACE(c.present ? std::to_string(c.value) : std::string("absent"));
    EXPECT_EQ(sm->IsMusicEnabled(), c.on);
    EXPECT_EQ(sm->IsSFXEnabled(), c.on);
    EXPECT_EQ(sm->IsVibrationEnabled(), c.on);
    // Emptied for each case, so that the count below is this request alone: one effect when on,
    // none when off.
    audio().ClearPlayLog();
    sm->PlaySFX(sm->buttonClickClip, 1);
    EXPECT_EQ(OneShots().size(), c.on ? 1u : 0u);
  }
}

TEST_F(SoundManagerTest, SoundOffRefusesEffectsAndMutesTheEffectSource) {
  SoundManager* sm = Build();
  Step();
  sm->SetSFXEnabled(false);
  EXPECT_EQ(store().GetInt("SFXEnabled", -1), 0);
  EXPECT_TRUE(sm->sfxSource->mute());
  EXPECT_FALSE(sm->musicSource->mute());
  sm->PlaySFX(sm->buttonClickClip, 1);
  sm->PlayRandomSFX(sm->snakeCollisionClip, 1);
  EXPECT_TRUE(OneShots().empty());
  EXPECT_EQ(audio().VoiceCount(*sm->sfxSource), 0);

  // Sound is switched back on before the null clip is tried; otherwise the silence could come from
  // the switch instead of the missing clip.
  sm->ToggleSound();
  EXPECT_EQ(store().GetInt("SFXEnabled", -1), 1);
  EXPECT_FALSE(sm->sfxSource->mute());
  sm->PlaySFX(nullptr, 1);  // a missing clip plays nothing
  EXPECT_TRUE(OneShots().empty());
  sm->PlaySFX(sm->buttonClickClip, 1);
  EXPECT_EQ(OneShots().size(), 1u);
}

TEST_F(SoundManagerTest, MusicOffAndOnAgainResumesWhereItHadGotTo) {
  SoundManager* sm = Build();
  Step(60);
  const float before = sm->musicSource->time();
  // The music starts during the first of the 60 frames and moves on by 1/60 second in each of the
  // 59 after it, which gives about 0.983.
  EXPECT_NEAR(before, 59 / 60.0f, 1e-3f);
  sm->SetMusicEnabled(false);
  EXPECT_EQ(store().GetInt("MusicEnabled", -1), 0);
  EXPECT_TRUE(sm->musicSource->mute());
  EXPECT_TRUE(sm->musicSource->isPlaying());
  // Muted music keeps running: 30 frames add 0.5 seconds, from about 0.983 to 1.483. The clip
  // lasts 4 seconds, so it does not loop in between, which would upset the sum.
  Step(30);
  sm->ToggleMusic();
  EXPECT_EQ(store().GetInt("MusicEnabled", -1), 1);
  EXPECT_FALSE(sm->musicSource->mute());
  EXPECT_TRUE(sm->musicSource->isPlaying());
  EXPECT_NEAR(sm->musicSource->time(), before + 0.5f, 1e-3f);
  EXPECT_EQ(audio().playLog().size(), 1u);  // never started again
}

TEST_F(SoundManagerTest, StoredSwitchesOffBeforeTheFirstFrameStartTheMusicMutedAndRequestsBeforeItAreIgnored) {
  store().SetInt("MusicEnabled", 0);
  // A stored 2 counts as off, so the first request below is refused by the switch as well as by
  // the missing source.
  store().SetInt("SFXEnabled", 2);
  SoundManager* sm = Build();
  sm->PlaySFX(sm->buttonClickClip, 1);  // no effect source yet
  // With the switch on, only the missing effect source is left to stop the second request.
  store().SetInt("SFXEnabled", 1);
  sm->PlaySFX(sm->buttonClickClip, 1);
  sm->SetMusicEnabled(false);  // stored, nothing to mute yet
  EXPECT_TRUE(audio().playLog().empty());
  Step();
  ASSERT_EQ(audio().playLog().size(), 1u);  // the music starts anyway, and is muted at once
  EXPECT_EQ(audio().playLog()[0].clip, "Music");
  EXPECT_TRUE(sm->musicSource->isPlaying());
  EXPECT_TRUE(sm->musicSource->mute());
  EXPECT_FALSE(sm->sfxSource->mute());
  // The first frame fills in missing keys only; a choice already stored is not overwritten with
  // the default of 1.
  EXPECT_EQ(store().GetInt("MusicEnabled", -1), 0);
}

TEST_F(SoundManagerTest, VibrationOnVibratesOncePerCallAndOffNever) {
  SoundManager* sm = Build();
  Step();
  int buzzes = 0;  // what the device itself was asked to do
  // The callback holds a reference to the local counter, so nothing may vibrate once the test body
  // has ended. The comparison adds 1 for Vibrate and 0 for another preset.
  haptics().SetVibrator([&](HapticPreset preset, int) { buzzes += preset == HapticPreset::Vibrate; });
  sm->SetVibrationEnabled(true);
  EXPECT_EQ(haptics().Count(HapticPreset::Vibrate), 1);
  sm->SetVibrationEnabled(true);  // the settings popup toggles, then writes back: two pulses
  EXPECT_EQ(haptics().Count(HapticPreset::Vibrate), 2);
  // Switching off stores 0 without a pulse. Over the whole sequence of on, on, off, toggled on and
  // toggled off, the count runs 1, 2, 2, 3, 3.
  sm->SetVibrationEnabled(false);
  EXPECT_EQ(store().GetInt("VibrationEnabled", -1), 0);
  sm->ToggleVibration();
  EXPECT_EQ(store().GetInt("VibrationEnabled", -1), 1);
  EXPECT_EQ(haptics().Count(HapticPreset::Vibrate), 3);
  sm->ToggleVibration();
  EXPECT_EQ(store().GetInt("VibrationEnabled", -1), 0);
  // The total over all presets equals the Vibrate count, so no other kind of pulse was sent.
  EXPECT_EQ(haptics().pulses().size(), 3u);
  EXPECT_EQ(buzzes, 3);
}

TEST_F(SoundManagerTest, EverySwitchWriteIsSavedToDiskAtOnce) {
  testsupport::TempDir dir;
  EngineConfig config;
  config.dataDir = dir.str();
  // Replaces the fixture's engine with one that stores its data in the folder. This has to come
  // before Build, which puts the manager into whichever engine is current.
  MakeEngine(config);
  SoundManager* sm = Build();
  Step();
  sm->SetMusicEnabled(false);
  sm->SetSFXEnabled(false);
  sm->SetVibrationEnabled(false);
  // A second store opened on the same folder sees only what has reached the disk. The engine is
  // still running, so a save made at shutdown would come too late to pass.
  KeyValueStore onDisk(dir.str());
  EXPECT_EQ(onDisk.GetInt("MusicEnabled", -1), 0);
  EXPECT_EQ(onDisk.GetInt("SFXEnabled", -1), 0);
  EXPECT_EQ(onDisk.GetInt("VibrationEnabled", -1), 0);
}

TEST_F(SoundManagerTest, ASecondSoundManagerDestroysItselfWhetherBuiltAlongsideOrLater) {
  SoundManager* first = Build("SoundManager");
  // The returned pointer is dropped because this manager is gone after the next frame.
  Build("SoundManager (2)");
  Step();
  EXPECT_EQ(SoundManager::Instance.get(), first);
  EXPECT_EQ(engine().tree().FindObjectsOfType<SoundManager>().size(), 1u);
  EXPECT_EQ(engine().tree().Find("SoundManager (2)"), nullptr);
  EXPECT_EQ(audio().playLog().size(), 1u);  // one music, not two

  SoundManager* late = Build("Late");
  // The late manager exists until the next frame but does not take over Instance. Its pointer may
  // be compared here, not used after the Step below.
  EXPECT_NE(SoundManager::Instance.get(), late);
  Step();
  EXPECT_EQ(SoundManager::Instance.get(), first);
  EXPECT_EQ(engine().tree().Find("Late"), nullptr);
  EXPECT_EQ(audio().playLog().size(), 1u);

  // After this the first manager must no longer be touched through its pointer; Instance reads as
  // empty once the frame has run.
  engine().tree().Destroy(first->gameObject());
  Step();
  EXPECT_FALSE(SoundManager::Instance);
  EXPECT_EQ(audio().activeVoiceCount(), 0);  // the music went with it
}

TEST_F(SoundManagerTest, RandomEntryIsPickedUniformlyAndEmptyListsPlayNothing) {
  SoundManager* sm = Build();
  Step();
  Random::InitState(7);
  std::vector<int> counts(3, 0);
  for (int i = 0; i < 300; ++i) sm->PlayRandomSFX(sm->snakeCollisionClip, 1);
  // The clips are named Hit1 to Hit3, so the last character minus '1' gives the slot: "Hit2"
  // counts in slot 1.
  for (const auto& r : OneShots()) ++counts[static_cast<size_t>(r.clip.back() - '1')];
  // With 300 picks from three clips the spread is about 8 around 100, so a limit of 60 lies nearly
  // five times that below the mean and fails only on a real bias.
  for (int c : counts) EXPECT_GT(c, 60);  // each near 100
  audio().ClearPlayLog();
  sm->PlayRandomSFX(sm->snakeEscapeClip, 1);  // unset in this scene
  EXPECT_TRUE(OneShots().empty());
}

// The clips arrive when the sound bank is ready, at a moment that varies between runs: picking one must
// leave the shared random source (the generated levels' source) where it was, or a seeded run would not
// repeat.
TEST_F(SoundManagerTest, PickingAClipLeavesTheSharedRandomSourceAlone) {
  SoundManager* sm = Build();
  Step();
  Random::InitState(11);
  const int expected = Random::Range(0, 1 << 30);
  // Seeding again with 11 returns to the point where the expected number was drawn. If picking a
  // clip took even one number from the shared source, the draw at the end would be a later one and
  // differ.
  Random::InitState(11);
  for (int i = 0; i < 20; ++i) sm->PlayRandomSFX(sm->snakeCollisionClip, 1);
  // Proves that the picks took place; without it the test would also pass if nothing had been
  // played.
  EXPECT_EQ(OneShots().size(), 20u);
  EXPECT_EQ(Random::Range(0, 1 << 30), expected);
}

TEST_F(SoundManagerTest, SceneObjectCarriesEveryClipOfTheBankAndPlaysTheMusic) {
  // Must come before the object is created, since its clips are looked up under the resource root.
  RootFor shipped(testsupport::SourceDir() + "/Resources");
  engine().tree().BeginBuild();
  GameObject* go = CreateSoundManagerObject();
  engine().tree().EndBuild();
  Step(2);
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->name(), "SoundManager");
  auto* sm = go->GetComponent<SoundManager>();
  ASSERT_NE(sm, nullptr);
  EXPECT_EQ(SoundManager::Instance.get(), sm);
  for (const AudioClipPtr& c : {sm->snakeMoveClip, sm->snakeHintClip, sm->winClip, sm->loseClip, sm->reviveClip,
                                sm->getRewardClip, sm->firewordClip, sm->backgroundMusic, sm->buttonClickClip})
    ASSERT_TRUE(c && !c->empty());
  EXPECT_EQ(sm->snakeCollisionClip.size(), 3u);
  EXPECT_EQ(sm->snakeEscapeClip.size(), 3u);
  std::set<std::string> names;
  for (const auto& c : DefaultSoundBank().All()) names.insert(c->name());
  // Nine single clips plus three collision and three escape clips make 15. A name used twice would
  // shrink the set.
  EXPECT_EQ(names.size(), 15u);  // every clip distinct

  ASSERT_EQ(audio().playLog().size(), 1u);
  EXPECT_EQ(audio().playLog()[0].clip, "BackgroundMusic");
  sm->PlayRandomSFX(sm->snakeEscapeClip, 1);
  ASSERT_EQ(OneShots().size(), 1u);
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // name begins with "SnakeEscape".
  EXPECT_EQ(OneShots()[0].clip.rfind("SnakeEscape", 0), 0u);
}

// ---------------------------------------------------------------- the bank read from the sound files

TEST(SoundBank, OneRootIsReadOnceAndSharedByEveryThread) {
  RootFor shipped(testsupport::SourceDir() + "/Resources");
  // Written by the worker and read only after join, which makes the plain pointer enough without a
  // lock.
  const SoundBank* fromWorker = nullptr;
  std::thread worker([&] { fromWorker = &DefaultSoundBank(); });
  // Runs while the worker may be inside the same call, so the first read can be asked for by two
  // threads at once; both must get the same bank.
  const SoundBank* here = &DefaultSoundBank();
  worker.join();
  EXPECT_EQ(fromWorker, here);
  EXPECT_EQ(here->All().size(), 15u);
  for (const AudioClipPtr& clip : here->All()) {
    SCOPED_TRACE(clip->name());
    EXPECT_FALSE(clip->empty());
    EXPECT_FALSE(clip->path().empty());
    // The clip still reports that it is not empty, so its length is known before any sound has
    // been decoded.
    EXPECT_TRUE(clip->samples().empty()) << "read from the header only";
  }
}

TEST(SoundBank, MissingFilesAreLoggedAndLeaveTheirClipsUnset) {
  // A resource folder whose Sounds folder lost every file but one, and holds one broken file.
  testsupport::TempDir root;
  std::filesystem::create_directories(root.path() / "Sounds");
  std::filesystem::copy_file(std::filesystem::path(testsupport::SourceDir()) / "Resources" / "Sounds" / "Win.ogg",
                             root.path() / "Sounds" / "Win.ogg");
  // The file exists but its contents are neither format, which takes a different path from a
  // missing file and gets its own message below.
  std::ofstream(root.path() / "Sounds" / "Lose.ogg") << "not a sound";
  testsupport::LogWatch log;
  RootFor broken(root.str());
  // Calls the loader directly to get a bank of its own, instead of the shared one from
  // DefaultSoundBank.
  SoundBank bank = LoadSoundBank();
  ASSERT_NE(bank.win, nullptr);
  EXPECT_FALSE(bank.win->empty());
  EXPECT_EQ(bank.lose, nullptr);
  EXPECT_EQ(bank.backgroundMusic, nullptr);
  // Missing files in a group are left out and do not become null entries, so the list is empty and
  // has nothing to pick from.
  EXPECT_TRUE(bank.snakeCollision.empty());
  // All skips the clips that are unset; only Win remains.
  EXPECT_EQ(bank.All().size(), 1u);
  EXPECT_TRUE(log.HasContaining(Log::Level::Warning, "Sound Lose could not be read: neither a WAV nor an Ogg file"));
  EXPECT_TRUE(log.HasContaining(Log::Level::Warning, "Sound BackgroundMusic could not be read: not found"));
}

}  // namespace
