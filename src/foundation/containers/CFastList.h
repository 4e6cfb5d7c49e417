/*
 * Keeps values in separately allocated nodes linked both ways and closed by an end node made in
 * the constructor. In an empty list the header and the end node's m_pLast both point to the end
 * node, and the count is 0; push_back, erase and Reset keep these in step. The first item's
 * m_pLast is null and the last item's m_pNext is the end node. Both pops go through erase, and the
 * destructor goes through clear.
 */
#pragma once
// CFastList<T>: a doubly linked list with a fixed end node that holds no value. Iterators wrap a
// node and stay valid until that node is erased; `end()` is the end node. The list owns its nodes.
#include <cstddef>
#include <memory>
#include <utility>

namespace horde {

template <typename T>
class CFastList {
public:
    struct CFastListNode {
        CFastListNode* m_pLast = nullptr;
        CFastListNode* m_pNext = nullptr;
        // T must be default-constructible, because the end node carries a value as well.
        T m_value{};
    };

    class iterator {
    public:
        iterator() = default;
        explicit iterator(CFastListNode* node) : node_(node) {}
        iterator& operator++() {
            // Stepping past the end node gives a null iterator, which then stays null, so a loop
            // has to stop at end().
            if (node_) node_ = node_->m_pNext;
            return *this;
        }
        T& value() const { return node_->m_value; }
        T& operator*() const { return node_->m_value; }
        CFastListNode* ptr() const { return node_; }
        bool operator==(const iterator& o) const { return node_ == o.node_; }

    private:
        CFastListNode* node_ = nullptr;
    };

    CFastList() : m_pEnd(std::make_unique<CFastListNode>()) { Reset(); }
    ~CFastList() { clear(); }
    CFastList(const CFastList&) = delete;
    CFastList& operator=(const CFastList&) = delete;

    int size() const { return m_nCount; }
    bool empty() const { return m_nCount == 0; }
    T& front() { return m_pHeader->m_value; }   // the list must not be empty
    T& back() { return m_pEnd->m_pLast->m_value; }
    CFastListNode* front_ptr() const { return m_pHeader; }
    // The end node, not the last item: it bounds a walk from front_ptr(), and the last item is its
    // m_pLast.
    CFastListNode* back_ptr() const { return m_pEnd.get(); }

    void push_back(T value) {
        auto node = std::make_unique<CFastListNode>();
        node->m_value = std::move(value);
        push_back(std::move(node));
    }
    void push_back(std::unique_ptr<CFastListNode> owned) {
        if (!owned) return;
        CFastListNode* node = owned.release();
        CFastListNode* end = m_pEnd.get();
        // When empty, m_pLast is the end node itself; linking behind it would leave m_pHeader
        // without the new item.
        CFastListNode* last = m_nCount == 0 ? nullptr : end->m_pLast;
        node->m_pLast = last;
        node->m_pNext = end;
        if (last) last->m_pNext = node;
        else m_pHeader = node;
        end->m_pLast = node;
        ++m_nCount;
    }
    void pop_front() {
        if (m_nCount > 0) erase(iterator(m_pHeader));
    }
    void pop_back() {
        if (m_nCount > 0) erase(iterator(m_pEnd->m_pLast));
    }
    // The iterator must belong to this list, whose header and count are adjusted. The node is
    // freed, so a loop has to step on before erasing.
    void erase(iterator it) {
        CFastListNode* node = it.ptr();
        if (!node || node == m_pEnd.get() || m_nCount == 0) return;
        CFastListNode* prev = node->m_pLast;
        CFastListNode* next = node->m_pNext;
        if (prev) prev->m_pNext = next;
        else m_pHeader = next;
        next->m_pLast = prev;
        if (next == m_pEnd.get() && !prev) m_pEnd->m_pLast = m_pEnd.get();  // empty: the end points to itself
        node->m_pLast = node->m_pNext = nullptr;
        std::unique_ptr<CFastListNode>(node).reset();
        --m_nCount;
    }
    void clear() {
        CFastListNode* n = m_pHeader;
        while (n && n != m_pEnd.get()) {
            CFastListNode* next = n->m_pNext;
            std::unique_ptr<CFastListNode>(n).reset();
            n = next;
        }
        Reset();
    }
    void swap(CFastList& other) {
        std::swap(m_pHeader, other.m_pHeader);
        // The end nodes travel with their chains, since each last item's m_pNext points to its own
        // end node.
        std::swap(m_pEnd, other.m_pEnd);
        std::swap(m_nCount, other.m_nCount);
    }
    iterator begin() const { return iterator(m_pHeader); }
    iterator end() const { return iterator(m_pEnd.get()); }

private:
    void Reset() {
        m_pHeader = m_pEnd.get();
        m_pEnd->m_pLast = m_pEnd.get();
        m_pEnd->m_pNext = nullptr;
        m_nCount = 0;
    }

    CFastListNode* m_pHeader = nullptr;
    std::unique_ptr<CFastListNode> m_pEnd;
    int m_nCount = 0;
};

}  // namespace horde
