#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace corvantis
{

// A small panel over the page for a job that runs in the background (a capture,
// a match): its title, a progress bar and Cancel while it runs, then what it
// found (or why it failed) and Close.
class JobPanel : public juce::Component
{
public:
    JobPanel();

    // Shows the panel for a running job; cancel is what Cancel does.
    void start (const juce::String& title, std::function<void()> cancel);
    // Progress, 0 ... 1, from the message thread.
    void setProgress (double fraction) { progress = juce::jlimit (0.0, 1.0, fraction); }
    // The job ended: what it found, or its error, under a title that says it is done.
    void finish (bool ok, const juce::String& newTitle, const juce::String& text);

    bool isRunning() const noexcept { return running; }
    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getText() const noexcept { return resultText; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    juce::TextButton actionButton { "Cancel" };

private:
    juce::String title, resultText;
    bool running = false, failed = false;
    double progress = 0.0;
    juce::ProgressBar bar { progress };
    std::function<void()> onCancel;
};

} // namespace corvantis
