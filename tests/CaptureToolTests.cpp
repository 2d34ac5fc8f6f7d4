/*
 * Checks that the body response estimated from a pickup signal and a microphone signal matches the
 * response that was used to make the takes, first by calling the estimator and then by running the
 * command-line tool. A plucked pickup signal is convolved with a known body, delayed and given
 * noise. The estimate is compared with that body in level per frequency band, length, lag and
 * onset, and the written file goes back through the plug-in's decoder. The tool tests write takes
 * into a temporary folder, run the program there and look at its exit code, its text and what the
 * folder holds afterwards.
 */
#include "dsp/BodyCapture.h"
#include "processor/Processor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>
#include "support/GuitarTakes.h"
#include "support/ToolRuns.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdlib>
#include <random>
#include <sys/wait.h>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    // The helpers below assume this rate for the take and for the estimate alike. A test that uses
    // another rate has to call the estimator itself instead of going through capture().
    constexpr double rate = 48000.0;
    constexpr double takeSeconds = 12.0;
    // The fraction matters: a lag found only to the nearest whole sample would be 0.4 samples out
    // and miss the 0.05 tolerance of the alignment test.
    constexpr double micDelay = 37.4;     // samples the microphone lags the pickup, before the body itself

    // A factory body (200 ms) with a low mode added that rings longer, so that a length
    // cut too early shows.
    std::vector<float> knownBody()
    {
        juce::MemoryBlock bytes;
        juce::File (CORVANTIS_PLAIN_ASSET_DIR).getChildFile ("extra_1.wav").loadFileAsData (bytes);
        BrakmoorProcessor::Decoded decoded;
        juce::String error;
        // The samples are copied below without resampling, so a file at another rate counts as a
        // failure too. An empty vector is the failure signal.
        if (! BrakmoorProcessor::decode (bytes, decoded, error, true) || decoded.sampleRate != rate)
            return {};
        const auto* x = decoded.buffer.getReadPointer (0);
        float peak = 0;
        for (int i = 0; i < decoded.buffer.getNumSamples(); ++i)
            peak = std::max (peak, std::abs (x[i]));
        // 0.4 s is 19200 samples, twice the length of the factory body. Beyond the end of the file
        // the added mode stands alone.
        std::vector<float> body ((size_t) (0.4 * rate), 0.0f);
        for (size_t i = 0; i < body.size(); ++i)
        {
            const double s = (double) i / rate;
            // The mode starts at 8 % of the body's peak and decays with a time constant of 0.1 s:
            // after 200 ms it is at about 1.1 % of the peak, after 400 ms at 0.15 %. A sine starts
            // at zero, so it adds no step at the onset.
            body[i] = (i < (size_t) decoded.buffer.getNumSamples() ? x[i] : 0.0f)
                      + (float) (0.08 * peak * std::exp (-s / 0.1) * std::sin (juce::MathConstants<double>::twoPi * 98.0 * s));
        }
        return body;
    }

    struct Take
    {
        std::vector<float> pickup, mic;
    };

    // The pickup take and what a microphone hears of it through the body, with white noise
    // snrDb below the microphone signal.
    Take syntheticTake (double snrDb, unsigned seed = 7, bool rests = true)
    {
        // Equal arguments give an equal take, because the noise generator is seeded from the
        // take's seed. That lets tests compare two estimates, or set limits on one, without
        // results changing from run to run.
        Take take;
        take.pickup = pluckedTake (takeSeconds, seed, rests);
        take.mic = convolve (take.pickup, knownBody(), micDelay);
        double energy = 0;
        float peak = 0;
        for (auto v : take.mic)
        {
            // Energy and peak are taken from the clean microphone signal, before noise is added,
            // so that snrDb refers to the signal alone.
            energy += (double) v * v;
            peak = std::max (peak, std::abs (v));
        }
        // Ratio of amplitudes, hence the division by 20: 40 dB gives noise at 0.01 of the signal's
        // RMS level, 20 dB gives 0.1.
        const float noise = (float) (std::sqrt (energy / (double) take.mic.size()) * std::pow (10.0, -snrDb / 20.0));
        std::mt19937 random (seed + 1000);
        std::normal_distribution<float> gaussian (0.0f, 1.0f);
        // The gain applies to signal and noise together and so leaves their ratio alone. It puts
        // the clean peak at 0.5, which leaves headroom for the noise. The microphone level is then
        // no longer the body's own, which is why the comparisons below ignore overall gain.
        for (auto& v : take.mic)
            v = (v + noise * gaussian (random)) * 0.5f / peak;
        return take;
    }

    // Power spectrum of a response on a 65536-point grid at 48 kHz.
    std::vector<double> powerSpectrum (const float* h, int length)
    {
        constexpr int order = 16, size = 1 << order;
        juce::dsp::FFT fft (order);
        // JUCE's real-only transform works in place and needs room for twice the transform size.
        // Afterwards the buffer holds real and imaginary parts in turn.
        std::vector<float> data ((size_t) size * 2, 0.0f);
        // A shorter response is padded with zeros and a longer one is cut at 65536 samples, about
        // 1.37 s.
        std::copy (h, h + std::min (length, size), data.begin());
        fft.performRealOnlyForwardTransform (data.data(), true);
        // Bins from 0 Hz up to and including the Nyquist frequency: 32769 of them, 0.732 Hz apart.
        std::vector<double> power ((size_t) size / 2 + 1);
        for (size_t k = 0; k < power.size(); ++k)
            power[k] = (double) data[2 * k] * data[2 * k] + (double) data[2 * k + 1] * data[2 * k + 1];
        return power;
    }

    // Mean power from lowHz to highHz, in dB.
    double bandLevel (const std::vector<double>& power, double lowHz, double highHz)
    {
        // The transform size is recovered from the number of bins: 2 * (32769 - 1) = 65536.
        const double binHz = rate / (double) (2 * (power.size() - 1));
        // Rounding inwards keeps only bins inside the band: 500 to 3000 Hz gives bins 683 to 4096.
        // A band must be wide enough to hold at least one bin, or the mean below has nothing to
        // divide by.
        const int k0 = (int) std::ceil (lowHz / binHz), k1 = (int) std::floor (highHz / binHz);
        double sum = 0;
        for (int k = k0; k <= k1; ++k)
            sum += power[(size_t) k];
        // The small constant keeps the logarithm finite for a band without energy, which reads as
        // -300 dB.
        return 10.0 * std::log10 (sum / (k1 - k0 + 1) + 1.0e-30);
    }

    // Levels in 1/6-octave bands centred 1 kHz * 2^(k/6), from about 80 Hz to 8 kHz, in dB.
    std::vector<double> sixthOctaveLevels (const float* h, int length)
    {
        const auto power = powerSpectrum (h, length);
        std::vector<double> levels;
        // The centres run from 78.7 Hz (b = -22) to 8 kHz (b = 18). Each band reaches a twelfth of
        // an octave to either side, so neighbours meet without a gap.
        for (int b = -22; b <= 18; ++b)
        {
            const double centre = 1000.0 * std::pow (2.0, b / 6.0), half = std::pow (2.0, 1.0 / 12.0);
            levels.push_back (bandLevel (power, centre / half, centre * half));
        }
        return levels;
    }

    // Largest band error after removing the mean level difference.
    double magnitudeError (const juce::AudioBuffer<float>& estimate, const std::vector<float>& truth)
    {
        const auto a = sixthOctaveLevels (estimate.getReadPointer (0), estimate.getNumSamples());
        const auto b = sixthOctaveLevels (truth.data(), (int) truth.size());
        // A gain difference shifts all bands by the same number of dB, so subtracting the mean
        // leaves only the difference in shape. An estimate exactly 6 dB too loud everywhere scores
        // 0.
        double mean = 0;
        for (size_t i = 0; i < a.size(); ++i)
            mean += (a[i] - b[i]) / (double) a.size();
        double worst = 0;
        for (size_t i = 0; i < a.size(); ++i)
            worst = std::max (worst, std::abs (a[i] - b[i] - mean));

        return worst;
    }

    // Index of the largest sample.
    int peakIndex (const float* x, int n)
    {
        // The strict comparison keeps the earliest of several equally large samples.
        int at = 0;
        for (int i = 1; i < n; ++i)
            if (std::abs (x[i]) > std::abs (x[at]))
                at = i;
        return at;
    }

    // Share of the first channel's energy that lies in its first samples, from 0 to 1. Being a
    // ratio, it can be compared between impulses of different level.
    double energyBefore (const juce::AudioBuffer<float>& x, int samples)
    {
        double part = 0, all = 0;
        for (int i = 0; i < x.getNumSamples(); ++i)
        {
            const double v = x.getSample (0, i);
            all += v * v;
            if (i < samples)
                part += v * v;
        }
        return part / all;
    }

    // Only the pickup's length is passed on, so the microphone signal must be at least as long.
    // GoogleTest's ASSERT macros need a function returning void, so a failed estimate is recorded
    // here with EXPECT and the caller still gets a result, which may be empty.
    BodyCapture::Result capture (const Take& take, const BodyCapture::Settings& settings = {})
    {
        BodyCapture::Result result;
        juce::String error;
        EXPECT_TRUE (BodyCapture::estimate (take.pickup.data(), take.mic.data(), (int) take.pickup.size(), rate,
                                            settings, result, error))
            << error;
        return result;
    }
}

