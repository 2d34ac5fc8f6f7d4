#include "RenderJob.h"
#include "dsp/BodyCapture.h"
#include "processor/Processor.h"

#include "support/BuildKind.h"
#include "support/GuitarTakes.h"
#include "support/ToolRuns.h"

#include <gtest/gtest.h>

#include <random>

using namespace corvantis;
using namespace corvantis::test;

namespace
{
    // A response that starts abruptly at its first sample: the factory body (or a
    // program's render) from the first sample within 30 dB of its peak, so that
    // its onset is a fact rather than a choice of threshold.
    std::vector<float> fromOnset (const std::vector<float>& h)
    {
        float peak = 0;
        for (auto v : h)
            peak = std::max (peak, std::abs (v));
        size_t first = 0;
        while (first < h.size() && std::abs (h[first]) < 0.0316f * peak)
            ++first;
        return std::vector<float> (h.begin() + (long) first, h.end());
    }

    std::vector<float> factoryBody (int index)
    {
        juce::MemoryBlock bytes;
        juce::File (CORVANTIS_PLAIN_ASSET_DIR).getChildFile ("extra_" + juce::String (index) + ".wav").loadFileAsData (bytes);
        BrakmoorProcessor::Decoded decoded;
        juce::String error;
        if (! BrakmoorProcessor::decode (bytes, decoded, error, true))
            return {};
        const auto* x = decoded.buffer.getReadPointer (0);
        return fromOnset (std::vector<float> (x, x + decoded.buffer.getNumSamples()));
    }

    // A program's response to a click (guitar, microphone and room), 300 ms of it.
    std::vector<float> programResponse (int program, double rate)
    {
        BrakmoorProcessor processor;
        RenderJob job;
        job.program = program;
        job.monoOutput = true;
        juce::AudioBuffer<float> click (1, (int) (0.3 * rate)), out;
        click.clear();
        click.setSample (0, 0, 1.0f);
        juce::String error;
        if (! job.run (processor, click, rate, out, error))
            return {};
        return fromOnset (std::vector<float> (out.getReadPointer (0), out.getReadPointer (0) + click.getNumSamples()));
    }

    // A direct arrival 6 dB under the body, which follows 2 ms later.
    std::vector<float> lateBody (const std::vector<float>& body, double rate)
    {
        float peak = 0;
        for (auto v : body)
            peak = std::max (peak, std::abs (v));
        const int gap = (int) std::lround (0.002 * rate);
        std::vector<float> h ((size_t) gap + body.size(), 0.0f);
        h[0] = 0.5f * peak;
        std::copy (body.begin(), body.end(), h.begin() + gap);
        return h;
    }

    int strongest (const std::vector<float>& h)
    {
        return (int) (std::max_element (h.begin(), h.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }) - h.begin());
    }

    struct Take
    {
        std::vector<float> pickup, mic;
    };

    // The microphone hears the pickup through body, delaySamples later (negative:
    // earlier), with noise snrDb under its level.
    Take makeTake (const std::vector<float>& body, double delaySamples, double snrDb, unsigned seed, double rate)
    {
        const auto source = pluckedTake (12.0, seed, seed % 2 == 0, rate);
        Take take;
        take.pickup = delaySamples < 0 ? convolve (source, { 1.0f }, -delaySamples) : source;
        take.mic = convolve (source, body, std::max (0.0, delaySamples));
        double energy = 0;
        for (auto v : take.mic)
            energy += (double) v * v;
        const auto noise = (float) (std::sqrt (energy / (double) take.mic.size()) * std::pow (10.0, -snrDb / 20.0));
        std::mt19937 random (seed + 100);
        std::normal_distribution<float> gaussian;
        float peak = 0;
        for (auto& v : take.mic)
        {
            v += noise * gaussian (random);
            peak = std::max (peak, std::abs (v));
        }
        for (auto& v : take.mic)
            v *= 0.5f / peak;
        return take;
    }

    juce::String lineStarting (const juce::String& text, const juce::String& start)
    {
        for (const auto& line : juce::StringArray::fromLines (text))
            if (line.startsWith (start))
                return line;
        return {};
    }

    // The time the report gives after marker, in ms after the pickup
    // ("0.50 ms before the pickup" is -0.5); NaN when the words are not there.
    double timeAfter (const juce::String& line, const juce::String& marker)
    {
        if (! line.contains (marker))
            return std::nan ("");
        const auto rest = line.fromFirstOccurrenceOf (marker, false, false);
        const double value = rest.getDoubleValue();
        const auto words = rest.fromFirstOccurrenceOf (" ms ", false, false);
        if (words.startsWith ("after the pickup"))
            return value;
        if (words.startsWith ("before the pickup"))
            return -value;
        return std::nan ("");
    }

    // Where h starts in x: the shift (0 ... maxShift) at which they correlate best.
    int bestShift (const float* x, int n, const std::vector<float>& h, int maxShift)
    {
        int best = 0;
        double bestValue = -1.0;
        for (int shift = 0; shift <= maxShift; ++shift)
        {
            double sum = 0;
            for (size_t i = 0; i < h.size() && shift + (int) i < n; ++i)
                sum += (double) x[shift + (int) i] * h[i];
            if (std::abs (sum) > bestValue)
            {
                bestValue = std::abs (sum);
                best = shift;
            }
        }
        return best;
    }
}

