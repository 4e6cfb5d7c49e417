#pragma once
// CThreadFastList<T>: a CFastList behind a lock, for handing items from one thread to another.
// The consumer takes everything queued at once with pop_list.
#include <mutex>

#include "foundation/containers/CFastList.h"

namespace horde {

template <typename T>
class CThreadFastList {
public:
    // Appends unless nMaxCount > 0 and the list already holds that many. False when the value was
    // dropped, so a producer can count or report what a full queue refused.
    bool push_back(T value, int nMaxCount = 0) {
        std::lock_guard lock(mutex_);
        if (nMaxCount > 0 && m_List.size() >= nMaxCount) return false;
        m_List.push_back(std::move(value));
        return true;
    }
    // sList receives every queued item; the internal list starts empty.
    void pop_list(CFastList<T>& sList) {
        sList.clear();
        std::lock_guard lock(mutex_);
        sList.swap(m_List);
    }
    int size() const {
        std::lock_guard lock(mutex_);
        return m_List.size();
    }

private:
    mutable std::mutex mutex_;
    CFastList<T> m_List;
};

}  // namespace horde
