/*
 * Plays the same settings and signal through the built LV2 and VST3 bundles and requires their
 * parameters, latency and sound to agree, then checks saved state and the bundle's published
 * description. jobFor turns the settings table into indexes and values for one hosted instance,
 * render plays testSignal through it, and largestDifference reduces two outputs to one number. The
 * fixture's own processor is not rendered: it supplies the ranges that hostValue needs for LV2.
 * The description tests read what lv2info and serdi print, so those programs have to be installed.
 */
#include "processor/Processor.h"
#include "support/HostedLv2Plugin.h"
#include "support/HostedPlugin.h"

#include "RenderJob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    struct Lv2Bundle : ::testing::Test
    {
        // Has to stay the first member: members are built in this order and destroyed in reverse,
        // so JUCE's message manager exists before the processor is made and outlives it.
        juce::ScopedJuceInitialiser_GUI juce;
        BrakmoorProcessor inProcess;   // the parameters' ranges
    };

    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    // A setting away from the defaults in every stage that shapes the sound,
    // by the parameters' names (both formats show the same names).
    const std::vector<std::pair<juce::String, float>> settings {
        { "Input", 0.55f },
        { "Dual guitars", 1.0f },
        { "Second microphone", 1.0f },
        { "Mic stereo width", 0.7f },
        { "Studio room amount", 0.4f },
        { "Studio space", 0.3f },
        { "Compressor enabled", 1.0f },
        { "Threshold", 0.4f },
        { "Preamp enabled", 1.0f },
        { "Doubler enabled", 1.0f },
        { "Reverb enabled", 1.0f },
        { "Output", 0.45f },
    };

    // Gives the first parameter of this name, or null when none has it or it carries no range. The
    // pointer belongs to the processor passed in and lasts no longer than that.
    const juce::RangedAudioParameter* referenceParameter (const BrakmoorProcessor& reference, const juce::String& name)
    {
        for (auto* parameter : reference.getParameters())
            if (parameter->getName (200) == name)
                return dynamic_cast<const juce::RangedAudioParameter*> (parameter);
        return nullptr;
    }

    // LV2 ports carry plain values, which JUCE's LV2 hosting maps linearly over
    // the port's range; VST3 carries the plug-in's own (skewed) 0..1 value.
    float hostValue (const juce::AudioPluginInstance& plugin, const BrakmoorProcessor& reference,
                     const juce::String& name, float normalised)
    {
        if (plugin.getPluginDescription().pluginFormatName != "LV2")
            return normalised;
        const auto* parameter = referenceParameter (reference, name);
        if (parameter == nullptr)
            return normalised;
        // Goes from the skewed 0..1 value to the plain one, snaps it to a legal step, then places
        // it linearly between the range's ends. On a range of 0 to 10 whose skew puts 0.5 at 2,
        // the result is (2 - 0) / 10 = 0.2.
        const auto& range = parameter->getNormalisableRange();
        return (range.snapToLegalValue (range.convertFrom0to1 (normalised)) - range.start) / (range.end - range.start);
    }

    // The settings as the render tool applies them to this instance.
    RenderJob jobFor (const juce::AudioPluginInstance& plugin, const BrakmoorProcessor& reference)
    {
        // The job addresses parameters by their index in this instance's list, so it must go to
        // the plug-in it was made for. Names are the link between the two formats.
        RenderJob job;
        job.renderTail = false;
        job.blockSize = blockSize;
        const auto& parameters = plugin.getParameters();
        for (const auto& [name, value] : settings)
            for (int i = 0; i < parameters.size(); ++i)
                if (parameters[i]->getName (200) == name)
                    job.settings.add ({ i, hostValue (plugin, reference, name, value) });
        // A name missing from this format leaves the job short, and one found twice makes it too
        // long, so the count departs from the table's 12 rows. The failure is recorded and the job
        // is still returned.
        EXPECT_EQ (job.settings.size(), (int) settings.size()) << plugin.getPluginDescription().pluginFormatName;
        return job;
    }

    // A chirp with a little deterministic noise, stereo, the same for every call.
    juce::AudioBuffer<float> testSignal (int length)
    {
        juce::AudioBuffer<float> signal (2, length);
        juce::Random random (1234);
        double phase = 0.0;
        for (int i = 0; i < length; ++i)
        {
            // Sweeps from 80 Hz towards 8000 Hz in equal ratios: halfway through it is 80 *
            // 100^0.5 = 800 Hz. The phase is summed step by step because the frequency changes
            // with each sample.
            const double frequency = 80.0 * std::pow (100.0, (double) i / length);
            phase += juce::MathConstants<double>::twoPi * frequency / rate;
            const float sample = 0.3f * (float) std::sin (phase);
            // The noise is drawn separately for the two channels, so they are not identical and a
            // swap of left and right can show.
            signal.setSample (0, i, sample + 0.02f * (random.nextFloat() - 0.5f));
            signal.setSample (1, i, sample + 0.02f * (random.nextFloat() - 0.5f));
        }
        return signal;
    }

    juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const RenderJob& job,
                                     const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> output;
        juce::String error;
        EXPECT_TRUE (job.run (plugin, input, rate, output, error)) << error;
        return output;
    }

    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        // Buffers of different shape count as infinitely far apart, which fails any finite limit.
        // Two empty buffers give 0, so a small result means something only once the reference is
        // known to hold sound.
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return std::numeric_limits<float>::infinity();
        float largest = 0.0f;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        return largest;
    }
}

