// corvantis-assets: builds the factory resources.
//
//   corvantis-assets generate <assetsDir> <plainDir>
//       generates every resource of <assetsDir>/catalogue.txt into <plainDir>;
//       a file of the same name in <assetsDir> is copied instead.
//   corvantis-assets seal <catalogue> <plainDir> <sealedDir> <generatedDir> <keyHex>
//       seals the plain resources and writes the BinaryData table.
//   corvantis-assets review <plainDir> <outDir>
//       renders a contact sheet of the artwork and plots of every impulse.

#include "artwork/ArtworkGenerator.h"
#include "impulses/ImpulseGenerator.h"
#include "review/ContactSheet.h"
#include "review/ImpulsePlots.h"
#include "sealing/Sealer.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <iostream>

namespace corvantis
{

namespace
{
    // Returns one name per remaining line, in file order and with duplicates kept. Trimming comes
    // first, so "  # note" is still a comment and " extra_3.wav " becomes "extra_3.wav", but a #
    // later in a line stays part of the name. A file that can't be read gives an empty list.
    juce::StringArray readCatalogue (const juce::File& catalogue)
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

    // Returns the exit code 1, so a command can print its error and leave in a single return
    // statement.
    int fail (const juce::String& message)
    {
        std::cerr << "corvantis-assets: " << message << std::endl;
        return 1;
    }

    // Runs one pool job per catalogue name. A failed resource doesn't stop the others; it is
    // reported, counted and turned into exit code 1 at the end.
    int generate (const juce::File& assetsDir, const juce::File& plainDir)
    {
        const auto names = readCatalogue (assetsDir.getChildFile ("catalogue.txt"));
        if (names.isEmpty())
            return fail ("empty or missing catalogue in " + assetsDir.getFullPathName());
        if (! plainDir.createDirectory())
            return fail ("cannot create " + plainDir.getFullPathName());

        // Jobs use the counter and the lock by reference, so both are declared before the pool and
        // outlive it.
        std::atomic<int> failures { 0 };
        juce::CriticalSection printLock;
        juce::ThreadPool pool (juce::jmax (1, juce::SystemStats::getNumCpus()));

        for (const auto& name : names)
        {
            // The name is captured by copy, while everything else is shared by reference and must
            // stay valid until the wait below has ended.
            pool.addJob ([&, name]
            {
                juce::MemoryBlock bytes;
                juce::String error;
                const auto dropIn = assetsDir.getChildFile (name);
                bool ok = false;

                // The drop-in test comes before the extension tests, so a drop-in may have any
                // extension. If it can't be read or is empty, the job fails instead of falling
                // back to a generator.
                if (dropIn.existsAsFile())
                    ok = dropIn.loadFileAsData (bytes);
                else if (name.endsWithIgnoreCase (".wav"))
                    ok = AssetGen::generateImpulse (name, assetsDir, bytes, error);
                else if (name.endsWithIgnoreCase (".png"))
                    ok = AssetGen::generateArtwork (name, assetsDir, bytes, error);
                else
                    error = "unknown resource type";

                // An empty result counts as a failure even when the step before it reported
                // success.
                const auto target = plainDir.getChildFile (name);
                if (ok && bytes.getSize() > 0 && target.replaceWithData (bytes.getData(), bytes.getSize()))
                    return;

                ++failures;
                // The lock keeps messages from different jobs from mixing; the counter is atomic
                // and doesn't need it.
                const juce::ScopedLock sl (printLock);
                std::cerr << "corvantis-assets: " << name << ": " << (error.isEmpty() ? juce::String ("failed") : error)
                          << std::endl;
            });
        }

        // removeAllJobs drops jobs that have not started yet: wait for all of them first.
        while (pool.getNumJobs() > 0)
            juce::Thread::sleep (2);
        pool.removeAllJobs (false, -1);
        return failures == 0 ? 0 : 1;
    }

    // Stops at the first failure, leaving the files sealed so far in sealedDir and the table
    // unwritten.
    int sealAll (const juce::File& catalogue, const juce::File& plainDir, const juce::File& sealedDir,
                 const juce::File& generatedDir, const juce::String& keyHex)
    {
        const auto names = readCatalogue (catalogue);
        juce::MemoryBlock key;
        key.loadFromHexString (keyHex);
        // Two hex digits make one byte, so 64 digits give the 32 bytes checked here.
        if (key.getSize() != 32)
            return fail ("the key must be 64 hexadecimal digits");
        if (! sealedDir.createDirectory() || ! generatedDir.createDirectory())
            return fail ("cannot create output folders");

        for (const auto& name : names)
        {
            juce::MemoryBlock plain, sealed;
            if (! plainDir.getChildFile (name).loadFileAsData (plain) || plain.getSize() == 0)
                return fail ("missing plain resource " + name);
            if (! AssetGen::seal (name, plain, key, sealed))
                return fail ("cannot seal " + name);
            if (! sealedDir.getChildFile (name).replaceWithData (sealed.getData(), sealed.getSize()))
                return fail ("cannot write sealed " + name);
        }

        // Clears the key buffer once the loop is done with it; moved any earlier, it would change
        // the key that later resources are sealed with.
        key.fillWith (0);
        juce::String error;
        // Runs last because it works from sealedDir, which must hold every catalogue name by now.
        if (! AssetGen::writeBinaryData (names, sealedDir, generatedDir, error))
            return fail (error);
        return 0;
    }

    int review (const juce::File& plainDir, const juce::File& outDir)
    {
        juce::String error;
        if (! outDir.createDirectory())
            return fail ("cannot create " + outDir.getFullPathName());
        const auto sheet = outDir.getChildFile ("artwork-contact-sheet.png");
        const auto plots = outDir.getChildFile ("impulse-plots.png");
        if (! AssetGen::renderContactSheet (plainDir, sheet, error))
            return fail (error);
        if (! AssetGen::renderImpulsePlots (plainDir, plots, error))
            return fail (error);
        // Results go to standard output and errors to standard error, so a calling script can
        // capture the paths alone.
        std::cout << sheet.getFullPathName() << "\n" << plots.getFullPathName() << std::endl;
        return 0;
    }
}

} // namespace corvantis

using namespace corvantis;

int main (int argc, char** argv)
{
    // Must live until the chosen command has returned, since it keeps JUCE initialised for that
    // time.
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // Relative arguments are resolved against the working directory; absolute paths pass through
    // getChildFile unchanged.
    auto cwd = juce::File::getCurrentWorkingDirectory();
    // The count includes the command word but not the program name, so generate with two folders
    // makes 3. A wrong count falls through to the usage text.
    if (args.size() == 3 && args[0] == "generate")
        return generate (cwd.getChildFile (args[1]), cwd.getChildFile (args[2]));
    if (args.size() == 6 && args[0] == "seal")
        return sealAll (cwd.getChildFile (args[1]), cwd.getChildFile (args[2]), cwd.getChildFile (args[3]),
                        cwd.getChildFile (args[4]), args[5]);
    if (args.size() == 3 && args[0] == "review")
        return review (cwd.getChildFile (args[1]), cwd.getChildFile (args[2]));

    std::cerr << "usage: corvantis-assets generate <assetsDir> <plainDir>\n"
                 "       corvantis-assets seal <catalogue> <plainDir> <sealedDir> <generatedDir> <keyHex>\n"
                 "       corvantis-assets review <plainDir> <outDir>\n";
    // 2 marks a wrong command line, as distinct from 1 for a command that ran and failed.
    return 2;
}
