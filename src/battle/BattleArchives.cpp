#include "battle/BattleArchives.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include <nlohmann/json.hpp>

#include "battle/BattleManager.h"
#include "battle/LevelManager.h"
#include "battle/units/PlayerInstance.h"
#include "battle/units/SkillManager.h"
#include "battle/units/UnitManager.h"
#include "foundation/Log.h"
#include "foundation/TextCodec.h"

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
    if (v < 100) {  // counts and indices, mostly
        if (v >= 10) *w++ = static_cast<char>('0' + v / 10);
        *w++ = static_cast<char>('0' + v % 10);
        *w++ = '.';
        *w++ = '0';
        return w;
    }
    char digits[10];
    char* d = digits + sizeof digits;
    do {
        *--d = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    const size_t n = static_cast<size_t>(digits + sizeof digits - d);
    std::memcpy(w, d, n);
    w += n;
    *w++ = '.';
    *w++ = '0';
    return w;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr uint64_t kPow10Int[] = {1,      10,      100,      1000,      10000,      100000,
                                  1000000, 10000000, 100000000, 1000000000, 10000000000};

// The shortest text of a float in [0.1, 100000) that is no whole number, found in integers: v is
// m / 2^s exactly, so for p decimals the nearest candidate q / 10^p and its distance from v are
// exact, and a candidate within half a step of v (a tie going to an even m, as a reader rounds)
// reads back as v. If one with p - 1 decimals does, so does the nearest with p, so the search
// starts at the first p whose decimal spacing is below the step (it always succeeds there) and
// walks down while it still succeeds: the fewest digits, the nearest of them. That is the text
// to_chars writes (fixed form is the shorter one in this range) at a fraction of its cost. A power
// of two has a narrower step below it, and a value halfway between two candidates has two
// nearest: both are left to to_chars (false).
bool WriteShortFraction(char*& out, float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const uint32_t fraction = bits & 0x7FFFFFu;
    if (fraction == 0) return false;
    const uint64_t m = fraction | 0x800000u;
    const int s = 150 - static_cast<int>((bits >> 23) & 0xFFu);  // v = m / 2^s; 7..27 here
    if (s < 1 || s > 33) return false;
    const uint64_t half = uint64_t{1} << (s - 1);
    const uint64_t low = (uint64_t{1} << s) - 1;
    enum class Fit { Yes, No, Tie };
    const auto fits = [&](int p, uint64_t& q) {
        const uint64_t pow = kPow10Int[p];
        const uint64_t x = m * pow;  // v * 10^p * 2^s, below 2^58
        if ((x & low) == half) return Fit::Tie;
        q = (x + half) >> s;
        const uint64_t back = q << s;
        const uint64_t diff = back > x ? back - x : x - back;
        return 2 * diff < pow || (2 * diff == pow && (m & 1) == 0) ? Fit::Yes : Fit::No;
    };
    int p = (s * 30103 + 99999) / 100000;  // ceil(s * log10(2)): 10^-p < 2^-s
    if (p > 10) return false;
    uint64_t q = 0;
    if (fits(p, q) != Fit::Yes) return false;
    for (uint64_t shorter = 0; p > 1;) {
        const Fit f = fits(p - 1, shorter);
        if (f == Fit::Tie) return false;
        if (f == Fit::No) break;
        --p;
        q = shorter;
    }
    // The integer part is v's own (m >> s), one more when the fraction rounded up to it.
    const uint64_t pow = kPow10Int[p];
    uint64_t whole = m >> s;
    uint64_t part = q - whole * pow;
    if (part >= pow) {
        ++whole;
        part -= pow;
    }
    char* w = WriteSmallWhole(out, static_cast<uint32_t>(whole)) - 1;  // over the "0" after the point
    int d = p;
    for (; d >= 2; d -= 2) {
        std::memcpy(w + d - 2, kDigitPairs + 2 * (part % 100), 2);
        part /= 100;
    }
    if (d) w[0] = static_cast<char>('0' + part);
    out = w + p;
    return true;
}

// Writes the float at `w` (room for 32 characters) and returns the end.
char* WriteFloat(char* w, float value) {
    if (!std::isfinite(value)) value = 0;
    if (value >= 0 && value < 100000 && !std::signbit(value)) {
        const uint32_t whole = static_cast<uint32_t>(value);
        if (static_cast<float>(whole) == value) return WriteSmallWhole(w, whole);
    }
    const float magnitude = std::fabs(value);
    if (magnitude >= 0.1f && magnitude < 100000.0f) {
        char* fast = w;
        if (value < 0) *fast++ = '-';
        if (WriteShortFraction(fast, magnitude)) return fast;
    }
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

// The indices of a cell as text ("0.0" to "99.0"), looked up rather than formatted: they are three
// quarters of the numbers of an archive.
struct IndexText {
    char text[4];
    uint8_t size;
};
constexpr std::array<IndexText, 100> MakeIndexTexts() {
    std::array<IndexText, 100> t{};
    for (int i = 0; i < 100; ++i) {
        uint8_t n = 0;
        if (i >= 10) t[i].text[n++] = static_cast<char>('0' + i / 10);
        t[i].text[n++] = static_cast<char>('0' + i % 10);
        t[i].text[n++] = '.';
        t[i].text[n++] = '0';
        t[i].size = n;
    }
    return t;
}
constexpr std::array<IndexText, 100> kIndexTexts = MakeIndexTexts();

char* WriteIndex(char* w, size_t i) {
    if (i >= kIndexTexts.size()) return WriteSmallWhole(w, static_cast<uint32_t>(i));
    std::memcpy(w, kIndexTexts[i].text, 4);  // room for 32 is always there; the size says how much counts
    return w + kIndexTexts[i].size;
}

// Sparse cells are the bulk of the text; the writer keeps a raw pointer into `out` and makes room
// by doubling, so a cell costs no bounds check beyond one comparison.
class TextWriter {
public:
    explicit TextWriter(std::string& out) : out_(out), used_(out.size()) { Room(0); }
    ~TextWriter() { out_.resize(used_); }

    // A pointer with at least `n` characters of room; Done(w) says where writing stopped. The text
    // grows a chunk at a time (the string doubles its capacity underneath), so the zeros resize
    // writes are still in cache when the characters overwrite them.
    char* Room(size_t n) {
        if (out_.size() - used_ < n + kSlack) out_.resize(used_ + n + kSlack + kChunk);
        return out_.data() + used_;
    }
    void Done(char* w) { used_ = static_cast<size_t>(w - out_.data()); }

private:
    static constexpr size_t kSlack = 96;  // one cell at most: four numbers of at most 15 characters
    static constexpr size_t kChunk = 16 * 1024;
    std::string& out_;
    size_t used_;
};

// Non-finite values are no JSON and never saved; neither are cells at 0 or below.
bool Saved(float v) { return v > 0 && v <= std::numeric_limits<float>::max(); }

// Bit k set when Saved(row[k]), for a row of at most 64: a float above 0 and finite is one whose
// bits lie in [1, 0x7F7FFFFF].
uint64_t SavedMask(const float* row, size_t d) {
    uint64_t mask = 0;
    for (size_t k = 0; k < d; ++k) {
        uint32_t bits = 0;
        std::memcpy(&bits, row + k, sizeof bits);
        mask |= static_cast<uint64_t>(bits - 1u < 0x7F7FFFFFu) << k;
    }
    return mask;
}

char* WriteCell(char* w, bool first, size_t i, size_t j, size_t k, float v) {
    if (!first) *w++ = ',';
    *w++ = '[';
    w = WriteIndex(w, i);
    *w++ = ',';
    w = WriteIndex(w, j);
    *w++ = ',';
    w = WriteIndex(w, k);
    *w++ = ',';
    w = WriteFloat(w, v);
    *w++ = ']';
    return w;
}

void AppendSparse(std::string& out, const BattleArchives::Sparse& cells) {
    TextWriter writer(out);
    char* w = writer.Room(1);
    *w++ = '[';
    bool first = true;
    for (const BattleArchives::Cell& c : cells) {
        writer.Done(w);
        w = writer.Room(0);
        if (!first) *w++ = ',';
        first = false;
        *w++ = '[';
        for (size_t n = 0; n < 3; ++n) {
            w = WriteFloat(w, c[n]);
            *w++ = ',';
        }
        w = WriteFloat(w, c[3]);
        *w++ = ']';
    }
    *w++ = ']';
    writer.Done(w);
}

// The same text straight from a dense dim^3 array, walked once, i outermost and k innermost.
void AppendDense(std::string& out, std::span<const float> dense, int32_t dim) {
    TextWriter writer(out);
    char* w = writer.Room(1);
    *w++ = '[';
    const size_t d = static_cast<size_t>(std::max(dim, 0));
    if (dense.size() >= d * d * d) {
        bool first = true;
        for (size_t i = 0; i < d; ++i)
            for (size_t j = 0; j < d; ++j) {
                const float* row = dense.data() + (i * d + j) * d;
                if (d <= 64) {
                    // The row's saved cells as bits, found without a branch per cell (a wave's
                    // array is mostly zeros, a boss's mostly not, and neither in any pattern).
                    for (uint64_t mask = SavedMask(row, d); mask; mask &= mask - 1) {
                        const size_t k = static_cast<size_t>(std::countr_zero(mask));
                        writer.Done(w);
                        w = WriteCell(writer.Room(0), first, i, j, k, row[k]);
                        first = false;
                    }
                    continue;
                }
                for (size_t k = 0; k < d; ++k) {
                    if (!Saved(row[k])) continue;
                    writer.Done(w);
                    w = WriteCell(writer.Room(0), first, i, j, k, row[k]);
                    first = false;
                }
            }
    }
    *w++ = ']';
    writer.Done(w);
}

void AppendInt(std::string& out, int64_t v) {
    char buf[24];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void Key(std::string& out, std::string_view name, bool first = false) {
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

// A name of plain printable ASCII goes out as it is; anything else is escaped (and bad UTF-8
// replaced) the JSON library's way.
void AppendText(std::string& out, const std::string& text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    });
    if (plain) {
        out += '"';
        out += text;
        out += '"';
    } else {
        out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

// Whole seconds of a clock that may be anything: a NaN or a clock beyond int range reads as 0.
float TruncatedSeconds(float t) {
    if (!(t >= 0) || t > 2.0e9f) return 0;
    return std::trunc(t);
}

constexpr std::array<std::string_view, 6> kSparseNames = {
    "curLittleRefreshTime", "curLittleRefreshCount", "curEliteRefreshTime",
    "curEliteRefreshCount", "curBossRefreshTime",    "curBossRefreshCount"};

// Everything before the six refresh arrays, without its closing brace.
void AppendHead(const BattleArchives& a, std::string& out) {
    out += '{';
    Key(out, "curGameLevel", true);
    AppendInt(out, a.curGameLevel);
    Key(out, "heroId");
    AppendInt(out, a.heroId);
    Key(out, "baseHp");
    AppendInt(out, a.baseHp);
    Key(out, "baseAttack");
    AppendInt(out, a.baseAttack);
    Key(out, "weaponName");
    if (a.weaponName) AppendText(out, *a.weaponName);
    else out += "null";
    Key(out, "isHandRight");
    out += a.isHandRight ? "true" : "false";
    Key(out, "curTime");
    AppendArchiveFloat(out, a.curTime);
    Key(out, "curLevel");
    AppendInt(out, a.curLevel);
    Key(out, "curExp");
    AppendInt(out, a.curExp);
    Key(out, "curHp");
    AppendInt(out, a.curHp);
    Key(out, "rebirthCount");
    AppendInt(out, a.rebirthCount);
    Key(out, "adRebirthCount");
    AppendInt(out, a.adRebirthCount);
    Key(out, "killBossCount");
    AppendInt(out, a.killBossCount);
    Key(out, "killMonsterCount");
    AppendInt(out, a.killMonsterCount);
    Key(out, "curReRandomCount");
    AppendInt(out, a.curReRandomCount);
    Key(out, "curFreeRandomCount");
    AppendInt(out, a.curFreeRandomCount);
    Key(out, "skillIdList");
    AppendIntList(out, a.skillIdList);
    Key(out, "killBossTime");
    out += '[';
    for (size_t i = 0; i < a.killBossTime.size(); ++i) {
        if (i) out += ',';
        AppendArchiveFloat(out, a.killBossTime[i]);
    }
    out += ']';
    Key(out, "curBossList");
    AppendIntList(out, a.curBossList);
    Key(out, "rewardDic");
    out += '{';
    bool firstType = true;
    for (const auto& [type, ids] : a.rewardDic) {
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
    for (const auto& [group, damage] : a.skillDamageDic) {
        if (!firstGroup) out += ',';
        firstGroup = false;
        out += '"';
        AppendInt(out, group);
        out += "\":";
        AppendInt(out, damage);
    }
    out += '}';
}

// Room for the whole text at once when its size can be told: the last text written is the best
// guess for the next (saves of one battle grow slowly).
thread_local size_t lastTextSize = 0;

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

void BattleArchives::AppendJson(std::string& out) const {
    AppendHead(*this, out);
    const std::array<const Sparse*, 6> lists = {&curLittleRefreshTime, &curLittleRefreshCount, &curEliteRefreshTime,
                                                &curEliteRefreshCount, &curBossRefreshTime,    &curBossRefreshCount};
    for (size_t n = 0; n < lists.size(); ++n) {
        Key(out, kSparseNames[n]);
        AppendSparse(out, *lists[n]);
    }
    out += '}';
}

void BattleArchives::AppendJson(std::string& out, const DenseArrays& dense) const {
    AppendHead(*this, out);
    for (size_t n = 0; n < dense.size(); ++n) {
        Key(out, kSparseNames[n]);
        AppendDense(out, dense[n].cells, dense[n].dim);
    }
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
        for (size_t j = 0; j < d; ++j) {
            const float* row = dense.data() + (i * d + j) * d;
            for (size_t k = 0; k < d; ++k)
                if (Saved(row[k]))
                    out.push_back({static_cast<float>(i), static_cast<float>(j), static_cast<float>(k), row[k]});
        }
}

void BattleArchives::Densify(const Sparse& sparse, int32_t dim, std::vector<float>& dense) {
    const size_t d = static_cast<size_t>(std::max(dim, 0));
    if (dense.size() < d * d * d) return;
    const float limit = static_cast<float>(d);
    for (const Cell& c : sparse) {
        // At or above 0 truncation is the floor; a NaN fails the test.
        if (!(c[0] >= 0 && c[0] < limit && c[1] >= 0 && c[1] < limit && c[2] >= 0 && c[2] < limit)) continue;
        dense[(static_cast<size_t>(c[0]) * d + static_cast<size_t>(c[1])) * d + static_cast<size_t>(c[2])] = c[3];
    }
}

BattleArchives BattleArchives::FromBattle(const BattleManager& battle, bool withCells) {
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
        if (!withCells) return a;
        Sparsify(level->littleRefresh.time, level->littleRefresh.dim, a.curLittleRefreshTime);
        Sparsify(level->littleRefresh.count, level->littleRefresh.dim, a.curLittleRefreshCount);
        Sparsify(level->eliteRefresh.time, level->eliteRefresh.dim, a.curEliteRefreshTime);
        Sparsify(level->eliteRefresh.count, level->eliteRefresh.dim, a.curEliteRefreshCount);
        Sparsify(level->bossRefresh.time, level->bossRefresh.dim, a.curBossRefreshTime);
        Sparsify(level->bossRefresh.count, level->bossRefresh.dim, a.curBossRefreshCount);
    }
    return a;
}

void BattleArchives::AppendBattleJson(const BattleManager& battle, std::string& out) {
    // The record's members but the refresh arrays, which are written from the level manager's own.
    const BattleArchives head = FromBattle(battle, false);
    DenseArrays dense{};
    if (const LevelManager* level = battle.LevelMgr()) {
        dense = {{{level->littleRefresh.time, level->littleRefresh.dim},
                  {level->littleRefresh.count, level->littleRefresh.dim},
                  {level->eliteRefresh.time, level->eliteRefresh.dim},
                  {level->eliteRefresh.count, level->eliteRefresh.dim},
                  {level->bossRefresh.time, level->bossRefresh.dim},
                  {level->bossRefresh.count, level->bossRefresh.dim}}};
    }
    head.AppendJson(out, dense);
}

std::string BattleArchives::ConvertToJson() {
    const BattleManager* battle = BattleManager::Instance();
    return battle ? BattleJson(*battle) : std::string();
}

std::string BattleArchives::BattleJson(const BattleManager& battle) {
    std::string out;
    out.reserve(lastTextSize + lastTextSize / 8 + 1024);
    AppendBattleJson(battle, out);
    lastTextSize = out.size();
    return out;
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
    // No exponent and at most 19 digits: the number is (-)digits / 10^fraction.
    bool decimal = false;
    bool negative = false;
    uint64_t digits = 0;
    int fraction = 0;
};

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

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
    // Digits below 2^53 and a power of ten up to 10^22 are exact doubles, so their quotient is the
    // correctly rounded double of the text. Rounding that to float again is exact unless the double
    // sits right on the midpoint between two floats, which is left to from_chars.
    if (n.decimal && n.digits < (uint64_t{1} << 53) && n.fraction <= 22) {
        const double d = static_cast<double>(n.digits) / kPow10[n.fraction];
        uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        if ((bits & 0x1FFFFFFFu) != 0x10000000u) {
            const float f = static_cast<float>(d);
            return n.negative ? -f : f;
        }
    }
    float f = 0;
    const std::from_chars_result r = std::from_chars(n.begin, n.end, f);
    if (r.ec != std::errc() || !std::isfinite(f)) return std::nullopt;
    return f;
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
        uint64_t all = 0;  // every digit, integer part and fraction
        int allDigits = 0;
        if (*p_ == '0') {
            ++p_;
            allDigits = 1;
        } else {
            while (p_ < end_ && Digit(*p_)) {
                if (digits < 18) v = v * 10 + (*p_ - '0');
                if (allDigits < 19) all = all * 10 + static_cast<uint64_t>(*p_ - '0');
                ++digits;
                ++allDigits;
                ++p_;
            }
        }
        bool zeroFraction = true;
        int fraction = 0;
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            if (p_ >= end_ || !Digit(*p_)) return Fail();
            while (p_ < end_ && Digit(*p_)) {
                if (allDigits < 19) all = all * 10 + static_cast<uint64_t>(*p_ - '0');
                ++allDigits;
                ++fraction;
                zeroFraction &= *p_++ == '0';
            }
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
        n.decimal = !exponent && allDigits <= 19;
        n.negative = negative;
        n.digits = all;
        n.fraction = fraction;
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
                    foundation::AppendUtf8(out, static_cast<char32_t>(cp));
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

    // A member name at its '"': a view of the text when it has no escapes (every name the writer
    // writes; the longest are past the string's inline room, so each parse would allocate for
    // them), else unescaped into `storage`.
    bool KeyName(std::string_view& out, std::string& storage) {
        if (p_ < end_ && *p_ == '"') {
            const char* q = p_ + 1;
            while (q < end_ && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20) ++q;
            if (q < end_ && *q == '"') {
                out = std::string_view(p_ + 1, static_cast<size_t>(q - p_ - 1));
                p_ = q + 1;
                return true;
            }
        }
        if (!String(storage)) return false;
        out = storage;
        return true;
    }

    template <typename F>
    bool Object(F&& each) {
        if (!Eat('{')) return Fail();
        if (++depth_ > kMaxDepth) return Fail("the battle archive nests too deep");
        std::string escaped;  // only a key with escapes is copied out of the text
        if (!Eat('}')) {
            for (;;) {
                Ws();
                std::string_view key;
                if (!KeyName(key, escaped) || !Eat(':')) return Fail();
                if (!each(key)) return false;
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
        // Gathered in a scratch list kept by the thread, then sized once (as the refresh entries).
        thread_local std::vector<T> scratch;
        scratch.clear();
        const bool ok = Array([&] {
            if (!AtNumber()) return Wrong();
            Num n;
            if (!Number(n)) return false;
            if (std::optional<T> v = convert(n)) scratch.push_back(*v);
            else ++faults_.badValues;
            return true;
        });
        if (ok) out.assign(scratch.begin(), scratch.end());
        if (scratch.capacity() > 4096) std::vector<T>().swap(scratch);
        return ok;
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
    // array; a value below 0 is clamped to 0 (no timer or count runs negative). The cells gather in
    // a scratch list kept by the thread and go to `out` in one piece, sized once.
    bool ReadSparse(int32_t dim, BattleArchives::Sparse& out) {
        if (!Peek('[')) return Wrong();
        thread_local BattleArchives::Sparse scratch;
        scratch.clear();
        const bool ok = Array([&] {
            if (!Peek('[')) {
                ++faults_.badCells;
                return Skip();
            }
            return ReadCell(dim, scratch);
        });
        if (ok) out.assign(scratch.begin(), scratch.end());
        // A text of a million entries must not keep its memory for the rest of the run.
        if (scratch.capacity() > (size_t{1} << 16)) BattleArchives::Sparse().swap(scratch);
        return ok;
    }
    // A number of the writer's own form, [-](0|[1-9][0-9]*)(.[0-9]+)? of at most 19 digits and
    // right before ',' or ']', converted as ToFloat would (both round correctly). False, with
    // nothing read, for anything else: the full reader takes it from there.
    static bool QuickNumber(const char*& p, const char* end, float& out) {
        const char* q = p;
        const bool negative = q < end && *q == '-';
        if (negative) ++q;
        if (q >= end || !Digit(*q)) return false;
        uint64_t digits = 0;
        int count = 0, fraction = 0;
        if (*q == '0') {
            ++q;
            count = 1;
        } else {
            while (q < end && Digit(*q)) {
                digits = digits * 10 + static_cast<uint64_t>(*q++ - '0');
                ++count;
            }
        }
        const uint64_t whole = digits;
        bool zeros = true;  // indices and counts: "12.0"
        if (q < end && *q == '.') {
            ++q;
            if (q >= end || !Digit(*q)) return false;
            while (q < end && Digit(*q)) {
                zeros &= *q == '0';
                digits = digits * 10 + static_cast<uint64_t>(*q++ - '0');
                ++count;
                ++fraction;
            }
        }
        if (count > 19 || q >= end || (*q != ',' && *q != ']')) return false;
        if (zeros && whole < (uint64_t{1} << 24)) {
            const float f = static_cast<float>(whole);
            out = negative ? -f : f;
            p = q;
            return true;
        }
        if (digits >= (uint64_t{1} << 53) || fraction > 22) return false;
        const double d = static_cast<double>(digits) / kPow10[fraction];
        uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        if ((bits & 0x1FFFFFFFu) == 0x10000000u) return false;
        const float f = static_cast<float>(d);
        out = negative ? -f : f;
        p = q;
        return true;
    }
    static bool InArray(const BattleArchives::Cell& cell, int32_t dim) {
        // The floor of an index lies in [0, dim) exactly when the index does.
        const float limit = static_cast<float>(dim);
        return cell[0] >= 0 && cell[0] < limit && cell[1] >= 0 && cell[1] < limit && cell[2] >= 0 && cell[2] < limit;
    }
    void Keep(BattleArchives::Cell cell, int32_t dim, BattleArchives::Sparse& cells) {
        if (!InArray(cell, dim)) {
            ++faults_.badCells;
            return;
        }
        cell[3] = std::max(cell[3], 0.0f);
        cells.push_back(cell);
    }
    // One entry, at its '['. The writer's compact form "[i,j,k,v]" is read in one sweep.
    bool ReadCell(int32_t dim, BattleArchives::Sparse& cells) {
        {
            const char* q = p_ + 1;
            BattleArchives::Cell cell{};
            size_t k = 0;
            for (; k < 4; ++k) {
                if (!QuickNumber(q, end_, cell[k]) || *q != (k < 3 ? ',' : ']')) break;
                ++q;
            }
            if (k == 4) {
                p_ = q;
                Keep(cell, dim, cells);
                return true;
            }
        }
        ++p_;
        if (++depth_ > kMaxDepth) return Fail("the battle archive nests too deep");
        BattleArchives::Cell cell{};
        size_t count = 0;
        bool good = true;
        if (!Eat(']')) {
            for (;;) {
                if (count < 4 && AtNumber()) {
                    Num n;
                    if (!Number(n)) return false;
                    if (const std::optional<float> v = ToFloat(n)) cell[count] = *v;
                    else good = false;
                } else {
                    if (count < 4) good = false;
                    if (!Skip()) return false;
                }
                ++count;
                if (Eat(',')) continue;
                if (Eat(']')) break;
                return Fail();
            }
        }
        --depth_;
        if (good && count >= 4) Keep(cell, dim, cells);
        else ++faults_.badCells;
        return true;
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
