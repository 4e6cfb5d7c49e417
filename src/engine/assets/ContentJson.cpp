/*
 * Parses JSON without throwing and refuses text that nests too deeply.
 */
#include "engine/assets/ContentJson.h"

namespace horde::engine {

nlohmann::json ParseContentJson(std::string_view text) {
    bool tooDeep = false;
    auto limit = [&tooDeep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        // The root has depth 0, so 512 nested levels pass and the 513th is refused.
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth >= kMaxContentJsonDepth) {
            tooDeep = true;
            return false;  // the subtree is skipped, not built
        }
        return true;
    };
    nlohmann::json j = nlohmann::json::parse(text, limit, false);
    // Skipping a subtree leaves a value that looks well formed, hence the separate flag.
    if (tooDeep) return nlohmann::json(nlohmann::json::value_t::discarded);
    return j;
}

}  // namespace horde::engine
