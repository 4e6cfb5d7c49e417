#include "battle/BattleArchives.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "battle/BattleManager.h"
#include "battle/LevelManager.h"
#include "battle/units/PlayerInstance.h"
#include "battle/units/SkillManager.h"
#include "battle/units/UnitManager.h"
#include "foundation/Log.h"

namespace horde::battle {

using GameFramework::Log;
using Json = nlohmann::json;

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// Whole numbers from 0 up to 99,999 (counts, indices, whole seconds) are written digit by digit:
// below 100,000 the shortest text of a whole float is always its plain digits, so the text is the
// one to_chars would give.
char* WriteSmallWhole(char* w, uint32_t v) {
    char digits[8];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (n) *w++ = digits[--n];
    *w++ = '.';
    *w++ = '0';
    return w;
}

// Writes the float at `w` (room for 32 characters) and returns the end.
char* WriteFloat(char* w, float value) {
    if (!std::isfinite(value)) value = 0;
    if (value >= 0 && value < 100000 && !std::signbit(value) && value == std::floor(value))
        return WriteSmallWhole(w, static_cast<uint32_t>(value));
    char* end = std::to_chars(w, w + 32, value).ptr;
    char* exponent = std::find(w, end, 'e');
    if (std::find(w, exponent, '.') == exponent) {
        // No point in the mantissa: ".0" goes in before the exponent, if there is one.
        std::memmove(exponent + 2, exponent, static_cast<size_t>(end - exponent));
        exponent[0] = '.';
        exponent[1] = '0';
        end += 2;
    }
    return end;
}

// Indices are small whole numbers.
char* WriteIndex(char* w, float v) { return WriteFloat(w, v); }

}  // namespace

void AppendArchiveFloat(std::string& out, float value) {
    char buf[40];
    out.append(buf, WriteFloat(buf, value));
}

std::string ArchiveFloatText(float value) {
    std::string out;
    AppendArchiveFloat(out, value);
    return out;
}

namespace {

void AppendInt(std::string& out, int64_t v) {
    char buf[24];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void Key(std::string& out, const char* name, bool first = false) {
    if (!first) out += ',';
    out += '"';
    out += name;
    out += "\":";
}

void AppendIntList(std::string& out, const std::vector<int32_t>& list) {
    out += '[';
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) out += ',';
        AppendInt(out, list[i]);
    }
    out += ']';
}

// The bulk of the text: written through a pointer into room made once, not append by append.
void AppendSparse(std::string& out, const BattleArchives::Sparse& cells) {
    constexpr size_t kMaxCell = 4 * 34 + 6;  // four numbers of at most 34 characters, brackets, commas
    const size_t start = out.size();
    out.resize(start + 2 + cells.size() * kMaxCell);
    char* w = out.data() + start;
    *w++ = '[';
    for (size_t n = 0; n < cells.size(); ++n) {
        const BattleArchives::Cell& c = cells[n];
        if (n) *w++ = ',';
        *w++ = '[';
        w = WriteIndex(w, c[0]);
        *w++ = ',';
        w = WriteIndex(w, c[1]);
        *w++ = ',';
        w = WriteIndex(w, c[2]);
        *w++ = ',';
        w = WriteFloat(w, c[3]);
        *w++ = ']';
    }
    *w++ = ']';
    out.resize(static_cast<size_t>(w - out.data()));
}

// Whole seconds of a clock that may be anything: a NaN or a clock beyond int range reads as 0.
float TruncatedSeconds(float t) {
    if (!(t >= 0) || t > 2.0e9f) return 0;
    return std::trunc(t);
}

}  // namespace

