// The preset browser through the window: one list of the factory banks, the
// user's preset files (read again when the folder changes) and the other
// favourites; its filters and search; previous and next stepping through what
// it shows, user presets included; the keys; the current entry marked.

#include "editor/EditorFixture.h"
#include "support/WavFixtures.h"

using namespace corvantis;
using namespace corvantis::test;

namespace
{
    struct Browser : ::testing::Test
    {
        juce::ScopedJuceInitialiser_GUI gui;
        TempFolder folder;
        BrakmoorProcessor processor;
        std::unique_ptr<BrakmoorEditor> editor;
        std::unique_ptr<BrakmoorEditorProbe> probe;

        juce::File presets() const { return folder.file ("Presets"); }

        void SetUp() override
        {
            presets().createDirectory();
            open();
        }

        void open()
        {
            probe.reset();
            editor = std::make_unique<BrakmoorEditor> (processor, folder.file ("favourites.xml"), folder.file ("window.xml"), presets());
            probe = std::make_unique<BrakmoorEditorProbe> (BrakmoorEditorProbe { *editor });
        }

        // A user preset saved by another instance straight into the folder.
        void saveElsewhere (const juce::String& name, int program, float drive)
        {
            BrakmoorProcessor other;
            other.setCurrentProgram (program);
            other.setParam (other.typedParameters().drive, drive);
            juce::String error;
            ASSERT_TRUE (other.savePreset (presets().getChildFile (name + ".brakmoor"), error)) << error;
        }

        std::vector<juce::String> headings()
        {
            std::vector<juce::String> out;
            for (auto& row : probe->browser().rows())
                if (row.entry < 0)
                    out.push_back (row.heading);
            return out;
        }

        PresetCatalogue::Filter& filter() { return probe->header().filter; }
    };
}

