#pragma once
// A component that plays clips through the audio service: one main voice (Play, with clip, loop and
// volume) and any number of overlapping one-shots (PlayOneShot). Mute silences every voice of the
// source without stopping it, so unmuting carries on from where playback has got to.
#include "engine/core/Component.h"
#include "engine/audio/AudioClip.h"

namespace eng {

class AudioSource : public Behaviour<AudioSource> {
 public:
  AudioSource();
  // A copy takes the settings (clip, loop, volume, mute), never the playing voices.
  AudioSource(const AudioSource& o);
  ~AudioSource() override;

  const AudioClipPtr& clip() const { return clip_; }
  void SetClip(AudioClipPtr clip) { clip_ = std::move(clip); }
  bool loop() const { return loop_; }
  // Applies to the next Play; a voice already playing keeps the loop setting it started with.
  void SetLoop(bool on) { loop_ = on; }
  float volume() const { return volume_; }
  // Clamped to [0, 1]; voices already playing follow at once.
  void SetVolume(float v);
  bool mute() const { return mute_; }
  void SetMute(bool on);

  // Starts clip from the beginning on the main voice (restarting it if it was playing). No clip: nothing.
  void Play();
  // Plays clip once at volume() * volumeScale, overlapping everything else on this source. Null: nothing.
  void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1.0f);
  // Stops every voice of this source.
  void Stop();
  // Pauses / resumes the main voice where it is.
  void Pause();
  void UnPause();

  // The main voice is playing (paused counts as not playing).
  bool isPlaying() const;
  bool isPaused() const;
  // Playback position of the main voice in seconds (wrapped for a loop); 0 when nothing plays.
  float time() const;

  void OnDestroy() override;

 private:
  AudioClipPtr clip_;
  bool loop_ = false;
  float volume_ = 1.0f;
  bool mute_ = false;
};

}  // namespace eng
