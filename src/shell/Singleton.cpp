/*
 * Supplies the singleton templates with readable type names and with the parent object that
 * releases its children at quit.
 */
#include "shell/Singleton.h"

#include <cxxabi.h>

#include <cstdlib>

namespace horde {

std::string TypeFullName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    // The demangler allocates the buffer with malloc, so it is freed here once copied; free
    // accepts the null left by a failure.
    std::free(demangled);
    // Drops the 7 characters of "horde::", so horde::GameFramework::SingletonParent ends as
    // GameFramework.SingletonParent.
    if (name.rfind("horde::", 0) == 0) name.erase(0, 7);
    for (size_t pos; (pos = name.find("::")) != std::string::npos;) name.replace(pos, 2, ".");
    return name;
}

namespace GameFramework {

engine::Transform* SingletonParentTransform() {
    SingletonParent* p = SingletonParent::Instance();
    // Null once the parent was destroyed in this run; the caller then leaves its new object
    // without a parent.
    return p ? p->transform() : nullptr;
}

void SingletonParent::OnApplicationQuit() {
    std::vector<engine::Component*> all;
    gameObject()->GetComponentsInChildren<engine::Component>(all, true);
    for (engine::Component* c : all)
        if (auto* r = dynamic_cast<IReleasable*>(c)) r->Release();
}

}  // namespace GameFramework
}  // namespace horde
