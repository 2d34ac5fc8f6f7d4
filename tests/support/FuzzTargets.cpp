/*
 * Feeds arbitrary bytes to the parsers and checks properties of the result instead of expected
 * values. Each target returns true when its properties hold, and a refusal by the parser counts as
 * a pass if it is reported properly. The restore and render-arguments targets work on one
 * processor that is built on first use and lives until releaseSharedState. Parsers that read files
 * get their input through a temporary folder chosen once per process. The table at the end pairs
 * each target with a name so that callers can run them by loop or by lookup.
 */
#include "support/FuzzTargets.h"

#include "editor/Favourites.h"
#include "processor/Processor.h"
#include "resources/ResourceSealing.h"
#include "InputTake.h"
#include "RenderOptions.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace corvantis;

namespace corvantis::fuzz
{
    namespace
    {
        // Returns false in every case, so a target can print the reason and fail in a single
        // return statement.
        bool broken (const char* target, const juce::String& why)
        {
            std::fprintf (stderr, "%s: %s\n", target, why.toRawUTF8());
            return false;
        }

        // One processor for the whole run: building the parameter tree per input
        // would make the fuzzer a hundred times slower, and a refused restore must
        // leave it as it was anyway.
        std::unique_ptr<BrakmoorProcessor>& processorSlot()
        {
            static std::unique_ptr<BrakmoorProcessor> processor;
            return processor;
        }

        // Builds the processor on the first call, and again on the first call after
        // releaseSharedState has emptied the slot.
        BrakmoorProcessor& sharedProcessor()
        {
            auto& p = processorSlot();
            if (p == nullptr)
                p = std::make_unique<BrakmoorProcessor>();
            return *p;
        }

        juce::MemoryBlock stateOf (BrakmoorProcessor& p)
        {
            juce::MemoryBlock block;
            p.getStateInformation (block);
            return block;
        }
    }

    bool restoreTarget (const std::uint8_t* data, std::size_t size)
    {
        auto& p = sharedProcessor();
        // Taken afresh for each input, because an accepted block stays loaded and the next input
        // starts from whatever it left.
        const auto before = stateOf (p);
        const auto nameBefore = p.getPresetName();

        juce::String error;
        if (! p.restore (data, (int) size, error))
        {
            // A block whose embedded WAV is not base-64 says only the prefix.
            if (error != "Invalid embedded IR: " && (error.isEmpty() || ! error.endsWithChar ('.')))
                return broken ("restore", "refused without a message ending in a full stop: \"" + error + "\"");
            // The preset name is compared as well as the state bytes, so a refusal that altered
            // just the name is caught too.
            if (stateOf (p) != before || p.getPresetName() != nameBefore)
                return broken ("restore", "a refused block changed the state (" + error + ")");
            return true;
        }

        // What was accepted must come back out and be accepted again unchanged.
        const auto after = stateOf (p);
        if (! p.restore (after.getData(), (int) after.getSize(), error))
            return broken ("restore", "the state of an accepted block is refused: " + error);
        // Compared with the first saved state, not with the input bytes: the input may be written
        // differently from what getStateInformation produces, but saving, restoring and saving
        // again must give identical bytes.
        if (stateOf (p) != after)
            return broken ("restore", "the state of an accepted block does not round-trip");
        return true;
    }