void BattleArchives::AppendJson(std::string& out) const {
    out += '{';
    Key(out, "curGameLevel", true);
    AppendInt(out, curGameLevel);
    Key(out, "heroId");
    AppendInt(out, heroId);
    Key(out, "baseHp");
    AppendInt(out, baseHp);
    Key(out, "baseAttack");
    AppendInt(out, baseAttack);
    Key(out, "weaponName");
    if (weaponName) out += Json(*weaponName).dump(-1, ' ', false, Json::error_handler_t::replace);
    else out += "null";
    Key(out, "isHandRight");
    out += isHandRight ? "true" : "false";
    Key(out, "curTime");
    AppendArchiveFloat(out, curTime);
    Key(out, "curLevel");
    AppendInt(out, curLevel);
    Key(out, "curExp");
    AppendInt(out, curExp);
    Key(out, "curHp");
    AppendInt(out, curHp);
    Key(out, "rebirthCount");
    AppendInt(out, rebirthCount);
    Key(out, "adRebirthCount");
    AppendInt(out, adRebirthCount);
    Key(out, "killBossCount");
    AppendInt(out, killBossCount);
    Key(out, "killMonsterCount");
    AppendInt(out, killMonsterCount);
    Key(out, "curReRandomCount");
    AppendInt(out, curReRandomCount);
    Key(out, "curFreeRandomCount");
    AppendInt(out, curFreeRandomCount);
    Key(out, "skillIdList");
    AppendIntList(out, skillIdList);
    Key(out, "killBossTime");
    out += '[';
    for (size_t i = 0; i < killBossTime.size(); ++i) {
        if (i) out += ',';
        AppendArchiveFloat(out, killBossTime[i]);
    }
    out += ']';
    Key(out, "curBossList");
    AppendIntList(out, curBossList);
    Key(out, "rewardDic");
    out += '{';
    bool firstType = true;
    for (const auto& [type, ids] : rewardDic) {
        if (!firstType) out += ',';
        firstType = false;
        out += '"';
        AppendInt(out, type);
        out += "\":{";
        bool firstId = true;
        for (const auto& [id, amount] : ids) {
            if (!firstId) out += ',';
            firstId = false;
            out += '"';
            AppendInt(out, id);
            out += "\":";
            AppendInt(out, amount);
        }
        out += '}';
    }
    out += '}';
    Key(out, "skillDamageDic");
    out += '{';
    bool firstGroup = true;
    for (const auto& [group, damage] : skillDamageDic) {
        if (!firstGroup) out += ',';
        firstGroup = false;
        out += '"';
        AppendInt(out, group);
        out += "\":";
        AppendInt(out, damage);
    }
    out += '}';
    Key(out, "curLittleRefreshTime");
    AppendSparse(out, curLittleRefreshTime);
    Key(out, "curLittleRefreshCount");
    AppendSparse(out, curLittleRefreshCount);
    Key(out, "curEliteRefreshTime");
    AppendSparse(out, curEliteRefreshTime);
    Key(out, "curEliteRefreshCount");
    AppendSparse(out, curEliteRefreshCount);
    Key(out, "curBossRefreshTime");
    AppendSparse(out, curBossRefreshTime);
    Key(out, "curBossRefreshCount");
    AppendSparse(out, curBossRefreshCount);
    out += '}';
}

std::string BattleArchives::ToJson() const {
    std::string out;
    // About 24 characters a cell and a few hundred for the rest: one allocation for the text.
    const size_t cells = curLittleRefreshTime.size() + curLittleRefreshCount.size() + curEliteRefreshTime.size() +
                         curEliteRefreshCount.size() + curBossRefreshTime.size() + curBossRefreshCount.size();
    out.reserve(512 + cells * 24 + (skillIdList.size() + curBossList.size() + killBossTime.size()) * 12);
    AppendJson(out);
    return out;
}

void BattleArchives::Sparsify(const std::vector<float>& dense, int32_t dim, Sparse& out) {
    out.clear();
    const size_t d = static_cast<size_t>(std::max(dim, 0));
    if (dense.size() < d * d * d) return;
    for (size_t i = 0; i < d; ++i)
        for (size_t j = 0; j < d; ++j)
            for (size_t k = 0; k < d; ++k) {
                const float v = dense[(i * d + j) * d + k];
                if (v > 0 && std::isfinite(v))
                    out.push_back({static_cast<float>(i), static_cast<float>(j), static_cast<float>(k), v});
            }
}

