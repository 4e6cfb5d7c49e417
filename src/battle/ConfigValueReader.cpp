/*
 * Turns Lua stack values into config fields in three layers. The scalar readers check the Lua type
 * and write the output only on success; ReadArray applies them to each element and folds failures
 * into Partial; RowReader fetches a field by name, runs the matching reader on it and logs a bad
 * status. Since nil gives Absent without touching the output, a record's own defaults survive
 * missing fields. Set and pair-map readers go through the list readers first, so they inherit the
 * same element rules.
 */
#include "battle/ConfigValueReader.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "engine/lua/LuaStack.h"
#include "foundation/EngineExtension.h"
#include "foundation/Log.h"
#include "script/ResultCast.h"

namespace horde::battle {
namespace {

using GameFramework::Log;

// Relies on the order of the ReadStatus enumerators, from Absent up to WrongKind; a new status has
// to be placed by severity.
ReadStatus Worse(ReadStatus a, ReadStatus b) { return static_cast<int>(a) >= static_cast<int>(b) ? a : b; }

bool IntFromNumber(lua_State* L, int index, int32_t& out) {
    if (lua_isinteger(L, index)) {
        const lua_Integer v = lua_tointeger(L, index);
        if (!std::in_range<int32_t>(v)) return false;
        out = static_cast<int32_t>(v);
        return true;
    }
    // Rounding comes before the range check, so the rounded value decides: 2147483647.4 becomes
    // 2147483647 and passes, while 2147483647.5 goes to the even 2147483648 and is refused.
    const double r = script::detail::RoundHalfToEven(lua_tonumber(L, index));
    constexpr double lo = static_cast<double>(std::numeric_limits<int32_t>::min());
    constexpr double hiExclusive = static_cast<double>(std::numeric_limits<int32_t>::max()) + 1.0;
    if (!(r >= lo && r < hiExclusive)) return false;  // NaN fails both comparisons
    out = static_cast<int32_t>(r);
    return true;
}

// Reads a raw array element by element: `element(index, slot)` converts the value at `index` into
// the new slot and returns its status.
template <typename List, typename Element>
ReadStatus ReadArray(lua_State* L, int index, List& out, Element&& element) {
    const int t = lua_type(L, index);
    if (t == LUA_TNIL || t == LUA_TNONE) return ReadStatus::Absent;
    if (t != LUA_TTABLE) return ReadStatus::WrongKind;
    if (!lua_checkstack(L, 2)) return ReadStatus::WrongKind;
    // The raw length ignores any __len metamethod, and rawgeti below ignores __index, so reading
    // elements runs no script code.
    const auto n = static_cast<lua_Integer>(lua_rawlen(L, index));
    // Collected apart and moved into `out` at the end, so the old contents are replaced, never
    // appended to. An empty table is a valid list: it returns Ok and clears a non-empty default.
    List list;
    list.reserve(static_cast<size_t>(n));
    ReadStatus status = ReadStatus::Ok;
    for (lua_Integer i = 1; i <= n; ++i) {
        lua_rawgeti(L, index, i);
        auto& slot = list.emplace_back();
        // The top of the stack is passed as an absolute index, which stays correct when a nested
        // list pushes its own elements above it.
        const ReadStatus s = element(lua_gettop(L), slot);
        lua_pop(L, 1);
        // Anything but Ok counts here, including a nil hole and an inner list that is itself
        // Partial. With a length of 3, {1, "x", 3} is read as 1, 0, 3 and returns Partial.
        if (s != ReadStatus::Ok) status = ReadStatus::Partial;  // the slot keeps its zero
    }
    out = std::move(list);
    return status;
}

}  // namespace

ReadStatus ReadInt(lua_State* L, int index, int32_t& out) {
    switch (lua_type(L, index)) {
        case LUA_TNONE:
        case LUA_TNIL: return ReadStatus::Absent;
        // The switch goes by the actual Lua type, so the string "5" is of the wrong kind here even
        // though Lua could convert it.
        case LUA_TNUMBER: return IntFromNumber(L, index, out) ? ReadStatus::Ok : ReadStatus::WrongKind;
        default: return ReadStatus::WrongKind;
    }
}

ReadStatus ReadFloat(lua_State* L, int index, float& out) {
    switch (lua_type(L, index)) {
        case LUA_TNONE:
        case LUA_TNIL: return ReadStatus::Absent;
        case LUA_TNUMBER: {
            // NaN and infinities would spread through every unit that uses the row; a finite number
            // beyond float range has no float to become.
            const double v = lua_tonumber(L, index);
            if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
                return ReadStatus::WrongKind;
            out = static_cast<float>(v);
            return ReadStatus::Ok;
        }
        default: return ReadStatus::WrongKind;
    }
}

ReadStatus ReadBool(lua_State* L, int index, bool& out) {
    switch (lua_type(L, index)) {
        case LUA_TNONE:
        case LUA_TNIL: return ReadStatus::Absent;
        case LUA_TBOOLEAN: out = lua_toboolean(L, index) != 0; return ReadStatus::Ok;
        default: return ReadStatus::WrongKind;
    }
}

ReadStatus ReadText(lua_State* L, int index, std::string& out) {
    switch (lua_type(L, index)) {
        case LUA_TNONE:
        case LUA_TNIL: return ReadStatus::Absent;
        case LUA_TSTRING:
        case LUA_TNUMBER: out = lua::LuaStack<std::string>::Check(L, index); return ReadStatus::Ok;
        default: return ReadStatus::WrongKind;
    }
}

ReadStatus ReadIntList(lua_State* L, int index, IntList& out) {
    return ReadArray(L, index, out, [L](int i, int32_t& v) { return ReadInt(L, i, v); });
}

ReadStatus ReadFloatList(lua_State* L, int index, FloatList& out) {
    return ReadArray(L, index, out, [L](int i, float& v) { return ReadFloat(L, i, v); });
}

ReadStatus ReadWholeFloatList(lua_State* L, int index, FloatList& out) {
    return ReadArray(L, index, out, [L](int i, float& v) {
        int32_t whole = 0;
        const ReadStatus s = ReadInt(L, i, whole);
        // `whole` stays 0 when ReadInt fails, which gives the slot its zero. Going through an
        // integer rounds first, so 2.5 is stored as 2.0; beyond 16777216 a float can no longer
        // hold every whole number.
        v = static_cast<float>(whole);
        return s;
    });
}

ReadStatus ReadIntListList(lua_State* L, int index, IntListList& out) {
    return ReadArray(L, index, out, [L](int i, IntList& v) {
        const ReadStatus s = ReadIntList(L, i, v);
        return s == ReadStatus::Absent ? ReadStatus::WrongKind : s;
    });
}

ReadStatus ReadFloatListList(lua_State* L, int index, FloatListList& out) {
    return ReadArray(L, index, out, [L](int i, FloatList& v) {
        const ReadStatus s = ReadFloatList(L, i, v);
        return s == ReadStatus::Absent ? ReadStatus::WrongKind : s;
    });
}

ReadStatus ReadIntSet(lua_State* L, int index, std::unordered_set<int32_t>& out) {
    IntList list;
    const ReadStatus s = ReadIntList(L, index, list);
    // Elements of the wrong kind enter the set as 0 and duplicates collapse: {5, 5, "x"} gives the
    // set 0 and 5 with status Partial.
    if (s == ReadStatus::Ok || s == ReadStatus::Partial) out = std::unordered_set<int32_t>(list.begin(), list.end());
    return s;
}

// Reads the whole list of pairs first, then filters it into a fresh map. Under Dic,
// {{3,10},{0,5},{3,7}} keeps only 3 -> 10: key 0 is skipped, and the second 3 is reported through
// `repeatedKey`. A repeated key does not change the returned status.
ReadStatus ReadPairMap(lua_State* L, int index, PairRule rule, IntPairMap& out, std::optional<int32_t>* repeatedKey) {
    IntListList pairs;
    ReadStatus status = ReadIntListList(L, index, pairs);
    if (status == ReadStatus::Absent || status == ReadStatus::WrongKind) return status;
    IntPairMap map;
    for (const IntList& pair : pairs) {
        // An element without a value cannot make a pair; one with more keeps its first two.
        if (pair.size() < 2) {
            // A lone number raises the status to Partial. An empty element does not: if it stands
            // for a value of the wrong kind, ReadIntListList has already returned Partial, and a
            // plain {} is skipped silently.
            if (!pair.empty()) status = Worse(status, ReadStatus::Partial);
            continue;
        }
        if (rule == PairRule::Dic && pair[0] <= 0) continue;
        if (!map.TryAdd(pair[0], pair[1]) && repeatedKey && !repeatedKey->has_value()) *repeatedKey = pair[0];
    }
    out = std::move(map);
    return status;
}

int32_t KeyToInt(lua_State* L, int index) {
    // Integer keys skip the text route; one outside the 32-bit range becomes 0, the same result as
    // a key that is no number.
    if (lua_isinteger(L, index)) {
        const lua_Integer v = lua_tointeger(L, index);
        return std::in_range<int32_t>(v) ? static_cast<int32_t>(v) : 0;
    }
    const int t = lua_type(L, index);
    if (t != LUA_TSTRING && t != LUA_TNUMBER) return 0;  // booleans, tables ...: their text is no number
    lua_pushvalue(L, index);  // converting in place would upset a traversal that uses this key
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    const int32_t v = EngineExtension::ToInt(std::string_view(s, n));
    // Popped only after parsing, because `s` points into the string held by this stack copy.
    lua_pop(L, 1);
    return v;
}

// ---------------------------------------------------------------------------------------------
void RowReader::PushField(const char* key) {
    lua_pushstring(L_, key);
    lua::detail::GetField(L_, row_);
}

void RowReader::Report(const char* key, ReadStatus status) const {
    // Absent and Ok stay silent, so leaving out an optional field costs no log line.
    if (status != ReadStatus::WrongKind && status != ReadStatus::Partial) return;
    // A flat table (the constants) has no row id: the key alone says where the value sits.
    const std::string where =
        id_ ? fmt::format("DataTable {0} id {1}", table_, *id_) : fmt::format("DataTable {0}", table_);
    if (status == ReadStatus::WrongKind) {
        Log::Warning("{0}: field \"{1}\" has the wrong kind of value, the default is kept", where, key);
    } else {
        Log::Warning("{0}: field \"{1}\" has elements of the wrong kind, read as 0", where, key);
    }
}

// Like the other typed readers below, this only binds `out` to a free reader. Field pushes the
// value, hands over its absolute index, restores the stack top and reports the status.
void RowReader::Int(const char* key, int32_t& out) {
    Field(key, [&](lua_State* L, int i) { return ReadInt(L, i, out); });
}
void RowReader::Float(const char* key, float& out) {
    Field(key, [&](lua_State* L, int i) { return ReadFloat(L, i, out); });
}
void RowReader::Bool(const char* key, bool& out) {
    Field(key, [&](lua_State* L, int i) { return ReadBool(L, i, out); });
}
void RowReader::Text(const char* key, std::string& out) {
    Field(key, [&](lua_State* L, int i) { return ReadText(L, i, out); });
}
void RowReader::IntList(const char* key, battle::IntList& out) {
    Field(key, [&](lua_State* L, int i) { return ReadIntList(L, i, out); });
}
void RowReader::FloatList(const char* key, battle::FloatList& out) {
    Field(key, [&](lua_State* L, int i) { return ReadFloatList(L, i, out); });
}
void RowReader::WholeFloatList(const char* key, battle::FloatList& out) {
    Field(key, [&](lua_State* L, int i) { return ReadWholeFloatList(L, i, out); });
}
void RowReader::IntListList(const char* key, battle::IntListList& out) {
    Field(key, [&](lua_State* L, int i) { return ReadIntListList(L, i, out); });
}
void RowReader::FloatListList(const char* key, battle::FloatListList& out) {
    Field(key, [&](lua_State* L, int i) { return ReadFloatListList(L, i, out); });
}
void RowReader::IntSet(const char* key, std::unordered_set<int32_t>& out) {
    Field(key, [&](lua_State* L, int i) { return ReadIntSet(L, i, out); });
}

bool RowReader::PairMap(const char* key, PairRule rule, IntPairMap& out, int32_t& repeatedKey) {
    // An optional tells "no repeat" from a repeated key 0, which Treasure allows: {{0,1},{0,2}}
    // returns false with `repeatedKey` 0. Without a repeat `repeatedKey` is not written, and an
    // absent field returns true.
    std::optional<int32_t> repeated;
    Field(key, [&](lua_State* L, int i) { return ReadPairMap(L, i, rule, out, &repeated); });
    if (repeated) repeatedKey = *repeated;
    return !repeated;
}

}  // namespace horde::battle
