#include "platform/base/EndRequest.h"
#include "platform/base/TextCodec.h"
#include "platform/ftp/FtpFileFind.h"
#include "platform/ftp/InternetSession.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/FtpServer.h"
#include "tests/support/HostProcess.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/VsftpdServer.h"
#include "tests/support/Workspace.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
namespace ftp_connection_test {

namespace {

std::string BinaryBytes(std::size_t size) {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    bytes += "\r\n\n\r\x1a";
    std::mt19937 random(7);
    while (bytes.size() < size)
        bytes += static_cast<char>(random() & 0xFF);
    return bytes;
}

std::string ReadLocal(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

// The names, folder flags and sizes that a search finds.
struct Found {
    bool isDirectory;
    std::uint64_t size;
};
std::map<std::string, Found> FindAll(CFtpConnection* connection, const char* pattern) {
    std::map<std::string, Found> found;
    CFtpFileFind finder(connection);
    BOOL more = finder.FindFile(pattern, INTERNET_FLAG_RELOAD);
    while (more) {
        more = finder.FindNextFile();
        found[finder.GetFileName().str()] = {finder.IsDirectory() != FALSE, finder.GetLength()};
    }
    return found;
}

class FtpConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.IsRunning());
        local = std::filesystem::path(server.Root().str()).parent_path() /
                ("vqftp-local-" + std::to_string(server.Port()));
        std::filesystem::create_directories(local);
    }
    void TearDown() override { std::filesystem::remove_all(local); }

    std::unique_ptr<CFtpConnection> Connect(BOOL passive = FALSE) {
        return std::unique_ptr<CFtpConnection>(
            session.GetFtpConnection(server.Host(), server.User(), server.Password(),
                                     static_cast<INTERNET_PORT>(server.Port()), passive));
    }

    vqtest::FtpServer server;
    CInternetSession session{"VQQENT", 1,       PRE_CONFIG_INTERNET_ACCESS,
                             nullptr,  nullptr, INTERNET_FLAG_DONT_CACHE};
    std::filesystem::path local;
};

} // namespace

TEST(ParseUrlTest, SplitsAnFtpUrl) {
    DWORD service = 0;
    CString server, object;
    INTERNET_PORT port = 0;
    EXPECT_TRUE(AfxParseURL("ftp://files.example:2121/pub/a.dwg", service, server, object, port));
    EXPECT_EQ(AFX_INET_SERVICE_FTP, service);
    EXPECT_EQ(CString("files.example"), server);
    EXPECT_EQ(CString("/pub/a.dwg"), object);
    EXPECT_EQ(2121, port);

    EXPECT_TRUE(AfxParseURL("FTP://user:secret@10.0.0.5", service, server, object, port));
    EXPECT_EQ(AFX_INET_SERVICE_FTP, service);
    EXPECT_EQ(CString("10.0.0.5"), server);
    EXPECT_EQ(CString("/"), object);
    EXPECT_EQ(21, port);

    EXPECT_TRUE(AfxParseURL("ftp://[::1]:30/", service, server, object, port));
    EXPECT_EQ(CString("::1"), server);
    EXPECT_EQ(30, port);
}

TEST(ParseUrlTest, BareHostIsNoUrlUntilPrefixed) {
    DWORD service = 0;
    CString server, object;
    INTERNET_PORT port = 0;
    EXPECT_FALSE(AfxParseURL("fileserver", service, server, object, port));
    EXPECT_TRUE(AfxParseURL(CString("ftp://") + "fileserver", service, server, object, port));
    EXPECT_EQ(CString("fileserver"), server);
    EXPECT_EQ(INTERNET_DEFAULT_FTP_PORT, port);
}

TEST(ParseUrlTest, OtherServicesAndMalformedTexts) {
    DWORD service = 0;
    CString server, object;
    INTERNET_PORT port = 0;
    EXPECT_TRUE(AfxParseURL("http://web.example/index.html", service, server, object, port));
    EXPECT_EQ(AFX_INET_SERVICE_HTTP, service);
    EXPECT_EQ(80, port);
    EXPECT_FALSE(AfxParseURL("ftp://host:21x", service, server, object, port));
    EXPECT_FALSE(AfxParseURL("ftp://host:70000", service, server, object, port));
    EXPECT_FALSE(AfxParseURL("ftp://host:", service, server, object, port));
    EXPECT_FALSE(AfxParseURL("ftp:///pub", service, server, object, port));
    EXPECT_FALSE(AfxParseURL("ftp://my host", service, server, object, port));
    EXPECT_FALSE(AfxParseURL("zzz://host", service, server, object, port));
    EXPECT_EQ(AFX_INET_SERVICE_UNK, service);
    EXPECT_FALSE(AfxParseURL("", service, server, object, port));
    EXPECT_FALSE(AfxParseURL(nullptr, service, server, object, port));
}

TEST(InternetExceptionTest, MessageIsCutWithoutSplittingACharacter) {
    CInternetException e(ERROR_INTERNET_EXTENDED_ERROR, "530 登录失败");
    char buffer[7];
    ASSERT_TRUE(e.GetErrorMessage(buffer, sizeof buffer));
    EXPECT_STREQ("530 ", buffer); // "登" would need one byte more than the buffer has
    char whole[64];
    e.GetErrorMessage(whole, sizeof whole);
    EXPECT_STREQ("530 登录失败", whole);
}

TEST_F(FtpConnectionTest, AnonymousAndNamedLogon) {
    std::unique_ptr<CFtpConnection> anonymous(
        session.GetFtpConnection(server.Host(), nullptr, nullptr, static_cast<INTERNET_PORT>(server.Port())));
    ASSERT_TRUE(anonymous);
    CString folder;
    EXPECT_TRUE(anonymous->GetCurrentDirectory(folder));
    EXPECT_EQ(CString("/"), folder);
    EXPECT_TRUE(anonymous->CreateDirectory("ByAnonymous"));

    auto named = Connect();
    EXPECT_TRUE(named->SetCurrentDirectory("ByAnonymous"));
    EXPECT_TRUE(server.IsFolder("ByAnonymous"));
}

TEST_F(FtpConnectionTest, WrongPasswordRaisesTheServersReply) {
    try {
        std::unique_ptr<CFtpConnection> connection(session.GetFtpConnection(
            server.Host(), server.User(), "wrong", static_cast<INTERNET_PORT>(server.Port())));
        FAIL() << "logon with a wrong password succeeded";
    } catch (CInternetException& e) {
        EXPECT_EQ(ERROR_INTERNET_LOGIN_FAILURE, e.m_dwError);
        char text[1024];
        e.GetErrorMessage(text, sizeof text);
        // The refusal in words first, then the server's own line.
        EXPECT_EQ(0, std::string(text).rfind("FTP服务器拒绝了登录的用户名或密码:\n530", 0)) << text;
    }
}

TEST_F(FtpConnectionTest, NobodyListeningRaisesAnError) {
    int port = 0;
    {
        vqtest::FtpServer stopped;
        port = stopped.Port();
    }
    EXPECT_THROW(
        delete session.GetFtpConnection("127.0.0.1", nullptr, nullptr, static_cast<INTERNET_PORT>(port)),
        CInternetException);
}

TEST_F(FtpConnectionTest, FoldersWithEitherSeparator) {
    auto ftp = Connect();
    EXPECT_TRUE(ftp->CreateDirectory("Vq"));
    EXPECT_TRUE(ftp->SetCurrentDirectory("Vq"));
    EXPECT_TRUE(ftp->CreateDirectory("Working"));
    EXPECT_TRUE(ftp->CreateDirectory("Working/T1"));
    EXPECT_TRUE(server.IsFolder("Vq/Working/T1"));

    EXPECT_TRUE(ftp->SetCurrentDirectory("\\"));
    EXPECT_TRUE(ftp->SetCurrentDirectory("\\Vq\\Working\\T1\\"));
    CString folder;
    ftp->GetCurrentDirectory(folder);
    EXPECT_EQ(CString("/Vq/Working/T1"), folder);
    EXPECT_TRUE(ftp->SetCurrentDirectory(".."));
    ftp->GetCurrentDirectory(folder);
    EXPECT_EQ(CString("/Vq/Working"), folder);

    // A folder that cannot be entered leaves the current folder as it was.
    EXPECT_FALSE(ftp->SetCurrentDirectory("Missing"));
    ftp->GetCurrentDirectory(folder);
    EXPECT_EQ(CString("/Vq/Working"), folder);

    EXPECT_FALSE(ftp->CreateDirectory("T1")); // exists already
    EXPECT_TRUE(ftp->RemoveDirectory("T1"));
    EXPECT_FALSE(server.Exists("Vq/Working/T1"));
    EXPECT_FALSE(ftp->RemoveDirectory("T1"));
}

TEST_F(FtpConnectionTest, PutAndGetKeepEveryByteInActiveAndPassiveMode) {
    const std::string bytes = BinaryBytes(3 * 1024 * 1024 + 17);
    std::ofstream(local / "source.bin", std::ios::binary) << bytes;
    for (BOOL passive : {FALSE, TRUE}) {
        auto ftp = Connect(passive);
        CString remote = passive ? "passive.bin" : "active.bin";
        ASSERT_TRUE(ftp->PutFile((local / "source.bin").c_str(), remote, FTP_TRANSFER_TYPE_BINARY));
        EXPECT_EQ(bytes, server.ReadFile(remote));
        std::filesystem::path back = local / ("back-" + remote.str());
        ASSERT_TRUE(ftp->GetFile(remote, back.c_str(), FALSE));
        EXPECT_EQ(bytes, ReadLocal(back));
    }
}

// Tests of several programs transfer at the same time; in active mode the server connects back
// to each client, and none of them may be left waiting.
TEST_F(FtpConnectionTest, ManyClientsTransferingAtOnceInActiveModeAllFinish) {
    const std::string bytes = BinaryBytes(300 * 1024);
    std::ofstream(local / "many.bin", std::ios::binary) << bytes;
    constexpr int kClients = 12;
    std::vector<std::future<bool>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::async(std::launch::async, [&, i] {
            CInternetSession own("VQQENT");
            std::unique_ptr<CFtpConnection> ftp(
                own.GetFtpConnection(server.Host(), server.User(), server.Password(),
                                     static_cast<INTERNET_PORT>(server.Port()), FALSE));
            const CString remote = CString("many-") + CString(std::to_string(i)) + ".bin";
            const std::filesystem::path back = local / ("many-back-" + std::to_string(i));
            return ftp && ftp->PutFile((local / "many.bin").c_str(), remote, FTP_TRANSFER_TYPE_BINARY) &&
                   ftp->GetFile(remote, back.c_str(), FALSE) && ReadLocal(back) == bytes;
        }));
    }
    int finished = 0;
    for (auto& client : clients)
        finished += client.get() ? 1 : 0;
    EXPECT_EQ(kClients, finished);
}