// Loads both bundles at the same rate and block size, compares the defaults, then renders. The
// order matters: a render applies the settings, after which the parameters no longer hold their
// defaults.
TEST_F (Lv2Bundle, SoundsAndBehavesLikeTheVst3)
{
    juce::String error;
    auto vst3 = loadBundle (error, rate, blockSize);
    ASSERT_NE (vst3, nullptr) << error;
    auto lv2 = loadLv2Bundle (error, rate, blockSize);
    ASSERT_NE (lv2, nullptr) << error;

    const auto description = lv2->getPluginDescription();
    EXPECT_EQ (description.name, "Corvantis");
    EXPECT_EQ (description.pluginFormatName, "LV2");
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);

    // Every parameter of the reference format is there by name, with its default.
    for (auto* parameter : vst3->getParameters())
    {
        const auto name = parameter->getName (200);
        if (name == "Program")
            continue;
        auto* other = findParameterByName (*lv2, name);
        ASSERT_NE (other, nullptr) << name;
        EXPECT_NEAR (other->getValue(), hostValue (*lv2, inProcess, name, parameter->getValue()), 1e-6) << name;
    }

    const auto input = testSignal ((int) rate / 2);
    const auto reference = render (*vst3, jobFor (*vst3, inProcess), input);
    const auto output = render (*lv2, jobFor (*lv2, inProcess), input);
    EXPECT_EQ (lv2->getLatencySamples(), vst3->getLatencySamples());

    ASSERT_GT (reference.getRMSLevel (0, 0, reference.getNumSamples()), 0.01f)
        << "the reference is nearly silent, so it proves nothing";
    // 1.0e-5 is 100 dB below full scale, and the worst single sample decides, not an average.
    EXPECT_LT (largestDifference (reference, output), 1.0e-5f);
}