    bool decodeTarget (const std::uint8_t* data, std::size_t size)
    {
        const juce::MemoryBlock bytes (data, size);
        // The same bytes go through both modes. A proper refusal in one mode moves on to the other
        // and doesn't end the test.
        for (const bool normalise : { true, false })
        {
            BrakmoorProcessor::Decoded decoded;
            juce::String error;
            if (! BrakmoorProcessor::decode (bytes, decoded, error, normalise))
            {
                if (error.isEmpty() || ! error.endsWithChar ('.'))
                    return broken ("decode", "refused without a message ending in a full stop: \"" + error + "\"");
                continue;
            }

            const auto& b = decoded.buffer;
            if (b.getNumChannels() < 1 || b.getNumChannels() > 2 || b.getNumSamples() < 1)
                return broken ("decode", "decoded impulse of " + juce::String (b.getNumChannels()) + " channels, "
                                             + juce::String (b.getNumSamples()) + " samples");
            // The length limit is half a second with a small margin, rounded up: at 48000 Hz,
            // 0.5001 * 48000 = 24004.8, so 24005 samples pass and 24006 fail.
            if (decoded.sampleRate < 8000.0 || decoded.sampleRate > 192000.0
                || b.getNumSamples() > (int) std::ceil (0.5001 * decoded.sampleRate))
                return broken ("decode", "decoded impulse outside the rate or length limits");
            for (int c = 0; c < b.getNumChannels(); ++c)
                for (int i = 0; i < b.getNumSamples(); ++i)
                    if (! std::isfinite (b.getSample (c, i)))
                        return broken ("decode", "decoded impulse holds a non-finite sample");
        }
        return true;
    }

    bool favouritesTarget (const std::uint8_t* data, std::size_t size)
    {
        // The path is chosen once and reused, so each input overwrites the last. The time and a
        // random number keep processes running side by side from sharing a file.
        static const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                     .getChildFile ("corvantis-fuzz-" + juce::String (juce::Time::currentTimeMillis())
                                                    + "-" + juce::String (juce::Random().nextInt()))
                                     .getChildFile ("favourites.xml");
        file.getParentDirectory().createDirectory();
        // A failed write is reported as broken; going on would test the previous input's contents,
        // or no file at all.
        if (! file.replaceWithData (data, size))
            return broken ("favourites", "could not write the input file");

        BrakmoorFavourites store (file);
        store.reload();

        std::set<juce::String> ids;
        for (const auto& entry : store.entries)
        {
            if (entry.id.isEmpty())
                return broken ("favourites", "an entry without an id was kept");
            // insert reports false in second when the id is already in the set, which reveals a
            // duplicate without a separate search.
            if (! ids.insert (entry.id).second)
                return broken ("favourites", "two entries share the id " + entry.id);
        }
        return true;
    }

    bool sealedTarget (const std::uint8_t* data, std::size_t size)
    {
        static const auto key = []
        {
            juce::MemoryBlock k;
            k.loadFromHexString (CORVANTIS_ASSET_KEY_HEX);
            return k;
        }();

        // Guard bytes after the plain text show any write past the promised size.
        constexpr std::uint8_t guard = 0xa5;
        constexpr std::size_t guardBytes = 64;
        // The size is tested before the subtraction because both are unsigned and a short box
        // would wrap round to a huge number. A box ten bytes longer than the overhead gives
        // plainSize 10 and a buffer of 74 bytes; one shorter than the overhead gives 0, so the
        // whole buffer is guard.
        const std::size_t plainSize = size >= (std::size_t) ResourceSealing::overhead ? size - ResourceSealing::overhead : 0;
        std::vector<std::uint8_t> out (plainSize + guardBytes, guard);
        const std::vector<std::uint8_t> sealed (data, data + size);

        const int opened = pelmarchOpenResource (sealed.data(), (int) size, key.getData(), out.data());
        if (opened != 0 && opened != 1)
            return broken ("sealed", "returned " + juce::String (opened));
        if (opened == 1 && size < (std::size_t) ResourceSealing::overhead)
            return broken ("sealed", "opened a box shorter than its nonce and tag");
        // Runs whether the box was opened or refused, since a refusal must not write past the end
        // either.
        for (std::size_t i = plainSize; i < out.size(); ++i)
            if (out[i] != guard)
                return broken ("sealed", "wrote past the plain text");
        return true;
    }

    namespace
    {
        const juce::File& scratchFolder()
        {
            static const auto folder = []
            {
                auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("corvantis-fuzz-render-" + juce::String (juce::Time::currentTimeMillis())
                                            + "-" + juce::String (juce::Random().nextInt (1 << 30)));
                f.createDirectory();
                return f;
            }();
            return folder;
        }
    }

