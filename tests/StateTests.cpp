#include "TestHelpers.h"

#include <optional>

using namespace testing_support;

namespace
{
juce::MemoryBlock saveState(QuorvelAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    return blob;
}

// Skips the 8 header bytes and drops the closing zero, hence size minus 9. The blob must hold at
// least 9 bytes, or the length goes negative.
juce::String xmlTextOf(const juce::MemoryBlock& blob)
{
    return juce::String::fromUTF8(static_cast<const char*>(blob.getData()) + 8,
                                  static_cast<int>(blob.getSize()) - 9);
}

struct Settings
{
    // The brace initialisers fill these by position, so reordering the fields silently changes
    // what the tests set and expect.
    float quality, input, output, clip, clipCurve, clipBypass;
};

// Each value differs from its default (80 for clipCurve, 0 for the others), so a parameter that
// was reset or never restored shows up.
constexpr Settings unusual{1.0f, -6.0f, 4.25f, 7.5f, 33.0f, 1.0f};

void apply(QuorvelAudioProcessor& processor, const Settings& s)
{
    setParameter(processor, "quality", s.quality);
    setParameter(processor, "input", s.input);
    setParameter(processor, "output", s.output);
    setParameter(processor, "clip", s.clip);
    setParameter(processor, "clipCurve", s.clipCurve);
    setParameter(processor, "clipBypass", s.clipBypass);
}

// Compares exactly, without a tolerance, so test values must come back from the parameters bit for
// bit.
void expectSettings(QuorvelAudioProcessor& processor, const Settings& s)
{
    EXPECT_EQ(getParameter(processor, "quality"), s.quality);
    EXPECT_EQ(getParameter(processor, "input"), s.input);
    EXPECT_EQ(getParameter(processor, "output"), s.output);
    EXPECT_EQ(getParameter(processor, "clip"), s.clip);
    EXPECT_EQ(getParameter(processor, "clipCurve"), s.clipCurve);
    EXPECT_EQ(getParameter(processor, "clipBypass"), s.clipBypass);
}

// The declared length affects the header only; the whole text and the closing zero are written
// regardless. An explicit 0 counts as a given length, so blobWithText(valid, 0) announces nothing
// yet still carries the text.
juce::MemoryBlock blobWithText(const juce::String& text, std::optional<int> declaredLength = {})
{
    juce::MemoryOutputStream out;
    // Written little-endian, so the bytes are 56 43 32 21 in hex, which read "VC2!".
    out.writeInt(0x21324356);
    const auto utf8 = text.toRawUTF8();
    const auto length = static_cast<int>(std::strlen(utf8));
    out.writeInt(declaredLength.value_or(length));
    out.write(utf8, static_cast<size_t>(length));
    out.writeByte(0);
    return out.getMemoryBlock();
}
} // namespace

TEST(State, BlobIsMagicLengthOneLineOfXmlAndAZeroByte)
{
    QuorvelAudioProcessor processor;
    const auto blob = saveState(processor);
    const auto* bytes = static_cast<const unsigned char*>(blob.getData());
    const auto size = blob.getSize();

    // Has to stop the test on a short blob: size is unsigned, so size - 9 would wrap around, and
    // the reads below would run past the end.
    ASSERT_GT(size, 9u);
    EXPECT_EQ(juce::String::fromUTF8(reinterpret_cast<const char*>(bytes), 4), "VC2!");
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4), size - 9);
    EXPECT_EQ(bytes[size - 1], 0);

    const auto text = xmlTextOf(blob);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QuorvelParameters>"))
        << text;
    EXPECT_FALSE(text.containsAnyOf("\r\n"));

    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "QuorvelParameters");
    EXPECT_EQ(xml->getNumChildElements(), 6);
    for (const char* id : {"quality", "input", "output", "clip", "clipCurve", "clipBypass"})
    {
        const auto* param = xml->getChildByAttribute("id", id);
        ASSERT_NE(param, nullptr) << id;
        EXPECT_EQ(param->getTagName(), "PARAM");
        // The fallback of -1 matches neither expected default, so a missing value attribute fails
        // instead of passing as 0.
        EXPECT_DOUBLE_EQ(param->getDoubleAttribute("value", -1.0),
                         juce::String(id) == "clipCurve" ? 80.0 : 0.0);
    }
}

TEST(State, RoundTripRestoresEveryValueAndTheEngineFollows)
{
    QuorvelAudioProcessor source;
    apply(source, unusual);
    const auto blob = saveState(source);

    QuorvelAudioProcessor restored;
    // Preparing comes before restoring, so the new values have to reach an engine that is already
    // set up.
    prepare(restored, 2, 48000.0, 512);
    restored.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    expectSettings(restored, unusual);

    // With the clip stage bypassed, a settled engine is input gain times
    // output gain: -6 dB and +4.25 dB. The ramps take 0.2 s and the mixer's
    // own fade 50 ms more; HQ is on, whose filters pass DC within 0.05 %.
    const auto output = processInBlocks(restored, makeSignal(2, 24000, constant(0.1f)), 512);
    // About 0.1 * 0.501 * 1.631 = 0.0818. The last of 24000 samples lies 0.5 s in at 48 kHz, well
    // after the ramps and the fade.
    const float expected = 0.1f * decibelsToGain(-6.0f) * decibelsToGain(4.25f);
    EXPECT_NEAR(output.getSample(0, 23999), expected, 5e-4f * expected);
    EXPECT_NEAR(output.getSample(1, 23999), expected, 5e-4f * expected);

    // Comparing whole blobs also covers the order and number formatting of the XML, not just the
    // values.
    EXPECT_EQ(saveState(restored), blob);
}