// Every timing line of the report, on takes whose microphone lags (or leads) the
// pickup by a known delay through a response that starts at a known sample.
TEST (CaptureTool, EveryTimingLineOfTheReportIsTrue)
{
    enum Response { delayOnly, body, lateStrongest, program };
    struct Row
    {
        const char* what;
        Response response;
        double rate, delayMs, snrDb;
        bool minimumPhase;
    };
    const Row rows[] = {
        { "delay only, 1.40 ms", delayOnly, 48000.0, 1.40, 30.0, false },
        { "body, 1.40 ms", body, 48000.0, 1.40, 30.0, false },
        { "body, 1.40 ms, 20 dB SNR", body, 48000.0, 1.40, 20.0, false },
        { "a program's response, 1.40 ms", program, 48000.0, 1.40, 30.0, false },
        { "a direct arrival 2 ms before the strongest, 1.40 ms", lateStrongest, 48000.0, 1.40, 30.0, false },
        { "body, 37.4 samples at 44.1 kHz", body, 44100.0, 37.4 / 44.1, 30.0, false },
        { "body, 0.30 ms: less than the pre-roll", body, 48000.0, 0.30, 30.0, false },
        { "body, the microphone leads by 0.50 ms", body, 48000.0, -0.50, 30.0, false },
        { "a program's response, 12.70 ms at 96 kHz", program, 96000.0, 12.70, 30.0, false },
        { "body, 1.40 ms, minimum phase", body, 48000.0, 1.40, 30.0, true },
    };

    // Each take is a capture of 12 s: a few of them show the same under the sanitizers.
    const int rowCount = rowsToRun ((int) std::size (rows), 3);

    for (int r = 0; r < rowCount; ++r)
    {
        const auto& row = rows[r];
        SCOPED_TRACE (row.what);
        std::vector<float> response;
        switch (row.response)
        {
            case delayOnly:     response = { 1.0f }; break;
            case body:          response = factoryBody (1); break;
            case lateStrongest: response = lateBody (factoryBody (1), row.rate); break;
            // "Scandinavian 8": a program whose response has one clearly strongest
            // arrival (nearly half again the next), so where it lies is well defined.
            case program:       response = programResponse (39, row.rate); break;
        }
        ASSERT_FALSE (response.empty());
        const double onset = row.delayMs;
        const double strongestAt = row.delayMs + 1000.0 * strongest (response) / row.rate;

        TempFolder folder;
        const auto take = makeTake (response, row.delayMs * row.rate / 1000.0, row.snrDb, (unsigned) r + 1, row.rate);
        const auto input = folder.write ("take.wav", makeWav (2, row.rate, (int) take.pickup.size(), [&take] (int c, int i) {
                                             return c == 0 ? take.pickup[(size_t) i] : take.mic[(size_t) i];
                                         }));
        const auto output = folder.file ("body.wav");
        const auto run = runProgram (CORVANTIS_CAPTURE_TOOL, quoted (input) + " -o " + quoted (output) + (row.minimumPhase ? " --min-phase" : ""),
                                     folder);
        ASSERT_EQ (run.exitCode, 0) << run.err;

        // The delay: where the response starts, in ms and in samples of the take, and its strongest arrival.
        const auto delay = lineStarting (run.out, "Delay: ");
        const double reportedOnset = timeAfter (delay, "response starts ");
        EXPECT_NEAR (reportedOnset, onset, 0.15) << delay;
        const double samples = delay.fromFirstOccurrenceOf ("(", false, false).getDoubleValue();
        EXPECT_NEAR (samples, std::abs (onset) * row.rate / 1000.0, 0.15 * row.rate / 1000.0) << delay;
        EXPECT_TRUE (delay.contains ("samples at " + juce::String ((int) row.rate) + " Hz")) << delay;
        const double reportedStrongest = timeAfter (delay, "strongest arrival comes ");
        std::cout << "[ figure   ] " << row.what << ": starts " << juce::String (reportedOnset, 2) << " ms (true "
                  << juce::String (onset, 2) << "), strongest " << juce::String (reportedStrongest, 2) << " ms (true "
                  << juce::String (strongestAt, 2) << ")" << std::endl;
        EXPECT_NEAR (reportedStrongest, strongestAt, 0.05) << delay;

        // The impulse: the pre-roll, and where its strongest arrival lies in the file.
        const auto impulse = lineStarting (run.out, "Impulse: ");
        const auto written = readWavFile (output);
        ASSERT_GT (written.getNumSamples(), 0);
        const auto* w = written.getReadPointer (0);
        const int peak = (int) (std::max_element (w, w + written.getNumSamples(), [] (float a, float b) { return std::abs (a) < std::abs (b); }) - w);
        if (row.minimumPhase)
        {
            EXPECT_TRUE (impulse.contains ("minimum phase: it starts at its first sample")) << impulse;
            continue;
        }
        EXPECT_TRUE (impulse.contains ("1.00 ms (48 samples) of faded pre-roll, then the response from its onset")) << impulse;
        const double intoFile = impulse.fromFirstOccurrenceOf ("strongest arrival comes ", false, false).getDoubleValue();
        EXPECT_NEAR (intoFile, 1.0 + strongestAt - onset, 0.15) << impulse;
        EXPECT_NEAR (intoFile, peak / 48.0, 0.05) << impulse << ": the file's strongest sample is at " << peak;

        // At the take's own rate the written file holds the response itself: it
        // starts right after the pre-roll.
        if (row.rate == 48000.0)
        {
            EXPECT_NEAR (bestShift (w, written.getNumSamples(), response, 400), 48, 7) << impulse;
        }
    }
}
