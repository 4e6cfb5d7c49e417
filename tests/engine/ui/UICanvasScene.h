#pragma once
// The canvases the UI render test draws, built where the UI's Image is the only Image in sight
// (the render substitute's frame image shares the name).
namespace horde::engine {
class World;
}

namespace horde::engine::test {
// Two canvases on a 16 x 16 screen, one canvas unit per pixel; UICanvasRenderTest.cpp lists what
// each pixel must show.
void BuildUiCanvasScene(World& world);
}  // namespace horde::engine::test
