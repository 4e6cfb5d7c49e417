/*
 * Keeps the slot table behind ObjectId. Constructing an Object claims a slot, and Retire or the
 * destructor gives it back through Remove. Resolve returns the pointer only while the id's
 * generation matches the slot's.
 */
#include "engine/core/Object.h"

#include "engine/core/NoDestructor.h"

#include <cassert>
#include <vector>

namespace horde::engine {
namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

struct Registry {
    std::vector<Slot> slots{Slot{}};  // slot 0 stays empty: the null id
    std::vector<uint32_t> free;
    size_t live = 0;

    // Takes the most recently freed slot before growing the table. The generation was already
    // raised by Remove, so it is used as it stands.
    ObjectId Add(Object* o) {
        uint32_t index;
        if (!free.empty()) {
            index = free.back();
            free.pop_back();
        } else {
            index = static_cast<uint32_t>(slots.size());
            slots.push_back({});
        }
        slots[index].object = o;
        ++live;
        return {index, slots[index].generation};
    }

    void Remove(ObjectId id) {
        if (id.index == 0 || id.index >= slots.size()) return;
        Slot& s = slots[id.index];
        // An id removed before no longer matches, so the destructor running after Retire neither
        // frees the slot twice nor lowers live twice.
        if (s.generation != id.generation) return;
        s.object = nullptr;
        // A slot whose generation would wrap is retired rather than reused, so ids stay unique.
        if (++s.generation != 0) free.push_back(id.index);
        --live;
    }
};

Registry& Reg() {
    static NoDestructor<Registry> r;
    return r.get();
}

}  // namespace

Object::Object() : id_(Reg().Add(this)) {}
Object::Object(const Object& other) : id_(Reg().Add(this)), name_(other.name_) {}
Object::~Object() { Retire(); }
void Object::Retire() {
    Reg().Remove(id_);
}

namespace ObjectRegistry {
// If id {3, 1} is removed and slot 3 is reused, the new object is {3, 2} and {3, 1} resolves to
// null.
Object* Resolve(ObjectId id) {
    auto& r = Reg();
    if (id.index == 0 || id.index >= r.slots.size()) return nullptr;
    const Slot& s = r.slots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
}
size_t LiveCount() { return Reg().live; }
}  // namespace ObjectRegistry

}  // namespace horde::engine
