/*
 * Finds the factory program that sounds closest to a reference recording, then fits equalizer
 * settings and an output level that bring it closer still. After checking both recordings, run
 * renders the DI through each program on worker threads and ranks the renders by their band levels
 * against the reference's. The winner's spectrum feeds the equalizer fit, and the fitted values
 * are rendered once more, so that the reported distances come from real output. The caller's
 * result is written only on success; apply then sends its values to a processor.
 */
#include "processor/ReferenceMatch.h"
#include "processor/EqualizerFit.h"
#include "processor/ReferenceSpectra.h"

#include "dsp/Biquad.h"
#include "processor/FactoryPrograms.h"
#include "processor/Processor.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>

namespace corvantis
{

namespace
{
    using namespace matching;

    constexpr float clipLevel = 0.999f;
    // Three samples in a row must reach the level, so a single peak that just touches full scale
    // does not count as clipping.
    constexpr int clipRun = 3;
    // Also the block size given to prepareToPlay, so no block passed to processBlock may be
    // longer.
    constexpr int renderBlock = 1024;

    using Values = std::vector<std::pair<juce::String, float>>;

    // Thrown by render to leave its loop from inside. Each caller catches it: a worker must do so
    // within its own lambda, because an exception that leaves a std::thread ends the whole
    // program.
    struct Cancelled
    {
    };

    // Without a flag a run cannot be cancelled. The flag is polled from the worker threads as well
    // as from run's own thread.
    bool cancelled (const ReferenceMatch::Settings& s) { return s.cancel != nullptr && s.cancel->load(); }

    // --- The recordings' checks -------------------------------------------------

    // First sample of a run of full-scale samples on any channel, or -1.
    int firstClip (const juce::AudioBuffer<float>& audio)
    {
        int first = -1;
        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            const float* x = audio.getReadPointer (c);
            for (int i = 0, run = 0; i < audio.getNumSamples(); ++i)
            {
                run = std::abs (x[i]) >= clipLevel ? run + 1 : 0;
                // At i the run's first sample lies clipRun - 1 back: full-scale samples 10, 11 and
                // 12 are noticed at i = 12 and give 10. A later channel replaces the result only
                // with an earlier position.
                if (run >= clipRun && (first < 0 || i - clipRun + 1 < first))
                {
                    first = i - clipRun + 1;
                    break;
                }
            }
        }
        return first;
    }

    // Seconds of 100 ms frames that are sound: above -60 dBFS and within 40 dB of
    // the loudest frame. Negative when the whole recording is below -70 dBFS.
    double soundSeconds (const ReferenceMatch::Recording& r)
    {
        const int frame = std::max (1, (int) (0.1 * r.sampleRate));
        std::vector<double> levels;
        double total = 0;
        for (int start = 0; start < r.audio.getNumSamples(); start += frame)
        {
            const int n = std::min (frame, r.audio.getNumSamples() - start);
            double sum = 0;
            for (int c = 0; c < r.audio.getNumChannels(); ++c)
                for (int i = 0; i < n; ++i)
                    sum += (double) r.audio.getSample (c, start + i) * r.audio.getSample (c, start + i);
            total += sum;
            // Mean power over the frame and its channels, not amplitude, so the limits below are
            // power ratios: 1.0e-6 is -60 dB and 1.0e-4 is 40 dB under the loudest. Dividing by n
            // keeps a short last frame comparable with the others.
            levels.push_back (sum / (n * r.audio.getNumChannels()));
        }
        const double meanPower = total / std::max (1, r.audio.getNumSamples() * r.audio.getNumChannels());
        if (levels.empty() || meanPower < 1.0e-7)
            return -1.0;
        const double loudest = *std::max_element (levels.begin(), levels.end());
        int count = 0;
        for (double l : levels)
            count += l > 1.0e-6 && l > loudest * 1.0e-4 ? 1 : 0;
        return count * frame / r.sampleRate;
    }

