#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The table of location variables: a character trie keyed by lower-cased
// names such as "%appdata%", and the expansion of a text in one left-to-right
// pass. Names hold only characters below 128; the text is matched ignoring
// case, the delimiter exactly. The first definition of a name wins.
class DelimitingTextStateMachine {
public:
    static constexpr wchar_t kDelimiter = L'%';
    // Longest name or value kept (a 260-character buffer with its terminator).
    static constexpr size_t kMaxLength = 259;

    DelimitingTextStateMachine();
    virtual ~DelimitingTextStateMachine();
    DelimitingTextStateMachine(const DelimitingTextStateMachine&) = delete;
    DelimitingTextStateMachine& operator=(const DelimitingTextStateMachine&) = delete;

    // Defines `name` (which must begin with the delimiter, hold no other
    // delimiter but a last one, and not be "%%") as `value`.
    // Returns whether the table gained a node.
    bool AddVariable(const std::wstring& name, const std::wstring& value);

    // Replaces every complete %name% of a defined name; the values put in
    // are not expanded again.
    void Expand(std::wstring& text);

    size_t Count() const { return m_count; }

private:
    struct Node {
        Node* children[128] = {};
        const wchar_t* value = nullptr;  // set on the node of the closing delimiter
        size_t nameLength = 0;           // full name with both delimiters
        size_t valueLength = 0;
    };

    wchar_t m_delimiter = kDelimiter;
    std::unique_ptr<Node> m_root;
    Node* m_current = nullptr;
    std::vector<std::unique_ptr<wchar_t[]>> m_values;
    size_t m_count = 0;
    std::wstring m_buffer;
};
