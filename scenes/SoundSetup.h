#pragma once
// The "SoundManager" scene object: a SoundManager with every clip of the game's sound bank set.
namespace eng {
class GameObject;
}

// Creates the object in the running scene, best while the scene is being built (between BeginBuild and
// EndBuild), like every scene object. The clips are the shared bank: when it is not built yet (a
// loading screen builds it on its worker), it is built on a background thread and the clips reach the
// manager, and the music starts, in the first frame after it is done.
eng::GameObject* CreateSoundManagerObject();
