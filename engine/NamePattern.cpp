#include "engine/NamePattern.h"

#include <vector>

namespace {

enum class TokenKind { Star, AnyOne, Separator, Literal };

struct Token {
    TokenKind kind;
    wchar_t literal;
};

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

std::vector<Token> Tokenize(const std::wstring& pattern) {
    std::vector<Token> tokens;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const wchar_t c = pattern[i];
        if (c == L'`' && i + 1 < pattern.size()) {
            tokens.push_back({TokenKind::Literal, pattern[++i]});
        } else if (c == L'*') {
            tokens.push_back({TokenKind::Star, 0});
        } else if (c == L'?') {
            tokens.push_back({TokenKind::AnyOne, 0});
        } else if (IsSeparator(c)) {
            tokens.push_back({TokenKind::Separator, 0});
        } else {
            tokens.push_back({TokenKind::Literal, c});
        }
    }
    return tokens;
}

bool MatchesOne(const Token& token, wchar_t c) {
    switch (token.kind) {
        case TokenKind::AnyOne: return !IsSeparator(c);
        case TokenKind::Separator: return IsSeparator(c);
        case TokenKind::Literal: return token.literal == c;
        case TokenKind::Star: break;
    }
    return false;
}

}  // namespace

// Which name prefixes the pattern prefixes can match, one pattern token at a
// time: linear in the name per token, with no backtracking blow-up however
// many stars a pattern holds.
bool MatchNamePattern(const std::wstring& pattern, const std::wstring& name) {
    const std::vector<Token> tokens = Tokenize(pattern);
    const size_t n = name.size();
    std::vector<char> reach(n + 1, 0), next(n + 1, 0);
    reach[0] = 1;
    for (const Token& token : tokens) {
        std::fill(next.begin(), next.end(), 0);
        if (token.kind == TokenKind::Star) {
            bool open = false;
            for (size_t i = 0; i <= n; ++i) {
                if (reach[i]) open = true;
                if (open) next[i] = 1;
                if (i < n && (name[i] == L'.' || IsSeparator(name[i]))) open = false;
            }
        } else {
            for (size_t i = 0; i < n; ++i) {
                if (reach[i] && MatchesOne(token, name[i])) next[i + 1] = 1;
            }
        }
        reach.swap(next);
    }
    return reach[n] != 0;
}
