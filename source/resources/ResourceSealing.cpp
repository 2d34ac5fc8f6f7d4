/*
 * Decrypts and authenticates one sealed resource through OpenSSL's EVP interface. The calls must
 * keep their order: cipher, nonce length, key and nonce, ciphertext, expected tag, final check.
 * The context is released on every return path by its unique_ptr.
 */
#include "resources/ResourceSealing.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace corvantis
{

int pelmarchOpenResource (const void* sealed, int sealedSize, const void* key, void* out)
{
    using namespace ResourceSealing;

    if (sealed == nullptr || key == nullptr || out == nullptr || sealedSize <= overhead)
        return 0;

    const auto* box = static_cast<const unsigned char*> (sealed);
    // For 100 sealed bytes the plain size is 72: nonce at 0 to 11, ciphertext at 12 to 83, tag at
    // 84 to 99.
    const int plainSize = sealedSize - overhead;
    const unsigned char* nonce = box;
    const unsigned char* cipherText = box + nonceSize;
    const unsigned char* tag = box + sealedSize - tagSize;

    std::unique_ptr<EVP_CIPHER_CTX, decltype (&EVP_CIPHER_CTX_free)> ctx (EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (ctx == nullptr)
        return 0;

    // The cipher is chosen without key or nonce first, because the nonce length can only be set on
    // a context that has its cipher and must be known before the nonce is read.
    if (EVP_DecryptInit_ex (ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl (ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1
        || EVP_DecryptInit_ex (ctx.get(), nullptr, nullptr, static_cast<const unsigned char*> (key), nonce) != 1)
        return 0;

    auto* plain = static_cast<unsigned char*> (out);
    int written = 0;
    // These bytes are not yet authenticated; a caller that gets 0 must discard whatever is in out.
    if (EVP_DecryptUpdate (ctx.get(), plain, &written, cipherText, plainSize) != 1)
        return 0;

    if (EVP_CIPHER_CTX_ctrl (ctx.get(), EVP_CTRL_GCM_SET_TAG, tagSize, const_cast<unsigned char*> (tag)) != 1)
        return 0;

    int finalBytes = 0;
    if (EVP_DecryptFinal_ex (ctx.get(), plain + written, &finalBytes) != 1)
        return 0;   // authentication failed

    if (written + finalBytes != plainSize)
        return 0;

    return 1;
}

} // namespace corvantis