TEST (BodyCapture, RecoversAKnownBodyFromANoisyTake)
{
    const auto body = knownBody();
    ASSERT_FALSE (body.empty());

    // Without rests the pickup is never quiet: its noise floor must still not be taken
    // for the quietest playing, or the regulariser eats into the response.
    struct Case
    {
        // Each case sets its own limits: more noise allows a larger band error (1.5 dB instead of
        // 1 dB), and playing without rests allows a shorter chosen length (250 ms instead of 300
        // ms).
        double snrDb;
        bool rests;
        double allowedDb, shortestMs;
    };
    for (const auto& c : { Case { 40.0, true, 1.0, 300.0 }, Case { 20.0, true, 1.5, 300.0 }, Case { 40.0, false, 1.0, 250.0 } })
    {
        SCOPED_TRACE (juce::String (c.snrDb) + " dB SNR" + (c.rests ? "" : ", no rests"));
        const auto result = capture (syntheticTake (c.snrDb, 7, c.rests));
        // This has to stop the test on failure, since the band comparison reads channel 0
        // directly.
        ASSERT_EQ (result.impulse.getNumChannels(), 1);

        const double error = magnitudeError (result.impulse, body);
        std::cout << "[ figure   ] " << c.snrDb << " dB SNR" << (c.rests ? "" : ", no rests") << ": largest 1/6-octave error 80 Hz - 8 kHz "
                  << juce::String (error, 2) << " dB, length " << result.lengthMs << " ms, lag "
                  << juce::String (result.lagSamples, 2) << " samples" << std::endl;
        EXPECT_LT (error, c.allowedDb);

        // The factory body is over after 200 ms, its added 98 Hz mode rings on: the chosen
        // length must keep the mode (at 20 dB only the low band still shows it).
        EXPECT_GE (result.lengthMs, c.shortestMs);
        EXPECT_LE (result.lengthMs, BodyCapture::maximumLengthMs);

        // Good coherence where the take has energy.
        for (const auto& band : result.bands (1.0, 125.0, 4000.0))
            EXPECT_GT (band.coherence, c.snrDb >= 40 ? 0.9f : 0.5f) << band.centreHz << " Hz";

        // What the plug-in's decoder makes of the written file.
        BrakmoorProcessor::Decoded decoded;
        juce::String decodeError;
        ASSERT_TRUE (BrakmoorProcessor::decode (BodyCapture::toWav (result.impulse), decoded, decodeError, true)) << decodeError;
        EXPECT_EQ (decoded.sampleRate, BodyCapture::outputRate);
        EXPECT_EQ (decoded.buffer.getNumSamples(), result.impulse.getNumSamples());
    }
}

