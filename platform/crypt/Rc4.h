#pragma once

#include "crypt/CryptExport.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace wincrypt {

// The RC4 keystream. A copy continues independently from the copied position, so a scheduled key
// can be kept and every piece enciphered from keystream position 0.
class CRYPT_EXPORT Rc4
{
public:
    Rc4() = default;
    Rc4(const std::uint8_t* key, std::size_t length) { schedule(key, length); }

    void schedule(const std::uint8_t* key, std::size_t length);
    // XORs the next keystream bytes into data.
    void process(std::uint8_t* data, std::size_t length);
    void process(char* data, std::size_t length) { process(reinterpret_cast<std::uint8_t*>(data), length); }

private:
    std::array<std::uint8_t, 256> m_s{};
    std::uint8_t m_x = 0;
    std::uint8_t m_y = 0;
};

} // namespace wincrypt
