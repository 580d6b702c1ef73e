#include <gtest/gtest.h>

#include "../Settings/ElementsAfterText.h"
#include "StandaloneWindowSupport.h"
#include "TestEnvironment.h"
#include "kestrune_module/services/SettingsFile.h"
#include "kestrune_module/standalone/KestruneStandaloneApp.h"

using namespace kestrune;
using namespace kestrune::test;

// The application's two settings files (its own, and the plug-in's that its
// processor opens) as the application object starts and ends with them, on a
// fake device: what JUCE wrote loads again, a refusal reaches the product's
// log, and a write that fails keeps what the files held.
namespace
{
    struct ApplicationOnAFakeDevice : KestruneStandaloneApp
    {
        std::unique_ptr<juce::AudioIODeviceType> createOnlyDeviceType() override
        {
            return std::make_unique<FakeAudioDeviceType>();
        }
    };

    void runTheApplicationOnce()
    {
        ApplicationOnAFakeDevice app;
        app.initialise ({});
        app.shutdown();
    }

    juce::File pluginSettingsFile()  { return SettingsFile::getFile(); }

}

class StandaloneSettingsFilesOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        getTestHome().deleteRecursively();
        getTestCommonData().deleteRecursively();
        ASSERT_TRUE (applicationSettingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (pluginSettingsFile().getParentDirectory().createDirectory());
    }

    void TearDown() override { dismissModalComponents(); }
};

TEST_F (StandaloneSettingsFilesOnScreen, ValuesKeptAsElementsAfterTextLoadOverTwoStarts)
{
    for (const auto& shape : ElementsAfterText::shapes())
    {
        for (const auto asText : { false, true })
        {
            SCOPED_TRACE (juce::String (shape.label) + (asText ? ", escaped as text" : ", as an element"));
            applicationSettingsFile().deleteFile();
            ASSERT_TRUE (applicationSettingsFile().replaceWithText (asText ? ElementsAfterText::asEscapedText ("scale", shape.element)
                                                                           : ElementsAfterText::asElement ("scale", shape.element)));

            // The first end saves the file, with the escaped value as an element.
            runTheApplicationOnce();
            runTheApplicationOnce();

            EXPECT_FALSE (applicationSettingsFile().getSiblingFile ("Vorle.settings.refused").exists());
            juce::PropertiesFile reread (applicationSettingsFile(), {});
            EXPECT_TRUE (ElementsAfterText::holds (reread.getValue ("scale"), shape.element)) << reread.getValue ("scale");
            EXPECT_TRUE (reread.containsKey ("filterState"));
        }
    }
}
