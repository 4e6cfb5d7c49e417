/*
 * Switches images to one shared material and texts to a fixed colour, and reverses both. All state
 * sits in one static record, so every panel uses the same material, queue and colour table. The
 * first grey request queues its images and starts the shader load; OnShader then builds the
 * material and works through the queue, after which requests are served at once. Texts need no
 * shader and change immediately.
 */
#include "ui/effects/UIGray.h"

#include <algorithm>

#include "content/UResourceManager.h"
#include "engine/ui/SdfText.h"
#include "foundation/Log.h"

namespace horde::ui {

using engine::Handle;
using engine::Image;

namespace {
void DefaultLoader(const std::string& address,
                   std::function<void(std::shared_ptr<engine::Shader>, const std::string&)> done) {
    // Both address and done are captured by value, because the callback may run after this
    // function has returned.
    content::UResourceManager::LoadAsset(address, content::AssetCallback([address, done](const content::AssetRequest& r) {
        if (r.error()) {
            done(nullptr, *r.error());
            return;
        }
        // Shader sources arrive as text assets; anything else is not a shader.
        std::shared_ptr<engine::Shader> shader;
        if (std::dynamic_pointer_cast<engine::TextAsset>(r.Result()))
            shader = std::make_shared<engine::Shader>(engine::Shader{address, {}});
        // An asset of the wrong type arrives as a null shader with an empty error, which OnShader
        // logs; a load error takes the other branch there and is not logged.
        done(shader, {});
    }));
}
}  // namespace

UIGray::Data& UIGray::State() {
    static Data d;
    return d;
}

void UIGray::SetShaderLoader(ShaderLoader loader) { State().loader = std::move(loader); }

void UIGray::Reset() {
    Data& d = State();
    d.grayMat.reset();
    d.loading = false;
    d.pending.clear();
    d.colors.clear();
}

void UIGray::OnShader(std::shared_ptr<engine::Shader> shader, const std::string& error) {
    Data& d = State();
    // Cleared on failure as well, so that the next grey request can start a new load.
    d.loading = false;
    if (!error.empty()) {
        d.pending.clear();
        return;
    }
    if (!shader) {
        GameFramework::Log::Info("can not found ImageGray shader...");
        d.pending.clear();
        return;
    }
    if (!d.grayMat) {
        d.grayMat = std::make_shared<engine::Material>(shader);
        d.grayMat->name = "UIImageGray";
    }
    // Only the images still greyed and still alive: the panel may have closed meanwhile.
    std::vector<Handle<Image>> pending;
    pending.swap(d.pending);
    for (auto& h : pending)
        if (Image* img = h.Get()) {
            img->SetMaterial(d.grayMat);
            img->SetMaterialDirty();
        }
}

void UIGray::SetMat(const std::vector<Image*>& images, bool isGray) {
    Data& d = State();
    if (!isGray) {
        for (Image* img : images) {
            if (!img) continue;
            // The image also leaves the queue, or a shader arriving later would grey it again.
            // Dead handles are dropped on the way.
            std::erase_if(d.pending, [&](const Handle<Image>& h) { return !h || h.Get() == img; });
            img->SetMaterial(nullptr);  // the default material
        }
        return;
    }
    if (d.grayMat) {
        for (Image* img : images)
            if (img) {
                img->SetMaterial(d.grayMat);
                img->SetMaterialDirty();
            }
        return;
    }
    for (Image* img : images)
        if (img && std::none_of(d.pending.begin(), d.pending.end(), [&](const Handle<Image>& h) { return h.Get() == img; }))
            d.pending.emplace_back(img);
    if (d.loading) return;  // one load, one material
    // Set before the loader runs: a loader that calls back at once clears the flag in OnShader,
    // and setting it afterwards would leave it stuck and block a retry after a failure. The images
    // are queued first for the same reason.
    d.loading = true;
    ShaderLoader loader = d.loader ? d.loader : ShaderLoader(DefaultLoader);
    loader(kShaderAddress, [](std::shared_ptr<engine::Shader> s, const std::string& e) { OnShader(std::move(s), e); });
}

void UIGray::GrayText(engine::Graphic* text, bool isGray) {
    Data& d = State();
    if (isGray) {
        // try_emplace keeps the first colour: a white text greyed twice still has white stored,
        // not grey.
        d.colors.try_emplace(text->Id(), text->color);
        text->color = {0.25f, 0.25f, 0.25f, 1};
    } else if (auto it = d.colors.find(text->Id()); it != d.colors.end()) {
        text->color = it->second;
        d.colors.erase(it);
    }
}

void UIGray::SetGray(engine::GameObject* go, bool isGray) {
    if (!go) return;
    std::vector<Image*> images;
    go->GetComponentsInChildren<Image>(images, true);
    std::vector<engine::Text*> texts;
    go->GetComponentsInChildren<engine::Text>(texts, true);
    std::vector<engine::SdfText*> sdf;
    go->GetComponentsInChildren<engine::SdfText>(sdf, true);
    SetMat(images, isGray);
    for (auto* t : texts) GrayText(t, isGray);
    for (auto* t : sdf) GrayText(t, isGray);
}

}  // namespace horde::ui
