#pragma once
// Greys out a whole panel: its images draw with the grey material, its texts turn dark grey; and
// back. The grey material is made once, from a shader loaded on first use; images greyed before it
// arrives get it when it does, unless they were destroyed or un-greyed meanwhile. Text colours are
// remembered once, so greying twice and un-greying once restores the original colours.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Material.h"

namespace horde::ui {

class UIGray {
public:
    static constexpr const char* kShaderAddress = "Assets/GameAsset/Shaders/CommonShader/UIImageGray.shader";
    // Loads a shader by address; calls back with the shader (null when the asset is no shader) and
    // the load error (empty on success). Defaults to the asset manager.
    using ShaderLoader =
        std::function<void(const std::string&, std::function<void(std::shared_ptr<engine::Shader>, const std::string&)>)>;

    static void SetGray(engine::GameObject* go, bool isGray);
    static void SetMat(const std::vector<engine::Image*>& images, bool isGray);

    static void SetShaderLoader(ShaderLoader loader);
    static const std::shared_ptr<engine::Material>& grayMat() { return State().grayMat; }
    // Forgets the material, the remembered colours and the pending images (tests, a new world).
    static void Reset();

private:
    struct Data {
        std::shared_ptr<engine::Material> grayMat;
        bool loading = false;
        std::vector<engine::Handle<engine::Image>> pending;  // greyed before the material arrived
        std::unordered_map<engine::ObjectId, engine::Color, engine::ObjectIdHash> colors;
        ShaderLoader loader;
    };
    static Data& State();
    static void OnShader(std::shared_ptr<engine::Shader> shader, const std::string& error);
    static void GrayText(engine::Graphic* text, bool isGray);
};

}  // namespace horde::ui
