#pragma once
// The canvases the UI render test draws.
namespace horde::engine {
class World;
}

namespace horde::engine::test {
// Two canvases on a 16 x 16 screen, one canvas unit per pixel; UICanvasRenderTest.cpp lists what
// each pixel must show.
void BuildUiCanvasScene(World& world);
}  // namespace horde::engine::test
