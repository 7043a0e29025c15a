#pragma once
#include <cstddef>
#include <vector>

// Running sums of a list of row heights (a Fenwick tree): append, change one
// height, the sum before an index and the index at an offset, each in
// O(log n). The results tree keeps one per node over its children, so that
// row positions and the row under a point never need a walk over siblings.
class HeightIndex {
public:
    size_t Size() const { return m_tree.size(); }
    int Total() const { return m_total; }

    void Append(int height);
    void Add(size_t index, int delta);
    // Sum of the first count heights.
    int Prefix(size_t count) const;
    // Index of the element that covers offset (0 <= offset < Total()):
    // the smallest i with Prefix(i + 1) > offset. Heights must not be negative.
    size_t Find(int offset) const;
    // Replaces the list (after a removal from the middle).
    void Assign(const std::vector<int>& heights);
    void Clear();

private:
    std::vector<int> m_tree;  // m_tree[i - 1] holds the sum of (i - lowbit(i), i]
    int m_total = 0;
};
