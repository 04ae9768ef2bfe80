#include "core/EntryFrame.h"
#include "controls/SpecialCharDlg.h"
#include "core/Settings.h"
#include "core/VqDesignTaskApp.h"
#include "mail/LfsrCipher.h"
#include "mail/MailSender.h"
#include "parts/ProductDataMatchDlg.h"
#include "platform/base/TextCodec.h"
#include "platform/base/WaitCursor.h"
#include "platform/com/DocViewer.h"
#include "platform/maker/TableFile.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/ui/View.h"
#include "review/DesignMarkupStore.h"
#include "tests/support/DbWorkspace.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ScriptedSmtpServer.h"
#include "tests/support/UnattendedMessageBoxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {
namespace entry_frame_test {

class EntryFrameTest : public ::testing::TestWithParam<int> {};

TEST_P(EntryFrameTest, LendsTheConnectionForTheCallOnly) {
    vqtest::DbWorkspace ws(GetParam());
    ws.Execute("INSERT INTO UserInformation (UserLogName, UserName) VALUES ('zhangsan', '张三')");
    {
        CEntryFrame frame("zhangsan");
        ASSERT_TRUE(frame.IsOpen());
        EXPECT_TRUE(static_cast<bool>(theApp.m_pConnPDM));
        EXPECT_TRUE(vq::IsWaitCursorShown());
        EXPECT_EQ(theApp.m_strLoginUser, "zhangsan");
        EXPECT_EQ(theApp.m_strUserName, "张三");
        EXPECT_EQ(theApp.GetSqlString("SELECT UserName FROM UserInformation WHERE UserLogName='zhangsan'"),
                  "张三");
    }
    EXPECT_FALSE(static_cast<bool>(theApp.m_pConnPDM));
    EXPECT_FALSE(vq::IsWaitCursorShown());
    // The account of the latest call stays in the settings file.
    EXPECT_EQ(ReadSetting("公共管理功能", "当前登陆用户帐号", ""), "zhangsan");
    EXPECT_EQ(theApp.m_strLoginUser, "zhangsan");
}

TEST_P(EntryFrameTest, MissingConfigurationDatabaseOpensNothing) {
    vqtest::DbWorkspace ws(GetParam());
    std::filesystem::remove(ws.ConfigDatabasePath().str());
    vqtest::MessageBoxRecorder boxes;
    boxes.Expect("不存在!");
    {
        CEntryFrame frame("lisi");
        EXPECT_FALSE(frame.IsOpen());
        EXPECT_FALSE(static_cast<bool>(theApp.m_pConnPDM));
    }
    EXPECT_FALSE(static_cast<bool>(theApp.m_pConnPDM));
    EXPECT_FALSE(vq::IsWaitCursorShown());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "文件: " + ws.ConfigDatabasePath() + " 不存在!");
}

// An empty vqpdm.txt: one message, then the call ends as without an installation (not once per
// setting read before the dialog would open).
TEST(EntryFrame, AnEmptyInstallationFileGivesOneMessage) {
    vqtest::DbWorkspace ws(0);
    ws.WriteFile(ws.WindowsDir() + "/vqpdm.txt", "");
    vqtest::MessageBoxRecorder rec;
    rec.Expect("读取VQPDM注册变量出错，请正确安装VQPDM3.5!");
    {
        CEntryFrame frame("zhangsan");
        EXPECT_FALSE(frame.IsOpen());
    }
    EXPECT_EQ(rec.Shown().size(), 1u);
    EXPECT_FALSE(static_cast<bool>(theApp.m_pConnPDM));
    EXPECT_FALSE(vq::IsWaitCursorShown());
}

