#pragma once
// Game clock: scaled time since start, the capped frame delta, the frame count.
namespace eng {

struct TimeState {
  double time = 0;           // scaled seconds since start
  double unscaledTime = 0;
  float deltaTime = 0;       // scaled, capped
  float unscaledDeltaTime = 0;
  float timeScale = 1;
  long frameCount = 0;
  int targetFrameRate = 60;
  // The game is covered by something of the platform's (a full-screen advertisement, a consent form),
  // as a phone suspends an app under one: scaled time stands still, unscaled time goes on.
  bool held = false;
  static constexpr float kMaxDelta = 1.0f / 3.0f;
};

namespace Time {
float time();
float deltaTime();
float unscaledDeltaTime();
double timeAsDouble();
long frameCount();
float timeScale();
void SetTimeScale(float s);
bool held();  // scaled time stands still (TimeState::held)
}  // namespace Time

}  // namespace eng
