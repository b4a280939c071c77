#include "ScopedEnvironment.h"
#include "TemporaryFolder.h"

#include "DeviceModel/IPPDevice.h"
#include "Imaging/Localization.h"
#include "Imaging/PreviewAgentSocket.h"
#include "Monitors/DeviceStatusMonitor/DeviceStatusAccessor.h"

#include <gtest/gtest.h>

namespace
{

constexpr const char* kResources = VX_SOURCE_DIR "/resources";

/// A device that says what the test wants.
class ATestDevice final : public IDevice
{
public:
    explicit ATestDevice(ADeviceReport inReport) : fReport(std::move(inReport)) {}
    bool Resolve(const std::stop_token&) override { return true; }
    ADeviceReport ReadReport(const std::stop_token&) override { return fReport; }

private:
    ADeviceReport fReport;
};

ADeviceStatusInfo GetStatus(std::optional<int> inState, std::vector<std::string> inSeverities)
{
    ADeviceStatusAccessor accessor("test://device",
                                   [&](const std::string&) {
                                       return std::make_unique<ATestDevice>(ADeviceReport{inState, inSeverities});
                                   });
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
    folder.Write("DeviceAlertSeverityInfos.plist", R"(<plist version="1.0"><dict>
        <key>low</key><dict><key>statusType</key><string>Warning</string><key>statusMessage</key><string>L</string></dict>
        <key>same</key><dict><key>statusType</key><string>Warning</string><key>statusMessage</key><string>S</string></dict>
        <key>high</key><dict><key>statusType</key><string>FatalError</string></dict>
        <key>odd</key><dict><key>statusType</key><string>Terrible</string><key>statusMessage</key><string>O</string></dict>
        <key>text</key><string>Warning</string></dict></plist>)");
    folder.Write("DeviceStateInfos.plist", R"(<plist version="1.0"><dict>
        <key>3</key><dict><key>statusType</key><string>Normal</string><key>statusMessage</key><string>3</string></dict>
        <key>-4</key><dict><key>statusType</key><string>Warning</string><key>statusMessage</key><string>4</string></dict>
        <key>5</key><dict><key>statusType</key><string>CancelingJob</string></dict></dict></plist>)");
    const AScopedEnvironment resources("VX_RESOURCES", folder.GetPath().c_str());
    const ADeviceStatusInfo unknown;

    EXPECT_EQ(GetStatus(3, {}), ADeviceStatusInfo("Normal", "3"));
    EXPECT_EQ(GetStatus(3, {"low", "high"}), ADeviceStatusInfo("FatalError", std::nullopt));
    EXPECT_EQ(GetStatus(3, {"same", "low"}), ADeviceStatusInfo("Warning", "S")) << "the first of equals";
    EXPECT_EQ(GetStatus(-4, {"low"}), ADeviceStatusInfo("Warning", "L")) << "an alert before the state";
    EXPECT_EQ(GetStatus(5, {"high"}), ADeviceStatusInfo("CancelingJob", std::nullopt));
    EXPECT_EQ(GetStatus(77, {"odd", "text", "absent"}), unknown);
    EXPECT_EQ(GetStatus(std::nullopt, {}), unknown);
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

TEST(DeviceStatusTest, ReasonsOfThePrinterMeanWhatTheyShould)
{
    const AScopedEnvironment resources("VX_RESOURCES", kResources);
    const std::vector<std::pair<const char*, ADeviceStatusType>> cases = {
        {"media-jam", ADeviceStatusType::kWarning},
        {"shutdown-report", ADeviceStatusType::kFatalError},
        {"deactivated-warning", ADeviceStatusType::kFatalError},
        {"shutdowns-report", ADeviceStatusType::kNormal},
        {"processing-to-stop-point-error", ADeviceStatusType::kRecoverableError},
    };
    for (const auto& [reason, type] : cases)
    {
        EXPECT_EQ(GetStatus(3, {std::string(GetAlertSeverity(reason))}).GetStatusType(), type) << reason;
    }
}

TEST(DeviceStatusTest, DeviceURIsLeadToAnIPPService)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"ipp://printer/ipp/print", "ipp://printer/ipp/print printer:631/ipp/print"},
        {"ipps://[::1]:8631/q?waitjob=false", "ipps://[::1]:8631/q ::1:8631/q secure"},
        {"http://u:secret@printer:80/q", "http://printer:80/q printer:80/q"},
        {"https://printer/a%20b", "https://printer/a%20b printer:443/a b secure"},
        {"socket://10.0.0.7:9100", "ipp://10.0.0.7:631/ipp/print 10.0.0.7:631/ipp/print"},
        {"lpd://printer/queue", "ipp://printer:631/ipp/print printer:631/ipp/print"},
        {"usb://Maker/Model", ""},
        {"file:/dev/null", ""},
        {"ipp://", ""},
        {"printer", ""},
        {"", ""},
    };
    for (const auto& [uri, expected] : cases)
    {
        const auto address = FindIPPAddress(uri);
        const std::string found = address
                                      ? address->fURI + " " + address->fHost + ":" + std::to_string(address->fPort) +
                                            address->fResource + (address->fIsSecure ? " secure" : "")
                                      : "";
        EXPECT_EQ(found, expected) << uri;
    }
}