TEST_F(FtpConnectionTest, GetFileKeepsTheLocalCopyWhenItCannotFetch) {
    server.WriteFile("Vq/Proven/P1/a.dwg", "new drawing");
    std::ofstream(local / "a.dwg", std::ios::binary) << "old copy";
    auto ftp = Connect();
    EXPECT_TRUE(ftp->SetCurrentDirectory("/Vq/Proven"));

    EXPECT_FALSE(ftp->GetFile("P1\\missing.dwg", (local / "a.dwg").c_str(), FALSE));
    EXPECT_EQ(ftp->GetLastFailure(), vq::FetchFailure::NotOnServer);
    EXPECT_EQ("old copy", ReadLocal(local / "a.dwg"));
    EXPECT_FALSE(ftp->GetFile("P1\\a.dwg", (local / "a.dwg").c_str(), TRUE)); // refuses to overwrite
    EXPECT_EQ("old copy", ReadLocal(local / "a.dwg"));
    // A full local disk is told apart from a file the server lacks.
    server.WriteFile("Vq/Proven/P1/big.dwg", BinaryBytes(256 * 1024));
    {
        vqtest::FileSizeLimit full(1024);
        EXPECT_FALSE(ftp->GetFile("P1\\big.dwg", (local / "a.dwg").c_str(), FALSE));
        EXPECT_EQ(ftp->GetLastFailure(), vq::FetchFailure::LocalDiskFull);
    }
    EXPECT_EQ("old copy", ReadLocal(local / "a.dwg"));
    EXPECT_TRUE(ftp->GetFile("P1\\a.dwg", (local / "a.dwg").c_str(), FALSE));
    EXPECT_EQ(ftp->GetLastFailure(), vq::FetchFailure::None);
    EXPECT_EQ("new drawing", ReadLocal(local / "a.dwg"));
    // No temporary file is left beside the target.
    EXPECT_EQ(
        1, std::distance(std::filesystem::directory_iterator(local), std::filesystem::directory_iterator()));
    // In the working folder a link standing at the local name is replaced by the fetched file
    // (the user's alone), never written through; a link the user keeps elsewhere is written
    // through.
    vqtest::Workspace ws;
    const CString outside = ws.WriteFile("outside.dwg", "not to be touched");
    const std::filesystem::path copy = (ws.WorkDir() + "/b.dwg").str();
    std::filesystem::create_symlink(outside.str(), copy);
    EXPECT_TRUE(ftp->GetFile("P1\\a.dwg", copy.c_str(), FALSE));
    EXPECT_FALSE(std::filesystem::is_symlink(copy));
    EXPECT_EQ("new drawing", ReadLocal(copy));
    EXPECT_EQ(std::filesystem::status(copy).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ("not to be touched", ReadLocal(outside.str()));
    std::filesystem::create_symlink(outside.str(), local / "kept.dwg");
    EXPECT_TRUE(ftp->GetFile("P1\\a.dwg", (local / "kept.dwg").c_str(), FALSE));
    EXPECT_TRUE(std::filesystem::is_symlink(local / "kept.dwg"));
    EXPECT_EQ("new drawing", ReadLocal(outside.str()));
}

TEST_F(FtpConnectionTest, PutFileOfAMissingLocalFileFails) {
    auto ftp = Connect();
    EXPECT_FALSE(ftp->PutFile((local / "none.bin").c_str(), "none.bin"));
    EXPECT_FALSE(server.Exists("none.bin"));
}

TEST_F(FtpConnectionTest, FindTellsFilesFromFoldersWithSizes) {
    server.WriteFile("Vq/Working/T1/a.dwg", std::string(1234, 'x'));
    server.WriteFile("Vq/Working/T1/empty.txt", "");
    server.WriteFile("Vq/Working/T1/设计图 1.dwg", "abc");
    server.MakeFolder("Vq/Working/T1/V1");
    auto ftp = Connect();
    ASSERT_TRUE(ftp->SetCurrentDirectory("Vq/Working"));

    auto all = FindAll(ftp.get(), "T1/*");
    ASSERT_EQ(4u, all.size());
    EXPECT_FALSE(all["a.dwg"].isDirectory);
    EXPECT_EQ(1234u, all["a.dwg"].size);
    EXPECT_EQ(0u, all["empty.txt"].size);
    EXPECT_EQ(3u, all["设计图 1.dwg"].size);
    EXPECT_TRUE(all["V1"].isDirectory);

    auto dwg = FindAll(ftp.get(), "\\Vq\\Working\\T1\\*.dwg");
    EXPECT_EQ(2u, dwg.size());
    EXPECT_EQ(4u, FindAll(ftp.get(), "T1/*.*").size());
    EXPECT_EQ(1u, FindAll(ftp.get(), "T1").size());
    EXPECT_TRUE(FindAll(ftp.get(), "t1").empty()); // letter case counts on the server
    EXPECT_TRUE(FindAll(ftp.get(), "Missing/*").empty());
    server.MakeFolder("Vq/Empty");
    EXPECT_TRUE(FindAll(ftp.get(), "/Vq/Empty/*").empty());
}

TEST_F(FtpConnectionTest, FindNextFileReportsTheLastEntry) {
    server.WriteFile("one.txt", "1");
    auto ftp = Connect();
    CFtpFileFind finder(ftp.get());
    ASSERT_TRUE(finder.FindFile("one.txt"));
    EXPECT_EQ(CString(), finder.GetFileName()); // nothing before the first step
    EXPECT_FALSE(finder.FindNextFile());        // the first entry is also the last
    EXPECT_EQ(CString("one.txt"), finder.GetFileName());
    EXPECT_EQ(CString("/one.txt"), finder.GetFilePath());
    EXPECT_EQ(server.Url() + "/one.txt", finder.GetFileURL());
    EXPECT_EQ(CString("one"), finder.GetFileTitle());

    // Each search reads the folder again from the server.
    server.WriteFile("two.txt", "2");
    EXPECT_EQ(2u, FindAll(ftp.get(), "*.txt").size());
}

TEST_F(FtpConnectionTest, RemoveAndRename) {
    server.WriteFile("Vq/a.txt", "a");
    auto ftp = Connect();
    ASSERT_TRUE(ftp->SetCurrentDirectory("Vq"));
    EXPECT_TRUE(ftp->Rename("a.txt", "b.txt"));
    EXPECT_FALSE(server.Exists("Vq/a.txt"));
    EXPECT_EQ("a", server.ReadFile("Vq/b.txt"));
    EXPECT_FALSE(ftp->Rename("a.txt", "c.txt"));
    EXPECT_TRUE(ftp->Remove("\\Vq\\b.txt"));
    EXPECT_FALSE(server.Exists("Vq/b.txt"));
    EXPECT_FALSE(ftp->Remove("b.txt"));
    EXPECT_FALSE(ftp->GetLastErrorText().IsEmpty());
}

TEST_F(FtpConnectionTest, NamesCannotCarryExtraCommands) {
    server.MakeFolder("keep");
    auto ftp = Connect();
    EXPECT_FALSE(ftp->CreateDirectory("x\r\nRMD /keep"));
    EXPECT_FALSE(ftp->Remove("x\nRMD /keep"));
    EXPECT_TRUE(server.IsFolder("keep"));
}

TEST_F(FtpConnectionTest, ClosedConnectionRefusesWork) {
    auto ftp = Connect();
    ftp->Close();
    EXPECT_FALSE(ftp->CreateDirectory("x"));
    EXPECT_FALSE(FindAll(ftp.get(), "*").size());
    EXPECT_FALSE(server.Exists("x"));
}

// The server reads names in code page 936 (as the system's other clients send them) and keeps
// them as its own text: what is stored, listed and fetched is the name as our code writes it.
TEST_F(FtpConnectionTest, NamesWithUrlCharactersAndChineseRoundTrip) {
    std::ofstream(local / "plain.txt", std::ios::binary) << "content";
    auto ftp = Connect();
    for (const CString folder : {"dir #1", "泵体 #2"}) {
        SCOPED_TRACE(folder.str());
        const CString name = folder == "dir #1" ? "a b#%?;c 100%.txt" : "强度计算书 100%.doc";
        ASSERT_TRUE(ftp->CreateDirectory("/" + folder));
        ASSERT_TRUE(ftp->SetCurrentDirectory("/" + folder));
        EXPECT_TRUE(server.IsFolder(folder));
        ASSERT_TRUE(ftp->PutFile((local / "plain.txt").c_str(), name));
        EXPECT_EQ("content", server.ReadFile(folder + "/" + name));
        auto found = FindAll(ftp.get(), "*");
        ASSERT_EQ(1u, found.size());
        EXPECT_EQ(name.str(), found.begin()->first);
        EXPECT_TRUE(ftp->GetFile(name, (local / "back.txt").c_str(), FALSE));
        EXPECT_EQ("content", ReadLocal(local / "back.txt"));
        EXPECT_TRUE(ftp->Rename(name, "改名.doc"));
        EXPECT_TRUE(server.Exists(folder + "/改名.doc"));
    }
}

// A review's redline file is named after the step and the document type: a type of 78 characters
// is stored, although the upload goes through a temporary name first. This server keeps names in
// UTF-8, three bytes a Chinese character: a longer type is refused by the server for its length,
// and a name beyond 255 bytes on the wire is refused before it is sent; both say the name is too
// long, and neither leaves anything behind.
TEST_F(FtpConnectionTest, LongNamesAreStoredAndTooLongOnesSaySo) {
    std::ofstream(local / "plain.txt", std::ios::binary) << "content";
    const auto redline = [](int characters) {
        CString name = "校对_";
        for (int i = 0; i < characters; ++i)
            name += "强";
        return name + ".dwf";
    };
    auto ftp = Connect();
    ASSERT_EQ(245, redline(78).GetLength());
    ASSERT_TRUE(ftp->PutFile((local / "plain.txt").c_str(), redline(78))) << ftp->GetLastErrorText().c_str();
    EXPECT_EQ("content", server.ReadFile(redline(78)));
    EXPECT_TRUE(ftp->GetFile(redline(78), (local / "back.txt").c_str(), FALSE));
    EXPECT_EQ(1u, FindAll(ftp.get(), "*").count(redline(78).str()));

    for (const CString& name : {redline(90), redline(130), CString(std::string(256, 'a'))}) {
        SCOPED_TRACE(name.GetLength());
        EXPECT_FALSE(ftp->PutFile((local / "plain.txt").c_str(), name));
        EXPECT_EQ(vq::FetchFailure::NameTooLong, ftp->GetLastFailure()) << ftp->GetLastErrorText().c_str();
        EXPECT_FALSE(ftp->GetFile(name, (local / "back.txt").c_str(), FALSE));
        // Fetching, this server says only that it has no such file; the longer names are refused
        // here before anything is sent.
        if (vq::Utf8ToGbk(name.str()).size() > 255) {
            EXPECT_EQ(vq::FetchFailure::NameTooLong, ftp->GetLastFailure())
                << ftp->GetLastErrorText().c_str();
        }
    }
    EXPECT_EQ(0, ftp->GetLastErrorText().Find("文件名太长")) << ftp->GetLastErrorText().c_str();
    EXPECT_EQ(1u, FindAll(ftp.get(), "*").size()); // nothing else was stored
    // Another failure is not one of length: a file the server does not have is said as such.
    EXPECT_FALSE(ftp->GetFile("missing.txt", (local / "back.txt").c_str(), FALSE));
    EXPECT_EQ(vq::FetchFailure::NotOnServer, ftp->GetLastFailure());
}

TEST(FtpListingTest, ServerWithoutMachineListingIsReadFromItsPlainListing) {
    vqtest::FtpServer server("vquser", "vqpass", false);
    ASSERT_TRUE(server.IsRunning());
    server.WriteFile("Vq/a b.dwg", std::string(4321, 'x'));
    server.MakeFolder("Vq/Working");
    server.MakeFolder("Vq/名称 2");
    CInternetSession session("VQQENT");
    std::unique_ptr<CFtpConnection> ftp(
        session.GetFtpConnection(server.Host(), nullptr, nullptr, static_cast<INTERNET_PORT>(server.Port())));
    auto found = FindAll(ftp.get(), "/Vq/*");
    ASSERT_EQ(3u, found.size());
    EXPECT_FALSE(found["a b.dwg"].isDirectory);
    EXPECT_EQ(4321u, found["a b.dwg"].size);
    EXPECT_TRUE(found["Working"].isDirectory);
    EXPECT_TRUE(found["名称 2"].isDirectory);
    EXPECT_TRUE(FindAll(ftp.get(), "/Missing/*").empty());
}

// The server stops sending in the middle of a file: the fetch ends within its stall timeout,
// says what happened, keeps the old local copy and leaves no partial file behind.
TEST(FtpStallTest, AStalledTransferEndsWithinItsTimeout) {
    auto server = std::make_unique<vqtest::FtpServer>("vquser", "vqpass", true, true);
    ASSERT_TRUE(server->IsRunning());
    server->WriteFile("big.bin", BinaryBytes(4 << 20));
    const std::filesystem::path local = std::filesystem::path(server->Root().str()).parent_path() /
                                        ("vqftp-stall-" + std::to_string(server->Port()));
    std::filesystem::create_directories(local);
    std::ofstream(local / "big.bin", std::ios::binary) << "old copy";
    CInternetSession session{"VQQENT", 1,       PRE_CONFIG_INTERNET_ACCESS,
                             nullptr,  nullptr, INTERNET_FLAG_DONT_CACHE};
    std::unique_ptr<CFtpConnection> ftp(
        session.GetFtpConnection(server->Host(), server->User(), server->Password(),
                                 static_cast<INTERNET_PORT>(server->Port()), TRUE));
    ftp->SetStallTimeout(2);
    const auto start = std::chrono::steady_clock::now();
    auto fetch = std::async(std::launch::async,
                            [&] { return ftp->GetFile("big.bin", (local / "big.bin").c_str(), FALSE); });
    if (fetch.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the fetch still waits after 20 seconds";
        server.reset(); // ends the transfer, so that the test can finish
    }
    EXPECT_FALSE(fetch.get());
    // The speed is measured over the last seconds, so the stop comes a few seconds after the limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
    EXPECT_EQ(ftp->GetLastErrorText(), "FTP服务器没有及时响应，传输已停止。");
    EXPECT_EQ("old copy", ReadLocal(local / "big.bin"));
    EXPECT_EQ(
        1, std::distance(std::filesystem::directory_iterator(local), std::filesystem::directory_iterator()));
    std::filesystem::remove_all(local);
}

// The server breaks an upload off half way: the store fails, the older copy on the server stays
// whole and no part of the new file is left in the folder, under any name. A whole upload
// replaces the older copy, again without leaving anything beside it.
TEST(FtpAbortedUploadTest, AnUploadBrokenOffLeavesTheOlderCopyAndNoPartialFile) {
    vqtest::FtpServer server("vquser", "vqpass", true, false, true);
    ASSERT_TRUE(server.IsRunning());
    server.WriteFile("Audit/校对.rtf", "older opinion");
    const std::filesystem::path local = std::filesystem::path(server.Root().str()).parent_path() /
                                        ("vqftp-abort-" + std::to_string(server.Port()));
    std::filesystem::create_directories(local);
    std::ofstream(local / "big.rtf", std::ios::binary) << BinaryBytes(2 << 20);
    std::ofstream(local / "small.rtf", std::ios::binary) << "new opinion";
    CInternetSession session{"VQQENT"};
    for (BOOL passive : {FALSE, TRUE}) {
        std::unique_ptr<CFtpConnection> ftp(
            session.GetFtpConnection(server.Host(), server.User(), server.Password(),
                                     static_cast<INTERNET_PORT>(server.Port()), passive));
        ASSERT_TRUE(ftp->SetCurrentDirectory("Audit"));
        EXPECT_FALSE(ftp->PutFile((local / "big.rtf").c_str(), "校对.rtf"));
        // The server's reply, read after it cut the data connection, is the one told.
        EXPECT_EQ(FtpServerReplyOf(ftp->GetLastErrorText()), "426 Connection closed; transfer aborted.");
        EXPECT_TRUE(server.ReadFile("Audit/校对.rtf") == "older opinion");
        EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator((server.Root() + "/Audit").str()),
                                   std::filesystem::directory_iterator()));
    }
    std::unique_ptr<CFtpConnection> ftp(session.GetFtpConnection(
        server.Host(), server.User(), server.Password(), static_cast<INTERNET_PORT>(server.Port())));
    ASSERT_TRUE(ftp->PutFile((local / "small.rtf").c_str(), "Audit/校对.rtf"));
    EXPECT_EQ(server.ReadFile("Audit/校对.rtf"), "new opinion");
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator((server.Root() + "/Audit").str()),
                               std::filesystem::directory_iterator()));
    std::filesystem::remove_all(local);
}

