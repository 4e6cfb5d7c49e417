#pragma once
// A mesh of the render substitute: positions, two texture-coordinate channels, 8-bit colours and a
// triangle list. Setting a channel copies into storage the mesh keeps, so a dynamic mesh refilled
// at a steady size every frame does not allocate. Sharing a channel instead reads it where its
// owner keeps it, without the copy: for an owner that rebuilds the data in place every frame and
// shares it again after any change of its storage.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace horde::engine {

enum class HideFlags : uint32_t { None = 0, DontSave = 1 };

class Mesh {
public:
    std::string name;
    HideFlags hideFlags = HideFlags::None;

    // Refilled often: the renderer keeps it in memory it can rewrite cheaply.
    void MarkDynamic() { dynamic_ = true; }
    bool isDynamic() const { return dynamic_; }

    void SetVertices(std::span<const Vector3> positions) { vertices_.Set(positions); }
    // Channel 0 or 1; any other channel is ignored.
    void SetUVs(int channel, std::span<const Vector2> uvs);
    void SetColors(std::span<const Color32> colors) { colors_.Set(colors); }
    void SetTriangles(std::span<const int32_t> indices) { indices_.Set(indices); }
    // The same, read from the caller's storage, which must stay alive and in place until the channel
    // is set, shared or cleared again; the mesh sees the caller's later writes to it.
    void ShareVertices(std::span<const Vector3> positions) { vertices_.Share(positions); }
    void ShareUVs(int channel, std::span<const Vector2> uvs);
    void ShareColors(std::span<const Color32> colors) { colors_.Share(colors); }
    void ShareTriangles(std::span<const int32_t> indices) { indices_.Share(indices); }
    // Drops every channel's contents (the storage stays for the next fill) and every shared one.
    void Clear();

    int32_t vertexCount() const { return static_cast<int32_t>(vertices_.view.size()); }
    std::span<const Vector3> vertices() const { return vertices_.view; }
    std::span<const Vector2> uv(int channel) const { return channel == 0 ? uv0_.view : uv1_.view; }
    std::span<const Color32> colors() const { return colors_.view; }
    std::span<const int32_t> triangles() const { return indices_.view; }

private:
    // What the mesh shows of a channel: its own copy, or storage shared by the caller.
    template <typename T>
    struct Channel {
        std::vector<T> own;
        std::span<const T> view;
        Channel() = default;
        // A copied or moved mesh shows its own copy where the original showed its own, and the
        // same shared storage where the original shared.
        Channel(const Channel& o) : own(o.own), view(o.Owns() ? std::span<const T>(own) : o.view) {}
        Channel& operator=(const Channel& o) {
            if (this != &o) {
                own = o.own;
                view = o.Owns() ? std::span<const T>(own) : o.view;
            }
            return *this;
        }
        Channel(Channel&& o) noexcept : own(std::move(o.own)), view(o.view) { o.view = {}; }
        Channel& operator=(Channel&& o) noexcept {
            own = std::move(o.own);
            view = o.view;
            o.view = {};
            return *this;
        }
        bool Owns() const { return view.data() == own.data() && view.size() == own.size(); }
        void Set(std::span<const T> data) {
            own.assign(data.begin(), data.end());
            view = own;
        }
        void Share(std::span<const T> data) { view = data; }
        void Clear() {
            own.clear();
            view = {};
        }
    };
    Channel<Vector3> vertices_;
    Channel<Vector2> uv0_;
    Channel<Vector2> uv1_;
    Channel<Color32> colors_;
    Channel<int32_t> indices_;
    bool dynamic_ = false;
};

}  // namespace horde::engine