// A settings file saved in UTF-8 that names another data source: the call says so in one box
// naming the file and opens nothing (the default data source least of all), and the login
// account is not written into the file in another encoding.
TEST(EntryFrame, ASettingsFileInAnotherEncodingEndsTheCallWithOneMessage) {
    vqtest::DbWorkspace ws(0);
    const std::string utf8 = "[服务器参数配置]\nPDM数据源=otherdsn\n[公共管理功能]\n当前登陆用户帐号=admin\n";
    ws.WriteFile(ws.SettingsPath(), utf8);
    vqtest::MessageBoxRecorder rec;
    rec.Expect("不是代码页936");
    {
        CEntryFrame frame("zhangsan");
        EXPECT_FALSE(frame.IsOpen());
        EXPECT_FALSE(static_cast<bool>(theApp.m_pConnPDM));
    }
    ASSERT_EQ(rec.Shown().size(), 1u);
    EXPECT_NE(rec.Shown()[0].text.Find(ws.SettingsPath()), -1) << rec.Shown()[0].text.c_str();
    EXPECT_EQ(rec.Shown()[0].caption, "错误信息");
    EXPECT_EQ(ws.ReadFile(ws.SettingsPath()), utf8);
    EXPECT_FALSE(vq::IsWaitCursorShown());
}

// A vqpdm.txt that names a folder that is not there no longer runs on the defaults in silence.
TEST(EntryFrame, AnInstallationFolderThatIsNotThereGivesOneMessageNamingTheFile) {
    vqtest::DbWorkspace ws(0);
    ws.WriteFile(ws.WindowsDir() + "/vqpdm.txt", (ws.Root() + "/moved-away\n").str());
    vqtest::MessageBoxRecorder rec;
    rec.Expect("读取VQPDM注册变量出错，请正确安装VQPDM3.5!");
    {
        CEntryFrame frame("zhangsan");
        EXPECT_FALSE(frame.IsOpen());
    }
    ASSERT_EQ(rec.Shown().size(), 1u);
    EXPECT_NE(rec.Shown()[0].text.Find(ws.WindowsDir() + "/vqpdm.txt"), -1) << rec.Shown()[0].text.c_str();
    EXPECT_NE(rec.Shown()[0].text.Find(ws.Root() + "/moved-away"), -1);
    EXPECT_FALSE(static_cast<bool>(theApp.m_pConnPDM));
}

namespace {

// What stands at the name of a file of the installation in place of the file itself.
enum class Fault { Missing, Unreadable, Folder, Fifo, Empty, Huge, Utf8, Utf8Bom, Utf16, CrOnly, NulBytes };

const char* const kFaultNames[] = {"missing",  "unreadable", "a folder",       "a FIFO", "empty",
                                   "huge",     "UTF-8",      "UTF-8 with BOM", "UTF-16", "CR-only line ends",
                                   "NUL bytes"};

std::string Utf16Of(const std::string& utf8) {
    std::string out = "\xFF\xFE";
    for (std::size_t pos = 0; pos < utf8.size();) {
        const long code = vq::DecodeUtf8Character(utf8, pos);
        out += static_cast<char>(code & 0xFF);
        out += static_cast<char>((code >> 8) & 0xFF);
    }
    return out;
}

// Puts the fault at the path, from the file's content as the system writes it (text in UTF-8;
// gbk: the file holds it in code page 936). A file that cannot be read is a link to itself, which
// no user can read, root included.
void PutFault(const std::string& path, const std::string& utf8, bool gbk, Fault fault) {
    namespace fs = std::filesystem;
    fs::remove_all(path);
    const std::string stored = gbk ? vq::Utf8ToGbk(utf8) : utf8;
    std::string bytes;
    switch (fault) {
    case Fault::Missing:
        return;
    case Fault::Unreadable:
        fs::create_symlink(fs::path(path).filename(), path);
        return;
    case Fault::Folder:
        fs::create_directory(path);
        return;
    case Fault::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return;
    case Fault::Empty:
        break;
    case Fault::Huge:
        bytes = stored + "\n;" + std::string(std::size_t{5} << 20, 'x') + "\n";
        break;
    case Fault::Utf8:
        bytes = utf8;
        break;
    case Fault::Utf8Bom:
        bytes = "\xEF\xBB\xBF" + utf8;
        break;
    case Fault::Utf16:
        bytes = Utf16Of(utf8);
        break;
    case Fault::CrOnly:
        bytes = stored;
        for (std::size_t at = 0; (at = bytes.find('\n', at)) != std::string::npos;) {
            if (at > 0 && bytes[at - 1] == '\r')
                bytes.erase(at, 1);
            else
                bytes[at] = '\r';
        }
        break;
    case Fault::NulBytes:
        bytes = stored;
        bytes.insert(bytes.find('\n') + 1, std::string("\0\0", 2));
        break;
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

// The bytes of a file, read in blocks: the files of the table are read before and after every case,
// some of them megabytes long, which a read character by character takes most of the test's time for.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// What stands at each name: its kind and, for a file, its bytes.
std::string Snapshot(const std::vector<std::string>& paths) {
    std::string state;
    for (const std::string& path : paths) {
        struct stat st {};
        state +=
            path + (::lstat(path.c_str(), &st) != 0 ? " none" : " " + std::to_string(st.st_mode & S_IFMT));
        if (S_ISREG(st.st_mode))
            state += " " + std::to_string(std::hash<std::string>()(FileBytes(path)));
        state += "\n";
    }
    return state;
}

// Reads a file of the table through its road: what the road says (its boxes, or the fault it
// gives to be said), nothing when it read the file. opens: the road is expected to read it.
using Road = std::function<std::vector<CString>(bool opens)>;

// The entry call's road: the call opens, or says why not in one box.
std::vector<CString> EntryCall(bool opens) {
    vqtest::MessageBoxRecorder rec;
    if (!opens)
        rec.Expect("");
    {
        CEntryFrame frame("zhangsan");
        EXPECT_EQ(frame.IsOpen(), opens);
    }
    EXPECT_FALSE(static_cast<bool>(theApp.m_pConnPDM));
    return rec.Texts();
}

// A road that gives the fault as a text (empty when the file was read).
std::vector<CString> Said(const CString& fault) {
    return fault.IsEmpty() ? std::vector<CString>{} : std::vector<CString>{fault};
}

// The mail password file holds its text enciphered, as an administrator's tool writes it: the
// fault is put on the text, then the file's bytes go through the cipher. NUL bytes stay NUL bytes
// of the file (the cipher itself never writes one).
void EncipherPasswordFile(const std::string& path) {
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path)))
        return;
    const std::string text = FileBytes(path);
    CString bytes(text);
    CLfsrCipher().TransformString(CLfsrCipher::kMailKey, &bytes);
    for (std::size_t at = 0; (at = text.find('\0', at)) != std::string::npos; ++at)
        bytes.str()[at] = '\0';
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.str();
}