// A server whose disk is full refuses the upload, before the data or after some of it (a large
// upload is then cut off while it still streams in): the failure says so, with the server's reply,
// and nothing of the upload is left on the server.
TEST(FtpFullServerDiskTest, ARefusedUploadIsAFullServerDisk) {
    for (const auto& kind : vqtest::FullDiskServerKinds()) {
        SCOPED_TRACE(kind.reply);
        const auto server = vqtest::StartFullDiskServer(kind);
        ASSERT_TRUE(server->IsRunning());
        const std::filesystem::path local = std::filesystem::path(server->Root().str()).parent_path() /
                                            ("vqftp-full-" + std::to_string(server->Port()) + ".rtf");
        std::ofstream(local, std::ios::binary) << BinaryBytes(8 << 20);
        CInternetSession session{"VQQENT"};
        for (BOOL passive : {FALSE, TRUE}) {
            std::unique_ptr<CFtpConnection> ftp(
                session.GetFtpConnection(server->Host(), server->User(), server->Password(),
                                         static_cast<INTERNET_PORT>(server->Port()), passive));
            EXPECT_FALSE(ftp->PutFile(local.c_str(), "校对.rtf"));
            EXPECT_EQ(ftp->GetLastFailure(), vq::FetchFailure::ServerDiskFull);
            EXPECT_EQ(ftp->GetLastErrorText(), kind.reply);
            EXPECT_TRUE(std::filesystem::is_empty(server->Root().str()));
            // The server's reply after the data connection it closed is read, not guessed at by
            // appending to what arrived.
            EXPECT_EQ(0, server->Received("APPE"));
            // A fetch of a file the server lacks is no full disk.
            EXPECT_FALSE(ftp->GetFile("none.rtf", (local.string() + ".copy").c_str(), FALSE));
            EXPECT_EQ(ftp->GetLastFailure(), vq::FetchFailure::NotOnServer);
        }
        std::filesystem::remove(local);
    }
}

// A server that refuses access to a file says so in a reply of one line or of several: the fetch
// fails as refused, not as a file the server does not have, and the reply is kept whole.
TEST(FtpAccessDeniedTest, AFetchRefusedByTheServerIsNoMissingFile) {
    const struct {
        vqtest::FtpFault fault;
        const char* reply;
    } servers[] = {
        {vqtest::FtpFault::FetchDenied, "550 Permission denied."},
        {vqtest::FtpFault::FetchDeniedInTwoLines,
         "550-Permission denied.\n550 Ask the administrator of this server."},
    };
    for (const auto& kind : servers) {
        SCOPED_TRACE(kind.reply);
        vqtest::FtpServer server(kind.fault);
        ASSERT_TRUE(server.IsRunning());
        server.WriteFile("图纸.dwg", "drawing");
        const std::filesystem::path local = std::filesystem::path(server.Root().str()).parent_path() /
                                            ("vqftp-denied-" + std::to_string(server.Port()) + ".dwg");
        CInternetSession session{"VQQENT"};
        std::unique_ptr<CFtpConnection> ftp(session.GetFtpConnection(
            server.Host(), server.User(), server.Password(), static_cast<INTERNET_PORT>(server.Port())));
        EXPECT_FALSE(ftp->GetFile("图纸.dwg", local.c_str(), FALSE));
        EXPECT_EQ(ftp->GetLastFailure(), vq::FetchFailure::AccessDenied);
        EXPECT_EQ(ftp->GetLastErrorText(), kind.reply);
        EXPECT_FALSE(std::filesystem::exists(local));
    }
}

// A server's refusal is said as what it is, in words before the server's own line: a server that
// takes no more sessions refuses the session (not the account), and one that no longer accepts the
// session's logon refuses a fetch as such, not as a missing file or a lost connection.
TEST(FtpServerAnswerTest, ABusyServerAndALogonNoLongerAcceptedAreSaidAsSuch) {
    CInternetSession session("VQQENT");
    vqtest::FtpServer busy(vqtest::FtpFault::TooManyConnections);
    ASSERT_TRUE(busy.IsRunning());
    try {
        delete session.GetFtpConnection(busy.Host(), busy.User(), busy.Password(),
                                        static_cast<INTERNET_PORT>(busy.Port()));
        ADD_FAILURE() << "a server at its limit of sessions gave one";
    } catch (const CInternetException& e) {
        EXPECT_EQ(e.m_dwError, ERROR_INTERNET_SERVER_BUSY);
        EXPECT_EQ(e.ErrorText(), "FTP服务器繁忙，连接数已达到上限，请稍后再试。\n"
                                 "421 Too many connections. Service temporarily unavailable.");
    }

    vqtest::FtpServer refusing(vqtest::FtpFault::FetchNotLoggedIn);
    ASSERT_TRUE(refusing.IsRunning());
    refusing.WriteFile("图纸.dwg", "drawing");
    const std::filesystem::path local = std::filesystem::path(refusing.Root().str()).parent_path() /
                                        ("vqftp-530-" + std::to_string(refusing.Port()) + ".dwg");
    std::unique_ptr<CFtpConnection> ftp(session.GetFtpConnection(
        refusing.Host(), refusing.User(), refusing.Password(), static_cast<INTERNET_PORT>(refusing.Port())));
    EXPECT_FALSE(ftp->GetFile("图纸.dwg", local.c_str(), FALSE));
    EXPECT_EQ(ftp->GetLastFailure(), vq::FetchFailure::LoginRefused);
    EXPECT_EQ(ftp->GetLastErrorText(),
              "FTP服务器不再接受登录的用户名或密码，请与FTP服务器的管理员联系。\n530 Not logged in.");
    EXPECT_FALSE(std::filesystem::exists(local));
}

// A fetch or a store that the server refuses for the file or for the data connection is said as
// such, the cause before the server's line, in either mode: a file that another program holds (450
// to the fetch and to the store) and a data connection the server cannot open (425, also after the
// transfer went passive). Any other reply that ends a fetch, before its data (451) or after part of
// it (426), is kept as the server's line. The older copies stay as they were.
TEST(FtpServerAnswerTest, AFileInUseAndNoDataConnectionAreSaidAsSuch) {
    const struct {
        vqtest::FtpFault fault;
        bool store;
        vq::FetchFailure kind;
        const char* text;
    } cases[] = {
        {vqtest::FtpFault::FileInUse, false, vq::FetchFailure::FileInUse,
         "FTP服务器上的该文件正被其他程序使用，请稍后再试。\n"
         "450 The process cannot access the file because it is being used by another process."},
        {vqtest::FtpFault::FileInUse, true, vq::FetchFailure::FileInUse,
         "FTP服务器上的该文件正被其他程序使用，请稍后再试。\n"
         "450 The process cannot access the file because it is being used by another process."},
        {vqtest::FtpFault::FetchWithoutDataConnection, false, vq::FetchFailure::NoDataConnection,
         "不能与FTP服务器建立传输文件的数据连接，请检查防火墙的设置，或与FTP服务器的管理员联系。\n"
         "425 Can't open data connection."},
        {vqtest::FtpFault::FetchAborted, false, vq::FetchFailure::Other,
         "426 Connection closed; transfer aborted."},
        {vqtest::FtpFault::FetchLocalError, false, vq::FetchFailure::Other,
         "451 Requested action aborted: local error in processing."},
        // A store refused 451 in words that name no full disk is no full disk.
        {vqtest::FtpFault::StoreLocalError, true, vq::FetchFailure::Other,
         "451 Requested action aborted: local error in processing."},
    };
    CInternetSession session("VQQENT");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        vqtest::FtpServer server(c.fault);
        ASSERT_TRUE(server.IsRunning());
        server.WriteFile("图纸.dwg", "older");
        const std::filesystem::path local = std::filesystem::path(server.Root().str()).parent_path() /
                                            ("vqftp-held-" + std::to_string(server.Port()) + ".dwg");
        std::ofstream(local, std::ios::binary) << "local";
        for (BOOL passive : {FALSE, TRUE}) {
            std::unique_ptr<CFtpConnection> ftp(
                session.GetFtpConnection(server.Host(), server.User(), server.Password(),
                                         static_cast<INTERNET_PORT>(server.Port()), passive));
            EXPECT_FALSE(c.store ? ftp->PutFile(local.c_str(), "图纸.dwg")
                                 : ftp->GetFile("图纸.dwg", local.c_str(), FALSE));
            EXPECT_EQ(ftp->GetLastFailure(), c.kind);
            EXPECT_EQ(ftp->GetLastErrorText(), c.text);
            EXPECT_EQ(server.ReadFile("图纸.dwg"), "older");
            EXPECT_EQ(ReadLocal(local), "local");
        }
        std::filesystem::remove(local);
    }
}

