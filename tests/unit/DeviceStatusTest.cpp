#include "ScopedEnvironment.h"
#include "TemporaryFolder.h"
#include "TestDevice.h"

#include "DeviceModel/IPPDevice.h"
#include "Imaging/Localization.h"
#include "Imaging/PreviewAgentSocket.h"
#include "Monitors/DeviceStatusMonitor/DeviceStatusAccessor.h"

#include <gmock/gmock.h>

using testing::Each;
using testing::ResultOf;

namespace
{

constexpr const char* kResources = VX_SOURCE_DIR "/resources";

ADeviceStatusInfo GetStatus(std::optional<int> inState, const std::vector<std::string>& inSeverities)
{
    const ADeviceReport report = {inState, inSeverities};
    ADeviceStatusAccessor accessor("test://device", ATestDevice::MakeFactory([report](const auto&) { return report; }));
    EXPECT_TRUE(accessor.Resolve({}));
    return accessor.GetDeviceStatusInfo({});
}

TEST(DeviceStatusTest, OnlyTypesOfTheScaleCount)
{
    const std::vector<const char*> scale = {"Unknown",          "Normal",     "Warning",
                                            "RecoverableError", "FatalError", "CancelingJob"};
    for (std::size_t i = 0; i < scale.size() * scale.size(); ++i)
    {
        const ADeviceStatusInfo left(scale[i / scale.size()], "a");
        const ADeviceStatusInfo right(scale[i % scale.size()], "b");
        EXPECT_EQ(left.IsStatusMoreSerious(right), i / scale.size() > i % scale.size());
    }
    EXPECT_EQ(ADeviceStatusInfo("normal", "a"), ADeviceStatusInfo("Unknown", "a"));
    EXPECT_EQ(ADeviceStatusInfo(std::nullopt, "a"), ADeviceStatusInfo("Unknown", "a"));
    EXPECT_NE(ADeviceStatusInfo("Normal", ""), ADeviceStatusInfo("Normal", std::nullopt));
    EXPECT_NE(ADeviceStatusInfo("Normal", "a"), ADeviceStatusInfo("Normal", "b"));
}

TEST(DeviceStatusTest, MostSeriousOfAlertsAndStateIsReported)
{
    const ATemporaryFolder folder;
    for (const char* name : {"DeviceAlertSeverityInfos.plist", "DeviceStateInfos.plist"})
    {
        folder.Write(name, R"(<plist version="1.0"><dict>
        <key>3</key><dict><key>statusType</key><string>Normal</string><key>statusMessage</key><string>3</string></dict>
        <key>-4</key><dict><key>statusType</key><string>Warning</string><key>statusMessage</key><string>4</string></dict>
        <key>5</key><dict><key>statusType</key><string>CancelingJob</string></dict>
        <key>low</key><dict><key>statusType</key><string>Warning</string><key>statusMessage</key><string>L</string></dict>
        <key>high</key><dict><key>statusType</key><string>FatalError</string></dict>
        <key>odd</key><dict><key>statusType</key><string>Terrible</string><key>statusMessage</key><string>O</string></dict>
        <key>text</key><string>Warning</string></dict></plist>)");
    }
    const AScopedEnvironment resources("VX_RESOURCES", folder.GetPath().c_str());
    EXPECT_EQ(GetStatus(3, {}), ADeviceStatusInfo("Normal", "3"));
    EXPECT_EQ(GetStatus(3, {"low", "high"}), ADeviceStatusInfo("FatalError", std::nullopt));
    EXPECT_EQ(GetStatus(3, {"-4", "low"}), ADeviceStatusInfo("Warning", "4")) << "the first of equals";
    EXPECT_EQ(GetStatus(-4, {"low"}), ADeviceStatusInfo("Warning", "L")) << "an alert before the state";
    EXPECT_EQ(GetStatus(5, {"high"}), ADeviceStatusInfo("CancelingJob", std::nullopt));
    EXPECT_EQ(GetStatus(77, {"odd", "text", "absent"}), ADeviceStatusInfo());
    EXPECT_EQ(GetStatus(std::nullopt, {}), ADeviceStatusInfo());
    EXPECT_EQ(GetStatus(std::nullopt, {"low"}), ADeviceStatusInfo("Warning", "L"));
}

TEST(DeviceStatusTest, WithoutTablesOrDeviceNothingIsKnown)
{
    const ATemporaryFolder folder;
    const AScopedEnvironment resources("VX_RESOURCES", folder.GetPath().c_str());
    EXPECT_EQ(GetStatus(5, {"error"}), ADeviceStatusInfo());
    for (const char* content : {"", "garbage", "<plist><string>no dictionary</string></plist>", "<plist><dict><key>5"})
    {
        folder.Write("DeviceStateInfos.plist", content);
        EXPECT_EQ(GetStatus(5, {}), ADeviceStatusInfo()) << content;
    }
}

TEST(DeviceStatusTest, ReasonsOfThePrinterAreAlertsOfTheirSeverity)
{
    EXPECT_EQ(GetAlertSeverity("media-jam"), "warning");
    EXPECT_EQ(GetAlertSeverity("shutdown-report"), "fatal");
    EXPECT_EQ(GetAlertSeverity("deactivated"), "fatal");
    EXPECT_EQ(GetAlertSeverity("shutdowns-report"), "report");
    EXPECT_EQ(GetAlertSeverity("processing-to-stop-point-error"), "error");
}

TEST(DeviceStatusTest, DeviceURIsLeadToAnIPPService)
{
    const std::map<std::string, std::string> cases = {
        {"ipp://printer/ipp/print", "ipp://printer/ipp/print printer:631/ipp/print"},
        {"ipps://[::1]:8631/q?waitjob=false", "ipps://[::1]:8631/q ::1:8631/q secure"},
        {"http://u:secret@printer:80/q", "http://printer:80/q printer:80/q"},
        {"https://printer/a%20b", "https://printer/a%20b printer:443/a b secure"},
        {"socket://10.0.0.7:9100", "ipp://10.0.0.7:631/ipp/print 10.0.0.7:631/ipp/print"},
        {"lpd://printer/queue", "ipp://printer:631/ipp/print printer:631/ipp/print"},
    };
    for (const auto& [uri, expected] : cases)
    {
        const AIPPAddress found = FindIPPAddress(uri).value_or(AIPPAddress());
        EXPECT_EQ(found.fURI + " " + found.fHost + ":" + std::to_string(found.fPort) + found.fResource +
                      (found.fIsSecure ? " secure" : ""),
                  expected);
    }
    EXPECT_THAT((std::vector{"usb://Maker/Model", "ipp://", "printer", ""}),
                Each(ResultOf(FindIPPAddress, testing::Not(testing::Optional(testing::_)))));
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
    using ACase = std::pair<const char*, const char*>;
    for (const auto& [locale, expected] :
         {ACase("de_AT.UTF-8", "de_AT"), ACase("de_AT@euro", "de_AT"), ACase("de_DE.UTF-8", "de"), ACase("de", "de"),
          ACase("fr_FR.UTF-8", "en"), ACase("", "en"), ACase("../secret", "en"), ACase(nullptr, "en")})
    {
        const AScopedEnvironment lang("LANG", locale);
        EXPECT_EQ(CreateLocalizedString("K"), expected);
    }
    EXPECT_EQ(CreateLocalizedString("Unknown key"), "Unknown key");
}

TEST(LocalizationTest, EveryTableKnowsEveryMessage)
{
    const std::string folder = std::string(kResources) + "/";
    const auto english = ReadTextDictionary(folder + "Localizable/en.plist").value_or(ATextDictionary());
    for (const std::string language : {"de", "fr", "ja"})
    {
        const auto table =
            ReadTextDictionary(folder + "Localizable/" + language + ".plist").value_or(ATextDictionary());
        for (const auto& [key, text] : english)
        {
            EXPECT_TRUE(table.contains(key)) << language << ": " << key;
        }
    }
    for (const std::string name : {"DeviceAlertSeverityInfos", "DeviceStateInfos"})
    {
        const auto infos = ReadTextDictionaries(folder + name + ".plist");
        ASSERT_TRUE(infos) << name;
        for (const auto& [key, entry] : *infos)
        {
            EXPECT_TRUE(english.contains(entry.at("statusMessage"))) << name << ": " << key;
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