TEST (BodyCapture, MinimumPhaseKeepsTheMagnitudeLengthAndMovesEnergyForward)
{
    // Both estimates come from the same take, so any difference between them is due to the
    // minimum-phase setting.
    const auto take = syntheticTake (40.0);
    BodyCapture::Settings minimum;
    minimum.minimumPhase = true;

    const auto measured = capture (take);
    const auto minPhase = capture (take, minimum);
    EXPECT_EQ (minPhase.impulse.getNumSamples(), measured.impulse.getNumSamples());
    EXPECT_LT (magnitudeError (minPhase.impulse, knownBody()), 1.0);
    // A minimum-phase response gathers its energy as early as its magnitude permits. The counts
    // are 1.3, 5 and 20 ms at 48 kHz, so both the onset and the early decay are covered.
    for (int samples : { 64, 240, 960 })
        EXPECT_GT (energyBefore (minPhase.impulse, samples), energyBefore (measured.impulse, samples)) << samples;

    BodyCapture::Settings fixed;
    fixed.lengthMs = 120.0;
    // A fixed length replaces the one chosen from the decay: 120 ms at 48 kHz is 5760 samples.
    EXPECT_EQ (capture (take, fixed).impulse.getNumSamples(), (int) (0.12 * rate));
}

TEST (BodyCapture, BandsThePickupNeverExcitesAreNotBlownUp)
{
    // The pickup plays nothing above 4 kHz, only its noise floor is there; the microphone
    // has its own noise. Above 10 kHz the estimate must not rise above the body's true
    // level (relative to the band the take plays well), as noise divided by noise would.
    Take take;
    take.pickup = pluckedTake (takeSeconds, 7);
    {
        // 2^20 = 1048576 points hold the whole take in one transform, so the filter can cut
        // sharply at 4 kHz. The rest of the buffer stays zero.
        constexpr int order = 20, size = 1 << order;
        juce::dsp::FFT fft (order);
        std::vector<std::complex<float>> a ((size_t) size), b ((size_t) size);
        std::copy (take.pickup.begin(), take.pickup.end(), a.begin());
        fft.perform (a.data(), b.data(), false);
        // Bins above size / 2 are the negative frequencies, so k is mirrored before the test.
        // Clearing both halves alike, here bins 87382 to 961194, keeps the filtered signal real.
        for (int k = 0; k < size; ++k)
            if ((k <= size / 2 ? k : size - k) * rate / size > 4000.0)
                b[(size_t) k] = 0.0f;
        fft.perform (b.data(), a.data(), true);
        std::mt19937 random (5);
        std::normal_distribution<float> gaussian (0.0f, 1.0f);
        // The noise goes in after the filter; otherwise it too would be removed above 4 kHz and
        // the pickup would hold practically nothing there.
        for (size_t i = 0; i < take.pickup.size(); ++i)
            take.pickup[i] = a[i].real() + 1.0e-4f * gaussian (random);
        // The microphone signal is made from the finished pickup signal, noise included. Its own
        // independent noise, 40 dB below its level, comes on top.
        take.mic = convolve (take.pickup, knownBody(), micDelay);
        double energy = 0;
        for (auto v : take.mic)
            energy += (double) v * v;
        const auto noise = (float) (0.01 * std::sqrt (energy / (double) take.mic.size()));
        for (auto& v : take.mic)
            v += noise * gaussian (random);
    }

    const auto result = capture (take);
    const auto body = knownBody();
    // High band minus well-played band in dB. The difference cancels overall gain, so estimate and
    // true body can be compared directly.
    const auto relative = [] (const float* h, int n) {
        const auto power = powerSpectrum (h, n);
        return bandLevel (power, 10000.0, 20000.0) - bandLevel (power, 500.0, 3000.0);
    };
    EXPECT_LT (relative (result.impulse.getReadPointer (0), result.impulse.getNumSamples()),
               relative (body.data(), (int) body.size()));
}