// The server's own reply within a failure's text, said to the person in its words: from the first
// line of a refusal (a code of 400 or more) on; none in what the connection says without one.
TEST(FtpServerAnswerTest, TheServersReplyIsFoundInAFailuresText) {
    const std::pair<const char*, const char*> cases[] = {
        {"426 Connection closed; transfer aborted.", "426 Connection closed; transfer aborted."},
        {"FTP服务器上的该文件正被其他程序使用，请稍后再试。\n450 In use.", "450 In use."},
        {"550-Permission denied\n550 for this file.", "550-Permission denied\n550 for this file."},
        {"452", "452"},
        {"与FTP服务器的连接已断开。", ""},
        {"FTP服务器没有及时响应，传输已停止。", ""},
        {"不能读取本地文件: /tmp/451 plan.dwg", ""},
        {"226 Transfer complete.", ""},
        {"4261 not a reply", ""},
        {"", ""},
    };
    for (const auto& [text, reply] : cases)
        EXPECT_EQ(FtpServerReplyOf(text), reply) << text;
}

// A server that closes a session idle for a second ("421 Timeout."): each fetch, store, listing and
// command made after that logs on again, once, and succeeds; nothing is said.
TEST(FtpIdleSessionTest, ASessionClosedWhileIdleIsLoggedOnAgainOnce) {
    CInternetSession session("VQQENT");
    for (BOOL passive : {FALSE, TRUE}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        vqtest::FtpServer server(vqtest::FtpFault::ClosesIdleSessions);
        ASSERT_TRUE(server.IsRunning());
        server.WriteFile("Vq/图纸.dwg", "drawing");
        const std::filesystem::path local = std::filesystem::path(server.Root().str()).parent_path() /
                                            ("vqftp-idle-" + std::to_string(server.Port()) + ".dwg");
        std::unique_ptr<CFtpConnection> ftp(
            session.GetFtpConnection(server.Host(), server.User(), server.Password(),
                                     static_cast<INTERNET_PORT>(server.Port()), passive));
        const int logons = server.Received("PASS");
        const std::vector<std::function<bool()>> operations = {
            [&] { return ftp->SetCurrentDirectory("Vq") != FALSE; },
            [&] { return ftp->GetFile("图纸.dwg", local.c_str(), FALSE) != FALSE; },
            [&] { return ftp->PutFile(local.c_str(), "副本.dwg") != FALSE; },
            [&] {
                std::vector<FtpDirEntry> entries;
                return ftp->ListDirectory(".", entries) && entries.size() == 2;
            },
            [&] { return ftp->Rename("副本.dwg", "改名.dwg") != FALSE; },
        };
        for (std::size_t i = 0; i < operations.size(); ++i) {
            SCOPED_TRACE(i);
            const std::vector<std::string> log = server.Commands();
            const int closed =
                static_cast<int>(std::count(log.begin(), log.end(), std::string(vqtest::kIdleCloseLine)));
            ASSERT_TRUE(server.WaitForLogLine(vqtest::kIdleCloseLine, closed + 1));
            EXPECT_TRUE(operations[i]()) << ftp->GetLastErrorText().c_str();
        }
        EXPECT_EQ(server.Received("PASS"), logons + static_cast<int>(operations.size()));
        EXPECT_EQ(server.ReadFile("Vq/改名.dwg"), "drawing");
        std::filesystem::remove(local);
    }
}

// Every failure of the FTP layer's own is said in Chinese, naming the local file where one is at
// fault. A local name near the file system's limit of 255 bytes is fetched (the copy is written
// under a short name of its own first); a longer one is a name too long, not a write failure.
TEST_F(FtpConnectionTest, FailuresOfTheLayerAreSaidInChinese) {
    server.WriteFile("a.dwg", "drawing");
    const auto inWords = [](const CString& text) {
        return std::any_of(text.str().begin(), text.str().end(),
                           [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
    };
    auto ftp = Connect();
    const std::string longest = std::string(251, 'n') + ".dwg";
    ASSERT_TRUE(ftp->GetFile("a.dwg", (local / longest).c_str(), FALSE)) << ftp->GetLastErrorText().c_str();
    EXPECT_EQ("drawing", ReadLocal(local / longest));
    EXPECT_FALSE(ftp->GetFile("a.dwg", (local / ("n" + longest)).c_str(), FALSE));
    EXPECT_EQ(ftp->GetLastFailure(), vq::FetchFailure::NameTooLong);
    EXPECT_EQ(0, ftp->GetLastErrorText().Find("本地文件名太长: ")) << ftp->GetLastErrorText().c_str();
    EXPECT_EQ(
        1, std::distance(std::filesystem::directory_iterator(local), std::filesystem::directory_iterator()));

    EXPECT_FALSE(ftp->GetFile("a.dwg", (local / longest).c_str(), TRUE));
    EXPECT_EQ(0, ftp->GetLastErrorText().Find("本地文件已存在: ")) << ftp->GetLastErrorText().c_str();
    EXPECT_FALSE(ftp->GetFile("a.dwg", (local / "no-such-folder" / "a.dwg").c_str(), FALSE));
    EXPECT_EQ(0, ftp->GetLastErrorText().Find("不能写入本地文件: ")) << ftp->GetLastErrorText().c_str();
    // The cause is named: the folder (a temporary folder that is not there) is missing.
    EXPECT_NE(ftp->GetLastErrorText().Find("\n文件夹 " + CString((local / "no-such-folder").string()) +
                                           " 不存在。"),
              -1)
        << ftp->GetLastErrorText().c_str();
    EXPECT_FALSE(ftp->PutFile((local / "none.bin").c_str(), "none.bin"));
    EXPECT_EQ(0, ftp->GetLastErrorText().Find("不能读取本地文件: ")) << ftp->GetLastErrorText().c_str();
    // A FIFO chosen as the file to send is refused at once, not waited on.
    const std::string fifo = (local / "fifo.dwg").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ftp->PutFile(fifo.c_str(), "fifo.dwg"));
    EXPECT_EQ(ftp->GetLastErrorText(),
              "不能读取本地文件: " + CString(fifo) + " 是一个管道(FIFO)，不是普通文件。");
    std::filesystem::remove(fifo);
    EXPECT_FALSE(ftp->PutFile((local / longest).c_str(), "图😀.dwg"));
    EXPECT_EQ(ftp->GetLastFailure(), vq::FetchFailure::UnusableName);
    EXPECT_FALSE(ftp->PutFile((local / longest).c_str(), "a\nb.dwg"));
    EXPECT_EQ(ftp->GetLastFailure(), vq::FetchFailure::UnusableName);
    EXPECT_TRUE(inWords(ftp->GetLastErrorText())) << ftp->GetLastErrorText().c_str();
    // The name is shown with what cannot be seen in it written out: a zero-width space after
    // "XM-02-01" is no blank end of the line.
    EXPECT_FALSE(ftp->PutFile((local / longest).c_str(), "XM-02-01\xE2\x80\x8B"));
    EXPECT_EQ(ftp->GetLastFailure(), vq::FetchFailure::UnusableName);
    EXPECT_EQ(0, ftp->GetLastErrorText().Find("文件名中有FTP服务器不能表示的字符: "))
        << ftp->GetLastErrorText().c_str();
    EXPECT_NE(-1, ftp->GetLastErrorText().Find("XM-02-01<U+200B>")) << ftp->GetLastErrorText().c_str();
    ftp->Close();
    EXPECT_FALSE(ftp->Remove("a.dwg"));
    EXPECT_TRUE(inWords(ftp->GetLastErrorText())) << ftp->GetLastErrorText().c_str();
    try {
        delete session.GetFtpConnection("", nullptr, nullptr, static_cast<INTERNET_PORT>(server.Port()));
        ADD_FAILURE() << "a session without a server name was opened";
    } catch (const CInternetException& e) {
        EXPECT_TRUE(inWords(e.ErrorText())) << e.ErrorText().c_str();
    }
}

// The server is gone between two calls: the error says that the connection is lost (not which
// socket call failed with which number).
TEST(FtpLostServerTest, ALostServerIsReportedInWords) {
    for (BOOL passive : {FALSE, TRUE}) {
        auto server = std::make_unique<vqtest::FtpServer>();
        ASSERT_TRUE(server->IsRunning());
        server->WriteFile("a.txt", "text");
        const std::filesystem::path local = std::filesystem::path(server->Root().str()).parent_path() /
                                            ("vqftp-lost-" + std::to_string(server->Port()));
        std::filesystem::create_directories(local);
        CInternetSession session{"VQQENT", 1,       PRE_CONFIG_INTERNET_ACCESS,
                                 nullptr,  nullptr, INTERNET_FLAG_DONT_CACHE};
        std::unique_ptr<CFtpConnection> ftp(
            session.GetFtpConnection(server->Host(), server->User(), server->Password(),
                                     static_cast<INTERNET_PORT>(server->Port()), passive));
        ASSERT_TRUE(ftp->GetFile("a.txt", (local / "a.txt").c_str(), FALSE));
        server.reset();
        EXPECT_FALSE(ftp->GetFile("a.txt", (local / "b.txt").c_str(), FALSE));
        const CString text = ftp->GetLastErrorText();
        EXPECT_TRUE(text == "与FTP服务器的连接已断开。" || text == "无法连接FTP服务器。") << text.c_str();
        EXPECT_FALSE(std::filesystem::exists(local / "b.txt"));
        std::filesystem::remove_all(local);
    }
}

// vsftpd as it is deployed: a local account that logs on into a login folder of its own, which
// the server shows as "/" when it chroots the account and by its path below the machine's root
// when it does not. Either way the session's root is the login folder.
class VsftpdConnectionTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (const CString why = vqtest::VsftpdServer::Unavailable(); !why.IsEmpty())
            GTEST_SKIP() << why.str();
        server = std::make_unique<vqtest::VsftpdServer>(GetParam());
        ASSERT_TRUE(server->IsRunning());
    }
    std::unique_ptr<CFtpConnection> Connect(const CString& password) {
        return std::unique_ptr<CFtpConnection>(session.GetFtpConnection(
            server->Host(), server->User(), password, static_cast<INTERNET_PORT>(server->Port())));
    }

    std::unique_ptr<vqtest::VsftpdServer> server;
    CInternetSession session{"VQQENT"};
};

