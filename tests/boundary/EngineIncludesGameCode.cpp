// Built by the test build.engine_cannot_include_game_code with the engine's include path alone: the
// engine header is found, the game header must not be.
#include "engine/core/Engine.h"
#include "Scripts/GameManager.h"