TEST (BodyCapture, AlignsAFractionalDelayAtAnotherSampleRate)
{
    // A microphone that hears the pickup 37.4 samples later and nothing else, at 44.1 kHz:
    // the lag is exact and the estimate a clean impulse right after the pre-roll.
    const double takeRate = 44100.0;
    Take take;
    // The samples are simply declared to be at 44.1 kHz. A delay counted in samples is unaffected
    // by that, but in time it becomes 37.4 / 44.1 = 0.848 ms.
    take.pickup = pluckedTake (takeSeconds, 3);
    take.mic = convolve (take.pickup, { 1.0f }, micDelay);

    BodyCapture::Result result;
    juce::String error;
    ASSERT_TRUE (BodyCapture::estimate (take.pickup.data(), take.mic.data(), (int) take.pickup.size(), takeRate, {},
                                        result, error))
        << error;
    EXPECT_NEAR (result.lagSamples, micDelay, 0.05);
    EXPECT_NEAR (result.lagMs, 1000.0 * micDelay / takeRate, 0.002);
    // The onset may lie at the lag or up to 0.25 ms ahead of it, but never behind: a later onset
    // would cut into the arrival itself.
    EXPECT_LE (result.onsetMs, result.lagMs);
    EXPECT_GT (result.onsetMs, result.lagMs - 0.25);

    // One sample holds what a response band-limited to the take's 22 kHz can hold of its
    // energy (about 22 / 24 of it).
    const int at = peakIndex (result.impulse.getReadPointer (0), result.impulse.getNumSamples());
    const double peak = result.impulse.getSample (0, at);
    EXPECT_LT (at, 64);
    double energy = 0;
    for (int i = 0; i < result.impulse.getNumSamples(); ++i)
        energy += (double) result.impulse.getSample (0, i) * result.impulse.getSample (0, i);
    EXPECT_GT (peak * peak / energy, 0.85);
}

