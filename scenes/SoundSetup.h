#pragma once
// The "SoundManager" scene object: a SoundManager with every clip of the game's sound bank set.
namespace eng {
class GameObject;
}

// Creates the object in the running scene, best while the scene is being built (between BeginBuild and
// EndBuild), like every scene object. The clips are the shared bank, synthesised on first use (about
// a quarter of a second in an optimised build; the 36 s music takes most of it).
eng::GameObject* CreateSoundManagerObject();
