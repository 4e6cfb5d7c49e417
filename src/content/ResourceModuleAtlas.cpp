/*
 * Keeps two process-wide lists of handlers, one for atlas requests and one for loaded atlases, and
 * calls them in the order they subscribed. Subscribing returns a token that removes the handler
 * again, and both lists draw on one counter. Each notice walks a copy of its list, so handlers can
 * change the subscriptions while it runs.
 */
#include "content/ResourceModuleAtlas.h"

#include <utility>
#include <vector>

namespace horde::content {

namespace {

struct Notices {
    std::vector<std::pair<int, SpriteAtlasNotices::RequestedHandler>> requested;
    std::vector<std::pair<int, SpriteAtlasNotices::RegisteredHandler>> registered;
    // Shared by both lists: subscribing to one and then the other gives 1 and 2, so a token passed
    // to the wrong Unsubscribe matches nothing.
    int nextToken = 1;
};

Notices& N() {
    static Notices notices;
    return notices;
}

}  // namespace

int SpriteAtlasNotices::SubscribeRequested(RequestedHandler handler) {
    int token = N().nextToken++;
    N().requested.emplace_back(token, std::move(handler));
    return token;
}

void SpriteAtlasNotices::UnsubscribeRequested(int token) {
    std::erase_if(N().requested, [token](const auto& p) { return p.first == token; });
}

int SpriteAtlasNotices::SubscribeRegistered(RegisteredHandler handler) {
    int token = N().nextToken++;
    N().registered.emplace_back(token, std::move(handler));
    return token;
}

void SpriteAtlasNotices::UnsubscribeRegistered(int token) {
    std::erase_if(N().registered, [token](const auto& p) { return p.first == token; });
}

size_t SpriteAtlasNotices::RequestAtlas(std::string_view tag, const AtlasAction& action) {
    auto handlers = N().requested;  // a handler may unsubscribe
    for (auto& [token, handler] : handlers)
        if (handler) handler(tag, action);
    // Counts the subscriptions copied at the start, including any whose function is empty.
    return handlers.size();
}

void SpriteAtlasNotices::RegisterAtlas(const std::shared_ptr<engine::SpriteAtlasAsset>& atlas) {
    auto handlers = N().registered;
    for (auto& [token, handler] : handlers)
        if (handler) handler(atlas);
}

size_t SpriteAtlasNotices::RequestedSubscriberCount() { return N().requested.size(); }
size_t SpriteAtlasNotices::RegisteredSubscriberCount() { return N().registered.size(); }

}  // namespace horde::content
