/*
 * Reads atlas JSON into an Atlas and answers lookups in the result. Parse reads pages before
 * regions, because a region's page number is checked against the pages already read and its pixel
 * rectangle is divided by that page's size. A fault in the structure or the numbers ends the parse
 * with a Failure, so a caller gets a finished atlas or none. The lookups return raw pointers owned
 * by the atlas, so the atlas has to outlive their use.
 */
#include "engine/anim/Atlas.h"

#include <cmath>

#include "engine/assets/ContentJson.h"

namespace horde::engine {

namespace {

using nlohmann::json;

// An absent key succeeds and leaves `out` at the default the caller put there; a value of another
// type fails.
bool Number(const json& j, const char* key, float& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_number()) return false;
    out = static_cast<float>(it->get<double>());
    return std::isfinite(out);
}

}  // namespace

const AtlasRegion* Atlas::FindRegion(std::string_view region) const {
    // Parse accepts repeated region names; the first one in the list wins here.
    for (const AtlasRegion& r : regions)
        if (r.name == region) return &r;
    return nullptr;
}

Material* Atlas::PageMaterial(const AtlasRegion& region) const {
    // The page number is a public field, so it is checked again here and gives null instead of an
    // index outside the list.
    if (region.page < 0 || static_cast<size_t>(region.page) >= pages.size()) return nullptr;
    return pages[static_cast<size_t>(region.page)].material.get();
}

Outcome<std::shared_ptr<const Atlas>> Atlas::Parse(std::string_view text) {
    json root = ParseContentJson(text);
    if (root.is_discarded() || !root.is_object()) return Failure{"atlas: not a JSON object"};
    auto a = std::make_shared<Atlas>();
    if (auto n = root.find("name"); n != root.end() && n->is_string()) a->name = n->get<std::string>();
    std::vector<std::pair<float, float>> pageSizes;
    if (auto pages = root.find("pages"); pages != root.end()) {
        if (!pages->is_array()) return Failure{"atlas: 'pages' is not a list"};
        for (const json& pj : *pages) {
            if (!pj.is_object()) return Failure{"atlas: a page is not an object"};
            AtlasPage page;
            if (auto n = pj.find("name"); n != pj.end() && n->is_string()) page.name = n->get<std::string>();
            float w = 1, h = 1;
            // A missing width or height stays 1, so it passes; zero and negative sizes are refused
            // because regions divide by them.
            if (!Number(pj, "width", w) || !Number(pj, "height", h) || !(w > 0) || !(h > 0))
                return Failure{"atlas: page '" + page.name + "' needs a positive width and height"};
            auto texture = std::make_shared<Texture>();
            texture->name = page.name;
            // The cap affects just the texture's own size. Region coordinates use the uncapped
            // size in pageSizes: on a page 20000 wide, x 10000 still maps to 0.5.
            texture->width = static_cast<int32_t>(std::lround(std::fmin(w, 16384)));
            texture->height = static_cast<int32_t>(std::lround(std::fmin(h, 16384)));
            page.material = std::make_shared<Material>(nullptr, std::move(texture));
            page.material->name = page.name;
            if (auto m = pj.find("material"); m != pj.end()) {
                if (!m->is_object()) return Failure{"atlas: page material is not an object"};
                if (auto n = m->find("name"); n != m->end() && n->is_string()) page.material->name = n->get<std::string>();
                if (auto f = m->find("floats"); f != m->end() && f->is_object())
                    for (const auto& [name, v] : f->items()) {
                        if (!v.is_number() || !std::isfinite(v.get<double>())) return Failure{"atlas: float '" + name + "' is not a number"};
                        page.material->SetFloat(name, static_cast<float>(v.get<double>()));
                    }
            }
            // Pushed together with the page, so one index serves both lists.
            pageSizes.emplace_back(w, h);
            a->pages.push_back(std::move(page));
        }
    }
    if (auto regions = root.find("regions"); regions != root.end()) {
        if (!regions->is_array()) return Failure{"atlas: 'regions' is not a list"};
        for (const json& rj : *regions) {
            if (!rj.is_object()) return Failure{"atlas: a region is not an object"};
            AtlasRegion r;
            auto n = rj.find("name");
            if (n == rj.end() || !n->is_string()) return Failure{"atlas: a region has no name"};
            r.name = n->get<std::string>();
            float page = 0, x = 0, y = 0;
            if (!Number(rj, "page", page) || !Number(rj, "x", x) || !Number(rj, "y", y) || !Number(rj, "width", r.width) ||
                !Number(rj, "height", r.height) || r.width < 0 || r.height < 0)
                return Failure{"atlas: region '" + r.name + "' has a bad number"};
            // The page number is read as a float, so 1.5 has to be refused explicitly. With no
            // pages read, a region cannot pass this test.
            if (page < 0 || static_cast<size_t>(page) >= a->pages.size() || page != std::floor(page))
                return Failure{"atlas: region '" + r.name + "' names no page"};
            r.page = static_cast<int>(page);
            auto [pw, ph] = pageSizes[static_cast<size_t>(r.page)];
            // Pixel rows count from the top; texture coordinates from the bottom.
            r.uvMin = {x / pw, 1 - (y + r.height) / ph};
            // On a 256 by 256 page, a 64 by 64 region at x 64, y 0 gets uvMin (0.25, 0.75) and
            // uvMax (0.5, 1).
            r.uvMax = {(x + r.width) / pw, 1 - y / ph};
            a->regions.push_back(std::move(r));
        }
    }
    return std::shared_ptr<const Atlas>(std::move(a));
}

Picture Picture::WholeTexture(std::shared_ptr<const Texture> texture) {
    Picture p;
    // A null texture is accepted and leaves the size at 1 by 1. The size is read before the
    // pointer is moved away below.
    if (texture) {
        p.width = static_cast<float>(texture->width);
        p.height = static_cast<float>(texture->height);
    }
    p.texture = std::move(texture);
    return p;
}

}  // namespace horde::engine
