/*
 * Tests how the processor saves and restores its state block: the binary layout and exact XML
 * text, round trips with the current preset, preset-name and root-tag matching, legacy migration,
 * and rejection of malformed blocks without side effects. Further tests cover number parsing, the
 * host program interface, and the guard that ignores program changes shortly after a restore. The
 * fixture writes preset files, builds a hook-counting processor that records which save and load
 * hooks fired, and deletes both preset folders afterwards.
 */
#include "../Presets/PresetTestSupport.h"

#include "Mutator.h"

using namespace presettest;

namespace
{
    juce::File factoryFolder() { return juce::File (kestrune::PresetManager::getDefaultFactoryPresetFolder()); }
    juce::File userFolder()    { return juce::File (kestrune::PresetManager::getDefaultUserPresetFolder()); }

    /** A block as the host stores it: magic, length field, text, zero byte. */
    juce::MemoryBlock makeBlock (const juce::String& text)
    {
        // Builds the host-style byte layout from the text, then copies it into a MemoryBlock.
        const auto block = kestrune::test::Mutator::wrapInBlock (text.toStdString());
        return { block.data(), block.size() };
    }

    juce::String textOf (const juce::MemoryBlock& block)
    {
        // The length field sits at offset 4, little-endian, and the text starts at offset 8.
        // Exactly n bytes are read, so the trailing zero byte is left out.
        const auto n = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4));
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) n);
    }

    juce::String valueText (float value)
    {
        // How the parameter state writes a value: a double var turned into text.
        return juce::var ((double) value).toString();
    }

    /** Factory presets in the product's all-users folder and one user preset, written
        before the processor is built, as an installer and the user would have. */
    class StateTest : public ::testing::Test
    {
    protected:
        // The program tests show these presets end up at indices 1 (Bright), 2 (Deep) and 3
        // (Mine), after the initial patch at 0. Clearing the calls afterwards leaves only the
        // hooks that the test's own actions fire.
        void SetUp() override
        {
            writeFile (factoryFolder().getChildFile ("Bright.vpre"), presetText ({ { "tiltgain", 6.0f }, { "slope", 30.0f } }));
            writeFile (factoryFolder().getChildFile ("Dark/Deep.vpre"), presetText ({ { "tiltgain", -6.0f }, { "frequency", 400.0f } }));
            writeFile (userFolder().getChildFile ("Mine.vpre"), presetText ({ { "mastergain", 3.0f }, { "enable", 0.0f } }));

            processor = std::make_unique<HookCountingVorle>();
            log = std::make_unique<LogCapture>();
            processor->calls.clear();
        }

        // The log capture is released before the processor, and the folders are removed so the
        // next test starts from the same three presets.
        void TearDown() override
        {
            log.reset();
            processor.reset();
            factoryFolder().deleteRecursively();
            userFolder().deleteRecursively();
        }

        juce::MemoryBlock save()
        {
            juce::MemoryBlock block;
            processor->getStateInformation (block);
            return block;
        }

        void restore (const juce::MemoryBlock& block)
        {
            processor->setStateInformation (block.getData(), (int) block.getSize());
        }

        // A snapshot of the live parameter tree, used to prove an operation left it untouched.
        juce::String liveXml() { return processor->parameters.copyState().toXmlString(); }

        std::unique_ptr<HookCountingVorle> processor;
        std::unique_ptr<LogCapture> log;
    };
}

