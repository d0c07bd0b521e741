#pragma once
// The "SoundManager" scene object: a SoundManager with every clip of the game's sound bank set.
namespace eng {
class GameObject;
}

// Creates the object in the running scene, best while the scene is being built (between BeginBuild and
// EndBuild), like every scene object. The clips are the shared bank, read from the sound files' headers
// (a clip is decoded when it first plays where it can be heard).
eng::GameObject* CreateSoundManagerObject();
