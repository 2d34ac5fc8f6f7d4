/*
 * Builds and caches processors ready to measure, and derives from each what its floor and peer
 * need. A fixture applies its setting, has the processor prepared and settled, and only then reads
 * which slots and reverb spaces run. The settling, the measuring and the rendering of impulse
 * responses share that one processor, so preparedBlock and settled record the state it was left
 * in, and processor() redoes just what is missing. The demo input and its read position are shared
 * by all fixtures.
 */
#include "SettingFixture.h"
#include "DemoPerformance.h"
#include "resources/Assets.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>

namespace corvantis
{

namespace
{
    // Most recently used first. A reference from of() dies once two other settings have been asked
    // for after it.
    std::vector<std::unique_ptr<SettingFixture>> kept;
    // Carries on across callers: the runners that take turns each get the next stretch of the
    // demo, not the same one.
    int demoPosition = 0;

    // Indexed by slot number. section() matches the beginnings of these names, so renaming "space"
    // would leave the room benchmarks without an impulse.
    const char* const slotParts[BrakmoorProcessor::numSlots] = { "guitar A", "guitar B", "microphone 1",
                                                                 "microphone 2", "space" };

    // A reverb impulse as the reverb reads it (48 kHz, two channels).
    juce::AudioBuffer<float> reverbImpulse (const juce::String& name)
    {
        int size = 0;
        juce::MemoryBlock bytes;
        const char* data = Assets::read (name.toRawUTF8(), size, bytes);
        // What a failed read returns: one silent sample on two channels, so the caller still gets
        // a usable pair.
        juce::AudioBuffer<float> buffer (2, 1);
        buffer.clear();
        if (data == nullptr || size <= 0)
            return buffer;

        juce::WavAudioFormat wav;
        // The stream reads data in place without copying it, so bytes is declared before the
        // reader and outlives it.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
        if (reader == nullptr || reader->lengthInSamples <= 0)
            return buffer;

        buffer.setSize (2, (int) reader->lengthInSamples);
        // With both channel flags set, a mono file lands on both channels.
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return buffer;
    }
}

SettingFixture& SettingFixture::of (const BenchSetting& s)
{
    // The two used last stay: a section is measured beside the defaults.
    for (size_t i = 0; i < kept.size(); ++i)
        if (kept[i]->setting.name == s.name)
        {
            std::rotate (kept.begin(), kept.begin() + (long) i, kept.begin() + (long) i + 1);
            return *kept.front();
        }
    // Dropped before the new one is built, so that three processors never exist at once.
    if (kept.size() >= 2)
        kept.pop_back();
    kept.insert (kept.begin(), std::unique_ptr<SettingFixture> (new SettingFixture (s)));
    return *kept.front();
}

void SettingFixture::release()
{
    kept.clear();
}

const juce::AudioBuffer<float>& SettingFixture::demo()
{
    static const juce::AudioBuffer<float> performance = DemoPerformance::render (sampleRate);
    return performance;
}

void SettingFixture::feed (juce::AudioBuffer<float>& buffer, int numSamples, Source kind) noexcept
{
    const auto& source = demo();
    const int length = source.getNumSamples();
    int done = 0;
    while (done < numSamples)
    {
        // Stops at the end of the demo, and the next pass goes on from its start.
        const int n = juce::jmin (numSamples - done, length - demoPosition);
        buffer.copyFrom (0, done, source, 0, demoPosition, n);
        if (buffer.getNumChannels() > 1 && kind == Source::mono)
            buffer.copyFrom (1, done, source, 0, demoPosition, n);
        done += n;
        demoPosition = (demoPosition + n) % length;
    }

    if (buffer.getNumChannels() > 1 && kind == Source::stereo)
    {
        // The right input plays the DI from half its length further on.
        int at = (demoPosition - numSamples % length + length + length / 2) % length;
        for (done = 0; done < numSamples;)
        {
            const int n = juce::jmin (numSamples - done, length - at);
            buffer.copyFrom (1, done, source, 0, at, n);
            done += n;
            at = (at + n) % length;
        }
    }
}

SettingFixture::SettingFixture (const BenchSetting& s) : setting (s)
{
    plugin = std::make_unique<BrakmoorProcessor>();
    setting.applyTo (*plugin);
    // Must come after applyTo and before the loops below, which read the slots and the reverb as
    // prepared.
    processor (referenceBlock);

    for (int i = 0; i < BrakmoorProcessor::numSlots; ++i)
        if (plugin->getSlot (i).active)
        {
            auto decoded = plugin->selectedIR (i);
            floorParts.slots.push_back ({ slotParts[i], std::move (decoded.buffer), decoded.sampleRate });
        }

    for (int i = 0; i < 2; ++i)
        floorParts.reverbSpaces[i] = plugin->getEffects().getReverb().isRunning (i);
}

FloorConvolutions::Parts SettingFixture::section (const juce::String& prefix) const
{
    FloorConvolutions::Parts parts;
    if (prefix == "reverb")
    {
        parts.reverbSpaces[0] = floorParts.reverbSpaces[0];
        parts.reverbSpaces[1] = floorParts.reverbSpaces[1];
        return parts;
    }
    for (const auto& impulse : floorParts.slots)
        if (impulse.part.startsWith (prefix))
            parts.slots.push_back ({ impulse.part, juce::AudioBuffer<float> (impulse.buffer), impulse.sampleRate });
    return parts;
}

std::vector<juce::AudioBuffer<float>> SettingFixture::reverbImpulses() const
{
    // The first running space wins; index 0 reads the assets numbered 1.
    for (int i = 0; i < 2; ++i)
        if (floorParts.reverbSpaces[i])
        {
            const juce::String stem = "reverb_" + juce::String (i + 1);
            return { reverbImpulse (stem + "_L_wav"), reverbImpulse (stem + "_R_wav") };
        }
    return {};
}

void SettingFixture::settle (int blocks)
{
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i)
    {
        feed (block, preparedBlock);
        plugin->processBlock (block, midi);
    }
}

