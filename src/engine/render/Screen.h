#pragma once
// The screen the cameras project onto, in pixels. Settable so tests and the program can pick a
// device shape; a phone in portrait by default.
namespace horde::engine {

struct Screen {
    static int width();
    static int height();
    // Non-positive sizes are refused (the old size stays).
    static void SetSize(int width, int height);
    static void Reset();  // back to 1080 x 1920
};

}  // namespace horde::engine