TEST_P(VsftpdConnectionTest, TheLoginFolderIsTheRootOfEveryPath) {
    server->WriteFile("Vq/Proven/P1/a.dwg", "released");
    auto ftp = Connect(server->Password());
    CString folder;
    ftp->GetCurrentDirectory(folder);
    EXPECT_EQ(CString("/"), folder);

    EXPECT_TRUE(ftp->SetCurrentDirectory("\\"));
    EXPECT_TRUE(ftp->SetCurrentDirectory("Vq"));
    EXPECT_TRUE(ftp->SetCurrentDirectory("\\Vq\\Proven"));
    EXPECT_TRUE(ftp->SetCurrentDirectory("/Vq/Proven/P1"));
    ftp->GetCurrentDirectory(folder);
    EXPECT_EQ(CString("/Vq/Proven/P1"), folder);
    const auto local = std::filesystem::path(server->Root().str()).parent_path() / "a.dwg";
    EXPECT_TRUE(ftp->GetFile("a.dwg", local.c_str(), FALSE));
    EXPECT_EQ("released", ReadLocal(local));
    EXPECT_EQ(1u, FindAll(ftp.get(), "/Vq/Proven/P1/*").count("a.dwg"));

    // What is made below "/" lands in the login folder, and ".." never climbs above it.
    EXPECT_TRUE(ftp->CreateDirectory("/Vq/Working"));
    EXPECT_TRUE(ftp->PutFile(local.c_str(), "\\Vq\\Working\\b.dwg"));
    EXPECT_EQ("released", server->ReadFile("Vq/Working/b.dwg"));
    EXPECT_TRUE(ftp->Rename("/Vq/Working/b.dwg", "/Vq/Working/c.dwg"));
    EXPECT_TRUE(server->Exists("Vq/Working/c.dwg"));
    EXPECT_TRUE(ftp->SetCurrentDirectory("../../../.."));
    ftp->GetCurrentDirectory(folder);
    EXPECT_EQ(CString("/"), folder);
    EXPECT_EQ(1u, FindAll(ftp.get(), "*").count("Vq"));
    EXPECT_TRUE(ftp->Remove("Vq/Working/c.dwg"));
    EXPECT_FALSE(server->Exists("Vq/Working/c.dwg"));
}

TEST_P(VsftpdConnectionTest, ARefusedLogonSaysSoBeforeTheServersLine) {
    try {
        Connect("wrong");
        FAIL() << "logon with a wrong password succeeded";
    } catch (CInternetException& e) {
        EXPECT_EQ(ERROR_INTERNET_LOGIN_FAILURE, e.m_dwError);
        char text[1024];
        e.GetErrorMessage(text, sizeof text);
        EXPECT_EQ("FTP服务器拒绝了登录的用户名或密码:\n530 Login incorrect.", std::string(text));
    }
}

// vsftpd keeps names as the bytes they arrive in. A document an older client stored under its
// code page 936 name is fetched and listed under its name; what is uploaded, made or renamed
// lands under code page 936 names, where the other clients find it. A name with a character
// that has no code page 936 form is refused: it would arrive as another name.
TEST_P(VsftpdConnectionTest, NamesTravelInCodePage936) {
    const std::filesystem::path root(server->Root().str());
    const auto onDisk = [&root](const char* utf8) { return root / vq::Utf8ToGbk(utf8); };
    std::filesystem::create_directories(onDisk("Vq/Working/XM-02-01"));
    std::ofstream(onDisk("Vq/Working/XM-02-01/泵体强度计算书.doc"), std::ios::binary) << "calculation";
    server->MakeFolder("Vq/Working/XM-02-01"); // the account's own
    auto ftp = Connect(server->Password());
    const auto local = std::filesystem::path(server->Root().str()).parent_path() / "calc.doc";
    ASSERT_TRUE(ftp->GetFile("\\Vq\\Working\\XM-02-01\\泵体强度计算书.doc", local.c_str(), FALSE))
        << ftp->GetLastErrorText().c_str();
    EXPECT_EQ("calculation", ReadLocal(local));
    auto found = FindAll(ftp.get(), "/Vq/Working/XM-02-01/*");
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ("泵体强度计算书.doc", found.begin()->first);
    EXPECT_EQ(11u, found.begin()->second.size);

    EXPECT_TRUE(ftp->CreateDirectory("/Vq/Working/审查"));
    EXPECT_TRUE(std::filesystem::is_directory(onDisk("Vq/Working/审查")));
    EXPECT_TRUE(ftp->SetCurrentDirectory("/Vq/Working/审查"));
    ASSERT_TRUE(ftp->PutFile(local.c_str(), "校对_装配图.dwf")) << ftp->GetLastErrorText().c_str();
    EXPECT_EQ("calculation", ReadLocal(onDisk("Vq/Working/审查/校对_装配图.dwf")));
    EXPECT_TRUE(ftp->Rename("校对_装配图.dwf", "审核_装配图.dwf"));
    EXPECT_TRUE(std::filesystem::exists(onDisk("Vq/Working/审查/审核_装配图.dwf")));
    EXPECT_EQ(1u, FindAll(ftp.get(), "*.dwf").count("审核_装配图.dwf"));
    EXPECT_TRUE(ftp->Remove("审核_装配图.dwf"));
    EXPECT_TRUE(std::filesystem::is_empty(onDisk("Vq/Working/审查")));

    EXPECT_FALSE(ftp->PutFile(local.c_str(), "图😀.dwf"));
    EXPECT_FALSE(ftp->CreateDirectory("图😀"));
    EXPECT_FALSE(ftp->GetLastErrorText().IsEmpty());
    EXPECT_TRUE(std::filesystem::is_empty(onDisk("Vq/Working/审查")));
}

// vsftpd keeps what arrives, up to 255 bytes a name: a name of 255 bytes in code page 936 is
// stored and fetched; a longer one is refused as too long before anything is sent.
TEST_P(VsftpdConnectionTest, NamesUpToTheLimitOfTheFileSystem) {
    const auto local = std::filesystem::path(server->Root().str()).parent_path() / "plain.txt";
    std::ofstream(local, std::ios::binary) << "content";
    CString longest = "校对_";
    while (vq::Utf8ToGbk(longest.str()).size() < 251)
        longest += "强";
    longest += ".dwf";
    ASSERT_EQ(255u, vq::Utf8ToGbk(longest.str()).size());
    auto ftp = Connect(server->Password());
    ASSERT_TRUE(ftp->PutFile(local.c_str(), longest)) << ftp->GetLastErrorText().c_str();
    EXPECT_EQ("content", server->ReadFile(longest));
    EXPECT_TRUE(ftp->GetFile(longest, (local.string() + ".back").c_str(), FALSE));
    EXPECT_EQ(1u, FindAll(ftp.get(), "*").count(longest.str()));
    EXPECT_FALSE(ftp->PutFile(local.c_str(), "强" + longest));
    EXPECT_EQ(vq::FetchFailure::NameTooLong, ftp->GetLastFailure());
    EXPECT_EQ(0, ftp->GetLastErrorText().Find("文件名太长")) << ftp->GetLastErrorText().c_str();
    EXPECT_EQ(1u, FindAll(ftp.get(), "*").size());
}

namespace {

// Stands for the transfer window while the program is asked to end (an end signal) as an upload's
// data flows.
class EndingDisplay : public FtpTransferDisplay {
public:
    explicit EndingDisplay(std::vector<FtpTransferState>& states) : m_states(states) {}
    bool Update(const FtpTransferState& state) override {
        m_states.push_back(state);
        if (state.done > 0)
            vq::RequestEnd();
        return true;
    }

private:
    std::vector<FtpTransferState>& m_states;
};

} // namespace

// An upload stopped by the program's end takes its temporary name back from a server that
// answers at once, so that nothing hidden stays in the folder (vsftpd's listings leave it out, and
// it would keep the folder from being removed); a folder's hidden names are listed when asked.
TEST_P(VsftpdConnectionTest, AnUploadStoppedByTheEndTakesItsTemporaryNameBack) {
    server->MakeFolder("Vq/Auditing/XM-02-01");
    server->WriteFile("Vq/Auditing/XM-02-01/.hidden", "kept");
    const auto local = std::filesystem::path(server->Root().str()).parent_path() / "opinion.rtf";
    std::ofstream(local, std::ios::binary) << BinaryBytes(16 << 20);
    auto ftp = Connect(server->Password());
    std::vector<FtpDirEntry> entries;
    ASSERT_TRUE(ftp->ListDirectory("/Vq/Auditing/XM-02-01", entries));
    EXPECT_TRUE(entries.empty());
    ASSERT_TRUE(ftp->ListDirectory("/Vq/Auditing/XM-02-01", entries, true));
    std::set<std::string> names;
    for (const FtpDirEntry& entry : entries)
        names.insert(entry.name.str());
    EXPECT_EQ(1u, names.count(".hidden"));

    std::vector<FtpTransferState> states;
    SetFtpTransferDisplayFactory([&] { return std::make_unique<EndingDisplay>(states); });
    EXPECT_FALSE(ftp->PutFile(local.c_str(), "/Vq/Auditing/XM-02-01/校对.rtf"));
    SetFtpTransferDisplayFactory({});
    vq::ClearEndRequest();
    EXPECT_EQ(vq::FetchFailure::Cancelled, ftp->GetLastFailure()) << ftp->GetLastErrorText().c_str();
    ASSERT_FALSE(states.empty());
    EXPECT_LT(states.back().done, states.back().total) << "the upload ended before it was stopped";
    std::vector<std::string> left;
    for (const auto& entry :
         std::filesystem::directory_iterator(server->Root().str() + "/Vq/Auditing/XM-02-01"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{".hidden"}, left);
}

// Where the run installs vsftpd itself, a missing program is a failure with its reason, not a
// skip; elsewhere the reason is only returned, for the test to skip with.
TEST(VsftpdAvailability, AMissingProgramFailsOnlyWhereTheRunRequiresIt) {
    const char* before = std::getenv("VQ_REQUIRE_VSFTPD");
    const std::string saved = before ? before : "";
    ::setenv("VQ_REQUIRE_VSFTPD", "1", 1);
    EXPECT_NONFATAL_FAILURE(vqtest::VsftpdServer::Unavailable("/nonexistent/vsftpd"),
                            "vsftpd is not installed");
    for (const char* value : {"0", ""}) {
        ::setenv("VQ_REQUIRE_VSFTPD", value, 1);
        EXPECT_EQ(CString("vsftpd is not installed (scripts/setup installs it)"),
                  vqtest::VsftpdServer::Unavailable("/nonexistent/vsftpd"));
    }
    if (before)
        ::setenv("VQ_REQUIRE_VSFTPD", saved.c_str(), 1);
    else
        ::unsetenv("VQ_REQUIRE_VSFTPD");
}

INSTANTIATE_TEST_SUITE_P(LoginFolder, VsftpdConnectionTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Chrooted" : "BelowTheMachinesRoot";
                         });

// A server that refuses active mode ("550 Permission denied." to EPRT and PORT, as one behind a
// firewall often does): a session opened in active mode fetches, stores and lists through
// passive transfers instead.
TEST(VsftpdPassiveOnlyTest, ASessionInActiveModeTransfersPassivelyWhenTheServerRefusesActiveMode) {
    if (const CString why = vqtest::VsftpdServer::Unavailable(); !why.IsEmpty())
        GTEST_SKIP() << why.str();
    vqtest::VsftpdServer server(true, true);
    ASSERT_TRUE(server.IsRunning());
    server.WriteFile("Vq/Proven/P1/图纸.dwg", "released");
    const auto local = std::filesystem::path(server.Root().str()).parent_path() / "a.dwg";
    CInternetSession session("VQQENT");
    std::unique_ptr<CFtpConnection> ftp(session.GetFtpConnection(
        server.Host(), server.User(), server.Password(), static_cast<INTERNET_PORT>(server.Port()), FALSE));
    ASSERT_TRUE(ftp->GetFile("/Vq/Proven/P1/图纸.dwg", local.c_str(), FALSE))
        << ftp->GetLastErrorText().c_str();
    EXPECT_EQ("released", ReadLocal(local));
    ASSERT_TRUE(ftp->PutFile(local.c_str(), "/Vq/Proven/P1/副本.dwg")) << ftp->GetLastErrorText().c_str();
    EXPECT_EQ("released", server.ReadFile("Vq/Proven/P1/副本.dwg"));
    EXPECT_EQ(2u, FindAll(ftp.get(), "/Vq/Proven/P1/*").size());

    // A fresh session whose first transfer is a listing finds its way as well.
    std::unique_ptr<CFtpConnection> second(session.GetFtpConnection(
        server.Host(), server.User(), server.Password(), static_cast<INTERNET_PORT>(server.Port()), FALSE));
    EXPECT_EQ(2u, FindAll(second.get(), "/Vq/Proven/P1/*").size());
}

