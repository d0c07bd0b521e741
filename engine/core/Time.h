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
}  // namespace Time

}  // namespace eng