TEST(LocalizationTest, LanguageFollowsTheEnvironment)
{
    const ATemporaryFolder folder;
    for (const char* language : {"en", "de", "de_AT"})
    {
        folder.Write(std::string("Localizable/") + language + ".plist",
                     std::string("<plist><dict><key>K</key><string>") + language + "</string></dict></plist>");
    }
    folder.Write("secret.plist", "<plist><dict><key>K</key><string>outside</string></dict></plist>");
    const AScopedEnvironment resources("VX_RESOURCES", folder.GetPath().c_str());
    const std::vector<std::pair<const char*, const char*>> cases = {{"de_AT.UTF-8", "de_AT"},
                                                                    {"de_AT@euro", "de_AT"},
                                                                    {"de_DE.UTF-8", "de"},
                                                                    {"de", "de"},
                                                                    {"fr_FR.UTF-8", "en"},
                                                                    {"C", "en"},
                                                                    {"", "en"},
                                                                    {"../secret", "en"},
                                                                    {nullptr, "en"}};
    for (const auto& [locale, expected] : cases)
    {
        const AScopedEnvironment lang("LANG", locale);
        EXPECT_EQ(CreateLocalizedString("K"), expected);
        EXPECT_EQ(CreateLocalizedString("Unknown key"), "Unknown key");
    }
}

TEST(LocalizationTest, EveryTableKnowsEveryMessage)
{
    const auto english = ReadTextDictionary(std::string(kResources) + "/Localizable/en.plist");
    ASSERT_TRUE(english);
    for (const char* language : {"de", "fr", "ja"})
    {
        const auto table = ReadTextDictionary(std::string(kResources) + "/Localizable/" + language + ".plist");
        ASSERT_TRUE(table) << language;
        for (const auto& [key, text] : *english)
        {
            EXPECT_TRUE(table->contains(key)) << language << ": " << key;
        }
    }
    for (const char* name : {"DeviceAlertSeverityInfos", "DeviceStateInfos"})
    {
        const auto infos = ReadTextDictionaries(std::string(kResources) + "/" + name + ".plist");
        ASSERT_TRUE(infos) << name;
        for (const auto& [key, entry] : *infos)
        {
            EXPECT_TRUE(english->contains(entry.at("statusMessage"))) << name << ": " << key;
        }
    }
}

TEST(PreviewAgentSocketTest, EachUserHasAFolderOfItsOwn)
{
    const AScopedEnvironment unset("VX_PREVIEW_AGENT_SOCKET", nullptr);
    EXPECT_EQ(GetPreviewAgentSocketPath("alice"), "/run/vxpostprocessing/alice/com.vx.postprocessing.agent");
    for (const std::string& user : {std::string(), std::string("."), std::string(".."), std::string("../alice"),
                                    std::string("a/b"), std::string(100, 'x')})
    {
        EXPECT_EQ(GetPreviewAgentSocketPath(user), "") << user;
    }
    const std::string longest = "/" + std::string(106, 'x');
    const AScopedEnvironment set("VX_PREVIEW_AGENT_SOCKET", longest.c_str());
    EXPECT_EQ(GetPreviewAgentSocketPath("../alice"), longest);
    const AScopedEnvironment tooLong("VX_PREVIEW_AGENT_SOCKET", (longest + "x").c_str());
    EXPECT_EQ(GetPreviewAgentSocketPath("alice"), "");
}

} // namespace