namespace {

// Stands for the transfer window: records what it is shown and stops the transfer once it has run
// for `stopAfter` seconds.
struct ShownTransfers {
    std::vector<FtpTransferState> states;
    double stopAfter = 1e9;
    // Done on every step shown, before it is recorded (a question the window asks, say).
    std::function<void(const FtpTransferState&)> also;
};

class RecordingDisplay : public FtpTransferDisplay {
public:
    explicit RecordingDisplay(ShownTransfers& shown) : m_shown(shown) {}
    bool Update(const FtpTransferState& state) override {
        if (m_shown.also)
            m_shown.also(state);
        m_shown.states.push_back(state);
        return state.seconds < m_shown.stopAfter;
    }

private:
    ShownTransfers& m_shown;
};

// Stands for a window whose input closes the connection of the request it shows (the dialog that
// holds the connection goes meanwhile): on its first look after a third of a second.
class ClosingDisplay : public FtpTransferDisplay {
public:
    explicit ClosingDisplay(std::function<void()>& close) : m_close(close) {}
    bool Update(const FtpTransferState& state) override { return Look(state.seconds); }
    bool Waiting(const CString&, bool, double seconds) override { return Look(seconds); }

private:
    bool Look(double seconds) {
        if (seconds >= 0.3 && m_close)
            std::exchange(m_close, nullptr)();
        return true;
    }
    std::function<void()>& m_close;
};

// The longest time between two looks at one transfer's display, in seconds.
double LongestUnseen(const std::vector<FtpTransferState>& states) {
    double longest = 0;
    for (std::size_t i = 1; i < states.size(); ++i)
        longest = std::max(longest, states[i].seconds - states[i - 1].seconds);
    return longest;
}

} // namespace

// A server that takes the data port of active mode and then cannot connect to it (behind NAT or a
// firewall): the transfer is tried again passively, and every later transfer of the session goes
// passive at once, whichever transfer comes first. Only the first one of a session waits for the
// server (at most 10 seconds), so a session's work ends within seconds; its display is looked at all
// the while, also as the transfer goes passive.
class FtpActiveModeFaultTest : public ::testing::TestWithParam<vqtest::FtpFault> {};

TEST_P(FtpActiveModeFaultTest, TransfersGoPassiveWhenTheServerCannotConnectBack) {
    vqtest::FtpServer server(GetParam());
    ASSERT_TRUE(server.IsRunning());
    const std::string bytes = BinaryBytes(300 * 1024);
    server.WriteFile("Vq/Proven/图纸.dwg", bytes);
    const std::filesystem::path local = std::filesystem::path(server.Root().str()).parent_path() /
                                        ("vqftp-active-" + std::to_string(server.Port()));
    std::filesystem::create_directories(local);
    std::ofstream(local / "opinion.rtf", std::ios::binary) << bytes;
    CInternetSession session("VQQENT");
    ShownTransfers shown;
    SetFtpTransferDisplayFactory([&] { return std::make_unique<RecordingDisplay>(shown); });
    enum First { Fetch, Store, List };
    for (First first : {Fetch, Store, List}) {
        SCOPED_TRACE(first);
        std::unique_ptr<CFtpConnection> ftp(
            session.GetFtpConnection(server.Host(), server.User(), server.Password(),
                                     static_cast<INTERNET_PORT>(server.Port()), FALSE));
        const std::filesystem::path copy = local / ("copy-" + std::to_string(first) + ".dwg");
        const CString stored = "/Vq/Proven/意见" + CString(std::to_string(first)) + ".rtf";
        using Transfer = std::function<bool()>;
        const Transfer fetch = [&] {
            return ftp->GetFile("/Vq/Proven/图纸.dwg", copy.c_str(), FALSE) != FALSE;
        };
        const Transfer store = [&] { return ftp->PutFile((local / "opinion.rtf").c_str(), stored) != FALSE; };
        const Transfer list = [&] { return FindAll(ftp.get(), "/Vq/Proven/*").count("图纸.dwg") == 1; };
        const std::vector<Transfer> order = first == Fetch   ? std::vector{fetch, store, list}
                                            : first == Store ? std::vector{store, list, fetch}
                                                             : std::vector{list, fetch, store};
        for (const auto& transfer : order) {
            shown.states.clear();
            EXPECT_TRUE(transfer()) << ftp->GetLastErrorText().c_str();
            EXPECT_LT(LongestUnseen(shown.states), 0.8) << shown.states.size() << " steps shown";
        }
        EXPECT_EQ(bytes, ReadLocal(copy));
        EXPECT_EQ(bytes, server.ReadFile(stored));
    }
    // One active attempt per session; every transfer went passive.
    EXPECT_EQ(3, server.Received("EPRT") + server.Received("PORT"));
    EXPECT_EQ(9, server.Received("EPSV") + server.Received("PASV"));
    SetFtpTransferDisplayFactory({});
    std::filesystem::remove_all(local);
}

INSTANTIATE_TEST_SUITE_P(Faults, FtpActiveModeFaultTest,
                         ::testing::Values(vqtest::FtpFault::PortThen425, vqtest::FtpFault::PortThen426,
                                           vqtest::FtpFault::PortThenSilence,
                                           vqtest::FtpFault::PortThenNoConnection),
                         [](const ::testing::TestParamInfo<vqtest::FtpFault>& info) {
                             switch (info.param) {
                             case vqtest::FtpFault::PortThen425:
                                 return "Answers425";
                             case vqtest::FtpFault::PortThen426:
                                 return "Answers426";
                             case vqtest::FtpFault::PortThenSilence:
                                 return "NeverAnswers";
                             default:
                                 return "AnnouncesAndNeverConnects";
                             }
                         });

// A server that confirms a transfer only 15 seconds after its data (a large file written to a slow
// disk): the fetch and the store in active mode wait for the confirmation and succeed, without
// taking the late reply for a server that cannot connect back and trying again passively.
TEST(FtpLateReplyTest, ATransferConfirmedLateSucceedsInActiveMode) {
    vqtest::FtpServer server(vqtest::FtpFault::LateTransferReply);
    ASSERT_TRUE(server.IsRunning());
    const std::string bytes = BinaryBytes(100 * 1024);
    server.WriteFile("Vq/图纸.dwg", bytes);
    const std::filesystem::path local = std::filesystem::path(server.Root().str()).parent_path() /
                                        ("vqftp-late-" + std::to_string(server.Port()));
    std::filesystem::create_directories(local);
    std::ofstream(local / "opinion.rtf", std::ios::binary) << bytes;
    CInternetSession session("VQQENT");
    const auto connect = [&] {
        return std::unique_ptr<CFtpConnection>(
            session.GetFtpConnection(server.Host(), server.User(), server.Password(),
                                     static_cast<INTERNET_PORT>(server.Port()), FALSE));
    };
    auto fetching = connect();
    auto storing = connect();
    const auto start = std::chrono::steady_clock::now();
    auto fetch = std::async(std::launch::async, [&] {
        return fetching->GetFile("/Vq/图纸.dwg", (local / "copy.dwg").c_str(), FALSE) != FALSE;
    });
    auto store = std::async(std::launch::async, [&] {
        return storing->PutFile((local / "opinion.rtf").c_str(), "/Vq/意见.rtf") != FALSE;
    });
    EXPECT_TRUE(fetch.get()) << fetching->GetLastErrorText().c_str();
    EXPECT_TRUE(store.get()) << storing->GetLastErrorText().c_str();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_TRUE(bytes == ReadLocal(local / "copy.dwg"));
    EXPECT_TRUE(bytes == server.ReadFile("Vq/意见.rtf"));
    EXPECT_EQ(1, server.Received("RETR"));
    EXPECT_EQ(1, server.Received("STOR"));
    EXPECT_EQ(0, server.Received("EPSV") + server.Received("PASV"));
    std::filesystem::remove_all(local);
}

