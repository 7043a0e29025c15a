#include "engine/NamePattern.h"

#include <windows.h>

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

namespace {

enum class WildKind { Star, AnyOne, DotOrEnd, Literal };

struct WildToken {
    WildKind kind;
    wchar_t literal;
};

std::wstring Upper(std::wstring text) {
    if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

std::vector<WildToken> TokenizeWildcard(const std::wstring& pattern) {
    std::vector<WildToken> tokens;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const wchar_t c = pattern[i];
        const bool lastOrWild = i + 1 == pattern.size() || pattern[i + 1] == L'*' || pattern[i + 1] == L'?';
        if (c == L'*') {
            tokens.push_back({WildKind::Star, 0});
        } else if (c == L'?') {
            tokens.push_back({WildKind::AnyOne, 0});
        } else if (c == L'.' && lastOrWild) {
            tokens.push_back({WildKind::DotOrEnd, 0});
        } else {
            tokens.push_back({WildKind::Literal, c});
        }
    }
    return tokens;
}

}  // namespace

bool MatchPlatformWildcard(const std::wstring& patternText, const std::wstring& nameText) {
    const std::vector<WildToken> tokens = TokenizeWildcard(Upper(patternText));
    const std::wstring name = Upper(nameText);
    const size_t n = name.size();
    std::vector<char> reach(n + 1, 0), next(n + 1, 0);
    reach[0] = 1;
    for (const WildToken& token : tokens) {
        std::fill(next.begin(), next.end(), 0);
        bool open = false;
        for (size_t i = 0; i <= n; ++i) {
            const bool atEnd = i == n;
            switch (token.kind) {
            case WildKind::Star:
                if (reach[i]) open = true;
                if (open) next[i] = 1;
                break;
            case WildKind::AnyOne:
                if (reach[i] && !atEnd) next[i + 1] = 1;
                if (reach[i] && (atEnd || name[i] == L'.')) next[i] = 1;
                break;
            case WildKind::DotOrEnd:
                if (reach[i] && !atEnd && name[i] == L'.') next[i + 1] = 1;
                if (reach[i] && atEnd) next[i] = 1;
                break;
            case WildKind::Literal:
                if (reach[i] && !atEnd && name[i] == token.literal) next[i + 1] = 1;
                break;
            }
        }
        reach.swap(next);
    }
    return reach[n] != 0;
}
