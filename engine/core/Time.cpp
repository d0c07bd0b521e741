/*
 * Reads and writes the current engine's clock.
 */
#include "engine/core/Time.h"

#include "engine/core/Engine.h"

namespace eng::Time {
// Narrowed to float, which loses fine steps as time grows; timeAsDouble keeps them.
float time() { return static_cast<float>(Engine::Current().time().time); }
double timeAsDouble() { return Engine::Current().time().time; }
float deltaTime() { return Engine::Current().time().deltaTime; }
float unscaledDeltaTime() { return Engine::Current().time().unscaledDeltaTime; }
long frameCount() { return Engine::Current().time().frameCount; }
float timeScale() { return Engine::Current().time().timeScale; }
bool held() { return Engine::Current().time().held; }
// A negative scale is stored as 0: -0.5 gives 0, 2.5 stays.
void SetTimeScale(float s) { Engine::Current().time().timeScale = s < 0 ? 0 : s; }
}  // namespace eng::Time
