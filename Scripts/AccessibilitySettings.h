#pragma once
// The player's accessibility choices, kept in the store under keys of their own and read whenever asked
// (a change shows at once). All three are off by default, and then nothing differs from the standard game.
//  - Reduced motion: popups and toasts appear and leave without growing or shrinking (their timings stay,
//    so nothing that waits for them changes), no confetti, a still tutorial hand. Snakes still move.
//  - Larger interface: every screen's text and controls at 100, 125 or 150 %.
//  - Left-handed: the HUD's hint and restart buttons and the zoom bar change sides.
#include "engine/tween/Tween.h"

namespace a11y {

inline constexpr const char* kReducedMotionKey = "ReducedMotion";
inline constexpr const char* kInterfaceScaleKey = "InterfaceScale";  // percent: 100, 125 or 150
inline constexpr const char* kLeftHandedKey = "LeftHanded";

inline constexpr int kScaleSteps[] = {100, 125, 150};

bool ReducedMotion();
void SetReducedMotion(bool on);
// The stored scale, as one of kScaleSteps (anything else stored reads as 100).
int InterfaceScalePercent();
void SetInterfaceScalePercent(int percent);
// The next step after the current one, round to 100 again.
int NextInterfaceScale(int percent);
bool LeftHanded();
void SetLeftHanded(bool on);

// The ease of a screen's grow (appearing) or shrink: the given one, or with reduced motion a jump to full
// size at once on appearing and a hold at full size until the end on leaving (the fade still runs).
eng::Ease ScaleEase(eng::Ease normal, bool appearing);

// The reduced-motion default where the store has no choice yet (the browser passes the system's
// "prefers reduced motion"); false elsewhere.
void SetReducedMotionDefault(bool on);

}  // namespace a11y
