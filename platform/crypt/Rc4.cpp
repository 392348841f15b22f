#include "Rc4.h"

#include <utility>

namespace wincrypt {

void Rc4::schedule(const std::uint8_t* key, std::size_t length)
{
    for (int i = 0; i < 256; ++i)
        m_s[i] = static_cast<std::uint8_t>(i);
    m_x = m_y = 0;
    if (length == 0)
        return;
    std::uint8_t j = 0;
    for (std::size_t i = 0; i < 256; ++i) {
        j = static_cast<std::uint8_t>(j + m_s[i] + key[i % length]);
        std::swap(m_s[i], m_s[j]);
    }
}

void Rc4::process(std::uint8_t* data, std::size_t length)
{
    std::uint8_t s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = m_s[i];
    std::uint8_t x = m_x;
    std::uint8_t y = m_y;
    for (std::size_t i = 0; i < length; ++i) {
        x = static_cast<std::uint8_t>(x + 1);
        const std::uint8_t sx = s[x];
        y = static_cast<std::uint8_t>(y + sx);
        const std::uint8_t sy = s[y];
        s[x] = sy;
        s[y] = sx;
        data[i] ^= s[static_cast<std::uint8_t>(sx + sy)];
    }
    for (int i = 0; i < 256; ++i)
        m_s[i] = s[i];
    m_x = x;
    m_y = y;
}

} // namespace wincrypt