BrakmoorProcessor& SettingFixture::processor (int blockSize)
{
    // Another block size prepares the same processor again, so references handed out earlier see
    // the change too.
    if (preparedBlock != blockSize)
    {
        plugin->prepareToPlay (sampleRate, blockSize);
        plugin->waitForImpulses (10000);
        block.setSize (2, blockSize);
        preparedBlock = blockSize;
        settled = false;
    }
    // Also reached without a new prepare, after render() has left the processor on silence. At 256
    // samples this takes 75 blocks, at 2048 it takes 10.
    if (! settled)
    {
        // Ramps (at most 80 ms), the microphones' run-out and the engines' first blocks.
        settle ((int) std::ceil (0.4 * sampleRate / blockSize));
        settled = true;
    }
    return *plugin;
}

const juce::AudioBuffer<float>& SettingFixture::response()
{
    // render() returns at least one sample, so an empty buffer means not rendered yet, even for a
    // silent setting. The first call prepares the processor anew at the reference block, so make
    // it before taking processor() for a run.
    if (endToEnd.getNumSamples() == 0)
        endToEnd = render (true, true);
    return endToEnd;
}

const std::vector<juce::AudioBuffer<float>>& SettingFixture::responsePerInput()
{
    if (perInput.empty())
    {
        auto left = render (true, false), right = render (false, true);
        const int length = juce::jmax (left.getNumSamples(), right.getNumSamples());
        // The shorter response is padded with silence up to the longer one, so no tail is lost.
        left.setSize (2, length, true, true);
        right.setSize (2, length, true, true);
        perInput = { std::move (left), std::move (right) };
    }
    return perInput;
}

juce::AudioBuffer<float> SettingFixture::render (bool left, bool right)
{
    // From a fresh start: ramps settled on silence, then one unit impulse.
    plugin->prepareToPlay (sampleRate, referenceBlock);
    plugin->waitForImpulses (10000);
    preparedBlock = referenceBlock;
    block.setSize (2, referenceBlock);
    juce::MidiBuffer midi;
    for (int i = 0; i < (int) std::ceil (0.3 * sampleRate / referenceBlock); ++i)
    {
        block.clear();
        plugin->processBlock (block, midi);
    }

    const int latency = plugin->getLatencySamples();
    const int wanted = (int) (responseSeconds * sampleRate);
    // The spare block takes the overshoot of the last write: with no latency, 144000 samples need
    // 563 blocks, which write 144128.
    juce::AudioBuffer<float> output (2, latency + wanted + referenceBlock);
    int written = 0;
    for (int b = 0; written < output.getNumSamples() - referenceBlock; ++b)
    {
        block.clear();
        if (b == 0)
        {
            block.setSample (0, 0, left ? 1.0f : 0.0f);
            block.setSample (1, 0, right ? 1.0f : 0.0f);
        }
        plugin->processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, written, block, c, 0, referenceBlock);
        written += referenceBlock;
    }

    // Scans each channel back from the end. The second looks only beyond the length found for the
    // first, so the longer tail decides. If channel 0 last reaches the floor at sample 4999, the
    // length is 5000 and channel 1 can only raise it.
    int length = 1;
    for (int c = 0; c < 2; ++c)
        for (int n = wanted - 1; n >= length; --n)
            if (std::abs (output.getSample (c, latency + n)) >= responseFloor)
            {
                length = n + 1;
                break;
            }

    juce::AudioBuffer<float> response (2, length);
    for (int c = 0; c < 2; ++c)
        response.copyFrom (c, 0, output, c, latency, length);
    // Makes the next processor() call play the demo in again, even at the same block size.
    settled = false;
    return response;
}

} // namespace corvantis
