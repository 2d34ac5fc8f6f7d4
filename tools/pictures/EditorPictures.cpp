// corvantis-editor-pictures: renders every page and state of the editor, and its
// menu, at 100 % and 125 %, and the pages at 75 %, 150 % and 200 % (the window
// resized, as its corner does), into a folder, and with a reference folder compares
// each picture pixel by pixel with the one of the same name there. Needs a display (run
// it under tests/run-under-xvfb.sh). Exit status: 0 when every picture matches (or
// none was compared), 1 when one differs, 2 on a usage error.

#include "DemoPerformance.h"
#include "editor/Editor.h"
#include "processor/Processor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace corvantis
{
namespace
{
    // Walks a table of editor states and saves pictures of each one. For every row runAll builds a
    // new processor and editor, lets the row's setup bring them into the state, and then has
    // render draw the editor off screen or shootMenu open its menu in a real window. Both hand
    // their images to one Pictures object, whose counts decide the exit status. Everything happens
    // on the message thread, so posted clicks and background results arrive only while the helper
    // run pumps the message loop. Test sounds come from fixed seeds, so they are the same on every
    // run.
    const char* const usage = "usage: corvantis-editor-pictures FOLDER [REFERENCE-FOLDER]\n";

    struct Outcome
    {
        // differing also counts pictures that could not be written or have no usable reference, so
        // it can rise even when nothing is compared.
        int pictures = 0, differing = 0;
    };

    struct Pictures
    {
        // A default File as reference means that pictures are saved without being compared.
        juce::File folder, reference;
        Outcome outcome;

        void save (const juce::Image& image, const juce::String& name)
        {
            auto file = folder.getChildFile (name + ".png");
            // FileOutputStream appends to a file that exists, so without this the old picture
            // would stay at the front and be the one read back.
            file.deleteFile();
            {
                // The inner block closes the stream, so the file is complete before compare opens
                // it.
                juce::FileOutputStream stream (file);
                if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
                {
                    std::fprintf (stderr, "could not write %s\n", file.getFullPathName().toRawUTF8());
                    // A failed write makes the exit status non-zero but is left out of the number
                    // of pictures.
                    ++outcome.differing;
                    return;
                }
            }
            ++outcome.pictures;
            if (reference != juce::File())
                compare (file, name);
        }

        // Both pictures are read from disk, the new one included, so both have been through PNG
        // before their pixels are compared.
        void compare (const juce::File& file, const juce::String& name)
        {
            const auto before = juce::ImageFileFormat::loadFrom (reference.getChildFile (name + ".png"));
            const auto now = juce::ImageFileFormat::loadFrom (file);
            // A missing or unreadable reference loads as an invalid image. Equal bounds are needed
            // below, where one pair of coordinates reads both images.
            if (! before.isValid() || before.getBounds() != now.getBounds())
            {
                std::printf ("%s: no reference of its size\n", name.toRawUTF8());
                ++outcome.differing;
                return;
            }
            int count = 0, worst = 0;
            // Grows into the box around all differing pixels: (3, 5) and (10, 7) give x 3, y 5,
            // width 8, height 3.
            juce::Rectangle<int> where;
            for (int y = 0; y < now.getHeight(); ++y)
                for (int x = 0; x < now.getWidth(); ++x)
                {
                    const auto a = before.getPixelAt (x, y), b = now.getPixelAt (x, y);
                    if (a.getARGB() == b.getARGB())
                        continue;
                    ++count;
                    // The largest difference in any single channel so far: (10, 20, 30, 255)
                    // against (10, 26, 27, 255) gives 6.
                    worst = std::max ({ worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                        std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
                    where = where.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : where.getUnion ({ x, y, 1, 1 });
                }
            if (count > 0)
            {
                // Counts once for the picture, however many of its pixels differ.
                ++outcome.differing;
                std::printf ("%s: %d pixels differ, by up to %d, within %s\n", name.toRawUTF8(), count, worst,
                             where.toString().toRawUTF8());
            }
        }
    };

    // The window at a size, as the user would see it: the editor resized, drawn at its own pixels.
    juce::Image render (BrakmoorEditor& editor, int percent)
    {
        // Has to come before the image is made, since the image takes its size from the rescaled
        // editor. The scale stays set afterwards, so each call gives its own.
        editor.setUserScale ((float) percent / 100.0f);
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        // Paints the children as well and needs no window on the screen.
        editor.paintEntireComponent (g, false);
        return image;
    }

    // Three digits keep the files in order of size: 75 gives "-075" and 125 gives "-125".
    juce::String sizeSuffix (int percent) { return "-" + juce::String (percent).paddedLeft ('0', 3); }

    // Blocks for about ms milliseconds while messages, timers and asynchronous callbacks are
    // handled.
    void run (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // Depth first: each child is tested before its own children, and the first match wins. The
    // parent itself is not tested, and nullptr means that nothing has the name.
    juce::Component* findNamed (juce::Component& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getName() == name)
                return child;
            if (auto* found = findNamed (*child, name))
                return found;
        }
        return nullptr;
    }

    // The same walk as findNamed, but it goes by the text on the button instead of the component's
    // name.
    juce::Button* findButton (juce::Component& parent, const juce::String& text)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
                return button;
            if (auto* found = findButton (*child, text))
                return found;
        }
        return nullptr;
    }

    // triggerClick only posts the click; the run after it delivers it. If no button has the text
    // nothing is clicked and no error is raised, so a changed label shows up only in the picture.
    void clickButton (juce::Component& parent, const juce::String& text)
    {
        if (auto* button = findButton (parent, text))
            button->triggerClick();
        run (20);
    }

    // A decaying noise burst of 100 ms: a body impulse of the pictures' own.
    std::vector<float> noiseBurst (juce::int64 seed)
    {
        juce::Random random (seed);
        std::vector<float> out (4800);
        // The envelope falls from 1 to about 0.08 halfway (e to the -2.5) and to about 0.007 at
        // the end.
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = (random.nextFloat() * 2.0f - 1.0f) * std::exp (-5.0f * (float) i / 4800.0f);
        return out;
    }

    // Writes 24-bit audio at 48 kHz, one file channel for each buffer channel. False means that
    // the writer could not be made or the samples could not be written.
    bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
    {
        file.deleteFile();
        juce::WavAudioFormat wav;
        // The writer is destroyed on return, which completes the header and closes the file, so
        // callers can read it straight away.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, (unsigned) audio.getNumChannels(), 24, {}, 0));
        return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    // A spike followed by a weaker, inverted one 40 samples (about 0.8 ms) later, in a file of 10
    // ms.
    bool writeImpulse (const juce::File& file)
    {
        juce::AudioBuffer<float> b (1, 480);
        // A new AudioBuffer holds undefined samples, and only two of them are set below.
        b.clear();
        b.setSample (0, 0, 1.0f);
        b.setSample (0, 40, -0.4f);
        return writeWav (file, b);
    }

    // Guitar B a quarter of A, inverted and 0.5 ms late, under noise of its own: the
    // alignment finds it but is not sure, and asks.
    void askAboutAlignment (BrakmoorProcessor& p)
    {
        // Different seeds give unrelated bursts: the first is shared by both guitars, the second
        // is heard in B alone.
        const auto one = noiseBurst (1), two = noiseBurst (2);
        juce::AudioBuffer<float> a (1, 4800), b (1, 4800);
        for (int i = 0; i < 4800; ++i)
        {
            a.setSample (0, i, one[(size_t) i]);
            // 24 samples are 0.5 ms at 48 kHz. Before that the delayed copy has not begun, and the
            // index would be negative.
            b.setSample (0, i, (i >= 24 ? -0.25f * one[(size_t) (i - 24)] : 0.0f) + two[(size_t) i]);
        }
        const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
        const auto fileA = temp.getChildFile ("Pictures body A.wav"), fileB = temp.getChildFile ("Pictures body B.wav");
        juce::String error;
        // Both files are written before either is imported, into slot 0 for A and slot 1 for B. A
        // failure at any point skips the alignment.
        if (writeWav (fileA, a) && writeWav (fileB, b) && p.importIR (fileA, error, 0) && p.importIR (fileB, error, 1))
        {
            p.setParam (p.typedParameters().dualGuitars, 1.0f);
            p.requestAlignment();
            // Waits up to about 3 seconds for state 3. If that never comes, the picture shows
            // whatever state was reached.
            for (int i = 0; i < 600 && p.getAlignState() != 3; ++i)
                run (5);
        }
        fileA.deleteFile();
        fileB.deleteFile();
    }

    // A take of 10.5 s, the pickup left and a microphone 1.4 ms later right, captured into guitar A.
    void captureIntoA (BrakmoorEditor& e)
    {
        const int n = 504000;
        juce::Random random (7);
        std::vector<float> pickup ((size_t) n);
        for (auto& x : pickup)
            x = 0.5f * (random.nextFloat() * 2.0f - 1.0f);
        juce::AudioBuffer<float> take (2, n);
        for (int i = 0; i < n; ++i)
        {
            // Reads before the start of the take give silence, so the delays below cannot index
            // below zero.
            auto at = [&pickup] (int k) { return k >= 0 ? pickup[(size_t) k] : 0.0f; };
            take.setSample (0, i, pickup[(size_t) i]);
            // The microphone hears the pickup after 67 samples (1.4 ms), again inverted after 90
            // and once more after 160, with noise of at most 0.001 on top.
            take.setSample (1, i, 0.6f * at (i - 67) - 0.3f * at (i - 90) + 0.15f * at (i - 160) + 0.002f * (random.nextFloat() - 0.5f));
        }
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Pictures take.wav");
        if (writeWav (file, take))
        {
            // Stands in for the user's choice in a file dialog; the 4 has to agree with the number
            // the editor uses for this purpose.
            e.chooserResult (4, file);
            // Gives the capture up to about 12 seconds. The file is deleted only after this wait,
            // as the capture may still be reading it.
            for (int i = 0; i < 600 && e.isCapturing(); ++i)
                run (20);
        }
        file.deleteFile();
    }

    // "Match a reference recording...": two seconds of the demo's DI against another
    // performance of it, the result loaded and summed up in the job's panel.
    void matchDemo (BrakmoorEditor& e)
    {
        const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
        const auto di = temp.getChildFile ("Pictures DI.wav"), reference = temp.getChildFile ("Pictures reference.wav");
        auto take = [] (int variation)
        {
            auto audio = DemoPerformance::render (48000.0, variation);
            // Keeps the first channel and the first 96000 samples, 2 seconds at 48 kHz. Without
            // the true, the old content would not be kept.
            audio.setSize (1, 96000, true);
            return audio;
        };
        if (writeWav (di, take (0)) && writeWav (reference, take (1)))
        {
            // The DI is handed over first and the reference second, as two separate choices.
            e.chooserResult (6, di);
            e.chooserResult (7, reference);
            // Up to about a minute. The loop ends at once if no match is running by now, so the
            // job has to be under way when the second choice returns.
            for (int i = 0; i < 3000 && e.isMatching(); ++i)
                run (20);
        }
        di.deleteFile();
        reference.deleteFile();
    }

    // Gives nullptr both when nothing has this name and when the component that has it is of
    // another type.
    BrakmoorEQDisplay* findDisplay (juce::Component& parent)
    {
        return dynamic_cast<BrakmoorEQDisplay*> (findNamed (parent, "Equalizer response"));
    }

    struct State
    {
        // The stem of the file names, so it has to be unique: save deletes an older picture of the
        // same name.
        const char* name;
        // Runs once, on a processor and editor made for this row alone, before its pictures are
        // taken.
        std::function<void (BrakmoorProcessor&, BrakmoorEditor&)> setup;
        // Pictures the menu instead of the editor; allSizes is then not looked at.
        bool menu = false;
        bool allSizes = false;   // also at 75 %, 150 % and 200 %
    };

    // Each setup holds its own copies of the helpers and of the impulse's path, so the table does
    // not depend on this function's locals. The impulse file itself is read only when a setup
    // runs, and must still exist then.
    std::vector<State> states (const juce::File& impulse)
    {
        using P = BrakmoorParameters;
        // Takes a pointer to a member of the parameters, so one helper sets any of them: set (p,
        // &P::dualGuitars, 1) becomes p.setParam (p.typedParameters().dualGuitars, 1).
        auto set = [] (BrakmoorProcessor& p, auto P::* handle, float v) { p.setParam (p.typedParameters().*handle, v); };
        // The result and the error text are dropped, so a failed import can be noticed only in the
        // picture.
        auto import = [impulse] (BrakmoorProcessor& p, int slot) { juce::String e; p.importIR (impulse, e, slot); };
        // Returns a setup function for band b. The page is selected first, then the display's own
        // callback is called as if the band had been picked there.
        auto band = [] (int b) { return [b] (BrakmoorProcessor&, BrakmoorEditor& e) {
            e.selectPage (2);
            if (auto* display = findDisplay (e))
                display->onBandSelected (b);
        }; };
        // The two flags that end a row are menu and allSizes, in that order; a row without them
        // gets the editor at 100 % and 125 %.
        return {
            { "guitar-single", [] (auto&, auto&) {}, false, true },
            { "guitar-dual", [=] (auto& p, auto&) { set (p, &P::dualGuitars, 1); }, false, true },
            { "guitar-custom-a", [=] (auto& p, auto&) { import (p, 0); } },
            { "guitar-dual-custom-b", [=] (auto& p, auto&) { set (p, &P::dualGuitars, 1); import (p, 1); } },
            { "guitar-alignment", [=] (auto& p, auto& e) {
                  set (p, &P::dualGuitars, 1);
                  set (p, &P::customA, 1);
                  // Called by hand because no messages are pumped here: the editor's timer work is
                  // done with the new parameters before the menu choice arrives.
                  e.timerCallback();
                  e.menuResult (7); } },
            { "guitar-alignment-automatic", [=] (auto& p, auto& e) {
                  set (p, &P::dualGuitars, 1);
                  e.timerCallback();
                  clickButton (e, "A / B alignment"); }, false, true },
            { "guitar-alignment-asking", [=] (auto& p, auto& e) {
                  askAboutAlignment (p);
                  e.timerCallback();
                  e.menuResult (7); } },
            { "guitar-capture-result", [=] (auto&, auto& e) { captureIntoA (e); } },
            { "guitar-match-result", [=] (auto&, auto& e) { matchDemo (e); } },
            { "guitar-bypassed", [=] (auto& p, auto&) { set (p, &P::bypass, 1); set (p, &P::guitarA, 4); } },
            { "guitar-mirrored", [=] (auto& p, auto&) {
                  set (p, &P::dualGuitars, 1);
                  set (p, &P::guitarA, 2);
                  set (p, &P::guitarB, 6); } },
            { "pedals", [] (auto&, auto& e) { e.selectPage (1); }, false, true },
            { "pedals-on-gr", [=] (auto& p, auto& e) {
                  set (p, &P::preampOn, 1); set (p, &P::doublerOn, 0); set (p, &P::compOn, 1);
                  // No audio is processed for these pictures, so the meter's value is stored
                  // directly in the processor.
                  p.gainReduction.store (12.0f);
                  e.selectPage (1);
                  for (int i = 0; i < 20; ++i)
                      e.timerCallback(); } },
            { "effects", [] (auto&, auto& e) { e.selectPage (2); }, false, true },
            { "effects-on-legacy", [=] (auto& p, auto& e) {
                  set (p, &P::eqOn, 1); set (p, &P::notchOn, 1); set (p, &P::reverbOn, 1); set (p, &P::midGain, 5);
                  e.selectPage (2); } },
            { "effects-band0", band (0) },
            { "effects-band1", band (1) },
            { "effects-band3", band (3) },
            { "effects-band4", band (4) },
            { "effects-notch", [=] (auto& p, auto& e) {
                  set (p, &P::notchOn, 1); set (p, &P::notchDepth, 12); set (p, &P::notchFreq, 2500);
                  // band (5) builds a setup function, and the second pair of brackets runs it at
                  // once.
                  band (5) (p, e); } },
            { "effects-eq-preset", [] (auto&, auto& e) {
                  e.selectPage (2);
                  if (auto* next = dynamic_cast<juce::Button*> (findNamed (e, "Next EQ preset")))
                  {
                      // Both clicks are only posted; the run below delivers them, which is why the
                      // pictures can show their effect.
                      next->triggerClick();
                      next->triggerClick();
                      run (20);
                  } } },
            { "studio", [] (auto&, auto& e) { e.selectPage (3); }, false, true },
            { "studio-ortf", [] (auto& p, auto& e) { e.selectPage (3); p.applyTechnique (3); } },
            { "studio-midside", [] (auto& p, auto& e) { e.selectPage (3); p.applyTechnique (4); } },
            { "studio-mic1-off", [=] (auto& p, auto& e) {
                  e.selectPage (3);
                  set (p, &P::mic1On, 0);
                  set (p, &P::mic2On, 1);
                  set (p, &P::mic2Model, 3); } },
            { "studio-technique-notice", [=] (auto& p, auto& e) {
                  e.selectPage (3);
                  set (p, &P::mic1Model, 2);
                  set (p, &P::mic2Model, 2);
                  e.timerCallback();
                  // The synchronous notification runs the box's listeners before returning. runAll
                  // pumps no messages between a setup and its pictures, so an asynchronous one
                  // could arrive too late.
                  if (auto* box = dynamic_cast<juce::ComboBox*> (findNamed (e, "Stereo technique")))
                      box->setSelectedId (4, juce::sendNotificationSync); } },
            { "studio-custom", [=] (auto& p, auto& e) { import (p, 0); e.selectPage (3); } },
            { "meters", [] (auto& p, auto&) { p.outputPeak.store (1.2f); p.inputPeak.store (0.3f); } },
            { "program-7", [] (auto& p, auto&) { p.setCurrentProgram (7); } },
            { "browser", [] (auto& p, auto& e) { p.setCurrentProgram (13); e.togglePresetBrowser(); }, false, true },
            { "browser-filtered", [] (auto& p, auto& e) {
                  p.setCurrentProgram (44);
                  e.togglePresetBrowser();
                  if (auto* room = dynamic_cast<juce::ComboBox*> (findNamed (e, "Browser room")))
                      room->setSelectedId (7, juce::sendNotificationSync);
                  if (auto* guitars = dynamic_cast<juce::ComboBox*> (findNamed (e, "Browser guitars")))
                      guitars->setSelectedId (3, juce::sendNotificationSync); } },
            { "compare-b", [] (auto& p, auto&) { p.selectCompareSlot (1); p.setCurrentProgram (30); } },
            { "menu-single", [] (auto&, auto&) {}, true },
            { "menu-dual-custom", [=] (auto& p, auto&) { set (p, &P::dualGuitars, 1); set (p, &P::customA, 1); }, true },
        };
    }

    // Unlike render, this needs a display: the menu opens as a window of its own, which is then
    // found among the desktop's components. The editor is only borrowed and is handed back without
    // a parent.
    void shootMenu (BrakmoorEditor& editor, const juce::String& name, Pictures& pictures)
    {
        // The window manager may maximise the window: the editor keeps its own size inside it.
        juce::Component holder;
        holder.setSize (editor.getWidth(), editor.getHeight());
        holder.addAndMakeVisible (editor);
        juce::DocumentWindow window { "Corvantis", juce::Colours::black, 0, true };
        window.setUsingNativeTitleBar (true);
        // Non-owned: the window must not delete the holder, which is a local variable here.
        window.setContentNonOwned (&holder, true);
        window.setVisible (true);
        // Waits up to about 5 seconds for the window to appear, and goes on even if it has not.
        for (int i = 0; i < 100 && ! editor.isShowing(); ++i)
            run (50);
        for (float scale : { 1.0f, 1.25f })
        {
            editor.menuResult (scale == 1.0f ? 100 : 125);
            editor.setTopLeftPosition (0, 0);
            run (50);
            auto& desktop = juce::Desktop::getInstance();
            // The menu window opens at once, beside the window's own.
            editor.showMenu();
            // The program's own window is a TopLevelWindow and a popup menu is not, so whatever
            // else is on the desktop is taken for the menu. This counts on a single one being
            // open, since a second would be saved under the same name.
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* menu = desktop.getComponent (i); dynamic_cast<juce::TopLevelWindow*> (menu) == nullptr)
                    pictures.save (menu->createComponentSnapshot (menu->getLocalBounds(), true, scale),
                                   name + (scale == 1.0f ? "-100" : "-125"));
            // The menu has to be gone before the next size, or the search above would find it
            // again; the run gives it time to close.
            juce::PopupMenu::dismissAllActiveMenus();
            run (100);
        }
        // The editor belongs to the caller and outlives both locals, so it is taken out before
        // they are destroyed.
        window.clearContentComponent();
        holder.removeChildComponent (&editor);
    }

    // Returns 2 when the folder or the impulse cannot be written, 1 when any picture counts as
    // differing, and 0 otherwise.
    int runAll (const juce::File& folder, const juce::File& reference)
    {
        Pictures pictures { folder, reference, {} };
        // A fixed name: the guitar page shows it.
        const auto impulse = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Pictures body.wav");
        if (! folder.createDirectory() || ! writeImpulse (impulse))
        {
            std::fprintf (stderr, "could not write into %s or the temporary folder\n", folder.getFullPathName().toRawUTF8());
            return 2;
        }
        for (auto& state : states (impulse))
        {
            // Favourites and settings of its own keep one state from affecting the next, and the
            // user's files out of the pictures. Declared first, they outlive the processor and the
            // editor, and they delete their files at the end.
            juce::TemporaryFile favourites (".xml"), settings (".xml");
            BrakmoorProcessor processor;
            processor.prepareToPlay (48000.0, 256);
            // Held by pointer so that it can be destroyed at a chosen moment below, ahead of the
            // processor it refers to.
            auto editor = std::make_unique<BrakmoorEditor> (processor, favourites.getFile(), settings.getFile());
            state.setup (processor, *editor);
            // Three timer rounds by hand bring the setup's changes into the editor without waiting
            // for real time.
            for (int i = 0; i < 3; ++i)
                editor->timerCallback();
            if (state.menu)
                shootMenu (*editor, state.name, pictures);
            else
            {
                // Two pictures for an ordinary row, five for one with allSizes.
                std::vector<int> sizes { 100, 125 };
                if (state.allSizes)
                    sizes.insert (sizes.end(), { 75, 150, 200 });
                for (int percent : sizes)
                    pictures.save (render (*editor, percent), juce::String (state.name) + sizeSuffix (percent));
            }
            // The editor goes first because it uses the processor; the run then handles messages
            // left behind while the processor still exists.
            editor.reset();
            run (50);
        }
        // Only now, after the last setup, is the impulse no longer needed.
        impulse.deleteFile();
        std::printf ("%d pictures in %s", pictures.outcome.pictures, folder.getFullPathName().toRawUTF8());
        if (reference != juce::File())
            std::printf (", %d differ from %s", pictures.outcome.differing, reference.getFullPathName().toRawUTF8());
        std::printf ("\n");
        return pictures.outcome.differing == 0 ? 0 : 1;
    }
}
} // namespace corvantis

int main (int argc, char** argv)
{
    // A first argument that starts with a dash is never taken for a folder, so "--help" also
    // prints the usage and gives 2.
    if (argc < 2 || argc > 3 || juce::String (argv[1]).startsWith ("-"))
    {
        std::fputs (corvantis::usage, stderr);
        return 2;
    }
    // Has to exist before any component or message loop is used, and lasts until runAll has
    // returned.
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto here = juce::File::getCurrentWorkingDirectory();
    // Relative folders are resolved against the current one. Without a second folder a default
    // File is passed, which turns comparing off.
    return corvantis::runAll (here.getChildFile (argv[1]), argc == 3 ? here.getChildFile (argv[2]) : juce::File());
}