// The mail job's road: a mail sent to a server that takes any log-on, or one box and nothing
// sent. Without a password (no file, an empty one) the person is asked for it, as always; here
// the question is cancelled and the mail goes without a log-on.
std::vector<CString> SendMail(const std::string& passwordFile, bool opens) {
    namespace fs = std::filesystem;
    vqtest::ScriptedSmtpServer server(vqtest::ScriptedSmtpServer::Accepting);
    vq::ScriptedUser user;
    if (opens && (!fs::exists(fs::symlink_status(passwordFile)) || fs::file_size(passwordFile) == 0))
        user.Dialog("登录邮件服务器").Click(IDCANCEL);
    vqtest::MessageBoxRecorder rec;
    if (!opens)
        rec.Expect("邮件服务器的口令文件不能读取，不能发送邮件...\n");
    CMailSender job;
    job.SmtpPort = server.Port();
    job.To = "a@x";
    job.Items.Add(CMailItem("", "a@x", "s", "t"));
    EXPECT_EQ(job.Send(0), opens ? 1 : 0);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(server.Messages().size(), opens ? 1u : 0u);
    return rec.Texts();
}

// The review's road of a reviewer's markup file: stored byte for byte (a markup file is the
// viewer's bytes, of whatever encoding), nothing to store when there is none, or one box and no
// row written.
std::vector<CString> StoreMarkup(vqtest::DbWorkspace& ws, const std::string& path, bool opens) {
    const bool none = !std::filesystem::exists(std::filesystem::symlink_status(path));
    const std::string bytes = opens && !none ? FileBytes(path) : std::string();
    theApp.m_pConnPDM = ws.Connect();
    vqtest::MessageBoxRecorder rec;
    if (!opens)
        rec.Expect("未能正确存储红线批注文件...\n");
    CDesignMarkupStore store;
    store.m_strFileID = "F-1";
    store.m_strAuditTask = "审核";
    store.m_strAuditDate = "2026-12-01 09:00";
    store.m_strAuditor = "zhangsan";
    EXPECT_EQ(store.SaveMarkup(CString(path)), !opens ? -1 : none ? 0 : 1);
    CDesignMarkupStore reader;
    reader.m_strFileID = "F-1";
    reader.m_strAuditTask = "审核";
    reader.m_strAuditDate = "2026-12-01 09:00";
    if (opens && !none) {
        EXPECT_EQ(reader.FindStoredMarkup(), 1);
        EXPECT_EQ(FileBytes(reader.DownloadMarkupFile().str()), bytes);
    } else {
        EXPECT_EQ(ws.QueryText("SELECT count(*) FROM DesignMarkupManage"), "0");
        EXPECT_EQ(ws.QueryText("SELECT count(*) FROM DesignMarkupPackage"), "0");
    }
    ws.Execute("DELETE FROM DesignMarkupPackage");
    ws.Execute("DELETE FROM DesignMarkupManage");
    theApp.m_pConnPDM = nullptr;
    return rec.Texts();
}