//==============================================================================
TEST_F (StateTest, TheSavedBlockHasJucesBinaryLayoutAndTheExactText)
{
    const auto block = save();
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // The layout adds 9 bytes around the text: 4 of magic, 4 of length and 1 zero byte. A size
    // above 9 therefore means the text is not empty.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);

    const auto n = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    // The block has no padding: a text of n bytes makes a block of exactly n + 9 bytes.
    EXPECT_EQ (block.getSize(), n + 9);
    EXPECT_EQ (bytes[8 + n], 0);

    const auto text = textOf (block);
    // The XML is written on one line, with no carriage returns or line feeds.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    // A fresh tree: "version" then "PresetName", the parameters in id order.
    juce::String expected = R"(<?xml version="1.0" encoding="UTF-8"?> <vorle version="1.5.1" PresetName="Initial Patch">)";

    // Parameters appear in alphabetical id order, each value formatted the way the parameter state
    // formats it.
    for (const auto* id : { "enable", "frequency", "mastergain", "midsidemode", "midsidetilt", "slope", "tiltgain", "tiltmode" })
        expected << "<PARAM id=\"" << id << "\" value=\"" << valueText (valueOf (*processor, id)) << "\"/>";

    expected << "</vorle>";
    EXPECT_EQ (text, expected);

    // A plain save fires exactly the two save hooks in this order, and neither is flagged as a
    // preset or initial-patch save.
    ASSERT_EQ (processor->calls.size(), 2u);
    EXPECT_EQ (processor->calls[0].hook, "aboutToSaveState");
    EXPECT_EQ (processor->calls[1].hook, "stateSaved");
    EXPECT_FALSE (processor->calls[1].forPreset || processor->calls[1].isInitialPatch);
}

// After loading Bright, saving puts PresetName only into the written copy and never adds it to the
// live tree.
TEST_F (StateTest, SavingLeavesTheLiveTreeAlone)
{
    ASSERT_TRUE (processor->presetManager.loadPreset (1));
    const auto before = liveXml();

    const auto block = save();

    EXPECT_EQ (liveXml(), before);
    EXPECT_FALSE (processor->parameters.state.hasProperty ("PresetName"));

    const auto xml = juce::parseXML (textOf (block));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("PresetName"), "Bright");
}

// Values are edited after loading Deep, so the round trip must restore both those edits and the
// preset record, including program index 2.
TEST_F (StateTest, SaveThenRestoreBringsBackEveryValueAndThePreset)
{
    ASSERT_TRUE (processor->presetManager.loadPreset (2));
    setValue (*processor, "midsidetilt", 1.5f);
    setValue (*processor, "midsidemode", 0.0f);
    const auto saved = valuesOf (*processor);
    const auto block = save();

    ASSERT_TRUE (processor->presetManager.loadPreset (3));
    setValue (*processor, "frequency", 9000.0f);
    ASSERT_NE (valuesOf (*processor), saved);

    processor->calls.clear();
    restore (block);

    for (const auto& [id, value] : saved)
        EXPECT_FLOAT_EQ (valueOf (*processor, id), value) << id;

    // The live tree keeps the type "vorle" and gets no PresetName property, even though the
    // restored text carried one.
    EXPECT_EQ (processor->presetManager.getCurrentPreset().name, "Deep");
    EXPECT_EQ (processor->getCurrentProgram(), 2);
    EXPECT_FALSE (processor->parameters.state.hasProperty ("PresetName"));
    EXPECT_EQ (processor->parameters.state.getType().toString(), "vorle");

    ASSERT_EQ (processor->calls.size(), 2u);
    EXPECT_EQ (processor->calls[0].hook, "aboutToLoadState");
    EXPECT_EQ (processor->calls[1].hook, "stateLoaded");
    EXPECT_FALSE (processor->calls[1].forPreset || processor->calls[1].isInitialPatch);

    // A second processor, as when the project is reopened, ends up the same.
    HookCountingVorle reopened;
    reopened.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (valuesOf (reopened), saved);
    EXPECT_EQ (reopened.presetManager.getCurrentPreset().name, "Deep");
}

TEST_F (StateTest, TheSavedPresetNameIsLookedUpIgnoringCase)
{
    // The name is stored in capitals, yet the restore finds the preset file "Mine".
    auto block = makeBlock (presetText ({ { "slope", 12.0f } }).replace ("version=\"1.5.1\"", "version=\"1.5.1\" PresetName=\"MINE\""));
    restore (block);
    EXPECT_EQ (processor->presetManager.getCurrentPreset().name, "Mine");
    EXPECT_FLOAT_EQ (valueOf (*processor, "slope"), 12.0f);

    // An unknown name logs an error and empties the preset record, but the block's parameter
    // values still apply.
    block = makeBlock (R"(<vorle version="1.5.1" PresetName="Gone Preset"><PARAM id="slope" value="13"/></vorle>)");
    restore (block);
    EXPECT_TRUE (log->contains ("ERROR: Invalid preset name: Gone Preset")) << log->all();
    EXPECT_TRUE (processor->presetManager.getCurrentPreset().name.isEmpty());
    EXPECT_FLOAT_EQ (valueOf (*processor, "slope"), 13.0f);

    // Saving with that empty record writes an empty name.
    const auto xml = juce::parseXML (textOf (save()));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasAttribute ("PresetName"));
    EXPECT_TRUE (xml->getStringAttribute ("PresetName").isEmpty());
}

