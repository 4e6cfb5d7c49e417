#pragma once
// The process's preference store. The program opens it in its data folder at start-up; code that
// runs before (or tests that never open one) gets a store in memory, with one warning.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/prefs/PrefsStore.h"

namespace horde::engine::Prefs {

// The store in use. Shared so a store replaced while another thread uses it stays alive.
std::shared_ptr<PrefsStore> Current();

// Opens the store in the data folder and makes it current; false (and the error logged, the
// current store unchanged) when it cannot be opened.
bool OpenInFolder(const std::filesystem::path& dataFolder);

// Makes `store` current (null installs a fresh store in memory).
void Install(std::unique_ptr<PrefsStore> store);

}  // namespace horde::engine::Prefs
