/*
 * Keeps one process-wide screen size, whose two dimensions stay positive because a resize with
 * either one zero or negative is refused as a whole.
 */
#include "engine/render/Screen.h"

namespace horde::engine {
namespace {
constexpr int kDefaultWidth = 1080;
constexpr int kDefaultHeight = 1920;
int g_width = kDefaultWidth;
int g_height = kDefaultHeight;
}  // namespace

int Screen::width() { return g_width; }
int Screen::height() { return g_height; }

void Screen::SetSize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    g_width = width;
    g_height = height;
}

void Screen::Reset() {
    g_width = kDefaultWidth;
    g_height = kDefaultHeight;
}

}  // namespace horde::engine