// Plays one instance with changed settings, moves its state into a fresh instance and plays the
// same signal there. Comparing the sound as well as the values catches a parameter that is
// restored but not heard.
TEST_F (Lv2Bundle, StateRoundTrips)
{
    juce::String error;
    auto original = loadLv2Bundle (error, 0.0);
    ASSERT_NE (original, nullptr) << error;
    auto job = jobFor (*original, inProcess);
    // The technique is not automatable, so it travels in the state only.
    auto* technique = findParameterByName (*original, "Stereo technique");
    ASSERT_NE (technique, nullptr);
    technique->setValueNotifyingHost (1.0f);
    // An LV2 plug-in takes its parameters in its runs: the state is read after them.
    const auto input = testSignal ((int) rate / 4);
    const auto played = render (*original, job, input);

    juce::MemoryBlock state;
    original->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto restored = loadLv2Bundle (error, 0.0);
    ASSERT_NE (restored, nullptr) << error;
    // This job carries the state and no settings, so what the second instance plays differently
    // from its defaults came from the saved state.
    RenderJob fromState;
    fromState.renderTail = false;
    fromState.blockSize = blockSize;
    fromState.presetState = state;
    const auto replayed = render (*restored, fromState, input);

    for (auto* parameter : original->getParameters())
    {
        auto* other = findParameterByName (*restored, parameter->getName (200));
        ASSERT_NE (other, nullptr) << parameter->getName (200);
        EXPECT_NEAR (other->getValue(), parameter->getValue(), 1e-6) << parameter->getName (200);
    }
    // The loop compares the instances with each other and would also agree if both had lost the
    // technique, so this pins the value that was set. The loop has already shown that the name is
    // found.
    EXPECT_NEAR (findParameterByName (*restored, "Stereo technique")->getValue(), 1.0f, 1e-6);
    EXPECT_LT (largestDifference (played, replayed), 1.0e-5f);
}

TEST_F (Lv2Bundle, Lv2InfoListsItsPorts)
{
    juce::ChildProcess lv2info;
    // env sets the search path for the child alone. Pointing it at the folder that holds the
    // bundle makes lv2info look at this build, not at an installed one.
    ASSERT_TRUE (lv2info.start (juce::StringArray { "env", "LV2_PATH=" + builtLv2Bundle().getParentDirectory().getFullPathName(),
                                                    "lv2info", lv2PluginUri() }))
        << "lv2info (Debian's lilv-utils) is needed";
    // The output is read to its end before the exit code is asked for, since the code means
    // nothing while the child still runs.
    const auto text = lv2info.readAllProcessOutput();
    ASSERT_EQ (lv2info.getExitCode(), 0u) << text;

    EXPECT_TRUE (text.contains ("Corvantis")) << text;
    const auto lines = juce::StringArray::fromLines (text);
    int audioIn = 0, audioOut = 0, controls = 0;
    for (int i = 0; i < lines.size(); ++i)
    {
        if (! lines[i].trim().startsWith ("Port "))
            continue;
        juce::String classes;
        for (int j = i + 1; j < lines.size() && ! lines[j].trim().startsWith ("Port "); ++j)
            classes << lines[j] << "\n";
        const bool input = classes.contains ("#InputPort");
        if (classes.contains ("#AudioPort"))
            ++(input ? audioIn : audioOut);
        if (classes.contains ("#ControlPort") && input)
            ++controls;
    }
    EXPECT_EQ (audioIn, 2) << text;
    EXPECT_EQ (audioOut, 2) << text;
    EXPECT_GT (controls, 0) << text;
}

namespace
{
    // A program's output, or an empty string when it cannot be run.
    juce::String runAndRead (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        if (! process.start (command))
            return {};
        const auto text = process.readAllProcessOutput();
        return process.getExitCode() == 0 ? text : juce::String();
    }

    // The bundle's description as N-Triples (serd's serdi parses it as a host would).
    juce::StringArray triples (const juce::String& ttl)
    {
        const auto file = builtLv2Bundle().getChildFile (ttl);
        // N-Triples puts one statement on each line with its URIs written out, which lets holds
        // compare whole lines. When serdi fails, the array is empty.
        return juce::StringArray::fromLines (runAndRead ({ "serdi", "-i", "turtle", "-o", "ntriples",
                                                           juce::URL (file).toString (false) }));
    }

    bool holds (const juce::StringArray& lines, const juce::String& subject, const juce::String& predicate,
                const juce::String& object)
    {
        // The whole line has to match, so callers pass the predicate and object with their own
        // angle brackets or quotes, but the subject as just the last part of its URN.
        return lines.contains ("<urn:pelmarch:corvantis:" + subject + "> " + predicate + " " + object + " .");
    }
}

