/*
 * Implements the RC4 key schedule and keystream over the 256-entry state and the two indices kept
 * in the object.
 */
#include "Rc4.h"

#include <bit>
#include <cstring>
#include <utility>

namespace wincrypt {

void Rc4::schedule(const std::uint8_t* key, std::size_t length)
{
    for (int i = 0; i < 256; ++i)
        m_s[i] = static_cast<std::uint8_t>(i);
    m_x = m_y = 0;
    // With an empty key the state stays the identity permutation, and no modulo by zero is taken.
    if (length == 0)
        return;
    std::uint8_t j = 0;
    for (std::size_t i = 0; i < 256; ++i) {
        // The uint8_t cast wraps j modulo 256, and the key repeats, so a 16-byte key feeds byte i
        // % 16 at step i.
        j = static_cast<std::uint8_t>(j + m_s[i] + key[i % length]);
        std::swap(m_s[i], m_s[j]);
    }
}

void Rc4::process(std::uint8_t* data, std::size_t length)
{
    // Word-sized state entries and indices avoid partial-register stalls; this loop is the hot path of every
    // file the library enciphers.
    std::uint32_t s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = m_s[i];
    std::uint32_t x = m_x;
    std::uint32_t y = m_y;
    auto step = [&s, &x, &y]() -> std::uint8_t {
        x = (x + 1) & 0xFF;
        const std::uint32_t sx = s[x];
        y = (y + sx) & 0xFF;
        const std::uint32_t sy = s[y];
        s[x] = sy;
        s[y] = sx;
        return static_cast<std::uint8_t>(s[(sx + sy) & 0xFF]);
    };
    std::size_t i = 0;
    // On little-endian machines the first keystream byte goes into the lowest byte of k, so the
    // 64-bit XOR equals the bytewise one. For 13 bytes this loop does 8 of them and the byte loop
    // does the other 5.
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= length; i += 8) {
            std::uint64_t k = 0;
            for (int b = 0; b < 8; ++b)
                k |= static_cast<std::uint64_t>(step()) << (8 * b);
            std::uint64_t d;
            std::memcpy(&d, data + i, 8);
            d ^= k;
            std::memcpy(data + i, &d, 8);
        }
    }
    for (; i < length; ++i)
        data[i] ^= step();
    // The working copy is written back, so the next call continues the stream from where this one
    // stopped.
    for (int j = 0; j < 256; ++j)
        m_s[j] = static_cast<std::uint8_t>(s[j]);
    m_x = static_cast<std::uint8_t>(x);
    m_y = static_cast<std::uint8_t>(y);
}

} // namespace wincrypt
