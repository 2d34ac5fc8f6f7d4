#include "dsp/ImpulseResampler.h"
#include "dsp/M7Reverb.h"
#include "processor/FactoryPrograms.h"
#include "processor/Processor.h"
#include "processor/ReverbSpaces.h"
#include "resources/Assets.h"
#include "support/HostedPlugin.h"
#include "support/ParameterHost.h"
#include "support/WavFixtures.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <iostream>
#include <vector>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    // The excitation is a periodic pink noise: lines every 2 Hz from 16 Hz to
    // 20 kHz with 1/f power and fixed random phases. The same lines and phases
    // at every rate make it the same signal in continuous time, and a whole
    // period (0.5 s) analysed once the response has settled gives exact line
    // powers, free of the estimation noise of a random signal. What is left of
    // a long room's build-up is the same at every rate, so comparisons between
    // rates need only the body and microphone to have settled.
    constexpr double lineSpacing = 2.0;
    constexpr int firstLine = 8, lastLine = 10000;

    int periodLength (double rate) { return (int) std::lround (rate / lineSpacing); }

    // One period of the excitation at `rate`, RMS about -26 dBFS.
    std::vector<float> pinkPeriod (double rate)
    {
        const int n = periodLength (rate);
        std::vector<std::complex<float>> spectrum ((size_t) n / 2 + 1);
        juce::Random random (1717);
        double power = 0.0;
        for (int k = firstLine; k <= lastLine; ++k)
        {
            const double amplitude = 1.0 / std::sqrt (k * lineSpacing);
            spectrum[(size_t) k] = std::polar ((float) amplitude, (float) (random.nextDouble() * juce::MathConstants<double>::twoPi));
            power += amplitude * amplitude / 2.0;
        }

        std::vector<float> period ((size_t) n);
        auto plan = fftwf_plan_dft_c2r_1d (n, reinterpret_cast<fftwf_complex*> (spectrum.data()), period.data(),
                                           FFTW_ESTIMATE);
        fftwf_execute (plan);
        fftwf_destroy_plan (plan);

        // fftw's inverse is unscaled: each line of amplitude a became a cosine of
        // amplitude 2a; bring the RMS to 0.05.
        const float gain = (float) (0.05 / (2.0 * std::sqrt (power)));
        for (auto& v : period)
            v *= gain;
        return period;
    }

    // Power of every line in one period of a signal.
    std::vector<double> linePowers (const float* period, int n)
    {
        std::vector<float> samples (period, period + n);
        std::vector<std::complex<float>> spectrum ((size_t) n / 2 + 1);
        auto plan = fftwf_plan_dft_r2c_1d (n, samples.data(), reinterpret_cast<fftwf_complex*> (spectrum.data()),
                                           FFTW_ESTIMATE);
        fftwf_execute (plan);
        fftwf_destroy_plan (plan);

        std::vector<double> power ((size_t) lastLine + 1, 0.0);
        for (int k = firstLine; k <= lastLine; ++k)
            power[(size_t) k] = std::norm (spectrum[(size_t) k]);
        return power;
    }

    // Third-octave centres (base-ten series) from 20 Hz to 16 kHz.
    std::vector<double> thirdOctaves()
    {
        std::vector<double> centres;
        for (int i = -17; i <= 12; ++i)
            centres.push_back (1000.0 * std::pow (10.0, i / 10.0));
        return centres;
    }

    // Gain in each third-octave band (output power over input power of its lines), in dB.
    std::vector<double> bandGains (const std::vector<double>& in, const std::vector<double>& out)
    {
        std::vector<double> gains;
        for (double centre : thirdOctaves())
        {
            const double lo = centre * std::pow (10.0, -0.05), hi = centre * std::pow (10.0, 0.05);
            double pin = 0.0, pout = 0.0;
            for (int k = firstLine; k <= lastLine; ++k)
                if (k * lineSpacing >= lo && k * lineSpacing < hi)
                {
                    pin += in[(size_t) k];
                    pout += out[(size_t) k];
                }
            gains.push_back (pin > 0.0 && pout > 0.0 ? 10.0 * std::log10 (pout / pin) : -300.0);
        }
        return gains;
    }

    int bandIndex (double centre)
    {
        const auto centres = thirdOctaves();
        for (size_t i = 0; i < centres.size(); ++i)
            if (std::abs (centres[i] / centre - 1.0) < 0.03)
                return (int) i;
        return -1;
    }

    // Feeds the periodic excitation (both channels) through `process`, block by
    // block, and returns the third-octave gains of one settled period, the two
    // output channels' powers summed. Any whole period of a settled periodic
    // output has the same line powers, whatever the latency.
    std::vector<double> settledGains (double rate, double warmUpSeconds, int block,
                                      const std::function<void (juce::AudioBuffer<float>&)>& process)
    {
        const auto period = pinkPeriod (rate);
        const int n = (int) period.size();
        const int warmUp = (int) std::lround (warmUpSeconds * rate);
        const int total = warmUp + n;

        juce::AudioBuffer<float> audio (2, block);
        std::vector<float> left ((size_t) total), right ((size_t) total);
        for (int start = 0; start < total; start += block)
        {
            const int count = juce::jmin (block, total - start);
            for (int i = 0; i < block; ++i)
            {
                const float x = i < count ? period[(size_t) ((start + i) % n)] : 0.0f;
                audio.setSample (0, i, x);
                audio.setSample (1, i, x);
            }
            process (audio);
            for (int i = 0; i < count; ++i)
            {
                left[(size_t) (start + i)] = audio.getSample (0, i);
                right[(size_t) (start + i)] = audio.getSample (1, i);
            }
        }

        const auto input = linePowers (period.data(), n);
        auto output = linePowers (left.data() + warmUp, n);
        const auto outputRight = linePowers (right.data() + warmUp, n);
        for (size_t k = 0; k < output.size(); ++k)
            output[k] += outputRight[k];
        return bandGains (input, output);
    }

    struct Setting
    {
        juce::String name;
        int program;
        std::vector<std::pair<juce::String, float>> changes;   // parameter IDs, plain values
    };

    constexpr int hostBlock = 512;

    // Third-octave gains of a hosted instance (prepared at `rate`) for one
    // setting, the two output channels' powers summed.
    std::vector<double> measure (juce::AudioPluginInstance& instance, const Setting& setting, double rate,
                                 double warmUpSeconds)
    {
        juce::AudioBuffer<float> audio (2, hostBlock);
        juce::MidiBuffer midi;
        auto silentBlock = [&]
        {
            audio.clear();
            instance.processBlock (audio, midi);
        };

        // A program the instance already has is not sent again: step through another.
        instance.setCurrentProgram ((setting.program + 1) % FactoryPrograms::numPrograms);
        instance.setCurrentProgram (setting.program);
        silentBlock();
        if (! setting.changes.empty())
        {
            // Hosted parameters are found by name and set normalised, as the layout converts.
            BrakmoorProcessor layout;
            for (const auto& [id, value] : setting.changes)
            {
                auto* ranged = layout.parameters.getParameter (id);
                auto* hosted = ranged != nullptr ? findParameterByName (instance, ranged->getName (200)) : nullptr;
                if (hosted == nullptr)
                {
                    ADD_FAILURE() << "no parameter " << id;
                    return {};
                }
                hosted->setValueNotifyingHost (ranged->convertTo0to1 (value));
            }
            silentBlock();
        }

        // Preparing again builds every impulse for the settings at once.
        instance.releaseResources();
        instance.prepareToPlay (rate, hostBlock);

        return settledGains (rate, warmUpSeconds, hostBlock, [&] (juce::AudioBuffer<float>& buffer)
                             { instance.processBlock (buffer, midi); });
    }

    // The gains of every setting at one rate, through one hosted instance.
    std::vector<std::vector<double>> measureAll (const std::vector<Setting>& settings, double rate, double warmUpSeconds)
    {
        juce::String error;
        auto plugin = loadBundle (error, rate, hostBlock);
        std::vector<std::vector<double>> all;
        if (plugin == nullptr)
        {
            ADD_FAILURE() << error;
            return all;
        }
        for (const auto& setting : settings)
            all.push_back (measure (*plugin, setting, rate, warmUpSeconds));
        plugin->releaseResources();
        return all;
    }

    // Largest deviation from the 48 kHz gains over the bands from `from` to `to` Hz,
    // with the band where it occurs.
    std::pair<double, double> worstDeviation (const std::vector<double>& gains, const std::vector<double>& reference,
                                              double from, double to)
    {
        const auto centres = thirdOctaves();
        double worst = 0.0, where = 0.0;
        for (size_t i = 0; i < centres.size() && i < gains.size() && i < reference.size(); ++i)
            if (centres[i] >= from * 0.97 && centres[i] <= to * 1.03 && std::abs (gains[i] - reference[i]) >= std::abs (worst))
            {
                worst = gains[i] - reference[i];
                where = centres[i];
            }
        return { worst, where };
    }

    int programIndex (const juce::String& name)
    {
        const auto& names = FactoryPrograms::names();
        for (int i = 0; i < names.size(); ++i)
            if (names[i].startsWith (name + "  "))
                return i;
        return -1;
    }

    struct HostedRates : ::testing::Test
    {
        juce::ScopedJuceInitialiser_GUI juce;
    };
}