namespace
{
    ToolRun runCapture (const juce::String& arguments, const TempFolder& folder)
    {
        return runProgram (CORVANTIS_CAPTURE_TOOL, arguments, folder);
    }

    // With frames left at -1 the file is as long as the first channel. A smaller count cuts the
    // take, and a channel that ends early is filled with zeros. The vectors are only read during
    // the call and stay the caller's.
    juce::File writeTake (const TempFolder& folder, const juce::String& name, double sampleRate,
                          const std::vector<const std::vector<float>*>& channels, int frames = -1)
    {
        const int n = frames >= 0 ? frames : (int) channels.front()->size();
        return folder.write (name, makeWav ((int) channels.size(), sampleRate, n, [&channels] (int c, int i) {
                                 return i < (int) channels[(size_t) c]->size() ? (*channels[(size_t) c])[(size_t) i] : 0.0f;
                             }));
    }

    // The arguments travel as one string, so paths are quoted in case the folder's name contains
    // spaces.
    juce::String q (const juce::File& f) { return f.getFullPathName().quoted(); }

    // Built on first use and then shared by the tool tests, since making a 12 s take is costly. It
    // is const so that one test can't alter it for another.
    const Take& sharedTake()
    {
        static const Take take = syntheticTake (40.0);
        return take;
    }

