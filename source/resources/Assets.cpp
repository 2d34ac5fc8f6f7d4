/*
 * Turns sealed entries of the binary table into plain bytes or images. Both read() and image() go
 * through open(), which builds the key for one call, sizes the caller's block and has
 * pelmarchOpenResource decrypt into it. Decoded images stay in JUCE's image cache, so a picture
 * still held there is not decrypted again.
 */
#include "resources/Assets.h"
#include "resources/ResourceSealing.h"

#include <BinaryData.h>

#include <array>

namespace corvantis
{

namespace
{
    // The key is assembled when a resource is opened rather than kept as one
    // contiguous constant, and wiped once the resource is open.
    struct AssetKey
    {
        AssetKey() noexcept
        {
            static constexpr const char hex[] = CORVANTIS_ASSET_KEY_HEX;
            // The size of the literal counts its terminating zero: 2 * 32 + 1 = 65.
            static_assert (sizeof (hex) == 2 * ResourceSealing::keySize + 1, "the asset key must be 64 hex digits");

            // Two hex digits make one byte, the high half first: "3f" gives (3 << 4) | 15 = 63.
            for (int i = 0; i < ResourceSealing::keySize; ++i)
                bytes[(size_t) i] = (unsigned char) ((nibble (hex[2 * i]) << 4) | nibble (hex[2 * i + 1]));
        }

        ~AssetKey() { juce::zeromem (bytes.data(), bytes.size()); }

        static int nibble (char c) noexcept
        {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return 0;
        }

        std::array<unsigned char, ResourceSealing::keySize> bytes {};
    };

    void wipeAndRelease (juce::MemoryBlock& block)
    {
        // Releasing memory does not clear it, so the zeros have to be written first.
        block.fillWith (0);
        block.reset();
    }
}

bool Assets::open (const void* sealed, int sealedSize, juce::MemoryBlock& block)
{
    if (sealed == nullptr || sealedSize <= ResourceSealing::overhead)
    {
        block.reset();
        return false;
    }

    AssetKey key;
    // The plain text is exactly the overhead shorter than the sealed bytes; the size test above
    // keeps this above zero.
    block.setSize ((size_t) (sealedSize - ResourceSealing::overhead), false);

    if (pelmarchOpenResource (sealed, sealedSize, key.bytes.data(), block.getData()) == 1)
        return true;

    // Decryption writes its output before the tag is checked, so after a failure the block can
    // hold unauthenticated bytes.
    wipeAndRelease (block);
    return false;
}

const char* Assets::read (const char* name, int& size, juce::MemoryBlock& block)
{
    int sealedSize = 0;
    const char* sealed = name != nullptr ? BinaryData::getNamedResource (name, sealedSize) : nullptr;
    size = 0;

    if (sealed == nullptr || sealedSize <= ResourceSealing::overhead || ! open (sealed, sealedSize, block))
    {
        block.reset();
        return nullptr;
    }

    size = (int) block.getSize();
    return static_cast<const char*> (block.getData());
}

juce::Image Assets::image (const void* sealed, int sealedSize)
{
    // The address of the sealed bytes serves as the cache key, so callers must pass data that
    // stays at one place for the whole run, as the table's entries do.
    const auto hashCode = (juce::int64) (juce::pointer_sized_int) sealed;
    auto cached = juce::ImageCache::getFromHashCode (hashCode);
    if (cached.isValid())
        return cached;

    if (sealed == nullptr || sealedSize <= ResourceSealing::overhead)
        return {};

    juce::MemoryBlock block;
    if (! open (sealed, sealedSize, block))
        return {};

    auto decoded = juce::ImageFileFormat::loadFrom (block.getData(), block.getSize());
    // Only a valid image is cached; after a failed decode the next call tries again.
    if (decoded.isValid())
        juce::ImageCache::addImageToCache (decoded, hashCode);

    return decoded;
}

} // namespace corvantis
