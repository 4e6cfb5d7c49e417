/*
 * Turns sprites and meshes into triangles in image pixels and fills them by integer edge
 * functions. BeginCamera sets the camera and the screen-to-image scale that Project uses, so it
 * must come before a camera's draws. DrawSprites and DrawMesh both end in DrawTriangle, which
 * clips to the image, walks the pixel centres and blends straight into the image. There is no
 * depth buffer: later draws cover earlier ones.
 */
#include "engine/render/SoftwareRasterizer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/Screen.h"

namespace horde::engine {

namespace {

// Multiplies two bytes as fractions of 255, rounded to nearest. 255 leaves the other factor
// unchanged, and 128 by 128 gives (16384 + 127) / 255 = 64.
uint8_t Mul8(uint32_t a, uint32_t b) { return static_cast<uint8_t>((a * b + 127) / 255); }

Color32 Modulate(Color32 a, Color32 b) { return {Mul8(a.r, b.r), Mul8(a.g, b.g), Mul8(a.b, b.b), Mul8(a.a, b.a)}; }

uint8_t ToByte(float v) {
    // Written as a negated test so that NaN lands here too; converting NaN to an integer is
    // undefined.
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<uint8_t>(v + 0.5f);
}

Color32 ToColor32(const Color& c) { return {ToByte(c.r * 255), ToByte(c.g * 255), ToByte(c.b * 255), ToByte(c.a * 255)}; }

// Moves each colour channel toward 255 by fill / 255 of the distance left, so it cannot overflow:
// 100 with fill 128 gains 78 and becomes 178. Alpha is kept, so clear texels stay clear.
Color32 Whiten(Color32 c, uint8_t fill) {
    if (fill == 0) return c;
    auto up = [fill](uint8_t v) { return static_cast<uint8_t>(v + Mul8(255u - v, fill)); };
    return {up(c.r), up(c.g), up(c.b), c.a};
}

// Source colours are not premultiplied; their alpha is applied here. A source of 200 at alpha 128
// over 100 gives (25600 + 12700 + 127) / 255 = 150.
void BlendOver(Color32& dst, Color32 src) {
    const uint32_t a = src.a;
    if (a == 0) return;
    const uint32_t inv = 255 - a;
    dst.r = static_cast<uint8_t>((src.r * a + dst.r * inv + 127) / 255);
    dst.g = static_cast<uint8_t>((src.g * a + dst.g * inv + 127) / 255);
    dst.b = static_cast<uint8_t>((src.b * a + dst.b * inv + 127) / 255);
    dst.a = static_cast<uint8_t>(a + Mul8(dst.a, inv));
}

// Vertices snap to 1/256 pixel and the edge functions are evaluated in integers: a pixel's side of
// an edge is then exact, so two triangles sharing an edge split its pixels without gap or overlap.
constexpr int64_t kSubpixel = 256;
constexpr float kMaxCoordinate = 65536;  // pixels; keeps every product well inside 64 bits

struct Fixed {
    int64_t x, y;
};

// Needs finite input, because the clamp passes NaN on to lround. Results stay within 65536 * 256 =
// 2^24, so differences fit in 2^25 and an edge value between vertices in 2^51.
Fixed Snap(const RasterVertex& v) {
    return {static_cast<int64_t>(std::lround(std::clamp(v.x, -kMaxCoordinate, kMaxCoordinate) * kSubpixel)),
            static_cast<int64_t>(std::lround(std::clamp(v.y, -kMaxCoordinate, kMaxCoordinate) * kSubpixel))};
}

// Twice the signed area of the triangle a, b, p in subpixel units. It is positive when p lies
// below an edge running right: a = (0, 0), b = (256, 0), p = (0, 256) gives 65536.
int64_t Edge(Fixed a, Fixed b, int64_t px, int64_t py) { return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x); }

// With the winding made positive (clockwise on a y-down image), the top edge runs left to right
// and left edges run upward; pixels exactly on those edges belong to the triangle.
bool IsTopLeft(Fixed a, Fixed b) {
    const int64_t dx = b.x - a.x;
    const int64_t dy = b.y - a.y;
    return dy < 0 || (dy == 0 && dx > 0);
}

bool Finite(const RasterVertex& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

void SoftwareRasterizer::Clear(Color32 color) { std::fill(image_.pixels.begin(), image_.pixels.end(), color); }

void SoftwareRasterizer::BeginCamera(const Camera& camera) {
    camera_ = &camera;
    // Lets the image differ in size from the screen: a 540 pixel wide image of a 1080 pixel screen
    // scales x by 0.5.
    screenToImageX_ = static_cast<float>(image_.width) / static_cast<float>(std::max(1, Screen::width()));
    screenToImageY_ = static_cast<float>(image_.height) / static_cast<float>(std::max(1, Screen::height()));
}

RasterVertex SoftwareRasterizer::Project(Vector3 world) const {
    RasterVertex v;
    const Vector3 screen = camera_ ? camera_->WorldToScreenPoint(world) : world;
    v.x = screen.x * screenToImageX_;
    // Screen y grows upward and image y downward, so screen y 0 lands on the image's bottom edge.
    v.y = static_cast<float>(image_.height) - screen.y * screenToImageY_;
    return v;
}

void SoftwareRasterizer::DrawSprites(std::span<const SpriteDraw> sprites) {
    for (const SpriteDraw& s : sprites) {
        RasterVertex v[4];
        for (int i = 0; i < 4; ++i) {
            v[i] = Project(s.corners[i]);
            v[i].uv = s.uvs[i];
            v[i].color = s.color;
        }
        // Both halves use the diagonal between corners 2 and 0, whose pixels the edge rule gives
        // to just one of them, so a translucent sprite shows no seam.
        DrawTriangle(v[0], v[1], v[2], s.texture, {}, s.fill);
        DrawTriangle(v[2], v[3], v[0], s.texture, {}, s.fill);
    }
}

void SoftwareRasterizer::DrawMesh(const DrawMeshCommand& command) {
    if (command.mesh == nullptr || command.material == nullptr) return;
    const Mesh& mesh = *command.mesh;
    const Material& material = *command.material;
    const bool screenOffset = material.shader && material.shader->vertexMode == ShaderVertexMode::ScreenOffset;
    const Texture* texture = material.mainTexture.get();
    const Color32 tint = ToColor32(material.color);

    const auto positions = mesh.vertices();
    const auto uv0 = mesh.uv(0);
    const auto uv1 = mesh.uv(1);
    const auto colors = mesh.colors();
    const auto indices = mesh.triangles();
    // Reads positions unchecked, so the loop below must reject bad indices before calling it. The
    // other channels may be shorter than the positions; a vertex past their end keeps the
    // RasterVertex defaults.
    auto vertex = [&](int32_t i) {
        RasterVertex v = Project(command.matrix.MultiplyPoint(positions[static_cast<size_t>(i)]));
        const size_t at = static_cast<size_t>(i);
        if (screenOffset && at < uv1.size()) {
            // Added after projection, so the offset keeps its pixel size whatever the camera does.
            // At scale 0.5 an offset of (10, 20) moves the vertex 5 right and 10 up.
            v.x += uv1[at].x * screenToImageX_;
            v.y -= uv1[at].y * screenToImageY_;
        }
        if (at < uv0.size()) v.uv = uv0[at];
        if (at < colors.size()) v.color = colors[at];
        return v;
    };
    const int32_t count = mesh.vertexCount();
    // One or two leftover indices are ignored: 7 indices make 2 triangles.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const int32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;  // a bad index draws nothing
        DrawTriangle(vertex(a), vertex(b), vertex(c), texture, tint);
    }
}

void SoftwareRasterizer::DrawTriangle(const RasterVertex& a, const RasterVertex& b0, const RasterVertex& c0,
                                      const Texture* texture, Color32 tint, uint8_t fill) {
    if (!Finite(a) || !Finite(b0) || !Finite(c0)) return;
    const RasterVertex* pb = &b0;
    const RasterVertex* pc = &c0;
    const Fixed fa = Snap(a);
    Fixed fb = Snap(b0);
    Fixed fc = Snap(c0);
    int64_t area = Edge(fa, fb, fc.x, fc.y);
    // A triangle without area covers nothing, and its area is divided by further down.
    if (area == 0) return;
    if (area < 0) {
        // Both windings are drawn. The vertex pointers must swap along with the snapped points, or
        // colours and texture coordinates would be taken from the wrong corners.
        std::swap(pb, pc);
        std::swap(fb, fc);
        area = -area;
    }
    const RasterVertex& b = *pb;
    const RasterVertex& c = *pc;
    // Counted before clipping, so a triangle wholly outside the image still adds to
    // trianglesDrawn().
    ++triangles_;

    // Integer division truncates toward zero, so negatives need their own branch: -1 gives -(256 /
    // 256) = -1, where plain division would give 0.
    auto pixelFloor = [](int64_t v) { return v >= 0 ? v / kSubpixel : -((-v + kSubpixel - 1) / kSubpixel); };
    const int64_t x0 = std::clamp<int64_t>(pixelFloor(std::min({fa.x, fb.x, fc.x})), 0, image_.width);
    const int64_t x1 = std::clamp<int64_t>(pixelFloor(std::max({fa.x, fb.x, fc.x})) + 1, 0, image_.width);
    const int64_t y0 = std::clamp<int64_t>(pixelFloor(std::min({fa.y, fb.y, fc.y})), 0, image_.height);
    const int64_t y1 = std::clamp<int64_t>(pixelFloor(std::max({fa.y, fb.y, fc.y})) + 1, 0, image_.height);
    if (x0 >= x1 || y0 >= y1) return;

    // Inside: every edge value above its bias (0 on top-left edges, so values of 0 count there).
    const int64_t biasA = IsTopLeft(fb, fc) ? 0 : 1;  // edge opposite a
    const int64_t biasB = IsTopLeft(fc, fa) ? 0 : 1;
    const int64_t biasC = IsTopLeft(fa, fb) ? 0 : 1;
    // How much each edge value changes for one pixel right or down, taken from the terms of Edge.
    // Adding these gives the same integers as evaluating Edge at every pixel.
    const int64_t stepAx = -(fc.y - fb.y) * kSubpixel, stepAy = (fc.x - fb.x) * kSubpixel;
    const int64_t stepBx = -(fa.y - fc.y) * kSubpixel, stepBy = (fa.x - fc.x) * kSubpixel;
    const int64_t stepCx = -(fb.y - fa.y) * kSubpixel, stepCy = (fb.x - fa.x) * kSubpixel;
    // Sampling is at pixel centres, half a pixel (128 subpixels) in from the corner.
    const int64_t startX = x0 * kSubpixel + kSubpixel / 2;
    const int64_t startY = y0 * kSubpixel + kSubpixel / 2;
    int64_t rowA = Edge(fb, fc, startX, startY);
    int64_t rowB = Edge(fc, fa, startX, startY);
    int64_t rowC = Edge(fa, fb, startX, startY);

    const bool sameColor = a.color == b.color && b.color == c.color;
    const bool textured = texture != nullptr && texture->HasPixels();
    // The three edge values at a point add up to area, so scaled by this they are weights that sum
    // to about 1, each belonging to the vertex opposite its edge.
    const double invArea = 1.0 / static_cast<double>(area);
    const Color32 flat = Whiten(Modulate(a.color, tint), fill);
    // Blending alpha 0 changes nothing, so the whole walk can be skipped.
    if (sameColor && !textured && flat.a == 0) return;

    for (int64_t y = y0; y < y1; ++y, rowA += stepAy, rowB += stepBy, rowC += stepCy) {
        Color32* row = image_.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image_.width);
        int64_t ea = rowA, eb = rowB, ec = rowC;
        for (int64_t x = x0; x < x1; ++x, ea += stepAx, eb += stepBx, ec += stepCx) {
            // Edge values are integers, so a bias of 1 turns away exactly the centres lying on an
            // edge that is not top or left.
            if (ea < biasA || eb < biasB || ec < biasC) continue;
            if (sameColor && !textured) {
                BlendOver(row[x], flat);
                continue;
            }
            const float la = static_cast<float>(static_cast<double>(ea) * invArea);
            const float lb = static_cast<float>(static_cast<double>(eb) * invArea);
            const float lc = static_cast<float>(static_cast<double>(ec) * invArea);
            Color32 vc = a.color;
            if (!sameColor) {
                auto mix = [&](uint8_t ca, uint8_t cb, uint8_t cc) {
                    return ToByte(la * static_cast<float>(ca) + lb * static_cast<float>(cb) + lc * static_cast<float>(cc));
                };
                vc = {mix(a.color.r, b.color.r, c.color.r), mix(a.color.g, b.color.g, c.color.g),
                      mix(a.color.b, b.color.b, c.color.b), mix(a.color.a, b.color.a, c.color.a)};
            }
            Color32 src = vc;
            if (textured) {
                // Weights are linear across the image, with no perspective correction.
                const Vector2 uv{la * a.uv.x + lb * b.uv.x + lc * c.uv.x, la * a.uv.y + lb * b.uv.y + lc * c.uv.y};
                src = Modulate(texture->Sample(uv), vc);
            }
            // Tint comes before whitening, so a full fill gives white whatever the tint's colour,
            // while the tint's alpha still counts.
            BlendOver(row[x], Whiten(Modulate(src, tint), fill));
        }
    }
}

}  // namespace horde::engine
