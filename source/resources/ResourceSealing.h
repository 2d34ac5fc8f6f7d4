#pragma once

namespace corvantis
{

// Opens one sealed resource: AES-256-GCM in the combined layout (12-byte nonce,
// ciphertext, 16-byte tag), no additional data. Writes sealedSize - 28 plain
// bytes to out and returns 1, or returns 0 on any failure.
extern "C"
#if defined (_WIN32)
__declspec (dllexport)
#else
__attribute__ ((visibility ("default")))
#endif
int pelmarchOpenResource (const void* sealed, int sealedSize, const void* key, void* out);

namespace ResourceSealing
{
    constexpr int nonceSize = 12;
    constexpr int tagSize = 16;
    constexpr int overhead = nonceSize + tagSize;
    constexpr int keySize = 32;
}

} // namespace corvantis