// Roots are accepted when they lower-case to "vorle" or "vorlestate". Anything else, even a near
// miss such as "vorles", is ignored.
TEST_F (StateTest, RootTagsAreComparedAfterLowerCasingAndRenaming)
{
    struct Case { const char* root; bool accepted; };
    const Case cases[] = {
        { "vorle", true }, { "VORLE", true }, { "vorlestate", true }, { "VorleState", true },
        { "other", false }, { "vorles", false }, { "PROPERTIES", false }, { "vorle_state", false },
    };

    // Slope rises by one each round (2, 3, 4 and so on), so a value that applied can be told apart
    // from one left over from the previous case.
    float slope = 1.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.root);
        slope += 1.0f;
        const auto before = valueOf (*processor, "slope");

        restore (makeBlock (presetText ({ { "slope", slope } }, c.root)));

        EXPECT_FLOAT_EQ (valueOf (*processor, "slope"), c.accepted ? slope : before);
        // Whatever root was accepted, the live tree is renamed to "vorle".
        EXPECT_EQ (processor->parameters.state.getType().toString(), "vorle");
    }
}

// The legacy p0 to p7 attributes are converted onto the named parameters and are then removed from
// the tree. The tolerance in the check allows for float rounding in that conversion.
TEST_F (StateTest, ALegacyStateRestoresMigratedAndIsSavedCurrent)
{
    restore (makeBlock (R"(<vorlestate p0="0.25" p1="0" p2="1" p3="0.5" p4="0" p5="1" p6="1" p7="0"/>)"));

    const Values expected { { "tiltgain", -6.0f }, { "frequency", 200.0f }, { "slope", 100.0f }, { "midsidemode", 1.0f },
                            { "tiltmode", 0.0f }, { "enable", 1.0f }, { "mastergain", 6.0f }, { "midsidetilt", -3.0f } };

    for (const auto& [id, value] : expected)
        EXPECT_NEAR (valueOf (*processor, id), value, 1.0e-3f) << id;

    for (int k = 0; k < 8; ++k)
        EXPECT_FALSE (processor->parameters.state.hasProperty ("p" + juce::String (k)));

    // Saving after a migration writes the current version, so a later restore needs no further
    // migration.
    const auto xml = juce::parseXML (textOf (save()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("version"), "1.5.1");

    // The saved form restores to the same values without another migration.
    HookCountingVorle reopened;
    const auto block = save();
    reopened.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (valuesOf (reopened), valuesOf (*processor));
}

// Unknown attributes and child elements of a restored tree survive into the next save.
TEST_F (StateTest, OtherAttributesAndChildrenOfARestoredTreeAreKept)
{
    restore (makeBlock (R"(<vorle version="1.5.1" colour="red"><PARAM id="slope" value="44"/><NOTE text="hi"/></vorle>)"));

    const auto xml = juce::parseXML (textOf (save()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("colour"), "red");
    EXPECT_NE (xml->getChildByName ("NOTE"), nullptr);
    EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "slope")->getDoubleAttribute ("value"), 44.0);
}

//==============================================================================
namespace
{
    // label names the generated test, make derives a bad block from a known-good one, and nullData
    // passes a null pointer while keeping the block's non-zero size.
    struct MalformedCase
    {
        const char* label;
        std::function<juce::MemoryBlock (const juce::MemoryBlock& good)> make;
        bool nullData = false;
    };

    // Each int is narrowed to its low byte, which lets cases write bytes above 0x7f as plain
    // numbers.
    juce::MemoryBlock bytes (std::initializer_list<int> values)
    {
        juce::MemoryBlock block;

        for (auto v : values)
        {
            const auto b = (char) v;
            block.append (&b, 1);
        }

        return block;
    }

