// Writes the seed corpora of the fuzz targets, made by the project's own code:
// state blocks of several programs (one with an embedded impulse) and of older
// document versions, WAV impulses in the formats the decoder meets, favourites
// files written by the store itself, and small sealed factory resources.
//   corvantis_fuzz_seeds OUTPUT_DIR SEALED_RESOURCE_DIR
#include "editor/Favourites.h"
#include "processor/Processor.h"
#include "support/WavFixtures.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <vector>

using namespace corvantis;

namespace
{
    // Creating the folder does nothing when it already exists, so callers can write into a fresh
    // output tree without preparing it. A file of the same name is replaced, so a second run
    // refreshes the corpus.
    void write (const juce::File& dir, const juce::String& name, const juce::MemoryBlock& bytes)
    {
        dir.createDirectory();
        dir.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
    }

    // Puts hand-written XML into JUCE's binary state wrapper, the form that getXmlFromBinary reads
    // back. Text that does not parse gives an empty block.
    juce::MemoryBlock wrapXml (const juce::String& text)
    {
        juce::MemoryBlock block;
        if (auto xml = juce::parseXML (text))
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }

    void writeStates (const juce::File& dir)
    {
        // One processor serves all the states below, so the order counts: its defaults are saved
        // before a program is selected.
        BrakmoorProcessor p;
        juce::MemoryBlock state;
        p.getStateInformation (state);
        write (dir, "defaults.state", state);

        for (const int program : { 0, 17, 40, 63 })
        {
            p.setCurrentProgram (program);
            p.getStateInformation (state);
            write (dir, "program-" + juce::String (program) + ".state", state);
        }

        // An embedded custom impulse in slot A.
        corvantis::test::TempFolder temp;
        const auto wav = temp.write ("body.wav", corvantis::test::makeImpulseWav (1, 48000.0, 480));
        juce::String error;
        // The impulse goes into slot 0 on top of program 63, the last one the loop selected. A
        // failed import leaves this seed out and the others are still written.
        if (p.importIR (wav, error, 0))
        {
            p.getStateInformation (state);
            write (dir, "custom-ir.state", state);
        }

        // Each text carries just one or two parameters, so a restore also meets documents in which
        // the other values are absent. The file number is the position in this list, not the
        // version: older-0 holds version 12.
        const char* const older[] = {
            R"(<BRAKMOOR version="12"><PARAM id="extraIR" value="5"/><PARAM id="model" value="1"/></BRAKMOOR>)",
            R"(<BRAKMOOR version="13"><PARAM id="extraIR" value="0"/><PARAM id="modelB" value="2"/></BRAKMOOR>)",
            R"(<BRAKMOOR version="11"><PARAM id="space" value="2"/></BRAKMOOR>)",
            R"(<BRAKMOOR version="0"><PARAM id="extraIRB" value="0"/></BRAKMOOR>)",
        };
        int n = 0;
        for (const auto* text : older)
            write (dir, "older-" + juce::String (n++) + ".state", wrapXml (text));
    }

