// The generator's output depends on the recipes alone: not on the time, on the
// order in which the catalogue lists the resources, or on which of the tool's
// threads draws or solves what first.

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace
{
    struct ScratchFolder
    {
        const juce::File folder = juce::File::createTempFile ("-resources");
        ~ScratchFolder() { folder.deleteRecursively(); }
    };

    juce::StringArray catalogueEntries (const juce::File& catalogue)
    {
        juce::StringArray lines, names;
        catalogue.readLines (lines);
        for (auto line : lines)
        {
            line = line.trim();
            if (line.isNotEmpty() && ! line.startsWithChar ('#'))
                names.add (line);
        }
        return names;
    }
}

TEST (FactoryResources, GeneratingAgainInTheOtherOrderGivesTheSameFiles)
{
#if defined (CORVANTIS_SANITIZER_BUILD)
    GTEST_SKIP() << "the generator's determinism is checked by the plain build; under a sanitizer it takes minutes";
#endif
    const auto assets = juce::File (CORVANTIS_SOURCE_DIR).getChildFile ("assets");
    const auto built = juce::File (CORVANTIS_PLAIN_ASSET_DIR);
    const auto names = catalogueEntries (assets.getChildFile ("catalogue.txt"));

    int impulses = 0, pictures = 0;
    for (const auto& name : names)
    {
        impulses += name.endsWithIgnoreCase (".wav") ? 1 : 0;
        pictures += name.endsWithIgnoreCase (".png") ? 1 : 0;
    }
    ASSERT_EQ (impulses, 33);
    ASSERT_EQ (pictures, 12);
    ASSERT_EQ (names.size(), 45);

    // The recipes (and any file dropped in to replace a generated one) with the
    // catalogue reversed, so the second run starts its jobs in the other order.
    const ScratchFolder scratch;
    const auto& temp = scratch.folder;
    const auto recipes = temp.getChildFile ("assets"), out = temp.getChildFile ("plain");
    ASSERT_TRUE (recipes.createDirectory());
    for (const auto& f : assets.findChildFiles (juce::File::findFiles, false))
        ASSERT_TRUE (f.copyFileTo (recipes.getChildFile (f.getFileName()))) << f.getFileName();
    juce::StringArray reversed;
    for (int i = names.size(); --i >= 0;)
        reversed.add (names[i]);
    ASSERT_TRUE (recipes.getChildFile ("catalogue.txt").replaceWithText (reversed.joinIntoString ("\n") + "\n"));

    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { CORVANTIS_ASSET_TOOL, "generate", recipes.getFullPathName(),
                                                 out.getFullPathName() }));
    const auto output = tool.readAllProcessOutput();
    ASSERT_TRUE (tool.waitForProcessToFinish (300000));
    EXPECT_EQ (tool.getExitCode(), 0u) << output;

    for (const auto& name : names)
    {
        juce::MemoryBlock again, first;
        EXPECT_TRUE (out.getChildFile (name).loadFileAsData (again) && again.getSize() > 0) << name << " was not generated";
        ASSERT_TRUE (built.getChildFile (name).loadFileAsData (first)) << name;
        EXPECT_TRUE (again == first) << name << " differs between two runs";
    }
}
