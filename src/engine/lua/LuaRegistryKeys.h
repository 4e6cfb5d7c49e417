#pragma once
// Registry slots of the binding, keyed by the address of these variables (lua_rawgetp).
namespace horde::lua::detail {

inline char kObjectMarker = 0;   // present in the metatable of every native object
inline char kObjectCache = 0;    // weak-valued table: object identity -> its userdata
inline char kMethodsKey = 0;     // in a class's metatable: its methods, getters and setters
inline char kGettersKey = 0;
inline char kSettersKey = 0;
inline char kStaticGettersKey = 0;  // in a class table's metatable: static properties
inline char kStaticSettersKey = 0;
inline char kEnumValuesKey = 0;     // in an enumeration's metatable: its values

}  // namespace horde::lua::detail
