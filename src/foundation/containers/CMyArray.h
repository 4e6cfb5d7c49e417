#pragma once
// CMyArray<T>: a growable array addressed by index, with grow-and-set and find-next-empty-slot.
// The HUD keeps its id tables in it: slot id - 1 holds the record with that id.
//
// T is a value or a non-owning pointer; "empty" is T{}. Indexes are checked: element access
// outside the storage reads the empty value and refuses writes.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "foundation/containers/BetterList.h"

namespace horde::hud {

template <typename T>
class CMyArray {
public:
    CMyArray() = default;
    CMyArray(const CMyArray& other) { CopyFrom(other); }
    CMyArray& operator=(const CMyArray& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    CMyArray(CMyArray&& other) noexcept { swap(other); }
    CMyArray& operator=(CMyArray&& other) noexcept {
        CMyArray tmp(std::move(other));
        swap(tmp);
        return *this;
    }

    // Storage length >= n: nothing. Otherwise new storage of exactly n with the elements kept.
    bool reserve(int32_t n) {
        if (capacity_ >= n) return true;
        auto fresh = std::make_unique<T[]>(static_cast<size_t>(n));
        for (int32_t i = 0; i < count_; ++i) fresh[i] = std::move(data_[i]);
        data_ = std::move(fresh);
        capacity_ = n;
        return true;
    }

    void Clear() {
        data_.reset();
        capacity_ = 0;
        count_ = 0;
    }
    void FastClear() { count_ = 0; }
    void ClearAnSetNull() {
        for (int32_t i = 0; i < count_; ++i) data_[i] = T{};
        count_ = 0;
    }

    int32_t size() const { return count_; }
    int32_t capacity() const { return capacity_; }
    bool IsValid(int32_t i) const { return i >= 0 && i < count_; }
    std::span<T> storage() { return {data_.get(), static_cast<size_t>(capacity_)}; }
    std::span<const T> storage() const { return {data_.get(), static_cast<size_t>(capacity_)}; }

    bool push_back(T x) {
        if (count_ == capacity_ && !Grow()) return false;
        data_[count_++] = std::move(x);
        return true;
    }

    bool push_front(T x) {
        if (count_ == capacity_ && !Grow()) return false;
        for (int32_t i = count_; i > 0; --i) data_[i] = std::move(data_[i - 1]);
        data_[0] = std::move(x);
        ++count_;
        return true;
    }

    T Get(int32_t i) const { return InStorage(i) ? data_[i] : T{}; }
    T operator[](int32_t i) const { return Get(i); }
    T* At(int32_t i) { return InStorage(i) ? &data_[i] : nullptr; }
    const T* At(int32_t i) const { return InStorage(i) ? &data_[i] : nullptr; }
    bool Set(int32_t i, T x) {
        if (!InStorage(i)) return false;
        data_[i] = std::move(x);
        return true;
    }

    T front() const { return count_ > 0 ? data_[0] : T{}; }
    T back() const { return count_ > 0 ? data_[count_ - 1] : T{}; }

    void Remove(int32_t i) {
        if (!IsValid(i)) return;
        for (int32_t j = i; j + 1 < count_; ++j) data_[j] = std::move(data_[j + 1]);
        data_[count_ - 1] = T{};
        --count_;
    }
    void pop_front() { Remove(0); }
    void pop_back() { Remove(count_ - 1); }

    // Sets element i, growing the count to i + 1 when needed; the slots this opens are empty.
    // A negative i is refused. Callers bound i: the storage grows to i + 1 elements.
    bool GrowSet(int32_t i, T x) {
        if (i < 0 || i == kMaxElements) return false;
        if (i >= count_) {
            reserve(i + 1);
            // Slots past the count may hold what a FastClear left behind.
            for (int32_t j = count_; j < i; ++j) data_[j] = T{};
            count_ = i + 1;
        }
        data_[i] = std::move(x);
        return true;
    }

    // The first empty slot at or after i (a negative i counts from 0), or size() when none.
    int32_t FindNextNull(int32_t i) const {
        for (int32_t j = std::max(i, 0); j < count_; ++j) {
            if (data_[j] == T{}) return j;
        }
        return count_;
    }

    std::vector<T> ToArray() const { return std::vector<T>(data_.get(), data_.get() + count_); }

    template <typename Comparison>
    bool Sort(Comparison&& comparison) {
        return BetterList<T>::SortRange(data_.get(), count_, comparison);
    }
    template <typename U, typename Compare>
    bool Sort(Compare&& compare, const U& param) {
        return BetterList<T>::SortRangeWithParam(data_.get(), count_, compare, param);
    }

    void swap(CMyArray& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(capacity_, o.capacity_);
        std::swap(count_, o.count_);
    }

private:
    static constexpr int32_t kMaxElements = std::numeric_limits<int32_t>::max();

    bool InStorage(int32_t i) const { return i >= 0 && i < capacity_; }

    bool Grow() {
        if (capacity_ == kMaxElements) return false;
        const int64_t want = capacity_ == 0 ? 16 : int64_t{2} * capacity_;
        return reserve(static_cast<int32_t>(std::min<int64_t>(want, kMaxElements)));
    }

    void CopyFrom(const CMyArray& other) {
        Clear();
        if (other.capacity_ > 0) {
            data_ = std::make_unique<T[]>(static_cast<size_t>(other.capacity_));
            std::copy(other.data_.get(), other.data_.get() + other.capacity_, data_.get());
        }
        capacity_ = other.capacity_;
        count_ = other.count_;
    }

    std::unique_ptr<T[]> data_;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
};

}  // namespace horde::hud
