/*
 * Loads two recordings on a background thread, runs the match on them and posts the answer to the
 * message thread. The thread shares only the atomics progress and cancel with its owner while it
 * works. The shared flag alive outlives the job, so that a posted answer can tell whether the job
 * still exists.
 */
#include "editor/MatchJob.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

namespace corvantis
{

MatchJob::MatchJob (const juce::File& d, const juce::File& r, Done callback)
    : juce::Thread ("Brakmoor match"), di (d), reference (r), done (std::move (callback))
{
    // run may begin before this constructor returns, so the start comes last, when all members are
    // ready.
    startThread();
}

MatchJob::~MatchJob()
{
    // Clearing alive first silences an answer that is already queued. The cancel flag then ends
    // the match early, and stopThread waits up to 20 seconds for run to return.
    alive->store (false);
    cancel = true;
    stopThread (20000);
}

bool MatchJob::read (const juce::File& file, const juce::String& what, ReferenceMatch::Recording& out, juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        error = "Choose a WAV or AIFF recording for the " + what + ".";
        return false;
    }
    // Ten minutes at 48 kHz is as much as the window holds in memory inside a host.
    constexpr juce::int64 maximumSamples = 48000 * 600;
    // The limit counts samples, not time: 28,800,000 of them last 10 minutes at 48 kHz but 5 at 96
    // kHz. It also keeps the casts to int below in range.
    if (reader->lengthInSamples < 1 || reader->lengthInSamples > maximumSamples || reader->numChannels < 1)
    {
        error = "The " + what + " must be a recording of at most 10 minutes (at 48 kHz; less at higher rates).";
        return false;
    }
    out.sampleRate = reader->sampleRate;
    out.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&out.audio, 0, out.audio.getNumSamples(), 0, true, true))
    {
        error = "Could not read the " + what + ".";
        return false;
    }
    return true;
}

void MatchJob::run()
{
    ReferenceMatch::Recording d, r;
    ReferenceMatch::Result result;
    juce::String error;
    // The first failure stops the chain, so error keeps the message of the recording that failed.
    bool ok = read (di, "DI", d, error) && read (reference, "reference", r, error);
    if (ok)
    {
        ReferenceMatch::Settings settings;
        // Leave a core to the host's audio.
        settings.threads = juce::jmax (1, juce::SystemStats::getNumCpus() - 1);
        settings.progress = [this] (double fraction) { progress = fraction; };
        settings.cancel = &cancel;
        ok = ReferenceMatch::run (d, r, settings, result, error);
    }
    if (threadShouldExit() || cancel.load())
        return;
    // The lambda copies alive and the callback rather than this, since the job may be gone when it
    // runs.
    juce::MessageManager::callAsync ([alive = alive, callback = done, ok, result = std::move (result), error] {
        if (alive->load() && callback)
            callback (ok, result, error);
    });
}

} // namespace corvantis
