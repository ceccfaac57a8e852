// Every persisted setting goes through the settings file and back with a value that differs from
// its default and from the other settings, so that two keys mixed up (a margin written under
// another margin's key) show.

#include "catalogue/settings.h"
#include "catalogue_fixture.h"

#include <gtest/gtest.h>

using namespace kiv::catalogue;

namespace {

// Each flag flipped from its default; each number distinct from its default and from the others.
UserSettings distinctSettings()
{
    UserSettings s;
    s.pdfViewer = !s.pdfViewer;
    s.retrieveXmp = !s.retrieveXmp;
    s.singleClick = !s.singleClick;
    s.deleteAfterImport = !s.deleteAfterImport;
    s.showSubFolders = !s.showSubFolders;
    s.randomColors = !s.randomColors;
    s.useThumbNails = !s.useThumbNails;
    s.brightnessFactor = 3;
    s.pollingInterval = 17;
    s.thumbnailSize = 90;
    s.docTypeShow = !s.docTypeShow;
    s.titleShow = !s.titleShow;
    s.sizeShow = !s.sizeShow;
    s.fileDateShow = !s.fileDateShow;
    s.timeShow = !s.timeShow;
    s.statusShow = !s.statusShow;
    s.stickyHeaders = !s.stickyHeaders;
    s.printScale = 1.75;
    s.topMargin = 11;
    s.leftMargin = 12;
    s.rightMargin = 13;
    s.bottomMargin = 14;
    s.tablePassword = "abc123xyz";
    return s;
}

class SettingsRoundTrip : public TempDirTest
{
};

} // namespace

TEST_F(SettingsRoundTrip, EveryKeyComesBackAsWritten)
{
    const UserSettings written = distinctSettings();
    const auto defaults = settingsForDisplay(UserSettings{});
    const auto expected = settingsForDisplay(written);
    ASSERT_EQ(expected.size(), defaults.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NE(expected[i].second, defaults[i].second) << expected[i].first << " keeps its default";
    }

    saveUserSettings(m_dir, written);
    const UserSettings read = loadUserSettings(m_dir);
    EXPECT_EQ(settingsForDisplay(read), expected);
    EXPECT_EQ(read.topMargin, 11);
    EXPECT_EQ(read.leftMargin, 12);
    EXPECT_EQ(read.rightMargin, 13);
    EXPECT_EQ(read.bottomMargin, 14);
    EXPECT_DOUBLE_EQ(read.printScale, 1.75);
}

TEST_F(SettingsRoundTrip, EveryKeySetFromTextComesBackAsWritten)
{
    const auto expected = settingsForDisplay(distinctSettings());
    UserSettings s;
    for (const auto& [key, value] : expected) {
        setSettingFromText(s, key, value);
    }
    s.tablePassword = "abc123xyz";
    saveUserSettings(m_dir, s);
    EXPECT_EQ(settingsForDisplay(loadUserSettings(m_dir)), expected);
}