    // Overwrites the length field byte by byte in little-endian order, independent of host byte
    // order. The block is taken by value, so the good block is not changed, and it must be at
    // least 8 bytes long.
    juce::MemoryBlock withLength (juce::MemoryBlock block, juce::uint32 length)
    {
        auto* field = static_cast<juce::uint8*> (block.getData()) + 4;
        field[0] = (juce::uint8) length;
        field[1] = (juce::uint8) (length >> 8);
        field[2] = (juce::uint8) (length >> 16);
        field[3] = (juce::uint8) (length >> 24);
        return block;
    }

    // For "length one byte past the block", a good block of size n + 9 gets a length of n + 2.
    // Header plus text then needs n + 10 bytes, one more than the block holds.
    const MalformedCase malformedCases[] = {
        { "null data", [] (const auto&) { return juce::MemoryBlock (100, true); }, true },
        { "empty", [] (const auto&) { return juce::MemoryBlock(); } },
        { "one byte", [] (const auto&) { return bytes ({ 0x56 }); } },
        { "header only", [] (const auto&) { return bytes ({ 0x56, 0x43, 0x32, 0x21, 10, 0, 0, 0 }); } },
        { "wrong magic", [] (const auto& good) { auto b = good; static_cast<char*> (b.getData())[0] = 'X'; return b; } },
        { "length zero", [] (const auto& good) { return withLength (good, 0); } },
        { "length negative", [] (const auto& good) { return withLength (good, 0xfffffff0u); } },
        { "cut in half", [] (const auto& good) { return juce::MemoryBlock (good.getData(), good.getSize() / 2); } },
        { "length cuts the text", [] (const auto& good) { return withLength (good, 60); } },
        { "length beyond the data", [] (const auto& good) { return withLength (good, 0x7fffffffu); } },
        { "length one byte past the block", [] (const auto& good) { return withLength (good, (juce::uint32) good.getSize() - 7); } },
        { "cut inside a character", [] (const auto&) {
              // The prefix before the three-byte character is 26 bytes long, so a length of 28
              // ends after the character's second byte. The copy is also cut to 8 + 28 bytes,
              // which drops the zero byte.
              auto b = makeBlock (juce::String (juce::CharPointer_UTF8 ("<vorle version=\"1.5.1\" x=\"\xe2\x82\xac\"/>")));
              return withLength (juce::MemoryBlock (b.getData(), 8 + 28), 28); } },
        { "invalid UTF-8", [] (const auto&) { return bytes ({ 0x56, 0x43, 0x32, 0x21, 6, 0, 0, 0, '<', 'v', 0xff, 0xfe, '/', '>', 0 }); } },
        { "not XML", [] (const auto&) { return makeBlock ("this is no XML"); } },
        { "XML declaration only", [] (const auto&) { return makeBlock (R"(<?xml version="1.0" encoding="UTF-8"?>)"); } },
        { "foreign root", [] (const auto&) { return makeBlock (R"(<PROPERTIES><VALUE name="slope" val="50"/></PROPERTIES>)"); } },
        { "random bytes", [] (const auto&) {
              // A fixed seed makes the random bytes the same on every run.
              juce::MemoryBlock b (4096);
              juce::Random random (1234);
              random.fillBitsRandomly (b.getData(), b.getSize());
              return b; } },
        { "magic then random bytes", [] (const auto&) {
              juce::MemoryBlock b (4096);
              juce::Random random (99);
              random.fillBitsRandomly (b.getData(), b.getSize());
              // swapIfBigEndian makes the first four bytes in memory match the magic checked in
              // the layout test on any host, so only the rest of the block is random.
              static_cast<juce::uint32*> (b.getData())[0] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356);
              // 300000 unclosed opening tags test very deep nesting.
              return b; } },
        { "nested beyond reason", [] (const auto&) { return makeBlock (juce::String::repeatedString ("<vorle>", 300000)); } },
        { "self-referencing entity", [] (const auto&) {
              // The entity expands into itself, so expanding it can never finish.
              return makeBlock (R"(<!DOCTYPE vorle [<!ENTITY a "X&a;">]><vorle version="&a;"><PARAM id="slope" value="5"/></vorle>)"); } },
        { "document type", [] (const auto&) {
              // Apart from the DOCTYPE the document is valid, and the test still expects it to be
              // rejected.
              return makeBlock (R"(<?xml version="1.0"?><!DOCTYPE vorle><vorle version="1.5.1"><PARAM id="slope" value="5"/></vorle>)"); } },
    };

    class MalformedStateTest : public StateTest,
                               public ::testing::WithParamInterface<MalformedCase> {};
}