namespace
{
    // One channel of a factory impulse (48 kHz).
    juce::AudioBuffer<float> factoryImpulse (const char* name)
    {
        juce::MemoryBlock bytes;
        int size = 0;
        juce::AudioBuffer<float> buffer;
        if (Assets::read (name, size, bytes) == nullptr)
            return buffer;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
        if (reader == nullptr)
            return buffer;
        buffer.setSize (1, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
        return buffer;
    }

    // |H(f)| in dB of channel 0 (a direct sum, by a rotating phasor).
    double responseDb (const juce::AudioBuffer<float>& h, double frequency, double rate)
    {
        const std::complex<double> step = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / rate);
        std::complex<double> phasor (1.0), sum;
        const float* x = h.getReadPointer (0);
        for (int n = 0; n < h.getNumSamples(); ++n)
        {
            sum += (double) x[n] * phasor;
            phasor *= step;
            if ((n & 1023) == 1023)
                phasor /= std::abs (phasor);
        }
        return 20.0 * std::log10 (std::abs (sum) + 1e-30);
    }

    int peakIndex (const juce::AudioBuffer<float>& h)
    {
        int best = 0;
        for (int n = 0; n < h.getNumSamples(); ++n)
            if (std::abs (h.getSample (0, n)) > std::abs (h.getSample (0, best)))
                best = n;
        return best;
    }
}

