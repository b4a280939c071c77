#include "ScopedEnvironment.h"
#include "TemporaryFolder.h"
#include "TestDevice.h"

#include "DeviceModel/IPPDevice.h"
#include "Imaging/Localization.h"
#include "Imaging/PreviewAgentSocket.h"
#include "Monitors/DeviceStatusMonitor/DeviceStatusAccessor.h"

#include <gmock/gmock.h>

using testing::Each;
using testing::FieldsAre;
using testing::Optional;
using testing::ResultOf;

namespace
{

ADeviceStatusInfo GetStatus(std::optional<int> inState, const std::vector<std::string>& inSeverities)
{
    const ADeviceReport report = {inState, inSeverities};
    ADeviceStatusAccessor accessor("test://device", ATestDevice::MakeFactory([report](const auto&) { return report; }));
    EXPECT_TRUE(accessor.Resolve({}));
    return accessor.GetDeviceStatusInfo({});
}

TEST(DeviceStatusTest, TypeAndMessageMakeAStatus)
{
    EXPECT_EQ(ADeviceStatusInfo("normal", "a"), ADeviceStatusInfo("Unknown", "a")) << "no such type";
    EXPECT_EQ(ADeviceStatusInfo(std::nullopt, "a"), ADeviceStatusInfo("Unknown", "a"));
    EXPECT_NE(ADeviceStatusInfo("Normal", ""), ADeviceStatusInfo("Normal", std::nullopt));
    EXPECT_NE(ADeviceStatusInfo("Normal", "a"), ADeviceStatusInfo("Normal", "b"));
}

TEST(DeviceStatusTest, MostSeriousOfAlertsAndStateIsReported)
{
    const ATemporaryFolder folder;
    const AScopedEnvironment resources("VX_RESOURCES", folder.GetPath().c_str());
    EXPECT_EQ(GetStatus(5, {"error"}), ADeviceStatusInfo()) << "no tables";
    for (const char* name : {"DeviceAlertSeverityInfos.plist", "DeviceStateInfos.plist"})
    {
        folder.Write(name, R"(<plist version="1.0"><dict>
        <key>3</key><dict><key>statusType</key><string>Normal</string><key>statusMessage</key><string>3</string></dict>
        <key>-4</key><dict><key>statusType</key><string>Warning</string><key>statusMessage</key><string>4</string></dict>
        <key>5</key><dict><key>statusType</key><string>CancelingJob</string></dict>
        <key>low</key><dict><key>statusType</key><string>Warning</string><key>statusMessage</key><string>L</string></dict>
        <key>middle</key><dict><key>statusType</key><string>RecoverableError</string></dict>
        <key>high</key><dict><key>statusType</key><string>FatalError</string></dict>
        <key>odd</key><dict><key>statusType</key><string>Terrible</string><key>statusMessage</key><string>O</string></dict>
        <key>text</key><string>Warning</string></dict></plist>)");
    }
    EXPECT_EQ(GetStatus(3, {}), ADeviceStatusInfo("Normal", "3"));
    EXPECT_EQ(GetStatus(3, {"low", "middle", "low"}), ADeviceStatusInfo("RecoverableError", std::nullopt));
    EXPECT_EQ(GetStatus(3, {"middle", "high", "middle"}), ADeviceStatusInfo("FatalError", std::nullopt));
    EXPECT_EQ(GetStatus(3, {"-4", "low"}), ADeviceStatusInfo("Warning", "4")) << "the first of equals";
    EXPECT_EQ(GetStatus(-4, {"low"}), ADeviceStatusInfo("Warning", "L")) << "an alert before the state";
    EXPECT_EQ(GetStatus(5, {"high"}), ADeviceStatusInfo("CancelingJob", std::nullopt));
    EXPECT_EQ(GetStatus(77, {"odd", "text", "absent"}), ADeviceStatusInfo());
    EXPECT_EQ(GetStatus(std::nullopt, {}), ADeviceStatusInfo());
    EXPECT_EQ(GetStatus(std::nullopt, {"low"}), ADeviceStatusInfo("Warning", "L"));
    for (const char* content : {"", "garbage", "<plist><string>no dictionary</string></plist>", "<plist><dict><key>5"})
    {
        folder.Write("DeviceStateInfos.plist", content);
        EXPECT_EQ(GetStatus(5, {}), ADeviceStatusInfo()) << content;
    }
}

TEST(DeviceStatusTest, ReasonsOfThePrinterAreAlertsOfTheirSeverity)
{
    EXPECT_EQ(GetAlertSeverity("media-jam"), "warning");
    EXPECT_EQ(GetAlertSeverity("deactivated-report"), "fatal");
    EXPECT_EQ(GetAlertSeverity("shutdowns-report"), "report");
}

TEST(DeviceStatusTest, DeviceURIsLeadToAnIPPService)
{
    EXPECT_THAT(FindIPPAddress("ipps://[::1]:8631/q?waitjob=false"),
                Optional(FieldsAre("ipps://[::1]:8631/q", "::1", 8631, "/q", true)));
    EXPECT_THAT(FindIPPAddress("http://u:secret@printer:80/q"),
                Optional(FieldsAre("http://printer:80/q", "printer", 80, "/q", false)));
    EXPECT_THAT(FindIPPAddress("https://printer/a%20b"),
                Optional(FieldsAre("https://printer/a%20b", "printer", 443, "/a b", true)));
    for (const char* const raw : {"socket://printer:9100", "lpd://printer/queue"})
    {
        EXPECT_THAT(FindIPPAddress(raw),
                    Optional(FieldsAre("ipp://printer:631/ipp/print", "printer", 631, "/ipp/print", false)));
    }
    EXPECT_THAT((std::vector{"usb://Maker/Model", "ipp://", "printer", ""}),
                Each(ResultOf(FindIPPAddress, testing::Eq(std::nullopt))));
}

TEST(LocalizationTest, LanguageFollowsTheEnvironment)
{
    const ATemporaryFolder folder;
    for (const std::string language : {"en", "de", "de_AT"})
    {
        folder.Write("Localizable/" + language + ".plist",
                     "<plist><dict><key>K</key><string>" + language + "</string></dict></plist>");
    }
    folder.Write("secret.plist", "<plist><dict><key>K</key><string>outside</string></dict></plist>");
    const AScopedEnvironment resources("VX_RESOURCES", folder.GetPath().c_str());
    const std::pair<const char*, const char*> cases[] = {{"de_AT.UTF-8", "de_AT"}, {"de_AT@euro", "de_AT"},
                                                         {"de_DE.UTF-8", "de"},    {"de", "de"},
                                                         {"fr_FR.UTF-8", "en"},    {"", "en"},
                                                         {"../secret", "en"},      {nullptr, "en"}};
    for (const auto& [locale, expected] : cases)
    {
        const AScopedEnvironment lang("LANG", locale);
        EXPECT_EQ(CreateLocalizedString("K"), expected);
    }
    EXPECT_EQ(CreateLocalizedString("Unknown key"), "Unknown key");
}

TEST(LocalizationTest, EveryTableKnowsEveryMessage)
{
    const std::string folder = VX_SOURCE_DIR "/resources/";
    const auto listKeys = [&](const std::string& inLanguage)
    {
        std::vector<std::string> keys;
        const auto table = ReadTextDictionary(folder + "Localizable/" + inLanguage + ".plist");
        for (const auto& [key, text] : table.value())
        {
            keys.push_back(key);
        }
        return keys;
    };
    EXPECT_THAT((std::vector{"de", "fr", "ja"}), Each(ResultOf(listKeys, listKeys("en"))));
    for (const std::string name : {"DeviceAlertSeverityInfos", "DeviceStateInfos"})
    {
        const auto infos = ReadTextDictionaries(folder + name + ".plist");
        for (const auto& [key, entry] : infos.value())
        {
            EXPECT_THAT(listKeys("en"), testing::Contains(entry.at("statusMessage"))) << key;
        }
    }
}

TEST(PreviewAgentSocketTest, EachUserHasAFolderOfItsOwn)
{
    const AScopedEnvironment unset("VX_PREVIEW_AGENT_SOCKET", nullptr);
    EXPECT_EQ(GetPreviewAgentSocketPath("alice"), "/run/vxpostprocessing/alice/com.vx.postprocessing.agent");
    const std::vector<std::string> users = {"", ".", "..", "a/b", std::string(100, 'x')};
    EXPECT_THAT(users, Each(ResultOf(GetPreviewAgentSocketPath, "")));
    const std::string longest = "/" + std::string(106, 'x');
    const AScopedEnvironment set("VX_PREVIEW_AGENT_SOCKET", longest.c_str());
    EXPECT_EQ(GetPreviewAgentSocketPath("../alice"), longest);
    const AScopedEnvironment tooLong("VX_PREVIEW_AGENT_SOCKET", (longest + "x").c_str());
    EXPECT_EQ(GetPreviewAgentSocketPath("alice"), "");
}

} // namespace
