#pragma once

#include "crypt/CryptExport.h"

#include <cstdint>

// The hash-and-key functions of a cryptographic provider, in the shape callers of the platform's CryptoAPI
// expect: a context, a SHA-1 hash object fed with the key text's bytes, an RC4 key derived from the digest, and
// encryption in place that continues one keystream across calls. Each function answers true on success.
//
// Key rule: the RC4 key is the first 16 bytes of the SHA-1 digest, without salt (the 128-bit default of the
// strong providers), so every program that derives a key from the same text gets the same keystream.
namespace wincrypt {

struct CryptContext;
struct CryptHashObject;
struct CryptKeyObject;
using HCRYPTPROV = CryptContext*;
using HCRYPTHASH = CryptHashObject*;
using HCRYPTKEY = CryptKeyObject*;
using ALG_ID = std::uint32_t;

constexpr std::uint32_t PROV_RSA_FULL = 1;
constexpr std::uint32_t CRYPT_VERIFYCONTEXT = 0xF0000000u;
constexpr ALG_ID CALG_SHA1 = 0x8004;
constexpr ALG_ID CALG_RC4 = 0x6801;

// Only the provider type PROV_RSA_FULL with CRYPT_VERIFYCONTEXT and no key container is offered.
CRYPT_EXPORT bool CryptAcquireContext(HCRYPTPROV* context, const char* container, const char* provider,
                                      std::uint32_t type, std::uint32_t flags);
CRYPT_EXPORT bool CryptReleaseContext(HCRYPTPROV context, std::uint32_t flags);

CRYPT_EXPORT bool CryptCreateHash(HCRYPTPROV context, ALG_ID algorithm, HCRYPTKEY key, std::uint32_t flags,
                                  HCRYPTHASH* hash);
CRYPT_EXPORT bool CryptHashData(HCRYPTHASH hash, const std::uint8_t* data, std::uint32_t length, std::uint32_t flags);
CRYPT_EXPORT bool CryptDestroyHash(HCRYPTHASH hash);

// flags 0 only: the key rule above. The hash may be destroyed afterwards; the key keeps its own schedule.
CRYPT_EXPORT bool CryptDeriveKey(HCRYPTPROV context, ALG_ID algorithm, HCRYPTHASH hash, std::uint32_t flags,
                                 HCRYPTKEY* key);
CRYPT_EXPORT bool CryptDestroyKey(HCRYPTKEY key);

// RC4 is a stream cipher: both run the keystream on over *length bytes in place. With final false the next
// call continues where this one stopped; with final true the key starts over afterwards.
CRYPT_EXPORT bool CryptEncrypt(HCRYPTKEY key, HCRYPTHASH hash, bool final, std::uint32_t flags, std::uint8_t* data,
                               std::uint32_t* length, std::uint32_t bufferLength);
CRYPT_EXPORT bool CryptDecrypt(HCRYPTKEY key, HCRYPTHASH hash, bool final, std::uint32_t flags, std::uint8_t* data,
                               std::uint32_t* length);

} // namespace wincrypt
