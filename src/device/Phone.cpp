/*
 * Holds the installed phone in one mutex-guarded slot and applies stops and idle waits to its six
 * services in turn.
 */
#include "device/Phone.h"

#include <mutex>
#include <utility>

namespace horde::device {

namespace {
std::mutex& SlotMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<Phone>& Slot() {
    static std::shared_ptr<Phone> phone;
    return phone;
}
}  // namespace

Phone::Phone() { signIn.SetAccount(DeviceAccount{"player@example.com", "Desktop Player", "100000000000000000001"}); }

Phone::~Phone() = default;

std::shared_ptr<Phone> Phone::Current() {
    std::lock_guard lock(SlotMutex());
    return Slot();
}

void Phone::Install(std::shared_ptr<Phone> phone) {
    // The old phone is released only after the lock is dropped: if this was the last reference its
    // destructor runs here, and anything that then calls Current() needs the same mutex.
    std::shared_ptr<Phone> previous;
    {
        std::lock_guard lock(SlotMutex());
        previous = std::exchange(Slot(), std::move(phone));
    }
}

void Phone::Shutdown() {
    for (PhoneService* s : std::initializer_list<PhoneService*>{&activity, &ads, &signIn, &analytics, &attribution, &social})
        s->thread().Stop();
}

bool Phone::WaitIdle(std::chrono::milliseconds timeout) {
    // Answers of one service can make another busy only through the game, so one round suffices.
    bool ok = true;
    // The timeout applies per service, so 5 s can add up to 30 s. The wait stands before && so
    // that one late service does not skip the others.
    for (PhoneService* s : std::initializer_list<PhoneService*>{&activity, &ads, &signIn, &analytics, &attribution, &social})
        ok = s->WaitIdle(timeout) && ok;
    return ok;
}

}  // namespace horde::device