void BattleArchives::Densify(const Sparse& sparse, int32_t dim, std::vector<float>& dense) {
    const size_t d = static_cast<size_t>(std::max(dim, 0));
    if (dense.size() < d * d * d) return;
    for (const Cell& c : sparse) {
        const double i = std::floor(c[0]), j = std::floor(c[1]), k = std::floor(c[2]);
        if (!(i >= 0 && i < d && j >= 0 && j < d && k >= 0 && k < d)) continue;  // Parse dropped these
        dense[(static_cast<size_t>(i) * d + static_cast<size_t>(j)) * d + static_cast<size_t>(k)] = c[3];
    }
}

BattleArchives BattleArchives::FromBattle(const BattleManager& battle) {
    BattleArchives a;
    a.curGameLevel = battle.curGameLevelId;
    a.heroId = battle.HeroId;
    a.baseHp = battle.baseHp;
    a.baseAttack = battle.baseAttack;
    if (!battle.handEquip.empty()) a.weaponName = battle.handEquip;
    a.isHandRight = battle.isHandRight;
    a.curLevel = battle.curLevel;
    a.curExp = battle.curExp;
    a.rebirthCount = battle.RebirthCount;
    a.adRebirthCount = battle.AdRebirthCount;
    a.killMonsterCount = battle.killMonsterCount;
    a.rewardDic = battle.rewardDic;
    a.skillDamageDic = battle.damageDic;
    a.curHp = battle.baseHp;  // no hero record yet: the hero it would become
    if (UnitManager* units = battle.UnitMgr()) {
        if (const UnitInstance* hero = units->PlayerUnitInstance()) a.curHp = hero->curHp;
        if (const PlayerInstance* player = units->Player()) {
            a.curReRandomCount = player->curReRandomCount;
            a.curFreeRandomCount = player->curFreeRandomCount;
        }
    }
    if (const SkillManager* skills = battle.SkillMgr()) {
        for (const SkillInstance* skill : skills->GetPlayerSkillList())
            if (skill && skill->skillConfigInfo) a.skillIdList.push_back(skill->skillConfigInfo->id);
    }
    if (const LevelManager* level = battle.LevelMgr()) {
        a.curTime = TruncatedSeconds(level->curTime);
        a.killBossCount = level->killBossCount;
        a.killBossTime = level->killBossTime;
        a.curBossList = level->curBossList;
        Sparsify(level->littleRefresh.time, level->littleRefresh.dim, a.curLittleRefreshTime);
        Sparsify(level->littleRefresh.count, level->littleRefresh.dim, a.curLittleRefreshCount);
        Sparsify(level->eliteRefresh.time, level->eliteRefresh.dim, a.curEliteRefreshTime);
        Sparsify(level->eliteRefresh.count, level->eliteRefresh.dim, a.curEliteRefreshCount);
        Sparsify(level->bossRefresh.time, level->bossRefresh.dim, a.curBossRefreshTime);
        Sparsify(level->bossRefresh.count, level->bossRefresh.dim, a.curBossRefreshCount);
    }
    return a;
}

