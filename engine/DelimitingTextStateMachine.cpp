#include "DelimitingTextStateMachine.h"

#include <cstring>

namespace {

wchar_t LowerAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

constexpr size_t kInitialBuffer = 2048;
constexpr size_t kGrowth = 1024;

}  // namespace

DelimitingTextStateMachine::DelimitingTextStateMachine() : m_root(std::make_unique<Node>()) {
    m_buffer.reserve(kInitialBuffer);
}

DelimitingTextStateMachine::~DelimitingTextStateMachine() {
    // Free the trie without recursion: names may be long.
    std::vector<Node*> pending;
    for (Node* child : m_root->children)
        if (child) pending.push_back(child);
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        for (Node* child : node->children)
            if (child) pending.push_back(child);
        delete node;
    }
}

bool DelimitingTextStateMachine::AddVariable(const std::wstring& name, const std::wstring& value) {
    if (name.empty() || name[0] != m_delimiter || name.size() > kMaxLength) return false;
    for (wchar_t c : name)
        if (static_cast<unsigned>(c) >= 128) return false;
    // A delimiter inside the name would end every match there, so the name
    // could never be matched whole; and its node would carry the value with
    // the full name's length, which a shorter match would then cut out of
    // the text before it.
    if (name.find(m_delimiter, 1) < name.size() - 1) return false;
    // "%%" would swallow every doubled delimiter of every text.
    if (name.size() == 2 && name[1] == m_delimiter) return false;

    const size_t valueLength = value.size() < kMaxLength ? value.size() : kMaxLength;
    bool created = false;
    Node* node = m_root.get();
    for (size_t i = 1; i < name.size(); ++i) {
        const wchar_t c = LowerAscii(name[i]);
        Node*& child = node->children[c];
        if (!child) {
            child = new Node();
            child->nameLength = name.size();
            if (c == m_delimiter) {
                auto copy = std::make_unique<wchar_t[]>(valueLength + 1);
                std::memcpy(copy.get(), value.data(), valueLength * sizeof(wchar_t));
                copy[valueLength] = L'\0';
                child->value = copy.get();
                child->valueLength = valueLength;
                m_values.push_back(std::move(copy));
            }
            created = true;
        }
        node = child;
    }
    if (created) ++m_count;
    return created;
}

void DelimitingTextStateMachine::Expand(std::wstring& text) {
    m_buffer.clear();
    m_current = nullptr;
    for (const wchar_t c : text) {
        if (!m_current) {
            m_buffer.push_back(c);
            if (c == m_delimiter) m_current = m_root.get();
            continue;
        }
        const unsigned code = static_cast<unsigned>(c);
        if (c == m_delimiter) {
            const Node* end = m_current->children[code];
            m_current = nullptr;
            if (end && end->value) {
                // The match so far (opening delimiter and name) is in the buffer.
                const size_t start = m_buffer.size() - (end->nameLength - 1);
                const size_t needed = start + end->valueLength;
                if (needed > m_buffer.capacity()) m_buffer.reserve(needed + kGrowth);
                m_buffer.resize(start);
                m_buffer.append(end->value, end->valueLength);
            } else {
                // Ends the match and does not start another one.
                m_buffer.push_back(c);
            }
            continue;
        }
        Node* next = nullptr;
        if (code < 128) {
            next = m_current->children[code];
            if (!next) next = m_current->children[LowerAscii(c)];
        }
        m_buffer.push_back(c);
        m_current = next;
    }
    m_current = nullptr;
    text.assign(m_buffer);
}
