#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <juce_events/juce_events.h>

namespace
{
// In builds with JUCE's checks compiled in (QUORVEL_JUCE_CHECKS), every
// failed jassert is logged: inside a test it fails that test; after the tests
// (the leak detector runs at exit) it fails the whole run.
class AssertionsFailTests : public juce::Logger
{
    void logMessage(const juce::String& message) override
    {
        std::cerr << message << std::endl;
        if (!message.startsWith("JUCE Assertion failure"))
            return;
        if (testing::UnitTest::GetInstance()->current_test_info() != nullptr)
            ADD_FAILURE() << message;
        else
            std::_Exit(1);
    }
};
} // namespace

int main(int argc, char** argv)
{
    // Lives to the very end of the process: leak reports come during exit.
    juce::Logger::setCurrentLogger(new AssertionsFailTests());

    // A home of the run's own: what the editor remembers for the user (its
    // zoom) and JUCE's temporary files stay out of the real one, and every
    // run starts from none.
    char home[] = "/tmp/quorvel-tests-home-XXXXXX";
    if (mkdtemp(home) == nullptr || setenv("HOME", home, 1) != 0)
    {
        std::cerr << "cannot make a home folder for the tests\n";
        return 1;
    }

    int result = 0;
    {
        // The processor's parameter state and the editor need JUCE's message
        // machinery, as in a host.
        juce::ScopedJuceInitialiser_GUI juce;
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
        juce::File(home).deleteRecursively();
    }
    return result;
}
