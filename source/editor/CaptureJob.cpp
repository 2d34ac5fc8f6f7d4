/*
 * Runs one capture on a background thread: the take is read whole, its left and right channels go
 * to the estimator, and the resulting impulse is returned as WAV bytes. The constructor starts the
 * thread and the destructor stops it. A shared flag decides on the message thread whether the
 * answer is still delivered.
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
    startThread();
}

CaptureJob::~CaptureJob()
{
    // The flag is cleared before the wait, so an answer already queued on the message thread finds
    // it false and does not call back.
    alive->store (false);
    stopThread (10000);
}

bool CaptureJob::capture (const juce::File& file, juce::MemoryBlock& wav, juce::String& error,
                          const std::function<bool (double)>& progress)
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
        // The estimator can stop without a message, as when progress returns false; the caller
        // still gets a text.
        if (error.isEmpty())
            error = "The capture was cancelled.";
        return false;
    }
    wav = BodyCapture::toWav (result.impulse);
    return true;
}

void CaptureJob::run()
{
    juce::MemoryBlock wav;
    juce::String error;
    const bool ok = capture (take, wav, error, [this] (double) { return ! threadShouldExit(); });
    if (threadShouldExit())
        return;
    // The call owns copies of the flag, the callback and the results, so it does not touch the
    // job, which may be gone by then.
    juce::MessageManager::callAsync ([alive = alive, done = done, ok, wav = std::move (wav), error] {
        if (alive->load() && done)
            done (ok, wav, error);
    });
}

} // namespace corvantis