    bool renderArgumentsTarget (const std::uint8_t* data, std::size_t size)
    {
        // The arguments as main receives them: NUL-terminated strings.
        std::vector<std::string> words;
        const auto* text = reinterpret_cast<const char*> (data);
        // The test is start <= size, not <, so the text after the last NUL counts as a word even
        // when empty: "a", NUL gives "a" and "", and empty input gives one empty word. At most 24
        // words are taken, which bounds the work per input.
        for (std::size_t start = 0; start <= size && words.size() < 24;)
        {
            std::size_t end = start;
            while (end < size && text[end] != 0)
                ++end;
            words.emplace_back (text + start, end - start);
            start = end + 1;
        }
        // The pointers are collected only once words is complete. Adding a word can move the
        // strings in memory and would leave earlier c_str pointers dangling.
        std::vector<const char*> argv;
        for (const auto& w : words)
            argv.push_back (w.c_str());

        RenderJob job;
        try
        {
            const auto args = RenderOptions::arguments (argv.data(), (int) argv.size());
            const auto o = RenderOptions::parse (args, scratchFolder());
            // Without a program argument job.program keeps its initial value; the range check
            // below therefore allows -1 as well as the real indices.
            if (o.program.isNotEmpty())
                job.program = RenderOptions::programIndex (o.program);
            o.addSettings (sharedProcessor(), job);

            if (o.blockSize < 16 || o.blockSize > 8192)
                return broken ("render arguments", "accepted block size " + juce::String (o.blockSize));
            if (job.program < -1 || job.program >= BrakmoorProcessor::numPrograms)
                return broken ("render arguments", "accepted program " + juce::String (job.program));
            // The range test is written as a negated "inside" so that NaN, for which both
            // comparisons are false, is reported too.
            for (const auto& [index, value] : job.settings)
                if (index < 0 || index >= sharedProcessor().getParameters().size() || ! (value >= 0.0f && value <= 1.0f))
                    return broken ("render arguments", "accepted a setting outside its parameter");
        }
        catch (const RenderFailure& failure)
        {
            // Only RenderFailure counts as a refusal. Any other exception leaves the target and
            // reaches the caller.
            if (failure.message.isEmpty() || failure.code == 0)
                return broken ("render arguments", "a refusal without a message or with exit status 0");
        }
        return true;
    }

    bool renderInputTarget (const std::uint8_t* data, std::size_t size)
    {
        // One file name serves all inputs, so runs within a process must follow one another, not
        // overlap.
        const auto file = scratchFolder().getChildFile ("take.wav");
        if (! file.replaceWithData (data, size))
            return broken ("render input", "could not write the input file");

        try
        {
            const auto take = InputTake::read (file);
            const int channels = take.audio.getNumChannels();
            if (channels < 1 || channels > 2 || take.audio.getNumSamples() < 1)
                return broken ("render input", "accepted " + juce::String (channels) + " channels, "
                                                   + juce::String (take.audio.getNumSamples()) + " frames");
            if (take.sampleRate < 8000.0 || take.sampleRate > 384000.0)
                return broken ("render input", "accepted a rate of " + juce::String (take.sampleRate));
            // Never more frames than the bytes could hold: nothing is padded.
            if ((std::size_t) take.audio.getNumSamples() * (std::size_t) channels > size)
                return broken ("render input", "read more frames than the file has bytes");
        }
        catch (const RenderFailure& failure)
        {
            if (failure.message.isEmpty())
                return broken ("render input", "a refusal without a message");
        }
        return true;
    }

    void releaseSharedState()
    {
        // Resets the slot directly; going through sharedProcessor would build a processor just to
        // destroy it.
        processorSlot().reset();
    }

    // The extern declaration in the header gives this const array external linkage, and its size
    // there must match the one here.
    const Target targets[6] = {
        { "restore", restoreTarget },
        { "decode", decodeTarget },
        { "favourites", favouritesTarget },
        { "sealed", sealedTarget },
        { "render-arguments", renderArgumentsTarget },
        { "render-input", renderInputTarget },
    };
}
