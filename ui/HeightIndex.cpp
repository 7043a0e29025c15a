#include "ui/HeightIndex.h"

namespace {
size_t LowBit(size_t i) { return i & (~i + 1); }
}  // namespace

void HeightIndex::Append(int height) {
    const size_t i = m_tree.size() + 1;
    m_tree.push_back(height + Prefix(i - 1) - Prefix(i - LowBit(i)));
    m_total += height;
}

void HeightIndex::Add(size_t index, int delta) {
    for (size_t i = index + 1; i <= m_tree.size(); i += LowBit(i)) m_tree[i - 1] += delta;
    m_total += delta;
}

int HeightIndex::Prefix(size_t count) const {
    int sum = 0;
    for (size_t i = count < m_tree.size() ? count : m_tree.size(); i > 0; i -= LowBit(i)) sum += m_tree[i - 1];
    return sum;
}

size_t HeightIndex::Find(int offset) const {
    size_t position = 0;
    size_t step = 1;
    while (step * 2 <= m_tree.size()) step *= 2;
    for (; step > 0; step /= 2) {
        const size_t next = position + step;
        if (next <= m_tree.size() && m_tree[next - 1] <= offset) {
            position = next;
            offset -= m_tree[next - 1];
        }
    }
    return position;
}

void HeightIndex::Assign(const std::vector<int>& heights) {
    Clear();
    m_tree.reserve(heights.size());
    for (int height : heights) Append(height);
}

void HeightIndex::Clear() {
    m_tree.clear();
    m_tree.shrink_to_fit();
    m_total = 0;
}
