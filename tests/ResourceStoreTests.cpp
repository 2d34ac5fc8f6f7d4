/*
 * Checks the embedded resource table against the catalogue text, then the paths that unseal its
 * entries. Boxes sealed here with OpenSSL directly give the opener known input, so a fault shared
 * by the project's own sealing and opening code cannot hide. Good, altered, shortened and null
 * input goes to the low-level opener and to Assets, and the image tests add the cache on top.
 */
#include "resources/ResourceSealing.h"
#include "resources/Assets.h"

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

using namespace corvantis;

namespace
{
    juce::MemoryBlock assetKey()
    {
        juce::MemoryBlock key;
        key.loadFromHexString (CORVANTIS_ASSET_KEY_HEX_FOR_TESTS);
        return key;
    }

    // An independent AES-256-GCM sealer (combined layout), to build boxes the store must open or refuse.
    juce::MemoryBlock sealBox (const juce::MemoryBlock& plain, const juce::MemoryBlock& key, unsigned char nonceByte)
    {
        juce::MemoryBlock box (plain.getSize() + 28, true);
        auto* out = static_cast<unsigned char*> (box.getData());
        // The nonce must be in place before the init call, which reads it from the start of the
        // box. Twelve bytes is OpenSSL's default GCM nonce length, so no call sets it.
        for (int i = 0; i < 12; ++i)
            out[i] = (unsigned char) (nonceByte + i);

        auto* ctx = EVP_CIPHER_CTX_new();
        int n = 0, m = 0;
        EVP_EncryptInit_ex (ctx, EVP_aes_256_gcm(), nullptr, static_cast<const unsigned char*> (key.getData()), out);
        EVP_EncryptUpdate (ctx, out + 12, &n, static_cast<const unsigned char*> (plain.getData()), (int) plain.getSize());
        // GCM writes no bytes here, but the tag can be fetched only once the encryption is
        // finished.
        EVP_EncryptFinal_ex (ctx, out + 12 + n, &m);
        EVP_CIPHER_CTX_ctrl (ctx, EVP_CTRL_GCM_GET_TAG, 16, out + 12 + plain.getSize());
        EVP_CIPHER_CTX_free (ctx);
        return box;
    }

    // Keeps the file's order, because the table is compared with it index by index.
    juce::StringArray catalogue()
    {
        juce::StringArray lines, names;
        juce::File (CORVANTIS_SOURCE_DIR).getChildFile ("assets/catalogue.txt").readLines (lines);
        for (auto& line : lines)
            if (line.trim().isNotEmpty() && ! line.startsWith ("#"))
                names.add (line.trim());
        return names;
    }
}

TEST (ResourceStore, TableOrderNamesAndLookups)
{
    const auto files = catalogue();
    // Both counts are asserted first, so the loop below cannot index past the end of the raw name
    // arrays.
    ASSERT_EQ (files.size(), 45);
    ASSERT_EQ (BinaryData::namedResourceListSize, 45);

    for (int i = 0; i < 45; ++i)
    {
        // A file name becomes its lookup symbol by turning dots into underscores: extra_10.wav is
        // found as extra_10_wav.
        const auto symbol = files[i].replaceCharacter ('.', '_');
        EXPECT_EQ (juce::String (BinaryData::namedResourceList[i]), symbol);
        EXPECT_EQ (juce::String (BinaryData::originalFilenames[i]), files[i]);

        int size = 0;
        const char* data = BinaryData::getNamedResource (symbol.toRawUTF8(), size);
        ASSERT_NE (data, nullptr) << symbol;
        EXPECT_GT (size, 28);

        // Every resource opens to exactly 28 bytes less than it is sealed.
        juce::MemoryBlock plain;
        int plainSize = 0;
        EXPECT_NE (Assets::read (symbol.toRawUTF8(), plainSize, plain), nullptr) << symbol;
        EXPECT_EQ (plainSize, size - 28);
        EXPECT_EQ ((int) plain.getSize(), size - 28);
    }

    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("extra_10_wav"), "extra_10.wav");
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("extra_13_wav"), nullptr);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (nullptr), nullptr);
}

TEST (ResourceStore, UnknownNullAndEmptyNames)
{
    // The last two show that lookup takes the symbol, not the file name, and is case-sensitive.
    for (const char* name : { "extra_13_wav", "", "space_0.wav", "SPACE_0_WAV" })
    {
        // Starts non-zero so that a zero afterwards proves the failed lookup wrote it.
        int size = 123;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0) << name;

        juce::MemoryBlock block;
        size = 123;
        EXPECT_EQ (Assets::read (name, size, block), nullptr) << name;
        EXPECT_EQ (size, 0);
        EXPECT_EQ (block.getSize(), 0u);
    }

    int size = 5;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
    juce::MemoryBlock block;
    EXPECT_EQ (Assets::read (nullptr, size, block), nullptr);
}

