#include "SoundSetup.h"

#include "Scripts/SoundBank.h"
#include "Scripts/SoundManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"

namespace {

void AssignClips(SoundManager& sm, const SoundBank& bank) {
  sm.snakeMoveClip = bank.snakeMove;
  sm.snakeCollisionClip = bank.snakeCollision;
  sm.snakeEscapeClip = bank.snakeEscape;
  sm.snakeHintClip = bank.snakeHint;
  sm.winClip = bank.win;
  sm.loseClip = bank.lose;
  sm.reviveClip = bank.revive;
  sm.getRewardClip = bank.getReward;
  sm.firewordClip = bank.firework;
  sm.backgroundMusic = bank.backgroundMusic;
  sm.buttonClickClip = bank.buttonClick;
}

// Waits on the sound object for the bank being built in the background, hands the clips over and
// starts the music the manager could not start without them; then goes.
class SoundBankWait : public eng::Behaviour<SoundBankWait> {
 public:
  void Start() override { StartRoutine(Wait()); }
  eng::Routine Wait() {
    co_await eng::WaitUntil{[] { return SoundBankReady(); }};
    if (auto* sm = GetComponent<SoundManager>()) {
      AssignClips(*sm, DefaultSoundBank());
      if (eng::AudioSource* music = sm->musicSource.get()) {
        music->SetClip(sm->backgroundMusic);
        music->Play();
        sm->LoadSettings();
      }
    }
    eng::Destroy(this);
  }
};

}  // namespace

eng::GameObject* CreateSoundManagerObject() {
  eng::GameObject* go = eng::CreateGameObject("SoundManager");
  auto* sm = go->AddComponent<SoundManager>();
  // The sounds are synthesised off the first frame's path: on a background thread, unless a loading
  // screen built them already.
  PrepareSoundBank();
  if (SoundBankReady())
    AssignClips(*sm, DefaultSoundBank());
  else
    go->AddComponent<SoundBankWait>();
  return go;
}