// Over a slow link a fetch and a store are shown as they run (the file's name, what moved of the
// whole) and stop within a second or two when the person stops them or the program is asked to
// end: the fetch leaves the older local copy and no partial file, the store nothing on the server.
TEST(FtpSlowTransferTest, ALongTransferIsShownAndStopsWhenStopped) {
    vqtest::FtpServer server(vqtest::FtpFault::SlowDataConnection);
    ASSERT_TRUE(server.IsRunning());
    const std::string bytes = BinaryBytes(1 << 20);
    server.WriteFile("Vq/图纸.dwg", bytes);
    const std::filesystem::path local = std::filesystem::path(server.Root().str()).parent_path() /
                                        ("vqftp-slow-" + std::to_string(server.Port()));
    std::filesystem::create_directories(local);
    std::ofstream(local / "图纸.dwg", std::ios::binary) << "old copy";
    std::ofstream(local / "意见.rtf", std::ios::binary) << bytes;
    ShownTransfers shown;
    SetFtpTransferDisplayFactory([&] { return std::make_unique<RecordingDisplay>(shown); });
    CInternetSession session("VQQENT");
    std::unique_ptr<CFtpConnection> ftp(session.GetFtpConnection(
        server.Host(), server.User(), server.Password(), static_cast<INTERNET_PORT>(server.Port())));
    const auto stoppedWithin = [&](const std::function<BOOL()>& transfer, double seconds) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(transfer());
        EXPECT_EQ(ftp->GetLastFailure(), vq::FetchFailure::Cancelled) << ftp->GetLastErrorText().c_str();
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), seconds);
    };
    const auto leftLocally = [&] {
        return std::distance(std::filesystem::directory_iterator(local),
                             std::filesystem::directory_iterator());
    };

    shown.stopAfter = 1.0;
    stoppedWithin([&] { return ftp->GetFile("/Vq/图纸.dwg", (local / "图纸.dwg").c_str(), FALSE); }, 3.0);
    ASSERT_FALSE(shown.states.empty());
    const FtpTransferState& last = shown.states.back();
    EXPECT_EQ(last.fileName, "图纸.dwg");
    EXPECT_FALSE(last.upload);
    EXPECT_EQ(last.total, bytes.size());
    EXPECT_GT(last.done, 0u);
    EXPECT_LT(last.done, bytes.size());
    EXPECT_GE(last.seconds, 1.0);
    EXPECT_EQ("old copy", ReadLocal(local / "图纸.dwg"));
    EXPECT_EQ(2, leftLocally());

    shown.states.clear();
    stoppedWithin([&] { return ftp->PutFile((local / "意见.rtf").c_str(), "/Vq/意见.rtf"); }, 3.0);
    ASSERT_FALSE(shown.states.empty());
    EXPECT_TRUE(shown.states.back().upload);
    EXPECT_EQ(shown.states.back().total, bytes.size());
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator((server.Root() + "/Vq").str()),
                               std::filesystem::directory_iterator()));

    // The program is asked to end (an end signal) while nobody stops the transfer in its window.
    shown.stopAfter = 1e9;
    auto end = std::async(std::launch::async, [] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        vq::RequestEnd();
    });
    stoppedWithin([&] { return ftp->GetFile("/Vq/图纸.dwg", (local / "图纸.dwg").c_str(), FALSE); }, 3.0);
    end.get();
    vq::ClearEndRequest();
    EXPECT_EQ("old copy", ReadLocal(local / "图纸.dwg"));
    EXPECT_EQ(2, leftLocally());

    const auto onServer = [&] {
        return std::distance(std::filesystem::directory_iterator((server.Root() + "/Vq").str()),
                             std::filesystem::directory_iterator());
    };
    // The program is asked to end while the asking thread is held in the store's display (a question
    // of the window it serves): the store stops and takes what went up back meanwhile, and the end
    // waits for it no longer.
    bool takenBackWhileHeld = false;
    shown.states.clear();
    shown.also = [&](const FtpTransferState& state) {
        if (state.done == 0 || vq::EndRequested())
            return;
        vq::RequestEnd();
        const auto held = std::chrono::steady_clock::now();
        while (!takenBackWhileHeld && std::chrono::steady_clock::now() - held < std::chrono::seconds(10)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            takenBackWhileHeld = !vq::StoresInProgress() && onServer() == 1;
        }
    };
    stoppedWithin([&] { return ftp->PutFile((local / "意见.rtf").c_str(), "/Vq/意见.rtf"); }, 12.0);
    vq::ClearEndRequest();
    shown.also = nullptr;
    EXPECT_TRUE(takenBackWhileHeld);
    EXPECT_EQ(1, onServer());

    // The server carries a store out and holds its answer, its session hung: the display is looked
    // at all the while, the stop ends the wait at once, and what went up is taken back on a session
    // of its own.
    std::ofstream(local / "short.rtf", std::ios::binary) << "short";
    shown.states.clear();
    shown.stopAfter = 1.5;
    server.HoldAnswer("STOR *");
    stoppedWithin([&] { return ftp->PutFile((local / "short.rtf").c_str(), "/Vq/short.rtf"); }, 4.0);
    server.Release();
    EXPECT_EQ(1, onServer());
    EXPECT_LT(LongestUnseen(shown.states), 0.8) << shown.states.size() << " steps shown";

    SetFtpTransferDisplayFactory({});
    // The session still works after the stops.
    server.WriteFile("Vq/small.dwg", "small");
    EXPECT_TRUE(ftp->GetFile("/Vq/small.dwg", (local / "small.dwg").c_str(), FALSE))
        << ftp->GetLastErrorText().c_str();
    // A server that does not answer the session's goodbye holds its close up a second at most.
    server.HoldCommand("QUIT");
    const auto closing = std::chrono::steady_clock::now();
    ftp.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(3));
    server.Release();

    // The connection closed, or deleted, from input that its running request's display lets run: the
    // request stops within seconds and uses nothing of what went; a fetch leaves the older copy and
    // no partial one, a store (also one stopped at its rename) nothing on the server.
    const auto fetch = [&](CFtpConnection& c) {
        return c.GetFile("/Vq/图纸.dwg", (local / "图纸.dwg").c_str(), FALSE);
    };
    const auto store = [&](CFtpConnection& c) {
        return c.PutFile((local / "意见.rtf").c_str(), "/Vq/意见.rtf");
    };
    const struct {
        const char* name;
        bool deleted;     // the connection deleted (else closed)
        const char* held; // a command the server leaves unanswered meanwhile
        std::function<BOOL(CFtpConnection&)> request;
    } closings[] = {
        {"a fetch, closed", false, nullptr, fetch},
        {"a fetch, deleted", true, nullptr, fetch},
        {"a store, closed", false, nullptr, store},
        {"a store, deleted", true, nullptr, store},
        {"a store at its rename, deleted", true, "RNFR *",
         [&](CFtpConnection& c) { return c.PutFile((local / "short.rtf").c_str(), "/Vq/short.rtf"); }},
        {"a command, deleted", true, "CWD /Vq",
         [](CFtpConnection& c) { return c.SetCurrentDirectory("/Vq"); }},
        {"a listing, closed", false, "MLSD*",
         [](CFtpConnection& c) {
             std::vector<FtpDirEntry> entries;
             return c.ListDirectory("/Vq", entries);
         }},
    };
    const auto partsOnServer = [&] {
        int parts = 0;
        for (const auto& entry : std::filesystem::directory_iterator((server.Root() + "/Vq").str()))
            parts += entry.path().extension() == ".part" ? 1 : 0;
        return parts;
    };
    for (const auto& row : closings) {
        SCOPED_TRACE(row.name);
        const auto localBefore = leftLocally();
        const auto serverBefore = onServer();
        std::unique_ptr<CFtpConnection> owned(session.GetFtpConnection(
            server.Host(), server.User(), server.Password(), static_cast<INTERNET_PORT>(server.Port())));
        ASSERT_TRUE(owned);
        CFtpConnection* const connection = owned.get();
        std::function<void()> close = [&] {
            if (row.deleted)
                owned.reset();
            else
                owned->Close();
        };
        SetFtpTransferDisplayFactory([&] { return std::make_unique<ClosingDisplay>(close); });
        if (row.held)
            server.HoldCommand(row.held);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(row.request(*connection));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
        EXPECT_FALSE(close) << "the request ended before its connection was closed";
        if (!row.deleted) {
            EXPECT_EQ(connection->GetLastFailure(), vq::FetchFailure::Cancelled);
        }
        SetFtpTransferDisplayFactory({});
        if (row.held)
            server.Release();
        EXPECT_EQ("old copy", ReadLocal(local / "图纸.dwg"));
        EXPECT_EQ(localBefore, leftLocally());
        EXPECT_EQ(serverBefore, onServer());
        EXPECT_EQ(0, partsOnServer());
    }
    std::filesystem::remove_all(local);
}

namespace {

// What a store's display was shown, beside what the server had on disk of the upload just then.
struct ShownAgainstServer {
    FtpTransferState state;
    std::uint64_t onServer = 0;
};

class ComparingDisplay : public FtpTransferDisplay {
public:
    ComparingDisplay(std::vector<ShownAgainstServer>& shown, std::function<std::uint64_t()> onServer)
        : m_shown(shown), m_onServer(std::move(onServer)) {}
    bool Update(const FtpTransferState& state) override {
        m_shown.push_back({state, m_onServer()});
        return true;
    }

private:
    std::vector<ShownAgainstServer>& m_shown;
    std::function<std::uint64_t()> m_onServer;
};

// The bytes of the upload under way in a served folder (its temporary file), or of the stored file.
std::uint64_t BytesIn(const std::string& folder) {
    std::uint64_t bytes = 0;
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(folder, error)) {
        const std::uintmax_t size = file.file_size(error);
        if (!error)
            bytes = std::max<std::uint64_t>(bytes, size);
    }
    return bytes;
}

// The waits a display hears of (whether each was the logon, and its seconds), stopping them once
// they have lasted stopAfter seconds.
struct ShownWaits {
    std::vector<std::pair<bool, double>> waits;
    std::set<std::string> servers;
    double stopAfter = 1e9;
};

class WaitRecordingDisplay : public FtpTransferDisplay {
public:
    explicit WaitRecordingDisplay(ShownWaits& shown) : m_shown(shown) {}
    bool Update(const FtpTransferState&) override { return true; }
    bool Waiting(const CString& server, bool connecting, double seconds) override {
        m_shown.waits.emplace_back(connecting, seconds);
        m_shown.servers.insert(server.str());
        return seconds < m_shown.stopAfter;
    }

private:
    ShownWaits& m_shown;
};

// The logon's failure: its error number and text.
std::pair<DWORD, CString> LogonFailure(CInternetSession& session, const CString& host, int port) {
    try {
        delete session.GetFtpConnection(host, "vquser", "vqpass", static_cast<INTERNET_PORT>(port));
    } catch (CInternetException& e) {
        return {e.m_dwError, e.ErrorText()};
    }
    return {0, "the logon succeeded"};
}

} // namespace

// A store over a slow link (a file far smaller than what the system's buffers take at once, which
// is handed over in the first moment) shows what the server has taken: never more than it has read
// (with the few KiB on their way in its receive buffer), so never the whole file, or a speed above
// the server's, while the server still reads; in active mode and passive alike. A server that
// confirms the store 15 seconds after its data shows the whole file and that its answer is awaited,
// for those 15 seconds.
TEST(FtpSlowTransferTest, AStoreShowsWhatTheServerHasTaken) {
    constexpr std::uint64_t kOnTheirWay = 16 * 1024;
    const auto storeShown = [](vqtest::FtpServer& server, const std::string& bytes, BOOL passive) {
        server.MakeFolder("Vq");
        const std::string folder = (server.Root() + "/Vq").str();
        const std::filesystem::path local = std::filesystem::path(server.Root().str()).parent_path() /
                                            ("vqftp-shown-" + std::to_string(server.Port()) + ".dwg");
        std::ofstream(local, std::ios::binary) << bytes;
        std::vector<ShownAgainstServer> shown;
        SetFtpTransferDisplayFactory(
            [&] { return std::make_unique<ComparingDisplay>(shown, [&folder] { return BytesIn(folder); }); });
        CInternetSession session("VQQENT");
        std::unique_ptr<CFtpConnection> ftp(
            session.GetFtpConnection(server.Host(), server.User(), server.Password(),
                                     static_cast<INTERNET_PORT>(server.Port()), passive));
        EXPECT_TRUE(ftp->PutFile(local.c_str(), "/Vq/校对_总图.dwg")) << ftp->GetLastErrorText().c_str();
        SetFtpTransferDisplayFactory({});
        EXPECT_TRUE(bytes == server.ReadFile("Vq/校对_总图.dwg"));
        std::filesystem::remove(local);
        return shown;
    };

    const std::string bytes = BinaryBytes(160 * 1024);
    for (BOOL passive : {FALSE, TRUE}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        vqtest::FtpServer slow(vqtest::FtpFault::SlowDataConnection);
        ASSERT_TRUE(slow.IsRunning());
        const std::vector<ShownAgainstServer> shown = storeShown(slow, bytes, passive);
        int whileSlow = 0;
        for (const ShownAgainstServer& step : shown) {
            EXPECT_EQ(step.state.total, bytes.size());
            ASSERT_LE(step.state.done, step.onServer + kOnTheirWay)
                << "at " << step.state.seconds << " s the server had " << step.onServer;
            EXPECT_EQ(step.state.waitingForServer, step.state.done == bytes.size());
            if (step.state.done > 0 && step.onServer + 2 * kOnTheirWay < bytes.size())
                ++whileSlow;
        }
        EXPECT_GE(whileSlow, 3) << "the store was not looked at while the server still read";
    }

    vqtest::FtpServer late(vqtest::FtpFault::LateTransferReply);
    ASSERT_TRUE(late.IsRunning());
    const std::vector<ShownAgainstServer> shown = storeShown(late, BinaryBytes(100 * 1024), FALSE);
    ASSERT_FALSE(shown.empty());
    const auto waiting = std::find_if(shown.begin(), shown.end(), [](const ShownAgainstServer& step) {
        return step.state.waitingForServer;
    });
    ASSERT_NE(waiting, shown.end());
    EXPECT_TRUE(shown.back().state.waitingForServer);
    EXPECT_EQ(shown.back().state.done, shown.back().state.total);
    EXPECT_GE(shown.back().state.seconds - waiting->state.seconds, 10.0);
}

