#pragma once

// One fold over every fetched value in row order, the same on both sides of a fetch benchmark:
// a kind byte, then the value (text as its UTF-8 bytes and an end mark, numbers as their 8
// bytes), FNV-1a over all of it. Equal sums mean the same rows in the same order with the same
// NULLs, texts and numbers (a decimal as the double it reads as).
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bench {

class Checksum
{
public:
    void null() { byte(0); }
    void text(const char *p, size_t n)
    {
        byte(1);
        for (size_t i = 0; i < n; ++i)
            byte(static_cast<unsigned char>(p[i]));
        byte(0xff);
    }
    void real(double v)
    {
        byte(2);
        if (v == 0)
            v = 0; // -0 and 0 read alike
        word(&v);
    }
    void integer(long long v)
    {
        byte(3);
        word(&v);
    }
    unsigned long long value() const { return m_h; }

private:
    void byte(unsigned char b)
    {
        m_h ^= b;
        m_h *= 0x100000001b3ULL;
    }
    void word(const void *p)
    {
        unsigned char b[8];
        std::memcpy(b, p, 8);
        for (unsigned char x : b)
            byte(x);
    }
    unsigned long long m_h = 0xcbf29ce484222325ULL;
};

} // namespace bench
