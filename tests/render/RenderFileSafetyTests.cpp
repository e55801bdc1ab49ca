#include "render/RenderToolFixture.h"

#include <cmath>
#include <csignal>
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
                         path("in.wav").quoted() + " -o " + path("out.wav").quoted() +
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
        juce::StringArray arguments{path("in.wav"), "-o", output.getFullPathName(), "-q"};
        arguments.addArray(more);
        return run(arguments);
    };
    for (const int mode : {0600, 0640, 0664, 0755})
    {
        SCOPED_TRACE(mode);
        file("kept.wav").replaceWithText("old");
        ASSERT_EQ(::chmod(path("kept.wav").toRawUTF8(), static_cast<mode_t>(mode)), 0);
        ASSERT_EQ(render(file("kept.wav"), {"--save-state", path("kept.state")}).exitCode, 0);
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

// Interrupted, the tool leaves no half-written file behind (its temporary
// file would be a playable, shorter render) and exits as shells expect.
TEST_F(RenderTool, AnInterruptedRenderLeavesNoFileBehind)
{
    // Long enough, in blocks of one frame with HQ on, to be caught writing.
    writeAudio(file("long.wav"), makeSignal(2, 48000 * 20, constant(0.5f)), 48000.0);
    // Every signal that ends a process unless it is caught; a closed pipe's
    // among them.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGALRM})
    {
        SCOPED_TRACE(signal);
        const std::string tool = QUORVEL_RENDER_TOOL;
        const auto input = path("long.wav").toStdString();
        const auto output = path("out.flac").toStdString();
        std::vector<std::string> arguments{tool, input,   "-o",         output, "--block",
                                           "1",  "--set", "quality=on", "-q"};
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(spawnAsFromAShell(pid, argv), 0);

        // Until the tool is writing its temporary file.
        for (int wait = 0; wait < 1000 && filesInFolder().size() < 2; ++wait)
            juce::Thread::sleep(10);
        ASSERT_EQ(filesInFolder().size(), 2) << "nothing written within 10 s";
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_EQ(filesInFolder(), juce::StringArray{"long.wav"});
    }
}

// Whatever a file is called, the render never writes over a file it reads or
// over another file it writes, and refuses before it touches anything.
TEST_F(RenderTool, RefusesToWriteOverAFileItReadsOrWrites)
{
    writeAudio(file("in.wav"), makeSignal(2, 1000, sine(300.0, 48000.0, 0.5f)), 48000.0);
    ASSERT_EQ(
        run({path("in.wav"), "-o", path("first.wav"), "-q", "--save-state", path("saved.state")})
            .exitCode,
        0);
    ASSERT_TRUE(file("first.wav").deleteFile());
    ASSERT_TRUE(file("sub").createDirectory());
    ASSERT_TRUE(file("in.wav").createSymbolicLink(file("link.wav"), false));
    ASSERT_TRUE(file("saved.state").createSymbolicLink(file("state-link.png"), false));
    ASSERT_EQ(::link(path("in.wav").toRawUTF8(), path("hard.wav").toRawUTF8()), 0);
    ASSERT_EQ(::link(path("saved.state").toRawUTF8(), path("hard.state").toRawUTF8()), 0);
    juce::MemoryBlock inputBefore, stateBefore;
    file("in.wav").loadFileAsData(inputBefore);
    file("saved.state").loadFileAsData(stateBefore);
    const auto filesBefore = filesInFolder();

    const auto in = path("in.wav");
    const auto viaParent = folder.getFullPathName() + "/sub/../in.wav";
    const auto out = path("out.wav");
    const struct
    {
        juce::StringArray options;
        juce::String reason;
    } cases[] = {
        {{"-o", out, "--save-state", in}, "the state '" + in + "' is the input"},
        {{"-o", out, "--save-state", viaParent}, "' is the input"},
        {{"-o", out, "--save-state", path("link.wav")}, "' is the input"},
        {{"-o", out, "--save-state", path("hard.wav")}, "' is the input"},
        {{"-o", path("hard.wav")}, "the output '" + path("hard.wav") + "' is the input"},
        {{"-o", out, "--plot", path("state-link.png"), "--load-state", path("saved.state")},
         "the plot '" + path("state-link.png") + "' is the state to load"},
        {{"-o", out, "--save-state", path("hard.state"), "--load-state", path("saved.state")},
         "the state '" + path("hard.state") + "' is the state to load"},
        {{"-o", out, "--save-state", out}, "the state '" + out + "' is also the output"},
        {{"-o", out, "--save-state", folder.getFullPathName() + "/sub/../out.wav"},
         "' is also the output"},
        {{"-o", out, "--save-state", path("p.png"), "--plot", path("p.png")},
         "the plot '" + path("p.png") + "' is also the state"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.options.joinIntoString(" "));
        auto arguments = c.options;
        arguments.insert(0, in);
        const auto result = run(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.output.startsWith("quorvel-render: error: the ")) << result.output;
        EXPECT_TRUE(result.output.contains(c.reason)) << result.output;
        EXPECT_TRUE(result.output.trimEnd().endsWith("; choose another name")) << result.output;

        juce::MemoryBlock inputAfter, stateAfter;
        file("in.wav").loadFileAsData(inputAfter);
        file("saved.state").loadFileAsData(stateAfter);
        EXPECT_EQ(inputAfter, inputBefore);
        EXPECT_EQ(stateAfter, stateBefore);
        EXPECT_EQ(filesInFolder(), filesBefore);
    }
}

// A file system that fills up while the render writes: every format's
// writer, the state and the picture notice, the tool fails, and the files
// of those names keep what they held.
TEST_F(RenderTool, AFullDiskFailsTheRenderAndKeepsTheEarlierFile)
{
    // Noise, which no codec squeezes into the small disk.
    juce::Random random(7);
    writeAudio(file("in.wav"),
               makeSignal(2, 48000 * 20, [&random](int, int) { return random.nextFloat() - 0.5f; }),
               48000.0);
    const auto disk = file("disk");
    ASSERT_TRUE(disk.createDirectory());
    SmallDisk small(disk, 256 * 1024);
    for (const char* name : {"out.wav", "out.aiff", "out.flac", "out.ogg", "out.opus", "out.mp3",
                             "kept.state", "kept.png"})
        ASSERT_TRUE(disk.getChildFile(name).replaceWithText("keep me"));
    const auto elsewhere = path("elsewhere.wav");

    const auto in = path("in.wav");
    const struct
    {
        juce::StringArray options;
        const char* full;
        size_t room; // bytes left on the disk; none for the small files
    } cases[] = {
        {{"-o", "out.wav"}, "out.wav", 16384},
        {{"-o", "out.aiff"}, "out.aiff", 16384},
        {{"-o", "out.flac"}, "out.flac", 16384},
        {{"-o", "out.ogg"}, "out.ogg", 16384},
        {{"-o", "out.opus"}, "out.opus", 16384},
        {{"-o", "out.mp3"}, "out.mp3", 16384},
        {{"-o", elsewhere, "--save-state", "kept.state"}, "kept.state", 0},
        {{"-o", elsewhere, "--plot", "kept.png"}, "kept.png", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.full);
        // Full but for a few kilobytes, so that the audio starts to be
        // written and then fails.
        small.fillLeaving(c.room);
        juce::StringArray arguments{QUORVEL_RENDER_TOOL, in, "-q"};
        for (const auto& option : c.options)
            arguments.add(option.startsWith("/") || option.startsWith("-")
                              ? option
                              : disk.getChildFile(option).getFullPathName());
        const auto result = runCommand(small.command(arguments));
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_TRUE(result.output.startsWith("quorvel-render: error: writing '" +
                                             disk.getChildFile(c.full).getFullPathName() +
                                             "' failed: "))
            << result.output;
        EXPECT_FALSE(result.output.contains("_temp")) << "names the file, not its temporary";
        EXPECT_EQ(disk.getChildFile(c.full).loadFileAsString(), "keep me");
        EXPECT_FALSE(juce::File(elsewhere).exists()) << "nothing replaced if anything failed";
        small.emptyFiller();
        EXPECT_EQ(disk.findChildFiles(juce::File::findFiles, false, "*_temp*").size(), 0);
    }
}
