#pragma once
// The file a desktop stand-in of an outside service (the store, the game server) keeps its state
// in, so that state outlives the game's process as the real service's does. A write replaces the
// whole file in one rename: a process killed mid-write leaves the previous state.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace horde::device {

std::optional<std::string> ReadStateFile(const std::filesystem::path& file);
bool WriteStateFile(const std::filesystem::path& file, std::string_view text);

}  // namespace horde::device
