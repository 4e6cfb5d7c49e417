/*
 * Turns catalog text into entries and answers lookups by address, by label or by either. Parse
 * reads the entries one after another, checks each completely and then indexes it, and the first
 * bad one ends the whole parse with a failure that says where it was. The address and label
 * indexes hold positions in the entry list, while lookups hand out pointers into that list, which
 * must not be used after the catalog is gone.
 */
#include "engine/assets/ContentCatalog.h"

#include <algorithm>

#include "engine/assets/ContentJson.h"

namespace horde::engine {

// Compares whole segments, so "a..b/c" passes while "a/../b" is refused, even though it would
// resolve to a place inside the folder.
bool IsSafeContentPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
    if (path.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    // The bound includes size() so that an empty last segment is handled like the others. For
    // "a/..", the first round takes "a" and sets start to 2; the second finds no separator, takes
    // ".." and refuses the path.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

namespace {

bool IsSha256Hex(const std::string& s) {
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

Outcome<CatalogEntry> ReadEntry(const nlohmann::json& j) {
    if (!j.is_object()) return Failure{"not an object"};
    CatalogEntry e;
    // Returns false both for a required key that is absent and for a value that is not a string,
    // so the callers report both as missing.
    auto str = [&](const char* key, std::string& out, bool required) -> bool {
        auto it = j.find(key);
        if (it == j.end()) return !required;
        if (!it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    };
    // The address is read first because the later failure messages quote it.
    if (!str("address", e.address, true) || e.address.empty()) return Failure{"missing \"address\""};
    if (!str("file", e.file, true) || e.file.empty()) return Failure{"'" + e.address + "': missing \"file\""};
    if (!IsSafeContentPath(e.file))
        return Failure{"'" + e.address + "': file path '" + e.file + "' leaves the content folder"};
    std::string type;
    if (!str("type", type, true)) return Failure{"'" + e.address + "': missing \"type\""};
    auto kind = ParseAssetKind(type);
    if (!kind) return Failure{"'" + e.address + "': unknown type '" + type + "'"};
    e.kind = *kind;
    if (auto it = j.find("labels"); it != j.end()) {
        if (!it->is_array()) return Failure{"'" + e.address + "': \"labels\" is not a list"};
        for (const auto& l : *it) {
            if (!l.is_string()) return Failure{"'" + e.address + "': a label is not a text"};
            e.labels.push_back(l.get<std::string>());
        }
    }
    if (auto it = j.find("sha256"); it != j.end()) {
        if (!it->is_string()) return Failure{"'" + e.address + "': \"sha256\" is not a text"};
        e.sha256 = it->get<std::string>();
        // Upper-case digits are folded before the check, which accepts lower case alone: 'C' - 'A'
        // + 'a' gives 'c'.
        std::transform(e.sha256.begin(), e.sha256.end(), e.sha256.begin(),
                       [](char c) { return static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c); });
        if (!IsSha256Hex(e.sha256)) return Failure{"'" + e.address + "': \"sha256\" is not 64 hex digits"};
    }
    if (auto it = j.find("size"); it != j.end()) {
        // A fraction such as 5.0 is not an integer here. A value above the int64 range, such as
        // 9223372036854775808, turns negative in the conversion and is refused by the same test.
        if (!it->is_number_integer() || it->get<int64_t>() < 0)
            return Failure{"'" + e.address + "': \"size\" is not a byte count"};
        e.size = it->get<int64_t>();
    }
    if (auto it = j.find("props"); it != j.end()) {
        if (!it->is_object()) return Failure{"'" + e.address + "': \"props\" is not an object"};
        // Copied out of the parsed document, which is gone once Parse returns.
        e.props = std::make_shared<const nlohmann::json>(*it);
    }
    return e;
}

}  // namespace

Outcome<ContentCatalog> ContentCatalog::Parse(std::string_view text) {
    nlohmann::json j = ParseContentJson(text);
    if (j.is_discarded() || !j.is_object()) return Failure{"catalog is not a JSON object"};
    ContentCatalog c;
    if (auto it = j.find("version"); it != j.end()) {
        // A numeric version is stored as its JSON text, so 1 becomes "1" and 1.50 becomes "1.5".
        if (it->is_string()) c.version_ = it->get<std::string>();
        else if (it->is_number()) c.version_ = it->dump();
        else return Failure{"catalog \"version\" is neither a text nor a number"};
    }
    auto assets = j.find("assets");
    if (assets == j.end() || !assets->is_array()) return Failure{"catalog has no \"assets\" list"};
    for (const auto& item : *assets) {
        Outcome<CatalogEntry> e = ReadEntry(item);
        // The number in the message is the count of entries accepted so far, which is the
        // zero-based position of the bad one.
        if (!e) return Failure{"catalog entry " + std::to_string(c.entries_.size()) + ": " + e.error()};
        if (c.byAddress_.count(e.value().address))
            return Failure{"catalog has the address '" + e.value().address + "' twice"};
        size_t index = c.entries_.size();
        // Positions stay right when entries_ grows and moves its elements, or when the catalog is
        // copied; pointers would not.
        c.byAddress_.emplace(e.value().address, index);
        for (const auto& label : e.value().labels) {
            auto& list = c.byLabel_[label];
            // Positions are added in rising order, so a label repeated within one entry can only
            // match the last element. With labels "a", "b", "a" on entry 3, the second "a" finds 3
            // at the end and is skipped.
            if (list.empty() || list.back() != index) list.push_back(index);
        }
        // Moved last, since the address and labels are still read above.
        c.entries_.push_back(std::move(e).value());
    }
    return c;
}

const CatalogEntry* ContentCatalog::Find(std::string_view address) const {
    auto it = byAddress_.find(address);
    return it == byAddress_.end() ? nullptr : &entries_[it->second];
}

std::vector<const CatalogEntry*> ContentCatalog::WithLabel(std::string_view label) const {
    std::vector<const CatalogEntry*> out;
    if (auto it = byLabel_.find(label); it != byLabel_.end())
        for (size_t i : it->second) out.push_back(&entries_[i]);
    return out;
}

// One pass over the entries keeps catalog order and returns an entry once even if both its address
// and a label equal the key. The cost grows with the whole catalog, unlike the indexed lookups.
std::vector<const CatalogEntry*> ContentCatalog::Match(std::string_view key) const {
    std::vector<const CatalogEntry*> out;
    for (const auto& e : entries_)
        if (e.address == key || std::find(e.labels.begin(), e.labels.end(), key) != e.labels.end())
            out.push_back(&e);
    return out;
}

}  // namespace horde::engine
