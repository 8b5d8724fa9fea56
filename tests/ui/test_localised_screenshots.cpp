// The device list and the application settings with the shipped language file,
// in Russian and in Georgian mode: written to ui-ru-*.png and ui-ka-*.png in the
// build directory, so the translated windows can be looked at as users see them.
#include "ui_fixture.h"
#include "window_screenshot.h"

#include "localisation/language_convertor.h"
#include "ui/devices/devices_form.h"
#include "ui/settings/app_settings_form.h"

using namespace zendra::ui;

namespace zendra::test {
namespace {

class LocalisedScreenshotsTest : public UiTest {
protected:
    // The shipped file names its language in the first line ("!R"); "!G" switches it.
    std::unique_ptr<catalogue::TDM1> openIn(bool georgian) {
        QByteArray file = localisation::builtInLanguageFile();
        if (georgian)
            file.replace("!R", "!G");
        language_.LoadLanguageData(file);
        catalogue::TDM1Options options;
        options.databaseUrl = scratch().url();
        auto dm = std::make_unique<catalogue::TDM1>(language_, errors(), options);
        EXPECT_TRUE(dm->connected()) << reportsText();
        EXPECT_TRUE(dm->LogIn(QStringLiteral("svcx"), QStringLiteral("svcx")));
        return dm;
    }

    localisation::TLanguageConvertor language_;
};

TEST_P(LocalisedScreenshotsTest, DeviceListAndSettingsInBothLanguages) {
    if (GetParam() != catalogue::Engine::SQLite)
        GTEST_SKIP() << "one engine is enough for pictures";
    for (const bool georgian : {false, true}) {
        auto dm = openIn(georgian);
        ASSERT_EQ(language_.isGeorgian(), georgian);
        const std::string prefix = georgian ? "ui-ka-" : "ui-ru-";
        SelectedDevice selected;
        {
            TFScales devices(*dm, selected);
            saveScreenshot(devices, (prefix + "devices.png").c_str());
        }
        {
            TFSetAlias settings(*dm);
            saveScreenshot(settings, (prefix + "app-settings.png").c_str());
        }
    }
}

ZENDRA_ON_BOTH_ENGINES(LocalisedScreenshotsTest);

} // namespace
} // namespace zendra::test
