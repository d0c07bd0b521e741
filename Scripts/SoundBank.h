#pragma once
// The game's sounds, read from Resources/Sounds (one Ogg Vorbis file per clip, written by the sound
// synthesiser in tools/sounds). Loading reads each file's header only; a clip is decoded the first time
// it plays on a device that is heard, so a headless run never decodes one.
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

  // Every clip that loaded, the effects first and the music last.
  std::vector<eng::AudioClipPtr> All() const;
};

// The folder under the resource root that holds the sound files.
inline constexpr const char* kSoundResourceDir = "Sounds";

// Reads the bank from the resource root. A missing or unreadable file is logged once ("Sound {0}
// could not be read: {1}") and leaves its clip unset, which plays nothing.
SoundBank LoadSoundBank();
// The bank of the current resource root, read on first use; clips are immutable. Safe on any thread.
const SoundBank& DefaultSoundBank();
