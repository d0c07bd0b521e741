/*
 * Creates the sound manager's object and hands it the default bank's clips, so the manager itself
 * doesn't choose them.
 */
#include "SoundSetup.h"

#include "Scripts/SoundBank.h"
#include "Scripts/SoundManager.h"
#include "engine/core/Engine.h"

namespace {

// A clip added to the bank reaches the manager only through a line here.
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

}  // namespace

eng::GameObject* CreateSoundManagerObject() {
  eng::GameObject* go = eng::CreateGameObject("SoundManager");
  auto* sm = go->AddComponent<SoundManager>();
  // The clips arrive after AddComponent returns, so nothing SoundManager runs while being added
  // can rely on them.
  AssignClips(*sm, DefaultSoundBank());
  return go;
}