TEST(State, UnreadableBlobsLeaveTheCurrentStateUntouched)
{
    QuorvelAudioProcessor processor;
    apply(processor, unusual);
    const auto before = saveState(processor);

    // Intact text for the two bad-length cases, which leaves the declared length as their only
    // defect.
    const auto valid = xmlTextOf(before);
    const struct
    {
        const char* what;
        juce::MemoryBlock blob;
    } cases[] = {
        {"empty", {}},
        {"header only", juce::MemoryBlock(before.getData(), 8)},
        {"wrong magic",
         [&]
         {
             // Works on a copy, because before is still the reference for the comparisons below.
             auto b = before;
             static_cast<char*>(b.getData())[0] = 'X';
             return b;
         }()},
        {"zero length", blobWithText(valid, 0)},
        {"negative length", blobWithText(valid, -5)},
        {"cut in the middle", juce::MemoryBlock(before.getData(), before.getSize() / 2)},
        {"not xml", blobWithText("this is not a saved state")},
        {"unclosed element", blobWithText("<QuorvelParameters><PARAM id=\"clip\" value=\"3\"/>")},
        // Found by fuzzing: the parameter took the first, a save wrote the last.
        {"an attribute given twice",
         blobWithText("<QuorvelParameters><PARAM id=\"clip\" value=\"5\" value=\"80\"/>"
                      "</QuorvelParameters>")},
        // Found by fuzzing: JUCE's parser never returned from this one.
        {"a processing instruction inside an element",
         blobWithText("<QuorvelParameters><?note x?>text<PARAM id=\"clip\" value=\"3\"/>"
                      "</QuorvelParameters>")},
        {"an element with more attributes than a state has",
         blobWithText("<QuorvelParameters><PARAM id=\"clip\" value=\"3\" a=\"\" b=\"\" c=\"\" "
                      "d=\"\" e=\"\" f=\"\" g=\"\"/></QuorvelParameters>")},
        // A crafted blob must not stall the host: checking 100,000 attributes
        // for repeats took minutes.
        {"an element with 100,000 attributes",
         []
         {
             std::string text("<QuorvelParameters><PARAM id=\"clip\" value=\"3\"");
             // The names a0 to a99999 are all different, so a search for repeats finds no early
             // match to stop at.
             for (int i = 0; i < 100000; ++i)
                 text += " a" + std::to_string(i) + "=\"\"";
             text += "/></QuorvelParameters>";
             return blobWithText(juce::String(text.c_str()));
         }()},
        {"text that is not UTF-8",
         []
         {
             // The byte 0xff never occurs in UTF-8. The bytes go straight to the stream because
             // blobWithText takes a juce::String, which holds decoded text.
             const char text[] = "<?xml version=\"1.0\"?> <QuorvelParameters><PA\xff</Qu\xff"
                                 "orvel\xffPe";
             juce::MemoryOutputStream out;
             out.writeInt(0x21324356);
             out.writeInt(static_cast<int>(sizeof(text) - 1));
             out.write(text, sizeof(text) - 1);
             return out.getMemoryBlock();
         }()},
    };

    // All cases share one processor, so a change let through by one case also fails the cases
    // after it; the first name reported is the one to look at.
    for (const auto& c : cases)
    {
        processor.setStateInformation(c.blob.getData(), static_cast<int>(c.blob.getSize()));
        EXPECT_EQ(saveState(processor), before) << c.what;
    }
    expectSettings(processor, unusual);
}

// Not a finite number is not a value: the whole state is malformed, and
// nothing of it is taken, not even its good values.
TEST(State, AStateHoldingANumberThatIsNotFiniteIsRefusedWhole)
{
    QuorvelAudioProcessor processor;
    apply(processor, unusual);
    const auto before = saveState(processor);
    for (const char* id : {"quality", "input", "output", "clip", "clipCurve", "clipBypass"})
        for (const char* number : {"nan", "NaN", "inf", "-inf"})
        {
            const auto blob =
                blobWithText(juce::String("<QuorvelParameters><PARAM id=\"clip\" "
                                          "value=\"3\"/><PARAM id=\"") +
                             id + "\" value=\"" + number + "\"/></QuorvelParameters>");
            EXPECT_FALSE(processor.restoreState(blob.getData(), static_cast<int>(blob.getSize())))
                << id << " = " << number;
            EXPECT_EQ(saveState(processor), before) << id << " = " << number;
        }
}

// Starting from the unusual values shows that a restore replaces the whole state: only clip is
// given, so clipCurve must go from 33 back to 80 instead of staying put.
TEST(State, WellFormedXmlIsTakenOverWhateverItsRootAndMissingValuesGoToDefaults)
{
    QuorvelAudioProcessor processor;
    apply(processor, unusual);

    const auto blob = blobWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
                                   "<OtherRoot><PARAM id=\"clip\" value=\"3\"/></OtherRoot>");
    processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));

    expectSettings(processor, {0.0f, 0.0f, 0.0f, 3.0f, 80.0f, 0.0f});
}