// A non-default state is set and saved, then snapshotted. Hooks are cleared and the restore time
// is zeroed, so the checks can show that a bad block changes values, tree, preset and hooks not at
// all, yet still stamps a restore time.
TEST_P (MalformedStateTest, ChangesNothingButTheRestoreTime)
{
    const auto& c = GetParam();

    ASSERT_TRUE (processor->presetManager.loadPreset (1));
    setValue (*processor, "midsidetilt", 2.0f);
    const auto goodBlock = save();
    const auto values = valuesOf (*processor);
    const auto live = liveXml();
    processor->calls.clear();
    processor->setLastStateRestoreTime (0);

    const auto block = c.make (goodBlock);
    // For the null-data case this passes nullptr along with a size of 100.
    processor->setStateInformation (c.nullData ? nullptr : block.getData(), (int) block.getSize());

    EXPECT_EQ (valuesOf (*processor), values);
    EXPECT_EQ (liveXml(), live);
    EXPECT_EQ (processor->presetManager.getCurrentPreset().name, "Bright");
    EXPECT_TRUE (processor->calls.empty());
    EXPECT_NE (processor->getLastStateRestoreTime(), 0u);

    // The good block still restores afterwards.
    setValue (*processor, "midsidetilt", -2.0f);
    // Restoring the good block afterwards shows the rejected block left no lasting state behind.
    restore (goodBlock);
    EXPECT_FLOAT_EQ (valueOf (*processor, "midsidetilt"), 2.0f);
}

INSTANTIATE_TEST_SUITE_P (Blocks, MalformedStateTest, ::testing::ValuesIn (malformedCases),
                          [] (const auto& testInfo)
                          {
                              // Test names may not contain spaces or hyphens, so both become
                              // underscores, giving names such as length_one_byte_past_the_block.
                              return juce::String (testInfo.param.label).replaceCharacters (" -", "__").toStdString();
                          });

TEST_F (StateTest, ANegativeSizeIsNoBlock)
{
    const auto values = valuesOf (*processor);
    auto block = makeBlock (presetText ({ { "slope", 90.0f } }));

    // A negative size is treated as no data, even though the pointer is valid.
    processor->setStateInformation (block.getData(), -5);
    EXPECT_EQ (valuesOf (*processor), values);
}

TEST_F (StateTest, ALengthFieldShorterThanTheDataReadsOnlyThatText)
{
    // What a host hands over may carry more bytes after the block; the length decides.
    auto block = makeBlock (presetText ({ { "slope", 90.0f } }));
    // Fourteen extra bytes follow the zero byte, and the length field alone decides where the text
    // ends.
    block.append ("trailing bytes", 14);
    restore (block);
    EXPECT_FLOAT_EQ (valueOf (*processor, "slope"), 90.0f);
}