// The factory kinds at the host rates: response and level from 20 Hz to 18 kHz
// within 0.5 dB of the 48 kHz impulse. The microphones start at their peak and are
// the hard case: interpolated with linear phase they lose level and bass cut.
TEST (ImpulseResampler, KeepsTheResponseOfFactoryImpulses)
{
    using Phase = ImpulseResampler::Phase;
    const struct { const char* name; Phase phase; } cases[] {
        { "mic_4_wav", Phase::minimum },  { "mic_1_wav", Phase::minimum }, { "mic_8_wav", Phase::minimum },
        { "extra_6_wav", Phase::linear }, { "space_0_wav", Phase::linear },
    };

    for (const auto& c : cases)
    {
        const auto original = factoryImpulse (c.name);
        ASSERT_GT (original.getNumSamples(), 100) << c.name;

        for (double rate : { 44100.0, 96000.0, 192000.0 })
        {
            const auto resampled = ImpulseResampler::resample (original, 48000.0, rate, c.phase);
            EXPECT_EQ (resampled.getNumSamples(), juce::roundToInt (original.getNumSamples() * rate / 48000.0));

            double worst = 0.0, where = 0.0;
            for (double f = 20.0; f <= 18000.0; f *= std::pow (2.0, 1.0 / 6.0))
            {
                const double d = responseDb (resampled, f, rate) - responseDb (original, f, 48000.0);
                if (std::abs (d) > std::abs (worst))
                {
                    worst = d;
                    where = f;
                }
            }
            EXPECT_LE (std::abs (worst), 0.5) << c.name << " at " << rate << " Hz: " << worst << " dB at " << where << " Hz";
        }
    }
}

TEST (ImpulseResampler, LinearPhaseKeepsTimingAndMinimumPhaseStartsAtTheOnset)
{
    // A smooth pulse 100 samples in lands 200 samples in at 96 kHz.
    juce::AudioBuffer<float> pulse (2, 480);
    pulse.clear();
    for (int i = -8; i <= 8; ++i)
        for (int c = 0; c < 2; ++c)
            pulse.setSample (c, 100 + i, 0.5f * (1.0f + std::cos (juce::MathConstants<float>::pi * (float) i / 9.0f)));
    const auto up = ImpulseResampler::resample (pulse, 48000.0, 96000.0);
    EXPECT_EQ (up.getNumChannels(), 2);
    EXPECT_EQ (up.getNumSamples(), 960);
    EXPECT_EQ (peakIndex (up), 200);
    // Twice the samples at half the height: the same level through a convolution.
    EXPECT_NEAR (up.getSample (1, 200), 0.5f, 0.01f);

    // A minimum-phase impulse stays one: its onset moves by no more than the
    // band limit's own few input samples.
    auto onsetMs = [] (const juce::AudioBuffer<float>& h, double rate)
    {
        const float half = 0.5f * std::abs (h.getSample (0, peakIndex (h)));
        int n = 0;
        while (std::abs (h.getSample (0, n)) < half)
            ++n;
        return 1000.0 * n / rate;
    };
    const auto mic = factoryImpulse ("mic_4_wav");
    const auto mic192 = ImpulseResampler::resample (mic, 48000.0, 192000.0, ImpulseResampler::Phase::minimum);
    EXPECT_NEAR (onsetMs (mic192, 192000.0), onsetMs (mic, 48000.0), 3000.0 / 48000.0);

    // The same rate hands back the impulse unchanged; nothing stays nothing.
    const auto same = ImpulseResampler::resample (pulse, 48000.0, 48000.0, ImpulseResampler::Phase::minimum);
    ASSERT_EQ (same.getNumSamples(), pulse.getNumSamples());
    for (int i = 0; i < pulse.getNumSamples(); ++i)
        EXPECT_EQ (same.getSample (0, i), pulse.getSample (0, i));
    EXPECT_EQ (ImpulseResampler::resample ({}, 48000.0, 96000.0).getNumSamples(), 0);
}