// What lv2info and hosts read: the plug-in's class and maker without made-up
// addresses, the presets numbered in program order and in a bank per room, and each
// parameter's unit, logarithmic hint and choice values.
TEST_F (Lv2Bundle, DescriptionCarriesClassUnitsHintsAndNumberedPresets)
{
    // The LV2 core's own description (Debian's lv2-dev) names the classes.
    const auto info = runAndRead ({ "env", "LV2_PATH=" + builtLv2Bundle().getParentDirectory().getFullPathName() + ":/usr/lib/lv2",
                                    "lv2info", lv2PluginUri() });
    ASSERT_TRUE (info.isNotEmpty()) << "lv2info (lilv-utils) and the LV2 core description (lv2-dev) are needed";
    EXPECT_TRUE (info.contains ("Class:             Simulator Plugin")) << info;
    EXPECT_TRUE (info.contains ("Author:            pelmarch.")) << info;
    EXPECT_FALSE (info.contains ("Author Email")) << info;
    EXPECT_FALSE (info.contains ("Author Homepage")) << info;

    const auto names = BrakmoorProcessor::factoryPresets();
    // Index 0 is listed as 01 and index 11 as 12. The line break at the end keeps a longer name
    // from passing as this one.
    for (int p = 0; p < names.size(); ++p)
        EXPECT_TRUE (info.contains ("         " + juce::String (p + 1).paddedLeft ('0', 2) + " " + names[p] + "\n")) << names[p];

    const auto manifest = triples ("manifest.ttl");
    ASSERT_FALSE (manifest.isEmpty()) << "serdi (Debian's serdi) is needed";
    const juce::String bank = "<http://lv2plug.in/ns/ext/presets#bank>";
    const juce::String label = "<http://www.w3.org/2000/01/rdf-schema#label>";
    EXPECT_TRUE (holds (manifest, "preset01", bank, "<urn:pelmarch:corvantis:bank1>"));
    EXPECT_TRUE (holds (manifest, "preset64", bank, "<urn:pelmarch:corvantis:bank8>"));
    EXPECT_TRUE (holds (manifest, "preset12", label, "\"12 Wooden Room 4  GLD D260\""));
    EXPECT_TRUE (holds (manifest, "bank3", label, "\"Studio A\""));

    const auto dsp = triples ("dsp.ttl");
    const juce::String unit = "<http://lv2plug.in/ns/extensions/units#unit>";
    const juce::String property = "<http://lv2plug.in/ns/lv2core#portProperty>";
    const juce::String logarithmic = "<http://lv2plug.in/ns/ext/port-props#logarithmic>";
    struct Unit { const char* id; const char* unit; bool logHint; };
    for (const Unit u : { Unit { "input", "db", false }, Unit { "midFreq", "hz", true }, Unit { "notchFreq", "hz", true },
                          Unit { "attack", "ms", true }, Unit { "blend", "pc", false }, Unit { "dist1", "cm", false },
                          Unit { "doubleDetune", "cent", false }, Unit { "bOffset", "ms", false } })
    {
        EXPECT_TRUE (holds (dsp, u.id, unit, "<http://lv2plug.in/ns/extensions/units#" + juce::String (u.unit) + ">")) << u.id;
        // Compared with the expected flag, so a logarithmic hint where none belongs fails as well
        // as a missing one.
        EXPECT_EQ (holds (dsp, u.id, property, logarithmic), u.logHint) << u.id;
    }
    // The search text stops after the predicate, so a unit of any kind on these parameters fails.
    for (const auto* unitless : { "pos1", "midQ", "eqOn", "extraIR" })
        EXPECT_FALSE (dsp.joinIntoString ("\n").contains ("<urn:pelmarch:corvantis:" + juce::String (unitless) + "> " + unit))
            << unitless;

    // A choice's scale points carry the values its range runs over: 0 ... 8 for a microphone.
    const auto text = dsp.joinIntoString ("\n");
    EXPECT_TRUE (text.contains ("<http://www.w3.org/1999/02/22-rdf-syntax-ns#value> \"8\"^^<http://www.w3.org/2001/XMLSchema#integer>"));
    // 0.125 is 1/8, the second of nine choices on a normalised scale; finding it would mean the
    // points were written as 0..1 values.
    EXPECT_FALSE (text.contains ("rdf-syntax-ns#value> \"0.125\""));
}