TEST (ResourceStore, OpenerRefusesTamperedTruncatedAndWrongKeyBoxes)
{
    const auto key = assetKey();
    // AES-256 reads 32 bytes through a bare pointer, so a shorter key must stop the test here.
    ASSERT_EQ (key.getSize(), 32u);
    juce::MemoryBlock plain (1000);
    for (size_t i = 0; i < plain.getSize(); ++i)
        plain[i] = (char) (i * 7);

    const auto box = sealBox (plain, key, 3);
    juce::MemoryBlock out (plain.getSize());
    ASSERT_EQ (pelmarchOpenResource (box.getData(), (int) box.getSize(), key.getData(), out.getData()), 1);
    EXPECT_EQ (out, plain);

    auto tamperedTag = box;
    // Index 1023 of 1028 lies inside the tag, while index 40 below is in the ciphertext.
    tamperedTag[tamperedTag.getSize() - 5] ^= 0x01;
    EXPECT_EQ (pelmarchOpenResource (tamperedTag.getData(), (int) tamperedTag.getSize(), key.getData(), out.getData()), 0);

    auto tamperedText = box;
    tamperedText[40] ^= 0x80;
    EXPECT_EQ (pelmarchOpenResource (tamperedText.getData(), (int) tamperedText.getSize(), key.getData(), out.getData()), 0);

    EXPECT_EQ (pelmarchOpenResource (box.getData(), (int) box.getSize() - 1, key.getData(), out.getData()), 0);
    // At 28 bytes there is room for a nonce and a tag but no ciphertext, and the last 16 of these
    // bytes are ciphertext, not a valid tag.
    EXPECT_EQ (pelmarchOpenResource (box.getData(), 28, key.getData(), out.getData()), 0);
    EXPECT_EQ (pelmarchOpenResource (box.getData(), 0, key.getData(), out.getData()), 0);

    auto wrongKey = key;
    wrongKey[0] ^= 0x10;
    EXPECT_EQ (pelmarchOpenResource (box.getData(), (int) box.getSize(), wrongKey.getData(), out.getData()), 0);

    // The store's own open: a tampered box leaves nothing behind.
    juce::MemoryBlock opened;
    EXPECT_TRUE (Assets::open (box.getData(), (int) box.getSize(), opened));
    EXPECT_EQ (opened, plain);
    // The block still holds the 1000 bytes of the successful open, so a size of zero proves that
    // failure clears it.
    EXPECT_FALSE (Assets::open (tamperedTag.getData(), (int) tamperedTag.getSize(), opened));
    EXPECT_EQ (opened.getSize(), 0u);
    EXPECT_FALSE (Assets::open (nullptr, 100, opened));

    // A real resource with one altered tag byte is refused too.
    int size = 0;
    const char* sealed = BinaryData::getNamedResource ("mic_3_wav", size);
    ASSERT_NE (sealed, nullptr);
    // The embedded data is const, so the altered byte goes into a copy.
    juce::MemoryBlock copy (sealed, (size_t) size);
    copy[copy.getSize() - 1] ^= 0x40;
    juce::MemoryBlock target ((size_t) size - 28);
    EXPECT_EQ (pelmarchOpenResource (copy.getData(), size, key.getData(), target.getData()), 0);
}

TEST (ResourceStore, ImagesAreDecodedOnceAndCached)
{
    const auto a = Assets::image (BinaryData::analog_png, BinaryData::analog_pngSize);
    ASSERT_TRUE (a.isValid());
    const auto b = Assets::image (BinaryData::analog_png, BinaryData::analog_pngSize);
    // The second call is served from the cache: the same pixels, not a second decode.
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    // Both images are still alive here, so equal addresses mean shared pixels rather than reused
    // memory.
    EXPECT_EQ (da.data, db.data);

    EXPECT_FALSE (Assets::image (nullptr, 0).isValid());

    // A box that does not open is not cached: it fails every time.
    juce::MemoryBlock broken (BinaryData::sunset_png, (size_t) BinaryData::sunset_pngSize);
    broken[100] ^= 0x01;
    EXPECT_FALSE (Assets::image (broken.getData(), (int) broken.getSize()).isValid());
    EXPECT_FALSE (Assets::image (broken.getData(), (int) broken.getSize()).isValid());
}
