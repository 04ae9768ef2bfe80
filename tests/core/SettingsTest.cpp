#include "core/Settings.h"

#include "platform/base/TextCodec.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/Workspace.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

namespace {
namespace settings_test {

TEST(Settings, ReadsAndWritesTheSharedFile) {
    vqtest::Workspace ws;
    EXPECT_EQ(GetSettingsFilePath(), ws.SettingsPath());
    EXPECT_EQ(ReadSetting("公共管理功能", "当前登陆用户帐号", "admin"), "admin"); // no file yet
    EXPECT_TRUE(WriteSetting("公共管理功能", "当前登陆用户帐号", "张三"));
    EXPECT_EQ(ReadSetting("公共管理功能", "当前登陆用户帐号", "admin"), "张三");
    EXPECT_EQ(ws.ReadFile(ws.SettingsPath()), vq::Utf8ToGbk("[公共管理功能]\r\n当前登陆用户帐号=张三\r\n"));
}

TEST(Settings, NothingIsCached) {
    vqtest::Workspace ws;
    ws.WriteSetting("零部件配置", "替换版本号", "1");
    EXPECT_EQ(ReadSettingInt("零部件配置", "替换版本号", "0"), 1);
    ws.WriteFile(ws.SettingsPath(), vq::Utf8ToGbk("[零部件配置]\n替换版本号=0\n"));
    EXPECT_EQ(ReadSettingInt("零部件配置", "替换版本号", "1"), 0);
}

TEST(Settings, NumbersFromText) {
    vqtest::Workspace ws;
    ws.WriteSetting("s", "n", " 42 ");
    ws.WriteSetting("s", "neg", "-3");
    ws.WriteSetting("s", "empty", "");
    ws.WriteSetting("s", "lowest", "-2147483648");
    vqtest::MessageBoxRecorder boxes;
    EXPECT_EQ(ReadSettingInt("s", "n", "0"), 42);
    EXPECT_EQ(ReadSettingInt("s", "neg", "0"), -3);
    EXPECT_EQ(ReadSettingInt("s", "empty", "5"), 0);
    EXPECT_EQ(ReadSettingInt("s", "lowest", "0"), INT_MIN);
    EXPECT_EQ(ReadSettingInt("s", "missing", "1"), 1);
    EXPECT_EQ(ReadSettingInt("s", "missing", "x"), 0);
    EXPECT_EQ(ReadSettingInt("s", "n", "0", 0, 42), 42);
    EXPECT_TRUE(boxes.Shown().empty());
}

// A value that is no whole number, does not fit an int or lies outside its key's bounds is never
// clamped nor read in part: it is said once, in one box naming the file, the key and the value, and
// the key's default is used.
TEST(Settings, ANumberThatDoesNotFitIsSaidOnceAndTheDefaultUsed) {
    vqtest::Workspace ws;
    struct Row {
        const char* value;
        int min, max;
        const char* def;
        int expected;
        const char* said;
    } rows[] = {
        {"99999999999999", INT_MIN, INT_MAX, "0", 0, "不是整数，或超出了整数的范围，使用它的默认值 0。"},
        {"2147483648", INT_MIN, INT_MAX, "1", 1, "不是整数"},
        {"-2147483649", INT_MIN, INT_MAX, "2", 2, "不是整数"},
        {"7天", INT_MIN, INT_MAX, "3", 3, "不是整数"},
        {"abc", INT_MIN, INT_MAX, "5", 5, "不是整数"},
        {"16777216", 0, 0xFFFFFF, "255", 255, "不是 0 到 16777215 之间的整数，使用它的默认值 255。"},
        {"-1", 0, 0xFFFFFF, "255", 255, "不是 0 到 16777215 之间的整数"},
        {"1\x1b[2J", INT_MIN, INT_MAX, "0", 0, "\"1<U+001B>[2J\""},
    };
    int i = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        const CString key = "k" + CString(std::to_string(i++));
        ws.WriteSetting("数值", key, row.value);
        vqtest::MessageBoxRecorder boxes;
        boxes.Expect(row.said);
        EXPECT_EQ(ReadSettingInt("数值", key, row.def, row.min, row.max), row.expected);
        EXPECT_EQ(boxes.Pending(), 0);
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_NE(boxes.Texts()[0].Find(ws.SettingsPath()), -1) << boxes.Texts()[0].c_str();
        EXPECT_NE(boxes.Texts()[0].Find("[数值] " + key + " 的值"), -1) << boxes.Texts()[0].c_str();
        // Once in a run: the next read takes the default without a word.
        EXPECT_EQ(ReadSettingInt("数值", key, row.def, row.min, row.max), row.expected);
        EXPECT_EQ(boxes.Texts().size(), 1u);
    }
    // The file is as it was.
    EXPECT_EQ(ReadSetting("数值", "k0", ""), "99999999999999");
}

TEST(Settings, ValuesPassA100ByteBufferCountedInCodePage936) {
    vqtest::Workspace ws;
    std::string ascii(150, 'v');
    ws.WriteSetting("s", "ascii", CString(ascii));
    EXPECT_EQ(ReadSetting("s", "ascii", ""), CString(ascii.substr(0, 99)));
    std::string chinese;
    for (int i = 0; i < 60; ++i)
        chinese += "账";
    ws.WriteSetting("s", "chinese", CString(chinese));
    // 49 characters fill 98 bytes; the 50th would need bytes 99 and 100.
    EXPECT_EQ(ReadSetting("s", "chinese", ""), CString(chinese.substr(0, 49 * 3)));
    EXPECT_EQ(ReadSetting("s", "missing", chinese.c_str()), CString(chinese.substr(0, 49 * 3)));
}

TEST(Settings, WithoutAnInstallationFolderTheDefaultIsUsedAfterTheMessage) {
    vqtest::Workspace ws;
    std::filesystem::remove((ws.WindowsDir() + "/vqpdm.txt").str());
    vqtest::MessageBoxRecorder boxes;
    boxes.Expect("打开文件");
    EXPECT_EQ(ReadSetting("a", "b", "def"), "def");
    boxes.Expect("打开文件");
    EXPECT_FALSE(WriteSetting("a", "b", "c"));
    boxes.Expect("打开文件");
    EXPECT_EQ(GetSettingsFilePath(), "");
}

// Within a call the settings file is found once; the next call follows an installation that moved
// in between. The file itself is still read as it is at each read.
TEST(Settings, TheFileIsFoundOnceInACallAndAgainInTheNext) {
    vqtest::Workspace ws;
    ws.WriteSetting("s", "where", "first");
    const CString moved = ws.Root() + "/moved";
    std::filesystem::create_directories((moved + "/qent/spt").str());
    ws.WriteFile(moved + "/qent/spt/vqpdmcad.ini", "[s]\r\nwhere=moved\r\n");
    {
        CSettingsCallScope call;
        EXPECT_EQ(ReadSetting("s", "where", ""), "first");
        {
            CSettingsCallScope nested;
            ws.WriteFile(ws.WindowsDir() + "/vqpdm.txt", moved.str() + "\r\n");
            EXPECT_EQ(ReadSetting("s", "where", ""), "first");
        }
        EXPECT_EQ(GetSettingsFilePath(), ws.SettingsPath());
        ws.WriteSetting("s", "where", "changed");
        EXPECT_EQ(ReadSetting("s", "where", ""), "changed");
    }
    EXPECT_EQ(ReadSetting("s", "where", ""), "moved");
}

// A settings file saved in UTF-8 (as a Linux editor saves it) cannot be read as code page 936:
// the fault names it and what is wrong, and nothing is written into it.
TEST(Settings, ASettingsFileInUtf8IsToldAndNeverWrittenInto) {
    vqtest::Workspace ws;
    EXPECT_EQ(SettingsFault(), "");
    const std::string utf8 = "[服务器参数配置]\r\nPDM数据源=otherdsn\r\n";
    ws.WriteFile(ws.SettingsPath(), utf8);
    const CString fault = SettingsFault();
    EXPECT_NE(fault.Find(ws.SettingsPath() + " 不是代码页936"), -1) << fault.c_str();
    EXPECT_NE(fault.Find("UTF-8"), -1) << fault.c_str();
    EXPECT_FALSE(WriteSetting("公共管理功能", "当前登陆用户帐号", "lisi"));
    EXPECT_FALSE(WriteSetting("服务器参数配置", "PDM数据源", "vqdetail"));
    EXPECT_EQ(ws.ReadFile(ws.SettingsPath()), utf8);
    // Saved again in code page 936, the same lines are read as written.
    ws.WriteFile(ws.SettingsPath(), vq::Utf8ToGbk(utf8));
    EXPECT_EQ(SettingsFault(), "");
    EXPECT_EQ(ReadSetting("服务器参数配置", "PDM数据源", "vqdetail"), "otherdsn");
    // A broken installation is the settings' fault too.
    ws.WriteFile(ws.WindowsDir() + "/vqpdm.txt", "");
    EXPECT_EQ(SettingsFault().Find("读取VQPDM注册变量出错，请正确安装VQPDM3.5!"), 0);
}

} // namespace settings_test
} // namespace
