#pragma once
// The "AdsControl" scene object: the game's advertising controller with its scene settings (the
// simulated network's publisher units, test ads off, consent debugging off).
namespace eng {
class GameObject;
}

// Creates the object in the running scene, best while the scene is being built. A second Game scene
// load makes a copy that removes itself: the first controller lives on across scene changes.
eng::GameObject* CreateAdsControlObject();