// Every slot's impulse comes out of selection at the processing rate, so the
// convolution engines never resample.
TEST (ImpulseSelection, ImpulsesArriveAtTheProcessingRate)
{
    BrakmoorProcessor p;
    setParameter (p, "mic", 4.0f);
    setParameter (p, "mic2", 2.0f);
    for (double rate : { 44100.0, 96000.0 })
    {
        p.prepareToPlay (rate, 256);
        for (int slot = 0; slot < BrakmoorProcessor::numSlots; ++slot)
        {
            const auto d = p.selectedIR (slot);
            EXPECT_DOUBLE_EQ (d.sampleRate, rate) << slot;
            EXPECT_GT (d.buffer.getNumSamples(), 100) << slot;
        }
        EXPECT_EQ (p.getStatus (2), "SHR SM57");
    }

    // A custom import keeps its own rate in the file and arrives at the processing rate.
    TempFolder folder;
    juce::String error;
    ASSERT_TRUE (p.importIR (folder.write ("take.wav", makeImpulseWav (1, 44100.0, 2400)), error, 1)) << error;
    const auto custom = p.selectedIR (1);
    EXPECT_DOUBLE_EQ (custom.sampleRate, 96000.0);
    EXPECT_EQ (custom.buffer.getNumSamples(), juce::roundToInt (2400 * 96000.0 / 44100.0));
    EXPECT_EQ (p.getStatus (1), "take.wav");

    // "Original IR" is one unit sample at the processing rate.
    setParameter (p, "mic", 0.0f);
    const auto unit = p.selectedIR (2);
    EXPECT_DOUBLE_EQ (unit.sampleRate, 96000.0);
    EXPECT_EQ (unit.buffer.getNumSamples(), 1);
    p.releaseResources();
}

// One program for each microphone model (the single-microphone programs cover
// models 1 to 8; the A/B pair selects the omni variant of the 414).
TEST_F (HostedRates, MicrophoneProgramsSoundTheSameAtEveryRate)
{
    const std::vector<std::pair<const char*, const char*>> programs {
        { "Studio A 1", "NMN U87 Ai" },    { "Studio A 2", "AK C414 XLS" }, { "Lo-Fi Room 3", "RYR R-121" },
        { "Lo-Fi Room 1", "SHR SM57" },    { "Bedroom 3", "NMN KM184" },    { "Bedroom 1", "SCH CMC6/MK4" },
        { "Lo-Fi Room 2", "CLS 4038" },    { "Studio A 3", "SNY C800G" },   { "Bedroom 8", "AK C414 XLS omni (A/B)" },
    };
    std::vector<Setting> settings;
    for (const auto& [programName, model] : programs)
    {
        settings.push_back ({ programName, programIndex (programName), {} });
        ASSERT_GE (settings.back().program, 0) << programName;
    }

    const auto reference = measureAll (settings, 48000.0, 0.5);
    ASSERT_EQ (reference.size(), settings.size());
    for (double rate : { 44100.0, 96000.0, 192000.0 })
    {
        const auto all = measureAll (settings, rate, 0.5);
        ASSERT_EQ (all.size(), settings.size());
        for (size_t i = 0; i < settings.size(); ++i)
        {
            const auto& gains = all[i];
            const auto& ref = reference[i];
            ASSERT_EQ (gains.size(), ref.size());
            const auto [worst, where] = worstDeviation (gains, ref, 31.5, 16000.0);
            std::cout << "[ rates    ] " << settings[i].name << " (" << programs[i].second << ") at " << rate / 1000.0
                      << " kHz: 1 kHz " << gains[(size_t) bandIndex (1000.0)] - ref[(size_t) bandIndex (1000.0)]
                      << " dB, 25 Hz " << gains[(size_t) bandIndex (25.0)] - ref[(size_t) bandIndex (25.0)]
                      << " dB, 50 Hz " << gains[(size_t) bandIndex (50.0)] - ref[(size_t) bandIndex (50.0)]
                      << " dB, worst " << worst << " dB at " << where << " Hz\n";
            EXPECT_LE (std::abs (worst), 0.5) << settings[i].name << " at " << rate << " Hz: " << worst << " dB at "
                                              << where << " Hz";
        }
    }
}