// Each bad text for frequency must keep its previous value, while the valid slope in the same
// block still applies.
TEST_F (StateTest, ValuesThatAreNotFiniteNumbersKeepTheParameter)
{
    const char* const badValues[] = { "nan", "NaN", "inf", "-inf", "1e999", "-1e400", "abc", "", "12abc", "--3", "1.2.3", "e5", "0x10" };

    for (const auto* bad : badValues)
    {
        SCOPED_TRACE (bad);
        setValue (*processor, "frequency", 2500.0f);
        setValue (*processor, "slope", 10.0f);

        restore (makeBlock (juce::String (R"(<vorle version="1.5.1"><PARAM id="frequency" value=")") + bad
                            + R"("/><PARAM id="slope" value="70"/></vorle>)"));

        EXPECT_FLOAT_EQ (valueOf (*processor, "frequency"), 2500.0f);
        EXPECT_FLOAT_EQ (valueOf (*processor, "slope"), 70.0f) << "the good values of the block still apply";

        // No parameter may end up NaN or infinite after a bad value.
        for (const auto& id : parameterIds)
            EXPECT_TRUE (std::isfinite (valueOf (*processor, id))) << id;

        // The saved state carries the kept value, not the bad text.
        const auto xml = juce::parseXML (textOf (save()));
        ASSERT_NE (xml, nullptr);
        EXPECT_NEAR (xml->getChildByAttribute ("id", "frequency")->getDoubleAttribute ("value"), 2500.0, 0.01);
    }

    // Legacy attributes that are not numbers cannot sneak a NaN in either.
    restore (makeBlock (R"(<vorle p0="nan" p1="inf" p2="x"/>)"));

    for (const auto& id : parameterIds)
        EXPECT_TRUE (std::isfinite (valueOf (*processor, id))) << id;
}

// Exponents, surrounding spaces, a leading plus sign and a leading or trailing decimal point all
// parse as numbers.
TEST_F (StateTest, NumbersInOtherNotationsAreAccepted)
{
    const std::pair<const char*, float> cases[] = { { "1e3", 1000.0f }, { " 3000 ", 3000.0f }, { "+450.5", 450.5f },
                                                     { "2.5E+3", 2500.0f }, { "500.", 500.0f }, { ".5e4", 5000.0f } };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        restore (makeBlock (juce::String (R"(<vorle version="1.5.1"><PARAM id="frequency" value=")") + text + R"("/></vorle>)"));
        EXPECT_FLOAT_EQ (valueOf (*processor, "frequency"), expected);
    }
}

//==============================================================================
TEST_F (StateTest, TheProgramInterfaceFollowsThePresets)
{
    // The four programs are the initial patch followed by the three preset files.
    EXPECT_EQ (processor->getNumPrograms(), 4);
    EXPECT_EQ (processor->getProgramName (0), "Initial Patch");
    EXPECT_EQ (processor->getProgramName (1), "Bright");
    EXPECT_EQ (processor->getProgramName (2), "Deep");
    EXPECT_EQ (processor->getProgramName (3), "Mine");
    EXPECT_EQ (processor->getCurrentProgram(), 0);

    // An out-of-range index returns an empty name and logs an error.
    EXPECT_EQ (processor->getProgramName (4), "");
    EXPECT_TRUE (log->contains ("ERROR: Invalid preset index: 4")) << log->all();

    processor->setCurrentProgram (3);
    EXPECT_EQ (processor->getCurrentProgram(), 3);
    EXPECT_FLOAT_EQ (valueOf (*processor, "mastergain"), 3.0f);

    // Renaming a program has no effect: the name still comes from the preset.
    processor->changeProgramName (3, "Renamed");
    EXPECT_EQ (processor->getProgramName (3), "Mine");

    // The initial patch holds the defaults the processor started with.
    processor->setCurrentProgram (0);
    // A freshly built processor supplies the defaults that program 0 should bring back.
    HookCountingVorle fresh;
    EXPECT_EQ (valuesOf (*processor), valuesOf (fresh));

    // An index without a preset changes nothing.
    const auto before = valuesOf (*processor);
    processor->setCurrentProgram (17);
    EXPECT_EQ (valuesOf (*processor), before);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
}

TEST_F (StateTest, ProgramChangesRightAfterARestoreAreIgnored)
{
    const auto block = save();
    // The millisecond counter is a 32-bit unsigned value that wraps.
    const auto now = [] { return juce::Time::getMillisecondCounter(); };

    restore (block);
    processor->setCurrentProgram (1);
    // A restore stamps the time, and program changes are dropped while less than 1000 ms have
    // passed. At exactly 1000 ms they apply again.
    EXPECT_EQ (processor->getCurrentProgram(), 0) << "within 1000 ms of the restore";

    processor->setLastStateRestoreTime (now() - 500);
    processor->setCurrentProgram (1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);

    processor->setLastStateRestoreTime (now() - 1000);
    processor->setCurrentProgram (1);
    EXPECT_EQ (processor->getCurrentProgram(), 1);
    EXPECT_FLOAT_EQ (valueOf (*processor, "tiltgain"), 6.0f);

    // A rejected block opens the same window.
    processor->setStateInformation ("junk", 4);
    processor->setCurrentProgram (2);
    EXPECT_EQ (processor->getCurrentProgram(), 1);

    // Across the wrap of the millisecond counter the difference is still large.
    processor->setLastStateRestoreTime (now() + 0x80000000u);
    processor->setCurrentProgram (2);
    EXPECT_EQ (processor->getCurrentProgram(), 2);
}
