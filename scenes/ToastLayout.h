#pragma once
// The toast's look and place: a rounded dark pill with white text in the lower part of the screen, on a
// canvas of its own drawn above every screen. Layout numbers live in ToastLayout.cpp (reference canvas
// 1080 x 1920, y up).
namespace eng {
class Engine;
}
class ToastUI;

namespace serpentine {

// Builds "ToastCanvas" / "Toast" / "Content" / "background" / "messageText" with the ToastUI on "Toast".
ToastUI* BuildToast(eng::Engine& engine);

}  // namespace serpentine
