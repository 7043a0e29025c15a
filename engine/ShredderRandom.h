#pragma once
#include <windows.h>

#include <cstdint>
#include <random>
#include <string>

// The pseudo-random source of the eraser and the shredder: random overwrite
// bytes, random file names and random registry data. One generator per engine,
// used by one worker at a time. The C runtime's rand() keeps its state per
// thread, so seeding it on the window's thread would leave every worker
// thread with the same default sequence; an owned generator avoids that.
class CShredderRandom {
public:
    static constexpr wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr unsigned kAlphabetSize = 62;

    CShredderRandom() : m_engine(static_cast<std::uint32_t>(GetTickCount())) {}
    explicit CShredderRandom(std::uint32_t seed) : m_engine(seed) {}

    std::uint32_t Next() { return m_engine(); }
    wchar_t NextAlnum() { return kAlphabet[Next() % kAlphabetSize]; }
    std::uint8_t NextByte() { return static_cast<std::uint8_t>(Next() & 0xFF); }

    std::wstring AlnumText(size_t length) {
        std::wstring text(length, L'\0');
        for (auto& c : text) c = NextAlnum();
        return text;
    }

private:
    std::mt19937 m_engine;
};