    // Sorted, because the order in which a directory lists its files is not fixed and the callers
    // compare whole lists.
    juce::StringArray folderContents (const TempFolder& folder)
    {
        juce::StringArray names;
        for (const auto& f : folder.get().findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    // Name, size and modification time of every file: what a run must leave as it was.
    juce::StringArray folderState (const TempFolder& folder)
    {
        // The modification time is needed as well as the size, since a file rewritten with the
        // same length would otherwise look untouched.
        juce::StringArray state;
        for (const auto& name : folderContents (folder))
        {
            const auto f = folder.file (name);
            state.add (name + " " + juce::String (f.getSize()) + " " + juce::String (f.getLastModificationTime().toMilliseconds()));
        }
        return state;
    }
}

TEST (CaptureTool, WritesAnImpulseThePluginImports)
{
    const auto& take = sharedTake();
    TempFolder folder;
    const auto stereo = writeTake (folder, "take.wav", rate, { &take.pickup, &take.mic });
    const auto body = folder.file ("body.wav"), plot = folder.file ("body.png");

    const auto r = runCapture (q (stereo) + " -o " + q (body) + " --plot " + q (plot), folder);
    ASSERT_EQ (r.exitCode, 0) << r.err;
    for (const auto* part : { "Delay:", "Impulse:", "Length:", "(from the decay)", "Coherence per octave band", "1 kHz", "Wrote" })
        EXPECT_TRUE (r.out.contains (part)) << part << " missing from:\n" << r.out;
    // Comparing the complete list also shows that no temporary file stays behind after a
    // successful run.
    EXPECT_EQ (folderContents (folder), juce::StringArray ({ "body.png", "body.wav", "take.wav" }));

    BrakmoorProcessor processor;
    juce::String error;
    EXPECT_TRUE (processor.importIR (body, error, 0)) << error;
    EXPECT_TRUE (processor.hasCustomIR (0));

    const auto image = juce::ImageFileFormat::loadFrom (plot);
    EXPECT_EQ (image.getWidth(), 1000);
    EXPECT_EQ (image.getHeight(), 640);

    // Two mono files of the same take at 44.1 kHz, a fixed length and no report.
    TempFolder monoFolder;
    // The same samples are labelled 44.1 kHz here, so this run also covers the conversion to the
    // 48 kHz output.
    const auto pickup = writeTake (monoFolder, "pickup.wav", 44100.0, { &take.pickup });
    const auto mic = writeTake (monoFolder, "mic.wav", 44100.0, { &take.mic });
    const auto fixed = monoFolder.file ("fixed.wav");
    const auto quiet = runCapture (q (pickup) + " " + q (mic) + " -q --length 120 -o " + q (fixed), monoFolder);
    ASSERT_EQ (quiet.exitCode, 0) << quiet.err;
    EXPECT_TRUE (quiet.out.isEmpty()) << quiet.out;

    juce::MemoryBlock bytes;
    ASSERT_TRUE (fixed.loadFileAsData (bytes));
    BrakmoorProcessor::Decoded decoded;
    ASSERT_TRUE (BrakmoorProcessor::decode (bytes, decoded, error, true)) << error;
    EXPECT_EQ (decoded.sampleRate, 48000.0);
    EXPECT_EQ (decoded.buffer.getNumChannels(), 1);
    // 120 ms is 5760 samples at 48 kHz but only 5292 at 44.1 kHz, so the count shows that the
    // length applies to the output rate.
    EXPECT_EQ (decoded.buffer.getNumSamples(), 5760);
}

TEST (CaptureTool, RefusesBadInputAndWritesNothing)
{
    const auto& take = sharedTake();
    const auto other = syntheticTake (40.0, 99);
    std::vector<float> silence (take.pickup.size(), 0.0f), clipped = take.pickup;
    // Ten full-scale samples in a row from sample 150000, which is 3.125 s into the take and
    // explains the "3.1" expected in the message.
    std::fill (clipped.begin() + 150000, clipped.begin() + 150010, 1.0f);
    const int shortFrames = (int) (8.0 * rate);

    struct Case
    {
        const char* name;
        std::function<juce::String (const TempFolder&)> arguments;    // writes the inputs, gives the command line
        const char* message;
    };
    // The returned function keeps references to both vectors, so they must outlive the table of
    // cases. Don't pass temporaries here.
    const auto stereo = [] (const std::vector<float>& left, const std::vector<float>& right, int frames = -1) {
        return [&left, &right, frames] (const TempFolder& f) {
            return q (writeTake (f, "take.wav", rate, { &left, &right }, frames));
        };
    };
    const Case cases[] = {
        { "different rates", [&] (const TempFolder& f) {
              return q (writeTake (f, "pickup.wav", rate, { &take.pickup })) + " " + q (writeTake (f, "mic.wav", 44100.0, { &take.mic }));
          }, "different sample rates" },
        { "different lengths", [&] (const TempFolder& f) {
              // The microphone file is 4800 samples, or 0.1 s, shorter than the pickup file.
              return q (writeTake (f, "pickup.wav", rate, { &take.pickup })) + " "
                     + q (writeTake (f, "mic.wav", rate, { &take.mic }, (int) take.mic.size() - 4800));
          }, "different lengths" },
        { "mono take", [&] (const TempFolder& f) { return q (writeTake (f, "take.wav", rate, { &take.pickup })); }, "must be stereo" },
        { "short take", stereo (take.pickup, take.mic, shortFrames), "record at least 10 s" },
        { "silent microphone", stereo (take.pickup, silence), "microphone channel is silent" },
        { "clipping pickup", stereo (clipped, take.mic), "pickup channel clips at 3.1" },
        { "unrelated microphone", stereo (take.pickup, other.mic), "does not correlate with the pickup" },
        { "swapped channels", stereo (take.mic, take.pickup), "look swapped" },
        { "length out of range", [&] (const TempFolder& f) { return stereo (take.pickup, take.mic) (f) + " --length 600"; },
          "--length must be" },
        { "output is the input", [&] (const TempFolder& f) {
              const auto input = writeTake (f, "take.wav", rate, { &take.pickup, &take.mic });
              // The loop below names body.wav as the output. Here that name is a link to the take,
              // so the tool has to recognise the same file behind two different paths.
              input.createSymbolicLink (f.file ("body.wav"), true);
              return q (input);
          }, "is one of the inputs" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder folder;
        // This call writes the input files, so it must come before the snapshot; otherwise the
        // inputs themselves would count as changes made by the tool.
        const auto arguments = c.arguments (folder);
        const auto before = folderState (folder);

        const auto r = runCapture (arguments + " -o " + q (folder.file ("body.wav")), folder);
        EXPECT_NE (r.exitCode, 0);
        EXPECT_TRUE (r.err.contains (c.message)) << r.err;
        EXPECT_EQ (folderState (folder), before) << "a file was written, changed or left behind";
    }
}