// A server slow to answer (its control connection a few bytes a second) is shown as a wait for the
// server from the logon on, and the person may stop it: the logon fails as stopped, and a command
// as Cancelled, within a second or two. A server that never finishes its greeting is given up as
// not answering, a refused connection as refused; neither is said as a transfer stopped, and each
// names the server.
TEST(FtpSlowServerTest, AWaitForTheServerIsShownCanBeStoppedAndIsNamedWhenGivenUp) {
    ShownWaits shown;
    SetFtpTransferDisplayFactory([&] { return std::make_unique<WaitRecordingDisplay>(shown); });
    CInternetSession session("VQQENT");
    vqtest::FtpServer slow(vqtest::FtpFault::SlowReplies);
    ASSERT_TRUE(slow.IsRunning());
    const std::string address = "127.0.0.1:" + std::to_string(slow.Port());

    shown.stopAfter = 1.0;
    auto start = std::chrono::steady_clock::now();
    const auto [stoppedError, stoppedText] = LogonFailure(session, slow.Host(), slow.Port());
    EXPECT_EQ(stoppedError, ERROR_INTERNET_OPERATION_CANCELLED) << stoppedText.c_str();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    ASSERT_FALSE(shown.waits.empty());
    EXPECT_TRUE(std::all_of(shown.waits.begin(), shown.waits.end(), [](const auto& w) { return w.first; }))
        << "the logon is shown as the logon";
    EXPECT_GE(shown.waits.back().second, 1.0);
    EXPECT_EQ(shown.servers, std::set<std::string>{address});

    // Left to run, the slow logon succeeds; a command it answers slowly is shown as a wait of its own.
    shown = ShownWaits{};
    std::unique_ptr<CFtpConnection> ftp(session.GetFtpConnection(slow.Host(), slow.User(), slow.Password(),
                                                                 static_cast<INTERNET_PORT>(slow.Port())));
    shown.waits.clear();
    shown.stopAfter = 1.0;
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ftp->SetCurrentDirectory("/"));
    EXPECT_EQ(ftp->GetLastFailure(), vq::FetchFailure::Cancelled) << ftp->GetLastErrorText().c_str();
    EXPECT_EQ(ftp->GetLastErrorText(), "已停止等待FTP服务器的应答。");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    ASSERT_FALSE(shown.waits.empty());
    EXPECT_FALSE(shown.waits.back().first) << "a command is no logon";
    ftp.reset();

    // The greeting alone takes longer than a logon is waited for.
    vqtest::FtpServer trickling(vqtest::FtpFault::TricklingReplies);
    ASSERT_TRUE(trickling.IsRunning());
    shown = ShownWaits{};
    const auto [lateError, lateText] = LogonFailure(session, trickling.Host(), trickling.Port());
    EXPECT_EQ(lateError, ERROR_INTERNET_TIMEOUT);
    EXPECT_EQ(lateText, "无法连接FTP服务器 127.0.0.1:" + CString(std::to_string(trickling.Port())) +
                            "：服务器没有及时应答。");
    EXPECT_FALSE(shown.waits.empty());

    int refusingPort = 0;
    const int refusing = vqtest::RefusingPortOnLoopback(refusingPort);
    ASSERT_GE(refusing, 0);
    const auto [refusedError, refusedText] = LogonFailure(session, "127.0.0.1", refusingPort);
    ::close(refusing);
    EXPECT_EQ(refusedError, ERROR_INTERNET_CANNOT_CONNECT);
    EXPECT_EQ(refusedText, "无法连接FTP服务器 127.0.0.1:" + CString(std::to_string(refusingPort)) +
                               "：服务器拒绝了连接。");
    SetFtpTransferDisplayFactory({});
}

// vsftpd whose disk fills up while a large file streams in closes the data connection under the
// client and says so only on the control connection: the store is still said as a full server
// disk, with the server's line, and nothing is left on the server. A small file is stored.
TEST(VsftpdFullDiskTest, ALargeUploadCutOffByAFullDiskSaysSo) {
    if (const CString why = vqtest::VsftpdServer::Unavailable(); !why.IsEmpty())
        GTEST_SKIP() << why.str();
    vqtest::VsftpdServer server(true, false, 1 << 20);
    ASSERT_TRUE(server.IsRunning());
    server.MakeFolder("Vq");
    const std::filesystem::path local =
        std::filesystem::path(server.Root().str()).parent_path() / "redline.dwf";
    std::ofstream(local, std::ios::binary) << BinaryBytes(8 << 20);
    CInternetSession session("VQQENT");
    for (BOOL passive : {FALSE, TRUE}) {
        std::unique_ptr<CFtpConnection> ftp(
            session.GetFtpConnection(server.Host(), server.User(), server.Password(),
                                     static_cast<INTERNET_PORT>(server.Port()), passive));
        EXPECT_FALSE(ftp->PutFile(local.c_str(), "/Vq/校对_总图.dwf"));
        EXPECT_EQ(ftp->GetLastFailure(), vq::FetchFailure::ServerDiskFull) << ftp->GetLastErrorText().c_str();
        EXPECT_EQ(ftp->GetLastErrorText(), "451 Failure writing to local file.");
        EXPECT_TRUE(std::filesystem::is_empty((server.Root() + "/Vq").str()));
    }
    std::ofstream(local, std::ios::binary) << BinaryBytes(64 << 10);
    std::unique_ptr<CFtpConnection> ftp(session.GetFtpConnection(
        server.Host(), server.User(), server.Password(), static_cast<INTERNET_PORT>(server.Port())));
    EXPECT_TRUE(ftp->PutFile(local.c_str(), "/Vq/校对_总图.dwf")) << ftp->GetLastErrorText().c_str();
    EXPECT_EQ(BinaryBytes(64 << 10), server.ReadFile("Vq/校对_总图.dwf"));
    std::filesystem::remove(local);
}

// vsftpd closes a session idle for a second ("421 Timeout."): the next fetch, store and command
// log on again, once, and succeed.
TEST(VsftpdIdleSessionTest, ASessionClosedWhileIdleIsLoggedOnAgainOnce) {
    if (const CString why = vqtest::VsftpdServer::Unavailable(); !why.IsEmpty())
        GTEST_SKIP() << why.str();
    vqtest::VsftpdServer server(true, false, 0, false, 1);
    ASSERT_TRUE(server.IsRunning());
    server.WriteFile("Vq/图纸.dwg", "drawing");
    const std::filesystem::path local =
        std::filesystem::path(server.Root().str()).parent_path() / "idle-copy.dwg";
    CInternetSession session("VQQENT");
    std::unique_ptr<CFtpConnection> ftp(session.GetFtpConnection(
        server.Host(), server.User(), server.Password(), static_cast<INTERNET_PORT>(server.Port())));
    const std::vector<std::function<bool()>> operations = {
        [&] { return ftp->GetFile("/Vq/图纸.dwg", local.c_str(), FALSE) != FALSE; },
        [&] { return ftp->PutFile(local.c_str(), "/Vq/副本.dwg") != FALSE; },
        [&] { return ftp->Remove("/Vq/图纸.dwg") != FALSE; },
    };
    for (std::size_t i = 0; i < operations.size(); ++i) {
        SCOPED_TRACE(i);
        const int closed = server.IdleSessionsClosed();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (server.IdleSessionsClosed() == closed && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GT(server.IdleSessionsClosed(), closed);
        EXPECT_TRUE(operations[i]()) << ftp->GetLastErrorText().c_str();
    }
    EXPECT_EQ(server.ReadFile("Vq/副本.dwg"), "drawing");
    EXPECT_FALSE(server.Exists("Vq/图纸.dwg"));
}

// vsftpd that accepts the account only over an encrypted session, which this client does not
// offer: the session is refused as such, not as a wrong user name or password.
TEST(VsftpdEncryptionTest, AServerThatRequiresEncryptionIsNoWrongPassword) {
    if (const CString why = vqtest::VsftpdServer::Unavailable(); !why.IsEmpty())
        GTEST_SKIP() << why.str();
    vqtest::VsftpdServer server(true, false, 0, true);
    ASSERT_TRUE(server.IsRunning());
    CInternetSession session("VQQENT");
    try {
        delete session.GetFtpConnection(server.Host(), server.User(), server.Password(),
                                        static_cast<INTERNET_PORT>(server.Port()));
        ADD_FAILURE() << "a session without encryption was opened";
    } catch (const CInternetException& e) {
        EXPECT_EQ(e.m_dwError, ERROR_INTERNET_LOGIN_FAILURE);
        EXPECT_EQ(e.ErrorText(),
                  "FTP服务器只接受加密的连接，本程序不支持加密连接，请与FTP服务器的管理员联系。\n"
                  "530 Non-anonymous sessions must use encryption.");
    }
}

// The release build loads libcurl at the first FTP session. A program of the FTP layer that has
// not linked libcurl fetches, stores and lists through the library that its first session loads;
// with the library missing, the session fails naming the library and the loader's reason.
TEST(CurlLateLoadTest, TheFirstSessionLoadsLibcurlOrSaysWhyItCannot) {
    vqtest::FtpServer server;
    ASSERT_TRUE(server.IsRunning());
    const std::string bytes = BinaryBytes(200 * 1024);
    server.WriteFile("图纸.dwg", bytes);
    const std::filesystem::path local = std::filesystem::path(server.Root().str()).parent_path() /
                                        ("vqftp-probe-" + std::to_string(server.Port()) + ".dwg");
    const auto run = [&](const char* probe) {
        return vqtest::RunProgramMeasured(std::string(VQ_BINARY_DIR "/tests/") + probe,
                                          {server.Host().str(), std::to_string(server.Port()),
                                           server.User().str(), server.Password().str(), "/图纸.dwg",
                                           local.string()});
    };

    const vqtest::HostRun loaded = run("vqcurlprobe");
    EXPECT_EQ(0, loaded.status) << loaded.out;
    EXPECT_EQ(0u, loaded.out.find("libcurl at start: no\nfetched: 1\nstored: 1\nlisted: 1\n")) << loaded.out;
    EXPECT_NE(std::string::npos, loaded.out.find("entry: 图纸.dwg\n")) << loaded.out;
    EXPECT_EQ(bytes, ReadLocal(local));
    EXPECT_EQ(bytes, server.ReadFile("stored.bin"));

    const vqtest::HostRun missing = run("vqcurlprobe_missing");
    EXPECT_EQ(1, missing.status) << missing.out;
    EXPECT_EQ(0u, missing.out.find(
                      "libcurl at start: no\nsession refused: 不能加载FTP传输库 "
                      "libvq-no-such-curl.so.4:\nlibvq-no-such-curl.so.4: cannot open shared object file"))
        << missing.out;
    std::filesystem::remove(local);
}

// A program that exits in the middle of a store (from a call of the transfer's display: Xlib exits
// so in whatever call meets a display that has gone) takes the temporary file back from the server,
// which keeps its earlier file whole.
TEST(CurlLateLoadTest, AProgramThatExitsDuringAStoreLeavesNoPartOnTheServer) {
    vqtest::FtpServer slow(vqtest::FtpFault::SlowDataConnection);
    ASSERT_TRUE(slow.IsRunning());
    slow.WriteFile("Vq/校对_总图.dwg", "earlier redline.\n");
    const std::filesystem::path local = std::filesystem::path(slow.Root().str()).parent_path() /
                                        ("vqftp-exit-" + std::to_string(slow.Port()) + ".dwg");
    // Two minutes over the slow link.
    std::ofstream(local, std::ios::binary) << BinaryBytes(2000000);
    const vqtest::HostRun run = vqtest::RunProgramMeasured(
        VQ_BINARY_DIR "/tests/vqcurlprobe",
        {"--exit-while-storing", slow.Host().str(), std::to_string(slow.Port()), slow.User().str(),
         slow.Password().str(), local.string(), "/Vq/校对_总图.dwg"});
    EXPECT_EQ(3, run.status) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("exit at ")) << run.out;
    std::vector<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator((slow.Root() + "/Vq").str()))
        names.push_back(file.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"校对_总图.dwg"}, names) << run.out;
    EXPECT_EQ("earlier redline.\n", slow.ReadFile("Vq/校对_总图.dwg"));
    std::filesystem::remove(local);
}

} // namespace ftp_connection_test
} // namespace