TEST_F (Browser, OneListOfBanksUserPresetsAndFavouritesFollowingTheFolder)
{
    saveElsewhere ("Warm strum", 12, 6.0f);
    juce::String error;
    juce::MemoryBlock state;
    processor.getSettingInformation (state);
    ASSERT_TRUE (probe->favourites().toggle ({ "user:0123456789abcdef0123456789abcdef", "Own sound", state }, error));
    ASSERT_TRUE (probe->favourites().toggle ({ "factory:" + BrakmoorProcessor::factoryPresets()[3], "", {} }, error));
    editor->rebuildPresets();

    probe->presetBox().showPopup();
    ASSERT_TRUE (editor->isBrowsingPresets());
    const auto groups = headings();
    ASSERT_EQ (groups.size(), 10u);
    EXPECT_EQ (groups[0], "Bedroom");
    EXPECT_EQ (groups[7], "Lo-Fi Room");
    EXPECT_EQ (groups[8], "User presets");
    EXPECT_EQ (groups[9], "Favourites");
    const auto keys = probe->presetIds();
    ASSERT_EQ (keys.size(), 66u);
    EXPECT_EQ (keys[0], "factory:Bedroom 1  MRT 000");
    EXPECT_TRUE (keys[64].startsWith ("user:"));
    EXPECT_EQ (keys[65], "user:0123456789abcdef0123456789abcdef");
    const auto& entries = probe->header().catalogue.entries();
    EXPECT_TRUE (entries[3].favourite);
    EXPECT_EQ (entries[64].name, "Warm strum");
    EXPECT_EQ (entries[64].room, 1);
    EXPECT_TRUE (entries[64].dual);
    EXPECT_EQ (entries[64].technique, 1);

    // A preset that appears in the folder shows within a second; one removed goes.
    saveElsewhere ("Bright pick", 40, 2.0f);
    probe->tick (30);
    EXPECT_EQ (probe->presetIds().size(), 67u);
    presets().getChildFile ("Warm strum.brakmoor").deleteFile();
    probe->tick (30);
    EXPECT_EQ (probe->presetIds().size(), 66u);

    // Loading the user preset marks it as current; Return closes the panel.
    const int row = [&] {
        for (int r = 0; r < (int) probe->browser().rows().size(); ++r)
            if (auto e = probe->browser().rows()[(size_t) r].entry; e >= 0 && entries[(size_t) e].name == "Bright pick")
                return r;
        return -1;
    }();
    ASSERT_GE (row, 0);
    probe->browser().selectRow (row, true);
    EXPECT_EQ (processor.getPresetName(), "Bright pick");
    EXPECT_FLOAT_EQ (processor.typedParameters().drive.get(), 2.0f);
    EXPECT_EQ (probe->browser().selectedRow(), row);
    EXPECT_TRUE (probe->browser().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (editor->isBrowsingPresets());
    EXPECT_TRUE (processor.history().undoName().startsWith ("Load"));
}

TEST_F (Browser, FiltersAndSearchNarrowTheListAndTheArrowsStepThroughIt)
{
    saveElsewhere ("Chapel strum", 44, 6.0f);   // Chapel 5: dual, two microphones
    editor->rebuildPresets();
    struct Case
    {
        PresetCatalogue::Filter filter;
        size_t count;
    };
    auto make = [] (juce::String search, int room, int guitars, int microphones, bool favourites)
    {
        PresetCatalogue::Filter f;
        f.search = search;
        f.room = room;
        f.guitars = guitars;
        f.microphones = microphones;
        f.favouritesOnly = favourites;
        return f;
    };
    const Case cases[] {
        { make ("", 5, 0, -2, false), 9 },          // the Chapel bank and the user's Chapel preset
        { make ("", -1, 1, -2, false), 32 },        // single guitar: positions 0 to 3 of every bank
        { make ("", -1, 2, -2, false), 33 },
        { make ("", -1, 0, -1, false), 24 },        // one microphone: positions 0 to 2
        { make ("", 5, 2, -2, false), 5 },
        { make ("tlr 414", -1, 0, -2, false), 8 },  // any case, any spacing
        { make ("chapel strum", -1, 0, -2, false), 1 },
        { make ("", -1, 0, -2, true), 0 },
    };
    for (const auto& c : cases)
    {
        filter() = c.filter;
        EXPECT_EQ (probe->presetIds().size(), c.count) << c.filter.search << " " << c.filter.room << " " << c.filter.guitars
                                                       << " " << c.filter.microphones;
    }

    // The panel's own controls set the filter; the header's arrows step through what it lets through.
    filter() = {};
    probe->presetBox().showPopup();
    auto& b = probe->browser();
    b.roomBox.setSelectedId (5 + 2, juce::sendNotificationSync);   // Chapel
    b.guitarsBox.setSelectedId (3, juce::sendNotificationSync);    // dual
    ASSERT_EQ (probe->presetIds().size(), 5u);
    click (probe->nextPreset());
    EXPECT_EQ (processor.getPresetName(), "Chapel 5  MRT 000+LKW D32");
    for (int i = 0; i < 4; ++i)
        click (probe->nextPreset());
    EXPECT_EQ (processor.getPresetName(), "Chapel strum");   // the user preset is in the steps
    click (probe->nextPreset());
    EXPECT_EQ (processor.getPresetName(), "Chapel 5  MRT 000+LKW D32");
    click (probe->prevPreset());
    EXPECT_EQ (processor.getPresetName(), "Chapel strum");
    click (probe->prevPreset());
    EXPECT_EQ (processor.getPresetName(), "Chapel 8  GBS J45+TLR 614");

    // Keys in the panel: the arrows load the next and previous entry, typing searches, Escape closes.
    EXPECT_TRUE (b.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (processor.getPresetName(), "Chapel strum");
    EXPECT_TRUE (b.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (processor.getPresetName(), "Chapel 8  GBS J45+TLR 614");
    EXPECT_TRUE (b.keyPressed (juce::KeyPress ('7', 0, '7')));
    EXPECT_EQ (filter().search, "7");
    EXPECT_EQ (probe->presetIds(), (std::vector<juce::String> { "factory:Chapel 7  MRT OM28+TLR 614" }));
    EXPECT_EQ (b.countLabel.getText(), "1 of 65 presets");
    EXPECT_TRUE (b.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (editor->isBrowsingPresets());

    // A filter nothing passes: the arrows have nothing to step through.
    b.search.setText ("no such preset", true);
    run (20);   // the field reports its text asynchronously
    EXPECT_TRUE (probe->presetIds().empty());
    EXPECT_FALSE (probe->nextPreset().isEnabled());
    EXPECT_EQ (b.countLabel.getText(), "No preset matches");
}
