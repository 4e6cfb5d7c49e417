#pragma once
// BetterList<T>: a growable array whose storage is exposed and reused. Clearing keeps the storage,
// so a list refilled every frame hands the same array to the renderer without reallocating.
//
// T is a value (vectors, colours, ints) or a non-owning pointer. "Empty" is T{}: the zero value or
// the null pointer. Indexes are checked against the storage: reads outside it give the empty value,
// writes outside it are refused.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

namespace horde::hud {

// Comparison with an extra caller parameter, for Sort(compare, param).
template <typename T, typename U>
using custom_compare = int32_t (*)(const T& a, const T& b, const U& param);

template <typename T>
class BetterList {
public:
    using value_type = T;

    // Re-reads the list's count at every step, so elements removed while enumerating are skipped
    // rather than read past the end.
    template <typename List, typename Ref>
    class Iterator {
    public:
        Iterator(List* list, int32_t index) : list_(list), index_(index) {}
        Ref operator*() const { return list_->buffer_[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator!=(const Iterator&) const { return index_ < list_->size_; }
        bool operator==(const Iterator& o) const { return !(*this != o); }

    private:
        List* list_;
        int32_t index_;
    };

    BetterList() = default;
    BetterList(const BetterList& other) { CopyFrom(other); }
    BetterList& operator=(const BetterList& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    BetterList(BetterList&& other) noexcept { swap(other); }
    BetterList& operator=(BetterList&& other) noexcept {
        BetterList tmp(std::move(other));
        swap(tmp);
        return *this;
    }

    auto begin() { return Iterator<BetterList, T&>(this, 0); }
    auto end() { return Iterator<BetterList, T&>(this, 0); }
    auto begin() const { return Iterator<const BetterList, const T&>(this, 0); }
    auto end() const { return Iterator<const BetterList, const T&>(this, 0); }

    int32_t size() const { return size_; }
    int32_t capacity() const { return capacity_; }
    bool HasStorage() const { return buffer_ != nullptr; }
    // The whole storage, including the slots at and beyond size().
    std::span<T> buffer() { return {buffer_.get(), static_cast<size_t>(capacity_)}; }
    std::span<const T> buffer() const { return {buffer_.get(), static_cast<size_t>(capacity_)}; }

    T Get(int32_t i) const { return InStorage(i) ? buffer_[i] : T{}; }
    T operator[](int32_t i) const { return Get(i); }
    T* At(int32_t i) { return InStorage(i) ? &buffer_[i] : nullptr; }
    const T* At(int32_t i) const { return InStorage(i) ? &buffer_[i] : nullptr; }
    bool Set(int32_t i, T x) {
        if (!InStorage(i)) return false;
        buffer_[i] = std::move(x);
        return true;
    }

    void PreAllocate(int32_t n) {
        n = std::max(n, 0);
        if (buffer_ && capacity_ >= n) return;
        Reallocate(n, size_ > 0 ? capacity_ : 0);
    }

    // Empties the list and makes room for n, leaving the old elements in the storage.
    void CleanPreWrite(int32_t n) {
        size_ = 0;
        PreAllocate(n);
    }

    // Returns false only when the storage cannot grow any further.
    bool AllocateMore() {
        const int64_t want = std::max<int64_t>(32, int64_t{2} * capacity_);
        const int32_t grown = static_cast<int32_t>(std::min<int64_t>(want, kMaxElements));
        if (buffer_ && grown <= capacity_) return false;
        Reallocate(grown, size_ > 0 ? capacity_ : 0);
        return true;
    }

    void Trim() {
        if (size_ <= 0) {
            Release();
        } else if (size_ < capacity_) {
            Reallocate(size_, size_);
        }
    }

    void Clear() { size_ = 0; }

    // Makes the first n stored elements the list's contents as they stand, for a list written
    // through buffer(); false (and nothing changed) when n is outside the storage.
    bool SetCount(int32_t n) {
        if (n < 0 || n > capacity_) return false;
        size_ = n;
        return true;
    }

    void ClearAnSetNull() {
        for (int32_t i = 0; i < size_; ++i) buffer_[i] = T{};
        size_ = 0;
    }

    // Drops the null entries among the first size() elements, keeping order. Lists of values have
    // no null entries and stay as they are.
    void ClearNullItem() {
        if constexpr (std::is_pointer_v<T>) {
            int32_t kept = 0;
            for (int32_t i = 0; i < size_; ++i) {
                if (buffer_[i] != nullptr) buffer_[kept++] = buffer_[i];
            }
            for (int32_t i = kept; i < size_; ++i) buffer_[i] = nullptr;
            size_ = kept;
        }
    }

    void Release() {
        buffer_.reset();
        capacity_ = 0;
        size_ = 0;
    }

    // Returns false only when the storage cannot grow any further.
    bool Add(T x) {
        if ((!buffer_ || size_ == capacity_) && !AllocateMore()) return false;
        buffer_[size_++] = std::move(x);
        return true;
    }

    // i >= size() appends; a negative i is refused.
    bool Insert(int32_t i, T x) {
        if (i < 0) return false;
        if ((!buffer_ || size_ == capacity_) && !AllocateMore()) return false;
        if (i >= size_) {
            buffer_[size_++] = std::move(x);
            return true;
        }
        for (int32_t j = size_; j > i; --j) buffer_[j] = std::move(buffer_[j - 1]);
        buffer_[i] = std::move(x);
        ++size_;
        return true;
    }

    bool Contains(const T& x) const { return IndexOf(x) >= 0; }

    bool Remove(const T& x) {
        const int32_t i = IndexOf(x);
        if (i < 0) return false;
        RemoveAt(i);
        return true;
    }

    void RemoveAt(int32_t i) { RemoveAt(i, 1); }

    void RemoveAt(int32_t i, int32_t n) {
        if (!buffer_ || i < 0 || i >= size_ || n <= 0) return;
        n = std::min(n, size_ - i);
        for (int32_t j = i; j + n < size_; ++j) buffer_[j] = std::move(buffer_[j + n]);
        for (int32_t j = size_ - n; j < size_; ++j) buffer_[j] = T{};
        size_ -= n;
    }

    bool SetItemNull(const T& x) {
        const int32_t i = IndexOf(x);
        if (i < 0) return false;
        buffer_[i] = T{};
        return true;
    }

    T Pop() {
        if (size_ <= 0) return T{};
        --size_;
        T last = std::move(buffer_[size_]);
        buffer_[size_] = T{};
        return last;
    }

    // Trims, then returns the list's own storage (empty for an empty list).
    std::span<T> ToArray() {
        Trim();
        return buffer();
    }

    void Reverse() { std::reverse(buffer_.get(), buffer_.get() + size_); }

    // Bubble sort with a shrinking bound; equal elements keep their order. comparison(a, b) < 0
    // means a goes first. Returns whether anything moved.
    template <typename Comparison>
    bool Sort(Comparison&& comparison) {
        return SortRange(buffer_.get(), size_, comparison);
    }

    // Full passes while a pass swaps; compare(a, b, param) > 0 means a goes after b.
    template <typename U, typename Compare>
    bool Sort(Compare&& compare, const U& param) {
        return SortRangeWithParam(buffer_.get(), size_, compare, param);
    }

    void swap(BetterList& o) noexcept {
        std::swap(buffer_, o.buffer_);
        std::swap(capacity_, o.capacity_);
        std::swap(size_, o.size_);
    }

    // Shared with CMyArray: both sort the same way.
    template <typename Comparison>
    static bool SortRange(T* data, int32_t count, Comparison& comparison) {
        bool moved = false;
        int32_t bound = count - 1;
        while (bound > 0) {
            int32_t lastSwap = 0;
            for (int32_t i = 0; i < bound; ++i) {
                if (comparison(data[i + 1], data[i]) < 0) {
                    std::swap(data[i], data[i + 1]);
                    lastSwap = i;
                    moved = true;
                }
            }
            bound = lastSwap;
        }
        return moved;
    }

    template <typename U, typename Compare>
    static bool SortRangeWithParam(T* data, int32_t count, Compare& compare, const U& param) {
        bool moved = false;
        bool swapped = true;
        while (swapped) {
            swapped = false;
            for (int32_t i = 0; i + 1 < count; ++i) {
                if (compare(data[i], data[i + 1], param) > 0) {
                    std::swap(data[i], data[i + 1]);
                    swapped = true;
                    moved = true;
                }
            }
        }
        return moved;
    }

private:
    static constexpr int32_t kMaxElements = std::numeric_limits<int32_t>::max();

    bool InStorage(int32_t i) const { return i >= 0 && i < capacity_; }

    int32_t IndexOf(const T& x) const {
        for (int32_t i = 0; i < size_; ++i) {
            if (buffer_[i] == x) return i;
        }
        return -1;
    }

    // New storage of exactly n elements holding the first `keep` old ones.
    void Reallocate(int32_t n, int32_t keep) {
        std::unique_ptr<T[]> fresh = n > 0 ? std::make_unique<T[]>(static_cast<size_t>(n)) : nullptr;
        keep = std::min(keep, n);
        for (int32_t i = 0; i < keep; ++i) fresh[i] = std::move(buffer_[i]);
        buffer_ = std::move(fresh);
        capacity_ = n;
        size_ = std::min(size_, n);
    }

    void CopyFrom(const BetterList& other) {
        Release();
        if (other.buffer_) {
            Reallocate(other.capacity_, 0);
            std::copy(other.buffer_.get(), other.buffer_.get() + other.capacity_, buffer_.get());
        }
        size_ = other.size_;
    }

    std::unique_ptr<T[]> buffer_;
    int32_t capacity_ = 0;
    int32_t size_ = 0;
};

}  // namespace horde::hud