std::string BattleArchives::ConvertToJson() {
    const BattleManager* battle = BattleManager::Instance();
    return battle ? FromBattle(*battle).ToJson() : std::string();
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// Deeper nesting is refused: nothing the archive holds is nested more than three levels.
constexpr int kMaxDepth = 64;

// What one parse found wrong; reported in one line at the end.
struct Faults {
    size_t badCells = 0;
    size_t badKeys = 0;
    size_t badValues = 0;
};

// One JSON number as it stands in the text.
struct Num {
    const char* begin = nullptr;
    const char* end = nullptr;
    bool whole = false;  // no exponent and no fraction but zeros: `value` holds it
    int64_t value = 0;
};

std::optional<int32_t> IntKey(std::string_view key) {
    int32_t v = 0;
    const char* end = key.data() + key.size();
    const std::from_chars_result r = std::from_chars(key.data(), end, v);
    if (key.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
    return v;
}

// A whole number in int range; a real is truncated toward zero.
std::optional<int32_t> ToInt(const Num& n) {
    if (n.whole) {
        if (n.value < INT32_MIN || n.value > INT32_MAX) return std::nullopt;
        return static_cast<int32_t>(n.value);
    }
    double d = 0;
    const std::from_chars_result r = std::from_chars(n.begin, n.end, d);
    if (r.ec != std::errc() || !std::isfinite(d) || d < INT32_MIN || d > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(d);
}

// The nearest float; a number beyond the float range is no value.
std::optional<float> ToFloat(const Num& n) {
    if (n.whole && n.value > -16777216 && n.value < 16777216) return static_cast<float>(n.value);
    float f = 0;
    const std::from_chars_result r = std::from_chars(n.begin, n.end, f);
    if (r.ec != std::errc() || !std::isfinite(f)) return std::nullopt;
    return f;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A strict JSON reader made for the archive's shape: it fills the record as it reads (no document
// is built, a number is converted once) and skips, depth-limited, whatever it does not know.
class ArchiveReader {
public:
    ArchiveReader(std::string_view text, Faults& faults)
        : p_(text.data()), end_(text.data() + text.size()), faults_(faults) {}

    // False when the text is no JSON object (error() says why).
    bool ReadRoot(BattleArchives& a) {
        Ws();
        if (p_ >= end_ || *p_ != '{') return Fail("the battle archive is no JSON object");
        const bool ok = Object([&](std::string_view key) { return Member(key, a); });
        if (!ok) return false;
        Ws();
        if (p_ != end_) return Fail("the battle archive has text after its object");
        return true;
    }
    const std::string& error() const { return error_; }

private:
    bool Fail(const char* why = "the battle archive is no JSON") {
        if (error_.empty()) error_ = why;
        return false;
    }
    void Ws() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    bool Peek(char c) {
        Ws();
        return p_ < end_ && *p_ == c;
    }
    bool Eat(char c) {
        if (!Peek(c)) return false;
        ++p_;
        return true;
    }
    bool Literal(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return Fail();
        p_ += word.size();
        return true;
    }
    bool AtNumber() {
        Ws();
        return p_ < end_ && (*p_ == '-' || (*p_ >= '0' && *p_ <= '9'));
    }
    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool Number(Num& n) {
        Ws();
        n.begin = p_;
        const bool negative = p_ < end_ && *p_ == '-';
        if (negative) ++p_;
        if (p_ >= end_ || !Digit(*p_)) return Fail();
        int64_t v = 0;
        int digits = 0;
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ < end_ && Digit(*p_)) {
                if (digits < 18) v = v * 10 + (*p_ - '0');
                ++digits;
                ++p_;
            }
        }
        bool zeroFraction = true;
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            if (p_ >= end_ || !Digit(*p_)) return Fail();
            while (p_ < end_ && Digit(*p_)) zeroFraction &= *p_++ == '0';
        }
        bool exponent = false;
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            exponent = true;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ >= end_ || !Digit(*p_)) return Fail();
            while (p_ < end_ && Digit(*p_)) ++p_;
        }
        n.end = p_;
        n.whole = !exponent && zeroFraction && digits <= 18;
        n.value = negative ? -v : v;
        return true;
    }

    bool Hex4(uint32_t& out) {
        if (end_ - p_ < 4) return Fail();
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *p_++;
            out <<= 4;
            if (Digit(c)) out |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') out |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') out |= static_cast<uint32_t>(c - 'A' + 10);
            else return Fail();
        }
        return true;
    }

    bool String(std::string& out) {
        out.clear();
        if (!Eat('"')) return Fail();
        for (;;) {
            const char* start = p_;
            while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
            out.append(start, p_);
            if (p_ >= end_ || static_cast<unsigned char>(*p_) < 0x20) return Fail();
            if (*p_++ == '"') return true;
            if (p_ >= end_) return Fail();
            switch (*p_++) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t cp = 0;
                    if (!Hex4(cp)) return false;
                    if (cp >= 0xD800 && cp < 0xDC00) {
                        uint32_t low = 0;
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return Fail();
                        p_ += 2;
                        if (!Hex4(low) || low < 0xDC00 || low >= 0xE000) return Fail();
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp < 0xE000) {
                        return Fail();
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                default: return Fail();
            }
        }
    }

    template <typename F>
    bool Array(F&& each) {
        if (!Eat('[')) return Fail();
        if (++depth_ > kMaxDepth) return Fail("the battle archive nests too deep");
        if (!Eat(']')) {
            for (;;) {
                if (!each()) return false;
                if (Eat(',')) continue;
                if (Eat(']')) break;
                return Fail();
            }
        }
        --depth_;
        return true;
    }

    template <typename F>
    bool Object(F&& each) {
        if (!Eat('{')) return Fail();
        if (++depth_ > kMaxDepth) return Fail("the battle archive nests too deep");
        std::string key;
        if (!Eat('}')) {
            for (;;) {
                Ws();
                if (!String(key) || !Eat(':')) return Fail();
                if (!each(std::string_view(key))) return false;
                if (Eat(',')) continue;
                if (Eat('}')) break;
                return Fail();
            }
        }
        --depth_;
        return true;
    }

    bool Skip() {
        Ws();
        if (p_ >= end_) return Fail();
        switch (*p_) {
            case '{': return Object([&](std::string_view) { return Skip(); });
            case '[': return Array([&] { return Skip(); });
            case '"': return String(scratch_);
            case 't': return Literal("true");
            case 'f': return Literal("false");
            case 'n': return Literal("null");
            default: {
                Num n;
                return Number(n);
            }
        }
    }
    // A value of the wrong kind is counted and skipped.
    bool Wrong() {
        ++faults_.badValues;
        return Skip();
    }

    bool ReadInt(int32_t& out, bool count = false) {
        if (!AtNumber()) return Wrong();
        Num n;
        if (!Number(n)) return false;
        if (std::optional<int32_t> v = ToInt(n)) out = count ? std::max(*v, 0) : *v;
        else ++faults_.badValues;
        return true;
    }
    bool ReadFloat(float& out) {
        if (!AtNumber()) return Wrong();
        Num n;
        if (!Number(n)) return false;
        if (std::optional<float> v = ToFloat(n)) out = *v;
        else ++faults_.badValues;
        return true;
    }
    bool ReadBool(bool& out) {
        if (Peek('t')) return Literal("true") && (out = true, true);
        if (Peek('f')) return Literal("false") && (out = false, true);
        return Wrong();
    }
    bool ReadText(std::optional<std::string>& out) {
        if (Peek('n')) {
            if (!Literal("null")) return false;
            out.reset();
            return true;
        }
        if (!Peek('"')) return Wrong();
        std::string text;
        if (!String(text)) return false;
        out = std::move(text);
        return true;
    }
    template <typename T, typename Convert>
    bool ReadList(std::vector<T>& out, Convert convert) {
        if (!Peek('[')) return Wrong();
        out.clear();
        return Array([&] {
            if (!AtNumber()) return Wrong();
            Num n;
            if (!Number(n)) return false;
            if (std::optional<T> v = convert(n)) out.push_back(*v);
            else ++faults_.badValues;
            return true;
        });
    }
    bool ReadIntMap(std::map<int32_t, int32_t>& out) {
        return Object([&](std::string_view key) {
            const std::optional<int32_t> k = IntKey(key);
            if (!k) {
                ++faults_.badKeys;
                return Skip();
            }
            int32_t v = 0;
            const size_t before = faults_.badValues;
            if (!ReadInt(v)) return false;
            if (faults_.badValues == before) out[*k] = v;
            return true;
        });
    }
    bool ReadRewards(std::map<int32_t, std::map<int32_t, int32_t>>& out) {
        if (!Peek('{')) return Wrong();
        out.clear();
        return Object([&](std::string_view key) {
            const std::optional<int32_t> type = IntKey(key);
            if (!type) {
                ++faults_.badKeys;
                return Skip();
            }
            if (!Peek('{')) return Wrong();
            return ReadIntMap(out[*type]);
        });
    }
    bool ReadDamage(std::map<int32_t, int32_t>& out) {
        if (!Peek('{')) return Wrong();
        out.clear();
        return ReadIntMap(out);
    }
    // Every entry must be at least four finite numbers whose first three fall inside a dim^3
    // array; a value below 0 is clamped to 0 (no timer or count runs negative).
    bool ReadSparse(int32_t dim, BattleArchives::Sparse& out) {
        if (!Peek('[')) return Wrong();
        out.clear();
        return Array([&] {
            if (!Peek('[')) {
                ++faults_.badCells;
                return Skip();
            }
            BattleArchives::Cell cell{};
            size_t count = 0;
            bool good = true;
            const bool read = Array([&] {
                if (count++ >= 4) return Skip();
                if (!AtNumber()) {
                    good = false;
                    return Skip();
                }
                Num n;
                if (!Number(n)) return false;
                const std::optional<float> v = ToFloat(n);
                if (v) cell[count - 1] = *v;
                else good = false;
                return true;
            });
            if (!read) return false;
            good = good && count >= 4;
            for (size_t k = 0; good && k < 3; ++k) {
                const float index = std::floor(cell[k]);
                good = index >= 0 && index < static_cast<float>(dim);
            }
            if (!good) {
                ++faults_.badCells;
                return true;
            }
            cell[3] = std::max(cell[3], 0.0f);
            out.push_back(cell);
            return true;
        });
    }

    bool Member(std::string_view key, BattleArchives& a) {
        using A = BattleArchives;
        if (key == "curGameLevel") return ReadInt(a.curGameLevel);
        if (key == "heroId") return ReadInt(a.heroId);
        if (key == "baseHp") return ReadInt(a.baseHp);
        if (key == "baseAttack") return ReadInt(a.baseAttack);
        if (key == "weaponName") return ReadText(a.weaponName);
        if (key == "isHandRight") return ReadBool(a.isHandRight);
        if (key == "curTime") return ReadFloat(a.curTime);
        if (key == "curLevel") return ReadInt(a.curLevel, true);
        if (key == "curExp") return ReadInt(a.curExp, true);
        if (key == "curHp") return ReadInt(a.curHp);
        if (key == "rebirthCount") return ReadInt(a.rebirthCount, true);
        if (key == "adRebirthCount") return ReadInt(a.adRebirthCount, true);
        if (key == "killBossCount") return ReadInt(a.killBossCount, true);
        if (key == "killMonsterCount") return ReadInt(a.killMonsterCount, true);
        if (key == "curReRandomCount") return ReadInt(a.curReRandomCount, true);
        if (key == "curFreeRandomCount") return ReadInt(a.curFreeRandomCount, true);
        if (key == "skillIdList") return ReadList(a.skillIdList, ToInt);
        if (key == "killBossTime") return ReadList(a.killBossTime, ToFloat);
        if (key == "curBossList") return ReadList(a.curBossList, ToInt);
        if (key == "rewardDic") return ReadRewards(a.rewardDic);
        if (key == "skillDamageDic") return ReadDamage(a.skillDamageDic);
        if (key == "curLittleRefreshTime") return ReadSparse(A::kLittleDim, a.curLittleRefreshTime);
        if (key == "curLittleRefreshCount") return ReadSparse(A::kLittleDim, a.curLittleRefreshCount);
        if (key == "curEliteRefreshTime") return ReadSparse(A::kBossDim, a.curEliteRefreshTime);
        if (key == "curEliteRefreshCount") return ReadSparse(A::kBossDim, a.curEliteRefreshCount);
        if (key == "curBossRefreshTime") return ReadSparse(A::kBossDim, a.curBossRefreshTime);
        if (key == "curBossRefreshCount") return ReadSparse(A::kBossDim, a.curBossRefreshCount);
        return Skip();  // a member of a newer or older archive
    }

    const char* p_;
    const char* end_;
    Faults& faults_;
    int depth_ = 0;
    std::string error_;
    std::string scratch_;
};

}  // namespace

engine::Outcome<BattleArchives> BattleArchives::Parse(std::string_view text) {
    BattleArchives a;
    Faults faults;
    ArchiveReader reader(text, faults);
    if (!reader.ReadRoot(a)) return engine::Failure{reader.error()};
    if (!(a.curTime >= 0)) a.curTime = 0;  // a clock never runs backwards from the start
    if (faults.badCells || faults.badKeys || faults.badValues) {
        Log::Error("BattleArchives: dropped {0} bad refresh entries, {1} non-numeric keys and {2} bad values",
                   faults.badCells, faults.badKeys, faults.badValues);
    }
    return a;
}

}  // namespace horde::battle