    void writeWavs (const juce::File& dir)
    {
        using corvantis::test::makeWav;
        // A sine that decays by a factor of e every 200 samples. The channel number is a phase
        // offset in radians, so the channels of a stereo file differ: at sample 0 the first is 0
        // and the second 0.5 * sin (1), about 0.42.
        auto tone = [] (int c, int i) { return (float) (0.5 * std::exp (-i / 200.0) * std::sin (0.05 * i + c)); };
        write (dir, "mono-48k-float.wav", makeWav (1, 48000.0, 600, tone));
        write (dir, "stereo-44k-pcm16.wav", makeWav (2, 44100.0, 500, tone, 16));
        write (dir, "mono-8k-pcm16.wav", makeWav (1, 8000.0, 100, tone, 16));
        write (dir, "stereo-192k-float.wav", makeWav (2, 192000.0, 900, tone));

        // 24-bit PCM through JUCE's own writer, as most editors save impulses.
        juce::MemoryBlock block;
        {
            juce::WavAudioFormat format;
            // The writer owns the stream and completes the WAV header when it is destroyed. The
            // inner scope forces that before the block is saved below; without it the file would
            // get unfinished bytes.
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format.createWriterFor (new juce::MemoryOutputStream (block, false), 96000.0, 2, 24, {}, 0));
            juce::AudioBuffer<float> buffer (2, 700);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 700; ++i)
                    buffer.setSample (c, i, tone (c, i));
            writer->writeFromAudioSampleBuffer (buffer, 0, 700);
        }
        write (dir, "stereo-96k-pcm24.wav", block);
    }

    void writeFavourites (const juce::File& dir)
    {
        corvantis::test::TempFolder temp;
        const auto file = temp.file ("favourites.xml");
        // The second entry carries a whole processor state and the first an empty one, so the file
        // shows both forms. It is read back from disk after the toggles, so the seed has the exact
        // bytes the store put there.
        BrakmoorFavourites store (file);
        juce::String error;
        store.toggle ({ "factory:Bedroom 1  MRT 000", "Bedroom 1  MRT 000", {} }, error);
        juce::MemoryBlock state;
        BrakmoorProcessor().getStateInformation (state);
        store.toggle ({ "user:0123456789abcdef0123456789abcdef", "My strum", state }, error);
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        write (dir, "two-entries.xml", bytes);
    }

    void writeRenderArguments (const juce::File& dir)
    {
        const std::vector<std::vector<const char*>> lines = {
            { "take.wav", "-o", "out.wav", "--program", "12", "--set", "input=-3", "--set", "reverbOn=1" },
            { "--demo", "-p", "Studio A 5  GBS SJ200+GBS J45", "--block", "256", "--mono", "--float" },
            { "--preset", "mine.brakmoor", "--no-tail", "-q", "--vst3", "Corvantis.vst3", "take.aif" },
            { "-s", "mic=4", "-s", "early=30", "-s", "technique=3", "--tail", "take.wav" },
            { "take.wav", "-p", "chapel 2 lkw d32", "--set", "mic=U87", "--set", "eqOn=on", "--guitar-a", "body.wav",
              "--output-dir", "miked/new" },
        };
        int n = 0;
        for (const auto& line : lines)
        {
            // strlen leaves out each string's terminator, and one separating byte goes in before
            // every argument but the first. The first line has nine arguments and so eight
            // separators.
            juce::MemoryBlock block;
            for (size_t i = 0; i < line.size(); ++i)
            {
                if (i > 0)
                    block.append ("", 1);
                block.append (line[i], std::strlen (line[i]));
            }
            write (dir, "arguments-" + juce::String (n++), block);
        }
    }

    void writeRenderInputs (const juce::File& dir)
    {
        auto tone = [] (int c, int i) { return (float) (0.5 * std::sin (0.03 * i + c)); };
        juce::AudioBuffer<float> buffer (2, 1200);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 1200; ++i)
                buffer.setSample (c, i, tone (c, i));

        auto encode = [&buffer] (juce::AudioFormat& format, double rate, int bits)
        {
            juce::MemoryBlock block;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format.createWriterFor (new juce::MemoryOutputStream (block, false), rate, 2, bits, {}, 0));
            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
            // The return value is made before local objects are destroyed, so the writer has to
            // finish its header and release the stream first.
            writer.reset();
            return block;
        };
        juce::WavAudioFormat wav;
        juce::AiffAudioFormat aiff;
        write (dir, "take-24.wav", encode (wav, 44100.0, 24));
        write (dir, "take-16.aif", encode (aiff, 48000.0, 16));
        write (dir, "take-mono-8k.wav", corvantis::test::makeWav (1, 8000.0, 400, tone, 16));
    }

    void writeSealed (const juce::File& dir, const juce::File& sealedDir)
    {
        // The smallest sealed resources keep the fuzzer fast.
        auto files = sealedDir.findChildFiles (juce::File::findFiles, false);
        // Ascending by size, so the loop's first three are the smallest: 9, 2, 5 and 7 KB give 2,
        // 5 and 7. A folder with fewer files yields them all, and an empty or absent one yields no
        // seeds.
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) { return a.getSize() < b.getSize(); });
        for (int i = 0; i < juce::jmin (3, files.size()); ++i)
        {
            juce::MemoryBlock bytes;
            files[i].loadFileAsData (bytes);
            write (dir, files[i].getFileName(), bytes);
        }
    }
}

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: corvantis_fuzz_seeds OUTPUT_DIR SEALED_RESOURCE_DIR\n";
        return 2;
    }

    // Processors are created below, so JUCE has to be initialised first and stay so until the last
    // writer returns.
    const juce::ScopedJuceInitialiser_GUI juceInit;
    // getChildFile returns an absolute path as it is, so both arguments may be absolute or
    // relative to the working directory.
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    writeStates (out.getChildFile ("restore"));
    writeWavs (out.getChildFile ("decode"));
    writeFavourites (out.getChildFile ("favourites"));
    writeRenderArguments (out.getChildFile ("render-arguments"));
    writeRenderInputs (out.getChildFile ("render-input"));
    writeSealed (out.getChildFile ("sealed"),
                 juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    return 0;
}