// The bodies alone (microphone "Original IR", no room) and with a room keep
// their top end through resampling.
TEST_F (HostedRates, BodiesAndRoomsKeepTheirTop)
{
    const int program = programIndex ("Studio A 1");
    ASSERT_GE (program, 0);
    const std::vector<Setting> settings {
        { "body", program, { { "mic", 0.0f }, { "early", 0.0f } } },
        { "room", program, { { "mic", 0.0f }, { "early", 100.0f } } },
    };

    // Past the longest impulse in use (the room, 1.2 s) the output is periodic.
    const double warmUp = 1.3;
    const auto reference = measureAll (settings, 48000.0, warmUp);
    ASSERT_EQ (reference.size(), settings.size());
    for (double rate : { 44100.0, 96000.0 })
    {
        const auto all = measureAll (settings, rate, warmUp);
        ASSERT_EQ (all.size(), settings.size());
        for (size_t i = 0; i < settings.size(); ++i)
        {
            const auto& gains = all[i];
            const auto& ref = reference[i];
            ASSERT_EQ (gains.size(), ref.size());
            const auto [worst, where] = worstDeviation (gains, ref, 20.0, 16000.0);
            std::cout << "[ rates    ] " << settings[i].name << " at " << rate / 1000.0 << " kHz: 16 kHz "
                      << gains[(size_t) bandIndex (16000.0)] - ref[(size_t) bandIndex (16000.0)] << " dB, 10 kHz "
                      << gains[(size_t) bandIndex (10000.0)] - ref[(size_t) bandIndex (10000.0)] << " dB, worst "
                      << worst << " dB at " << where << " Hz\n";
            EXPECT_LE (std::abs (worst), 0.5) << settings[i].name << " at " << rate << " Hz: " << worst << " dB at "
                                              << where << " Hz";
        }
    }

    // The room was really in the measured sound.
    EXPECT_GT (std::abs (worstDeviation (reference[1], reference[0], 20.0, 16000.0).first), 1.0);
}

// The reverb's own output (before the effect block's filters, whose designs
// change near the Nyquist frequency) for both spaces.
TEST (ReverbRates, BothSpacesKeepTheirResponseAtEveryRate)
{
    constexpr int block = 512;
    for (int space = 0; space < 2; ++space)
    {
        // Past the longest response (the plate, 3 s) the output is periodic.
        auto run = [space] (double rate)
        {
            BrakmoorM7 reverb;
            reverb.prepare (rate, block, 2);
            ReverbSpaces::install (reverb);
            return settledGains (rate, 3.1, block, [&] (juce::AudioBuffer<float>& buffer)
                                 {
                                     reverb.select (space, true);
                                     reverb.process (buffer, block);
                                     for (int c = 0; c < 2; ++c)
                                         buffer.copyFrom (c, 0, reverb.output(), c, 0, block);
                                 });
        };

        const auto reference = run (48000.0);
        for (double rate : { 44100.0, 96000.0 })
        {
            const auto gains = run (rate);
            const auto [worst, where] = worstDeviation (gains, reference, 20.0, 16000.0);
            std::cout << "[ rates    ] reverb space " << space << " at " << rate / 1000.0 << " kHz: 16 kHz "
                      << gains[(size_t) bandIndex (16000.0)] - reference[(size_t) bandIndex (16000.0)] << " dB, 10 kHz "
                      << gains[(size_t) bandIndex (10000.0)] - reference[(size_t) bandIndex (10000.0)] << " dB, worst "
                      << worst << " dB at " << where << " Hz\n";
            EXPECT_LE (std::abs (worst), 0.5) << "space " << space << " at " << rate << " Hz: " << worst << " dB at "
                                              << where << " Hz";
        }
    }
}
