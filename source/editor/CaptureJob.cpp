/*
 * Turns a stereo recording into an impulse on a background thread and hands the outcome to a
 * callback on the message thread. The constructor starts the thread, whose run calls the static
 * capture: it opens and checks the take, reads it whole, has BodyCapture estimate the impulse and
 * encodes that as WAV bytes. The progress callback works both ways, storing the fraction done and
 * returning false once the thread is asked to stop.
 */
#include "editor/CaptureJob.h"

#include "dsp/BodyCapture.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

namespace corvantis
{

CaptureJob::CaptureJob (const juce::File& f, Done d)
    : juce::Thread ("Brakmoor capture"), take (f), done (std::move (d))
{
    // Started last, once the members that run reads are all initialised.
    startThread();
}

CaptureJob::~CaptureJob()
{
    // Cleared before the wait, so an answer already queued for the message thread is dropped.
    // stopThread then raises the exit flag that the progress callback checks, and waits up to 10
    // seconds.
    alive->store (false);
    stopThread (10000);
}

bool CaptureJob::capture (const juce::File& file, juce::MemoryBlock& wav, juce::String& error,
                          const std::function<bool (double)>& progress, juce::String* report)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        error = "Choose a WAV or AIFF recording.";
        return false;
    }
    if (reader->numChannels != 2)
    {
        error = "The take must be stereo: the pickup on the left and the microphone on the right.";
        return false;
    }
    // The whole take is held in memory inside the host: 10 minutes at 48 kHz is about 230 MB.
    if (reader->lengthInSamples < 1 || reader->lengthInSamples > maximumSamples)
    {
        error = "Choose a take of at most 10 minutes (at 48 kHz; less at higher rates).";
        return false;
    }

    // The limit above keeps the length within an int: at most 28,800,000 samples, which is 5
    // minutes at 96 kHz.
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, true))
    {
        error = "Could not read the recording.";
        return false;
    }

    BodyCapture::Result result;
    if (! BodyCapture::estimate (audio.getReadPointer (0), audio.getReadPointer (1), audio.getNumSamples(),
                                 reader->sampleRate, {}, result, error, progress))
    {
        // A failure that left no message is taken as a stop requested through progress.
        if (error.isEmpty())
            error = "The capture was cancelled.";
        return false;
    }
    wav = BodyCapture::toWav (result.impulse);
    if (report != nullptr)
    {
        // As the command-line tool reports it: the delay, then how far each octave can be trusted.
        auto fromPickup = [] (double ms)
        { return juce::String (std::abs (ms), 2) + " ms " + (ms < 0 ? "before" : "after") + " the pickup"; };
        juce::String text;
        // The sign becomes a word: -1.5 ms reads "1.50 ms before the pickup".
        text << "Delay: the microphone's response starts " << fromPickup (result.onsetMs) << "; its strongest arrival comes "
             << fromPickup (result.strongestMs) << ".\n"
             << "Impulse: " << juce::String (result.lengthMs, 0) << " ms, written without that delay.\n"
             << "Coherence per octave band (1: the microphone follows the pickup):\n";
        for (const auto& band : result.bands (1.0, 62.5, 16000.0))
        {
            const auto hz = band.centreHz >= 1000.0 ? juce::String (band.centreHz / 1000.0, 0) + " kHz"
                                                    : juce::String (juce::roundToInt (band.centreHz)) + " Hz";
            // Both limits are inclusive: 0.8 is trusted, 0.5 is rough.
            const auto verdict = band.coherence >= 0.8f ? "trusted" : band.coherence >= 0.5f ? "rough" : "not trusted";
            text << "   " << hz << "  " << juce::String (band.coherence, 2) << "  " << verdict << "\n";
        }
        *report = text;
    }
    return true;
}

void CaptureJob::run()
{
    juce::MemoryBlock wav;
    juce::String error, report;
    const bool ok = capture (take, wav, error, [this] (double fraction)
    {
        progress = fraction;
        return ! threadShouldExit();
    }, &report);
    if (threadShouldExit())
        return;
    // The lambda holds its own copies and not this, so it can run after the job is gone.
    juce::MessageManager::callAsync ([alive = alive, done = done, ok, wav = std::move (wav), text = ok ? report : error] {
        if (alive->load() && done)
            done (ok, wav, text);
    });
}

} // namespace corvantis