// Every file of the installation that the system reads, replaced by each thing that can stand at
// its name: a road that cannot read it says so in one message naming the file (the system's own
// words first where it has them) and writes nothing, to that file or any other; one it can read (a
// UTF-8 vqpdm.txt, a settings file with CR-only line ends) opens. Nothing waits for a FIFO. The
// files of the installation are read by the entry call; the viewer's configuration, the column
// matching, the special characters, the mail password and a reviewer's markup by the roads that
// use them. The files of the table from `first` up to `end` are replaced, all of them watched.
void EachFileThatCannotBeReadIsNamedOnce(std::size_t first, std::size_t end) {
    vqtest::DbWorkspace ws(0);
    for (const auto& [key, value] : {std::pair{"SMTP地址", "127.0.0.1"},
                                     {"SMTP邮件发送帐号", "sender@x"},
                                     {"SMTP校验帐号", "mailer"},
                                     {"使用邮件服务器", "1"}})
        ws.WriteSetting("邮件服务器配置", key, value);
    const std::string windows = ws.WindowsDir().str();
    const std::string spt = ws.InstallDir().str() + "/qent/spt/";
    const std::string settings = ws.SettingsPath().str();
    const std::string config = ws.ConfigDatabasePath().str();
    const std::string odbc = std::getenv("ODBCINI");
    const std::string settingsText = vq::GbkToUtf8(ws.ReadFile(ws.SettingsPath()));
    const std::string odbcText = ws.ReadFile(CString(odbc));
    const std::string notADatabase = "[Config]\r\nPdmUser=张三\r\n";
    const Road matching = [](bool opens) {
        vq::ScriptedUser user;
        user.Dialog("产品数据匹配").Click(IDCANCEL);
        vqtest::MessageBoxRecorder rec;
        if (!opens)
            rec.Expect("上次的匹配不能读出: ");
        CProductDataMatchDlg dlg;
        dlg.m_arrSourceColumns.Add("图号");
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
        return rec.Texts();
    };
    const Road specialCharacters = [path = spt + "vqpchar.txt"](bool) {
        CStringArray entries;
        return Said(CSpecialCharDlg::ReadCharFile(CString(path), entries));
    };
    using F = Fault;
    const struct {
        const char* file;
        std::string path;
        std::string content; // UTF-8
        bool gbk;
        std::vector<Fault> open; // the faults with which the road reads it
        Road road = EntryCall;
        void (*seal)(const std::string& path) = nullptr; // makes the bytes of the file as stored
    } files[] = {
        {"vqpdm.txt",
         windows + "/vqpdm.txt",
         ws.InstallDir().str() + "\r\n",
         false,
         {F::Utf8, F::Utf8Bom, F::CrOnly}},
        // Without a vqpdm.txt: its stand-in.
        {"vqsetup.ini",
         windows + "/vqsetup.ini",
         ws.InstallDir().str() + "\r\n",
         false,
         {F::Utf8, F::Utf8Bom, F::CrOnly}},
        {"settings", settings, settingsText, true, {F::Missing, F::Empty, F::CrOnly}},
        {"vqdetail.mdb", config, notADatabase, false, {}},
        {"odbc.ini", odbc, odbcText, false, {F::Utf8}},
        // Without it the viewer counts as not installed.
        {"vqviewer.ini",
         windows + "/vqviewer.ini",
         "[文档浏览程序]\r\n*=xdg-open\r\n",
         true,
         {F::Missing, F::Empty, F::CrOnly},
         [](bool) { return Said(vq::DocumentViewerConfigFault()); }},
        {"vqbomspt.ini",
         spt + "vqbomspt.ini",
         "[配置属性]\r\n图号\r\n[结束]\r\n",
         true,
         {F::Missing, F::Empty, F::CrOnly},
         matching},
        // A report of the table-file library; a file without its signature is none.
        {"a table file",
         ws.TempDir().str() + "/report.tbl",
         "VQTBL 1\r\n[TITLE]\r\n图号\tP-1000\r\n",
         true,
         {F::Huge, F::Utf8, F::Utf8Bom, F::CrOnly},
         [path = ws.TempDir() + "/report.tbl"](bool) {
             CVQReadTblTool tool;
             tool.SetTblFile(path);
             tool.GetTitleItemIDAndValue();
             return Said(tool.GetReadFault());
         }},
        {"vqpchar.txt",
         spt + "vqpchar.txt",
         "[开始]\r\n①\r\n[结束]\r\n",
         true,
         {F::Missing, F::Empty, F::CrOnly},
         specialCharacters},
        // Without it (or with an empty one) the mail goes with the password the person types; a
        // password of another encoding than code page 936 would be refused by the server unnamed.
        {"_vqpass.ini",
         spt + "_vqpass.ini",
         "口令pw",
         true,
         {F::Missing, F::Empty, F::CrOnly},
         [path = spt + "_vqpass.ini"](bool opens) { return SendMail(path, opens); },
         EncipherPasswordFile},
        // An empty markup file would replace the reviewer's earlier markup with nothing to show.
        {"a markup file",
         ws.TempDir().str() + "/_Vq_F-1_审核.dwf",
         "VQREDLINE 1\nrect 70 65 250 235 FF0000 3\nend\n",
         false,
         {F::Missing, F::Huge, F::Utf8, F::Utf8Bom, F::Utf16, F::CrOnly, F::NulBytes},
         [&ws, path = ws.TempDir().str() + "/_Vq_F-1_审核.dwf"](bool opens) {
             return StoreMarkup(ws, path, opens);
         }},
    };
    std::vector<std::string> watched;
    for (const auto& file : files)
        watched.push_back(file.path);
    const std::string pointer = ws.ReadFile(CString(windows + "/vqpdm.txt"));
    for (std::size_t index = first; index < end && index < std::size(files); ++index) {
        const auto& file = files[index];
        const bool setup = file.path == windows + "/vqsetup.ini";
        if (setup)
            std::filesystem::remove(windows + "/vqpdm.txt");
        // A file that the workspace does not make is there as the system writes it.
        if (!std::filesystem::exists(file.path))
            ws.WriteFile(CString(file.path), file.gbk ? vq::Utf8ToGbk(file.content) : file.content);
        const std::string good = setup ? file.content : ws.ReadFile(CString(file.path));
        for (int f = 0; f <= static_cast<int>(Fault::NulBytes); ++f) {
            const Fault fault = static_cast<Fault>(f);
            if (fault == Fault::Huge && file.path == config)
                continue; // a database's size is its own
            SCOPED_TRACE(std::string(file.file) + ", " + kFaultNames[f]);
            PutFault(file.path, file.content, file.gbk, fault);
            if (file.seal)
                file.seal(file.path);
            const bool opens = std::count(file.open.begin(), file.open.end(), fault) > 0;
            const std::string before = Snapshot(watched);
            const auto started = std::chrono::steady_clock::now();
            const std::vector<CString> said = file.road(opens);
            // A call that waits for a FIFO's writer or a device waits without end; the bound leaves
            // room for parsing a large file on a busy machine.
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60))
                << "the call waited";
            if (opens) {
                EXPECT_TRUE(said.empty()) << said.front().c_str();
            } else {
                ASSERT_EQ(said.size(), 1u);
                const CString text = said[0];
                // vqpdm.txt missing without vqsetup.ini: the system says it cannot open vqsetup.ini.
                const std::string named = fault == Fault::Missing && file.path == windows + "/vqpdm.txt"
                                              ? windows + "/vqsetup.ini"
                                              : file.path;
                EXPECT_NE(text.Find(CString(named)), -1) << text.c_str();
                EXPECT_EQ(Snapshot(watched), before);
            }
            std::filesystem::remove_all(file.path);
            ws.WriteFile(CString(file.path), good);
        }
        if (setup) {
            std::filesystem::remove(file.path);
            ws.WriteFile(CString(windows + "/vqpdm.txt"), pointer);
        }
    }
}

} // namespace

