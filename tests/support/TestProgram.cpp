// What every test program sets up before its tests: JUCE running with a message
// manager on the main thread, as in any host, and JUCE's assertions and leak
// reports as failures. Built with assertions logged (CORVANTIS_JUCE_ASSERTIONS),
// jassert and the leak detector write to the current logger: during a test that
// fails the test; after the tests (an object leaked, reported at exit) the program
// ends unsuccessfully.
#include "support/TestProgram.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace corvantis::test
{
namespace
{
    std::atomic<const char*> tolerated { nullptr };

    // JUCE's own assertions about JUCE's own behaviour, outside the plug-in's code:
    // JUCE's VST3 hosting asserts that a plug-in asks for a restart on the host's
    // message thread, and JUCE's VST3 wrapper on Linux always asks from the bundle's
    // own message thread (its AsyncUpdater), whatever the plug-in does.
    const char* const alwaysTolerated[] = { "juce_VST3PluginFormat.cpp:3635" };

    class AssertionsFail : public juce::Logger
    {
    public:
        AssertionsFail() { juce::Logger::setCurrentLogger (this); }
        ~AssertionsFail() override { juce::Logger::setCurrentLogger (nullptr); }

    private:
        void logMessage (const juce::String& message) override
        {
            std::fprintf (stderr, "%s\n", message.toRawUTF8());
            if (! message.startsWith ("JUCE Assertion failure"))
                return;
            if (const char* place = tolerated.load(); place != nullptr && message.endsWith (place))
                return;
            for (const char* place : alwaysTolerated)
                if (message.endsWith (place))
                    return;
            if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr)
                ADD_FAILURE() << message;
            else
                std::_Exit (3);
        }
    };

    const AssertionsFail installed;


    struct JuceRunning : ::testing::Environment
    {
        void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
        void TearDown() override { juce.reset(); }
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    };

    [[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceRunning());
}

ToleratedAssertion::ToleratedAssertion (const char* place) noexcept
{
    tolerated = place;
}

ToleratedAssertion::~ToleratedAssertion()
{
    tolerated = nullptr;
}
} // namespace corvantis::test
