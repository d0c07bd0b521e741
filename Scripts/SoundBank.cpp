/*
 * Looks up each clip by its fixed name under the sound folder and gathers the results in a bank.
 * DefaultSoundBank searches a mutex-guarded list for the current root and calls LoadSoundBank only
 * on a miss. A clip that fails to load becomes a warning and a null, so single fields may be null
 * while the variant lists just come out shorter.
 */
#include "SoundBank.h"

#include <memory>
#include <mutex>
#include <utility>

#include "engine/core/Log.h"
#include "engine/storage/Resources.h"

namespace {
eng::AudioClipPtr Load(const std::string& name) {
  const std::string path = std::string(kSoundResourceDir) + "/" + name;
  // This text stands when no file is resolved; FromFile receives its address to report a reason of
  // its own.
  std::string error = "not found";
  if (std::optional<std::string> file = eng::Resources::Resolve(path, ".ogg"))
    if (eng::AudioClipPtr clip = eng::AudioClip::FromFile(name, *file, &error)) return clip;
  eng::Log::Warning("Sound {0} could not be read: {1}", name, error);
  return nullptr;
}
}  // namespace

std::vector<eng::AudioClipPtr> SoundBank::All() const {
  std::vector<eng::AudioClipPtr> all{snakeMove};
  all.insert(all.end(), snakeCollision.begin(), snakeCollision.end());
  all.insert(all.end(), snakeEscape.begin(), snakeEscape.end());
  for (const auto& c : {snakeHint, win, lose, revive, getReward, firework, buttonClick, backgroundMusic}) all.push_back(c);
  // Single fields may be null after a failed load, so the nulls are dropped once, after everything
  // is gathered.
  std::erase(all, nullptr);
  return all;
}

SoundBank LoadSoundBank() {
  SoundBank bank;
  bank.snakeMove = Load("SnakeMove");
  for (int v = 1; v <= 3; ++v) {
    // Failed variants are skipped: with file 2 missing, the list holds 1 and 3 at indices 0 and 1,
    // so an index is not a variant number.
    if (auto clip = Load("SnakeCollision" + std::to_string(v))) bank.snakeCollision.push_back(clip);
    if (auto clip = Load("SnakeEscape" + std::to_string(v))) bank.snakeEscape.push_back(clip);
  }
  bank.snakeHint = Load("SnakeHint");
  bank.win = Load("Win");
  bank.lose = Load("Lose");
  bank.revive = Load("Revive");
  bank.getReward = Load("GetReward");
  bank.firework = Load("Firework");
  bank.backgroundMusic = Load("BackgroundMusic");
  bank.buttonClick = Load("ButtonClick");
  return bank;
}

const SoundBank& DefaultSoundBank() {
  // Kept per resource root (tests and benchmarks point the root at folders of their own); a bank once
  // handed out stays alive, since clips and callers may still hold it.
  static std::mutex mutex;
  // The unique_ptr keeps each bank at a fixed address, so references handed out earlier survive
  // the vector growing.
  static std::vector<std::pair<std::string, std::unique_ptr<const SoundBank>>> banks;
  std::lock_guard lock(mutex);
  const std::string& root = eng::Resources::Root();
  for (const auto& [where, bank] : banks)
    if (where == root) return *bank;
  banks.emplace_back(root, std::make_unique<const SoundBank>(LoadSoundBank()));
  return *banks.back().second;
}
