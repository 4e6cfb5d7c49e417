#pragma once
// The engine's late-binding sprite-atlas notices: a sprite that names an atlas not yet loaded
// makes the engine ask for the atlas by tag; whoever answers loads it and hands it to the action.
// The engine substitute has no renderer of its own that needs atlases, so the asking side is
// here for whatever draws sprites (and for tests). Main thread only.
#include <functional>
#include <memory>
#include <string_view>

#include "engine/assets/Asset.h"

namespace horde::content {

class SpriteAtlasNotices {
public:
    using AtlasAction = std::function<void(const std::shared_ptr<engine::SpriteAtlasAsset>&)>;
    using RequestedHandler = std::function<void(std::string_view tag, AtlasAction action)>;
    using RegisteredHandler = std::function<void(const std::shared_ptr<engine::SpriteAtlasAsset>&)>;

    static int SubscribeRequested(RequestedHandler handler);  // a token
    static void UnsubscribeRequested(int token);
    static int SubscribeRegistered(RegisteredHandler handler);
    static void UnsubscribeRegistered(int token);

    // The engine's side: an atlas is needed (returns how many handlers heard it), or was loaded.
    static size_t RequestAtlas(std::string_view tag, const AtlasAction& action);
    static void RegisterAtlas(const std::shared_ptr<engine::SpriteAtlasAsset>& atlas);

    static size_t RequestedSubscriberCount();
    static size_t RegisteredSubscriberCount();
};

}  // namespace horde::content