    bool checkRecording (const ReferenceMatch::Recording& r, const juce::String& what, const juce::String& clipAdvice,
                         juce::String& error)
    {
        // The rate test is written as a negated range so that a NaN rate fails it too. Passing it
        // also guarantees the later checks at least one channel and one sample.
        if (r.audio.getNumChannels() < 1 || r.audio.getNumSamples() < 1 || ! (r.sampleRate >= 8000.0 && r.sampleRate <= 384000.0))
        {
            error = "The " + what + " must be a recording of 8 to 384 kHz.";
            return false;
        }
        // Must come before the clip and level checks: an infinite sample would count as full
        // scale, and a NaN would spoil the power sums.
        for (int c = 0; c < r.audio.getNumChannels(); ++c)
            for (int i = 0; i < r.audio.getNumSamples(); ++i)
                if (! std::isfinite (r.audio.getSample (c, i)))
                {
                    error = "The " + what + " holds invalid samples.";
                    return false;
                }
        if (const int clip = firstClip (r.audio); clip >= 0)
        {
            error = "The " + what + " clips at " + juce::String (clip / r.sampleRate, 2) + " s; " + clipAdvice;
            return false;
        }
        const double sound = soundSeconds (r);
        if (sound < 0.0)
        {
            error = "The " + what + " is silent.";
            return false;
        }
        if (sound < 1.0)
        {
            error = "The " + what + " holds only " + juce::String (sound, 1) + " s of sound; give at least 1 s.";
            return false;
        }
        return true;
    }

    // --- Rendering --------------------------------------------------------------

    // Every parameter's value in program p: its default unless the program sets it.
    Values programValues (const juce::AudioProcessor& processor, int program)
    {
        // Starting from the defaults makes the list complete, so applying it leaves nothing over
        // from a program the same processor rendered before.
        const auto targets = FactoryPrograms::targets (program);
        Values all;
        for (auto* parameter : processor.getParameters())
            if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            {
                // Values are kept in the parameter's own units, like the program's targets;
                // applyValues converts them back to 0 to 1.
                float value = p->convertFrom0to1 (p->getDefaultValue());
                for (const auto& t : targets)
                    if (p->getParameterID() == t.id)
                        value = t.value;
                all.emplace_back (p->getParameterID(), value);
            }
        return all;
    }

    void applyValues (const Values& values, juce::AudioProcessor& processor)
    {
        // Parameters that the list does not name keep their value, and names without a parameter
        // are ignored. Writing only what differs spares listeners and the host needless
        // notifications.
        for (auto* parameter : processor.getParameters())
            if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                for (const auto& [id, value] : values)
                    if (id == p->getParameterID())
                        if (const float normalised = p->convertTo0to1 (value); p->getValue() != normalised)
                            p->setValueNotifyingHost (normalised);
    }

    // The DI through the processor with these values, as an offline render does,
    // the reported latency removed.
    ReferenceMatch::Recording render (BrakmoorProcessor& processor, const Values& values, const ReferenceMatch::Recording& di,
                                      int length, const ReferenceMatch::Settings& settings)
    {
        // A DI of more than two channels is cut to its first two; a mono one gets a mono input
        // bus, with the output stereo in either case.
        const int inChannels = std::min (2, di.audio.getNumChannels());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inChannels));
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);

        // The values go in before prepareToPlay, so the processor is prepared with the settings it
        // will render, and the latency is read only after that.
        applyValues (values, processor);

        processor.setNonRealtime (true);
        processor.setRateAndBufferSizeDetails (di.sampleRate, renderBlock);
        processor.prepareToPlay (di.sampleRate, renderBlock);
        const int latency = processor.getLatencySamples();

        ReferenceMatch::Recording out;
        out.sampleRate = di.sampleRate;
        out.audio.setSize (2, length);
        out.audio.clear();
        juce::AudioBuffer<float> block (2, renderBlock);
        juce::MidiBuffer midi;
        // Runs latency samples past the end to collect the delayed output. With length 2000 and
        // latency 100 the blocks are 1024, 1024 and 52 samples; the second takes 976 from the DI
        // and the rest is silence.
        for (int pos = 0; pos < length + latency; pos += renderBlock)
        {
            if (cancelled (settings))
                throw Cancelled {};
            const int n = std::min (renderBlock, length + latency - pos);
            block.setSize (2, n, false, false, true);
            // The processor works in place, so the block still holds the previous output. Clearing
            // it also silences the second channel for a mono DI and everything after the DI's end.
            block.clear();
            for (int c = 0; c < inChannels; ++c)
                if (pos < length)
                    block.copyFrom (c, 0, di.audio, c, pos, std::min (n, length - pos));
            processor.processBlock (block, midi);
            // Output sample pos + i belongs to input sample pos + i - latency; the first latency
            // samples fall below 0 and are dropped.
            for (int i = 0; i < n; ++i)
                if (const int at = pos + i - latency; at >= 0 && at < length)
                    for (int c = 0; c < 2; ++c)
                        out.audio.setSample (c, at, block.getSample (c, i));
        }
        processor.releaseResources();
        return out;
    }

    Values matchedValues (Values program, const EqControls& controls, const Fit& fit, double outputDb)
    {
        const auto set = [&program] (const juce::String& id, float value) {
            for (auto& [name, v] : program)
                if (name == id)
                    v = value;
        };
        set ("eqOn", 1.0f);
        set ("notchOn", fit.notch ? 1.0f : 0.0f);
        // The notch's controls come last in the order of ids, from notchFreq on. Without a notch
        // in the fit they keep the program's values.
        for (int c = 0; c < numControls; ++c)
            if (fit.notch || c < notchFreq)
                set (EqControls::ids[c], controls.stepped (c, fit.x[c]));
        // On top of the program's own output, which levels it to the dry signal.
        double programOutput = 0.0;
        for (const auto& [name, v] : program)
            if (name == "output")
                programOutput = v;
        // Rounded to steps of 0.1 dB: a program output of 2.0 and a change of -3.14 give -1.14,
        // set as -1.1.
        set ("output", (float) juce::jlimit (-24.0, 24.0, std::round ((programOutput + outputDb) * 10.0) / 10.0));
        return program;
    }
}

