/*
 * Holds one set of device facts behind a mutex and derives two texts from them, the game's device
 * id and the memory report. Both work on a copy taken through Facts, so the lock is not held while
 * they format text or use the preference store.
 */
#include "device/DeviceInfo.h"

#include <fmt/format.h>

#include <random>

#include "engine/prefs/PrefsStore.h"

namespace horde::device {

namespace {
std::string RandomHex32() {
    std::random_device rd;
    std::string out;
    // Padding to eight digits keeps leading zeros, so four numbers give exactly 32 characters.
    for (int i = 0; i < 4; ++i) out += fmt::format("{:08x}", static_cast<uint32_t>(rd()));
    return out;
}
}  // namespace

DeviceInfo::DeviceInfo() { facts_.deviceUniqueIdentifier = RandomHex32(); }

DeviceFacts DeviceInfo::Facts() const {
    std::lock_guard lock(mutex_);
    return facts_;
}

void DeviceInfo::SetFacts(DeviceFacts facts) {
    std::lock_guard lock(mutex_);
    // An empty identifier means "keep the current one", so replacing the other facts does not
    // change the device's identity. SetDeviceUniqueIdentifier has no such rule and stores an empty
    // text as given.
    if (facts.deviceUniqueIdentifier.empty()) facts.deviceUniqueIdentifier = facts_.deviceUniqueIdentifier;
    facts_ = std::move(facts);
}

void DeviceInfo::SetVersionCode(std::string code) {
    std::lock_guard lock(mutex_);
    facts_.versionCode = std::move(code);
}

void DeviceInfo::SetDeviceModel(std::string model) {
    std::lock_guard lock(mutex_);
    facts_.deviceModel = std::move(model);
}

void DeviceInfo::SetOperatingSystem(std::string os) {
    std::lock_guard lock(mutex_);
    facts_.operatingSystem = std::move(os);
}

void DeviceInfo::SetChannel(std::string channel) {
    std::lock_guard lock(mutex_);
    facts_.channel = std::move(channel);
}

void DeviceInfo::SetDeviceUniqueIdentifier(std::string id) {
    std::lock_guard lock(mutex_);
    facts_.deviceUniqueIdentifier = std::move(id);
}

std::string DeviceInfo::DeviceId(engine::PrefsStore& store) const {
    std::string stored = store.GetString(kDeviceIdKey);
    if (!stored.empty()) return stored;
    std::random_device rd;
    std::uniform_int_distribution<int> suffix(0, 999999);
    // The number is not padded: a suffix of 42 adds just "42", so the id's length varies.
    std::string id = Facts().deviceUniqueIdentifier + std::to_string(suffix(rd));
    store.SetString(kDeviceIdKey, id);
    return id;
}

std::string DeviceInfo::MemoryInfoText() const {
    DeviceFacts f = Facts();
    // Doubled braces print as single ones. The defaults give totalMem 8589934592 and availMem
    // 3221225472.
    return fmt::format(R"({{"totalMem":{0},"availMem":{1},"lowMemory":false}})", f.totalMemoryBytes,
                       f.availableMemoryBytes);
}

}  // namespace horde::device
