#pragma once
// The file a desktop stand-in of an outside service (the store, the game server) keeps its state
// in, so that state outlives the game's process as the real service's does. A write replaces the
// whole file in one rename: a process killed mid-write leaves the previous state. The state holds
// purchase tokens and signatures, so the file is the owner's only, as the preference store is: it
// is written that way, and an older file found readable by others is tightened when read.
#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace horde::device {

std::optional<std::string> ReadStateFile(const std::filesystem::path& file);
bool WriteStateFile(const std::filesystem::path& file, std::string_view text);

enum class StateLoad {
    Missing,   // no file yet: the caller starts afresh (and writes its state to create it)
    Loaded,    // `load` took the state
    Unusable,  // the file holds no state of this kind: nothing was taken from it
};
// Reads the JSON state in `file` and hands it to `load`, which takes it only when all of it reads
// (false, or a JSON error thrown while reading a field, makes the file Unusable).
StateLoad LoadStateFile(const std::filesystem::path& file,
                        const std::function<bool(const nlohmann::ordered_json& state)>& load);

}  // namespace horde::device