// The files the entry call reads (the first five of the table), those the dialogs' roads read, the
// special characters and the mail password, and the reviewer's markup (the last, the one road that
// writes to the database): a test each, so that each runs in a process of its own and none takes a
// minute on a busy machine.
TEST(EntryFrame, EachFileOfTheInstallationThatCannotBeReadIsNamedOnce) {
    EachFileThatCannotBeReadIsNamedOnce(0, 5);
}

TEST(EntryFrame, EachFileARoadReadsThatCannotBeReadIsNamedOnce) {
    EachFileThatCannotBeReadIsNamedOnce(5, 8);
}

TEST(EntryFrame, ASpecialCharactersOrMailPasswordFileThatCannotBeReadIsNamedOnce) {
    EachFileThatCannotBeReadIsNamedOnce(8, 10);
}

TEST(EntryFrame, AMarkupFileThatCannotBeReadIsNamedOnce) {
    EachFileThatCannotBeReadIsNamedOnce(10, SIZE_MAX);
}

// A call from another thread than the program's main thread is refused, and leaves alone what the
// call under way on the main thread has lent and recorded.
TEST_P(EntryFrameTest, ACallFromAnotherThreadLeavesTheCallUnderWayAlone) {
    vqtest::DbWorkspace ws(GetParam());
    CEntryFrame frame("zhangsan");
    ASSERT_TRUE(frame.IsOpen());
    const _ConnectionPtr lent = theApp.m_pConnPDM;
    bool refused = false;
    std::thread([&refused] {
        CEntryFrame other("lisi");
        refused = !other.IsOpen();
    }).join();
    EXPECT_TRUE(refused);
    EXPECT_EQ(theApp.m_pConnPDM, lent);
    EXPECT_EQ(theApp.m_strLoginUser, "zhangsan");
    EXPECT_EQ(ReadSetting("公共管理功能", "当前登陆用户帐号", ""), "zhangsan");
    EXPECT_TRUE(vq::IsWaitCursorShown());
}