double ReferenceMatch::bandHz (int band)
{
    // Twelve bands to the octave around 1 kHz: centreBand + 12 is 2 kHz and centreBand - 12 is 500
    // Hz.
    return 1000.0 * std::pow (2.0, (band - centreBand) / 12.0);
}

std::vector<double> ReferenceMatch::bandLevels (const Recording& recording)
{
    return levelsOf (welch (recording), recording.sampleRate);
}

void ReferenceMatch::apply (const Result& result, juce::AudioProcessor& processor)
{
    applyValues (result.values, processor);
}

bool ReferenceMatch::run (const Recording& di, const Recording& reference, const Settings& settings, Result& result,
                          juce::String& error)
{
    if (! checkRecording (di, "DI", "record it again with less gain.", error)
        || ! checkRecording (reference, "reference", "use a recording that does not clip.", error))
        return false;

    const auto referencePsd = welch (reference);
    const auto referenceLevels = levelsOf (referencePsd, reference.sampleRate);
    if (! guitarLike (referencePsd, referenceLevels, reference.sampleRate))
    {
        error = "The reference has too little guitar-like energy: a guitar recording has most of its power "
                "from 70 Hz to 6 kHz, spread over several octaves.";
        return false;
    }

    const int length = std::min (di.audio.getNumSamples(), (int) (settings.maxSeconds * di.sampleRate));
    Recording analysed;
    analysed.sampleRate = di.sampleRate;
    analysed.audio.setSize (di.audio.getNumChannels(), length);
    for (int c = 0; c < di.audio.getNumChannels(); ++c)
        analysed.audio.copyFrom (c, 0, di.audio, c, 0, length);
    const auto range = commonRange (levelsOf (welch (analysed), di.sampleRate), referenceLevels);
    // 48 bands at twelve to the octave are the four octaves the message names.
    if (range.size() < 48)
    {
        error = "The DI and the reference have energy in common over less than four octaves around 1 kHz; "
                "they cannot be compared.";
        return false;
    }

    const auto report = [&settings] (double fraction) {
        if (settings.progress)
            settings.progress (fraction);
    };

    // Every program's render of the DI, on worker threads with a processor each.
    const int programs = FactoryPrograms::numPrograms;
    // hardware_concurrency may return 0 when the count is unknown; the limit then gives one
    // thread, and a machine with 16 gets 8.
    const int threads = juce::jlimit (1, 8, settings.threads > 0 ? settings.threads : (int) std::thread::hardware_concurrency());
    std::vector<std::unique_ptr<BrakmoorProcessor>> processors;
    for (int t = 0; t < threads; ++t)
        processors.push_back (std::make_unique<BrakmoorProcessor>());

    std::vector<Psd> spectra ((size_t) programs);
    std::atomic<int> next { 0 }, done { 0 };
    std::atomic<bool> stopped { false };
    juce::WaitableEvent finished;
    std::vector<std::thread> workers;
    // t is captured by value because the loop changes it while workers start; it picks the
    // processor that this worker alone uses.
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&, t] {
            try
            {
                // next hands out each program once, and spectra already has its full size, so each
                // worker writes its own element without a lock.
                for (int p = next++; p < programs && ! stopped; p = next++)
                {
                    spectra[(size_t) p] = welch (render (*processors[(size_t) t], programValues (*processors[(size_t) t], p),
                                                         analysed, length, settings));
                    ++done;
                    finished.signal();
                }
            }
            catch (const Cancelled&)
            {
                stopped = true;
            }
            finished.signal();
        });
    while (done.load() < programs && ! stopped.load())
    {
        // Signals of several workers can merge into one, so the loop trusts the counters, not the
        // number of wake-ups. Progress is reported from this thread only, never from a worker.
        finished.wait (50);
        report (0.9 * done.load() / programs);
    }
    // Joining also on cancellation is essential: the workers use locals of this function by
    // reference.
    for (auto& w : workers)
        w.join();
    if (stopped || cancelled (settings))
    {
        error = "Cancelled.";
        return false;
    }

    Result r;
    for (int p = 0; p < programs; ++p)
        r.programs.push_back ({ p, FactoryPrograms::name (p), rms (aligned (levelsOf (spectra[(size_t) p], di.sampleRate), referenceLevels, range)) });
    // A stable sort leaves programs of equal distance in program order, so the winner does not
    // depend on which thread finished first.
    std::stable_sort (r.programs.begin(), r.programs.end(), [] (const Ranked& a, const Ranked& b) { return a.distanceDb < b.distanceDb; });
    r.program = r.programs.front().program;

    // The equalizer that brings the program's render closest to the reference.
    std::vector<double> target (referenceLevels.begin() + range.low, referenceLevels.begin() + range.high + 1);
    // Any of the processors would do here, as they are all built alike.
    const EqControls controls (*processors[0]);
    const EqModel model (controls, spectra[(size_t) r.program], di.sampleRate, range);
    const auto fit = fitEqualizer (model, target);
    report (0.95);

    // The output keeps the program's loudness over the range compared.
    const auto before = model.levelsDb (nullptr, false), after = model.levelsDb (fit.x, fit.notch);
    double meanGain = 0;
    for (size_t b = 0; b < before.size(); ++b)
        meanGain += (after[b] - before[b]) / (double) before.size();
    // The mean change is undone at the output: if the equalizer raises half of the bands by 6 dB
    // and leaves the others, the mean is 3 dB and the output goes down by 3 dB.
    r.values = matchedValues (programValues (*processors[0], r.program), controls, fit, -meanGain);
    r.notchUsed = fit.notch;

    // What the matched settings really render.
    std::vector<double> matched;
    try
    {
        matched = bandLevels (render (*processors[0], r.values, analysed, length, settings));
    }
    catch (const Cancelled&)
    {
        error = "Cancelled.";
        return false;
    }
    const auto left = aligned (matched, referenceLevels, range);
    r.residualDb = rms (left);
    r.lowHz = bandEdge (range.low, -1.0);
    r.highHz = bandEdge (range.high, 1.0);

    // Third-octave bands from 100 Hz to 10 kHz: centred on every fourth band.
    r.largestBandDb = largestThirdOctave (matched, referenceLevels, [&range] (int band) {
        // Forty bands either side of 1 kHz reach from about 99 Hz to 10.1 kHz. The remainder test
        // also holds below the centre, where the difference is negative: -40 % 4 is 0, -38 % 4 is
        // -2.
        return band >= std::max (range.low, centreBand - 40) && band <= std::min (range.high, centreBand + 40)
               && (band - centreBand) % 4 == 0;
    });

    report (1.0);
    result = std::move (r);
    return true;
}

} // namespace corvantis
