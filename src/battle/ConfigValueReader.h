#pragma once
// How script values of the data tables become config values. Everything here reads a value at an
// absolute stack index and never raises: a value of the wrong kind leaves the output alone and says
// so, so bad data costs a default, never a crash.
//
//   integer   a script integer in 32-bit range; a number with a fraction goes to the nearest whole
//             number, halves to even (2.5 -> 2, 3.5 -> 4), like every integer the scripts hand over;
//             NaN, infinities and out-of-range numbers are of the wrong kind
//   real      a finite script number within float range; NaN, infinities and larger numbers are of
//             the wrong kind
//   bool      a script boolean
//   text      a script string, or a number as its text
//   list      a script array read raw at 1..length; an element of the wrong kind reads as 0 (or an
//             empty inner list) so parallel lists keep their alignment
#include <lua.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "battle/ConfigRecords.h"

namespace horde::battle {

enum class ReadStatus : uint8_t {
    Absent,     // nil: the output keeps its default
    Ok,
    Partial,    // a list was read, but some elements were of the wrong kind and read as 0
    WrongKind,  // not usable at all: the output keeps its default
};

ReadStatus ReadInt(lua_State* L, int index, int32_t& out);
ReadStatus ReadFloat(lua_State* L, int index, float& out);
ReadStatus ReadBool(lua_State* L, int index, bool& out);
ReadStatus ReadText(lua_State* L, int index, std::string& out);

ReadStatus ReadIntList(lua_State* L, int index, IntList& out);
ReadStatus ReadFloatList(lua_State* L, int index, FloatList& out);
// Each element read as a whole number and kept as a real.
ReadStatus ReadWholeFloatList(lua_State* L, int index, FloatList& out);
ReadStatus ReadIntListList(lua_State* L, int index, IntListList& out);
ReadStatus ReadFloatListList(lua_State* L, int index, FloatListList& out);
ReadStatus ReadIntSet(lua_State* L, int index, std::unordered_set<int32_t>& out);

// Arrays of [key, value] pairs, added in array order. Dic: pairs whose key is 0 or less are skipped.
// Treasure: every pair is kept. Either way an element with fewer than two numbers is skipped. A key
// that repeats keeps its first value and is reported in `repeatedKey` (the first such key).
enum class PairRule : uint8_t { Dic, Treasure };
ReadStatus ReadPairMap(lua_State* L, int index, PairRule rule, IntPairMap& out,
                       std::optional<int32_t>* repeatedKey = nullptr);

// The key of a row table as an integer: its text form parsed, 0 when that does not parse.
int32_t KeyToInt(lua_State* L, int index);

// Reads the named fields of one row, which sits at an absolute stack index. A field is read only
// when present; a wrongly kinded one keeps its default and is logged as a warning naming the
// table, the row id (for a keyed table, once SetId has been called) and the key. Field access honours the row's metatable (run protected: a failing
// __index throws lua::LuaException).
class RowReader {
public:
    RowReader(lua_State* L, int row, std::string_view table) : L_(L), row_(row), table_(table) {}

    void SetId(int32_t id) { id_ = id; }
    int32_t Id() const { return id_.value_or(0); }
    std::string_view Table() const { return table_; }

    void Int(const char* key, int32_t& out);
    void Float(const char* key, float& out);
    void Bool(const char* key, bool& out);
    void Text(const char* key, std::string& out);
    void IntList(const char* key, battle::IntList& out);
    void FloatList(const char* key, battle::FloatList& out);
    void WholeFloatList(const char* key, battle::FloatList& out);
    void IntListList(const char* key, battle::IntListList& out);
    void FloatListList(const char* key, battle::FloatListList& out);
    void IntSet(const char* key, std::unordered_set<int32_t>& out);
    // False when a key repeats (`repeatedKey` says which); the map then holds the first values.
    bool PairMap(const char* key, PairRule rule, IntPairMap& out, int32_t& repeatedKey);

    // Reads one field with `read(L, index) -> ReadStatus` (for fields of a shape of their own);
    // the status is reported like the others'.
    template <typename F>
    void Field(const char* key, F&& read) {
        if (!lua_checkstack(L_, 4)) {
            Report(key, ReadStatus::WrongKind);
            return;
        }
        const int top = lua_gettop(L_);
        PushField(key);
        const ReadStatus status = read(L_, lua_gettop(L_));
        lua_settop(L_, top);
        Report(key, status);
    }

private:
    void PushField(const char* key);  // the field's value, nil when absent
    void Report(const char* key, ReadStatus status) const;

    lua_State* L_;
    int row_;
    std::string_view table_;
    std::optional<int32_t> id_;  // unset for a flat table
};

}  // namespace horde::battle