// Off screen, with no view set and the boxes going to the view as the library installed them,
// nobody could answer the call's dialogs: it is refused before it records the login account,
// opens the database or says anything in a box.
TEST(EntryFrame, ACallNobodyCanAnswerTouchesNothing) {
    vqtest::DbWorkspace ws(0);
    vq::MessageBoxPresenter testBoxes = vq::SetMessageBoxPresenter(vqtest::LibraryMessageBoxPresenter());
    if (vq::SomebodyAnswers()) {
        vq::SetMessageBoxPresenter(std::move(testBoxes));
        GTEST_SKIP() << "this run's windows are shown on a display";
    }
    int boxes = 0;
    vq::MessageBoxObserver pictures =
        vq::SetMessageBoxObserver([&boxes](const vq::MessageBoxRequest&) { ++boxes; });
    {
        CEntryFrame frame("lisi");
        EXPECT_FALSE(frame.IsOpen());
        EXPECT_FALSE(static_cast<bool>(theApp.m_pConnPDM));
        EXPECT_FALSE(vq::IsWaitCursorShown());
    }
    vq::SetMessageBoxObserver(std::move(pictures));
    vq::SetMessageBoxPresenter(std::move(testBoxes));
    EXPECT_NE(ReadSetting("公共管理功能", "当前登陆用户帐号", ""), "lisi");
    EXPECT_EQ(boxes, 0);
}

INSTANTIATE_TEST_SUITE_P(Dialects, EntryFrameTest, vqtest::DbWorkspace::Types(),
                         vqtest::DbWorkspace::TypeName);

} // namespace entry_frame_test
} // namespace
