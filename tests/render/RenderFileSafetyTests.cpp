#include "render/RenderToolFixture.h"

#include <sys/stat.h>
#include <sys/wait.h>

using namespace render_tests;

namespace
{
int modeOf(const juce::File& file)
{
    struct stat status
    {
    };
    EXPECT_EQ(::stat(file.getFullPathName().toRawUTF8(), &status), 0);
    return static_cast<int>(status.st_mode & 07777);
}
} // namespace

// A render whose reader goes away (`... 2>&1 | head -n 1`) is ended by the
// closed pipe as by any signal: its temporary file goes with it.
TEST_F(RenderTool, AClosedPipeLeavesNoFileBehind)
{
    writeAudio(file("in.wav"), makeSignal(2, 48000 * 5, sine(300.0, 48000.0, 0.25f)), 48000.0);
    const auto command = juce::String(QUORVEL_RENDER_TOOL).quoted() + " " +
                         file("in.wav").getFullPathName().quoted() + " -o " +
                         file("out.wav").getFullPathName().quoted() +
                         " --block 16 --target-lufs -9 2>&1 | head -n 1";
    std::string shell = "/bin/sh", flag = "-c", text = command.toStdString();
    const std::vector<char*> argv{shell.data(), flag.data(), text.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(spawnAsFromAShell(pid, argv), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(filesInFolder(), juce::StringArray{"in.wav"});
}

// Writing over an existing file keeps what the user gave it: its
// permissions, and a symbolic link, which is written through to its target.
TEST_F(RenderTool, AnExistingOutputKeepsItsPermissionsAndLinks)
{
    writeAudio(file("in.wav"), makeSignal(2, 4800, sine(300.0, 48000.0, 0.5f)), 48000.0);
    const auto render = [&](const juce::File& output, juce::StringArray more = {})
    {
        juce::StringArray arguments{file("in.wav").getFullPathName(), "-o",
                                    output.getFullPathName(), "-q"};
        arguments.addArray(more);
        return run(arguments);
    };
    for (const int mode : {0600, 0640, 0664, 0755})
    {
        SCOPED_TRACE(mode);
        file("kept.wav").replaceWithText("old");
        ASSERT_EQ(
            ::chmod(file("kept.wav").getFullPathName().toRawUTF8(), static_cast<mode_t>(mode)), 0);
        ASSERT_EQ(render(file("kept.wav"), {"--save-state", file("kept.state").getFullPathName()})
                      .exitCode,
                  0);
        EXPECT_EQ(modeOf(file("kept.wav")), mode);
        EXPECT_EQ(readAudio(file("kept.wav")).getNumSamples(), 4800);
    }

    // A link to a file, to one not there yet, and a link to a link.
    file("target.wav").replaceWithText("old");
    ASSERT_TRUE(file("target.wav").createSymbolicLink(file("link.wav"), false));
    ASSERT_TRUE(file("later.wav").createSymbolicLink(file("dangling.wav"), false));
    ASSERT_TRUE(file("link.wav").createSymbolicLink(file("chain.wav"), false));
    for (const auto& [link, target] :
         {std::pair{"link.wav", "target.wav"}, std::pair{"dangling.wav", "later.wav"},
          std::pair{"chain.wav", "target.wav"}})
    {
        SCOPED_TRACE(link);
        file(target).replaceWithText("old");
        const auto result = render(file(link));
        ASSERT_EQ(result.exitCode, 0) << result.output;
        EXPECT_TRUE(file(link).isSymbolicLink());
        EXPECT_EQ(readAudio(file(target)).getNumSamples(), 4800);
    }
    EXPECT_FALSE(filesInFolder().joinIntoString(" ").contains("_temp"));
}
