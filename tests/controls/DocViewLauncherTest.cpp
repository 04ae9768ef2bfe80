// The document launcher: which files go to the desktop's shell and which to the outside document
// viewer, with a recording shell and a recording viewer in place of the real ones.
#include "controls/DocViewLauncher.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/File.h"
#include "platform/base/Profile.h"
#include "platform/base/TextCodec.h"
#include "platform/com/DocViewer.h"
#include "platform/os/ShellOpen.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/Workspace.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {
namespace doc_view_launcher_test {

namespace {

// Installs itself as the active shell opener when built and puts back the opener it replaced when
// destroyed, so shell requests go to this recorder only while it is alive. As a fixture member it
// is built after the workspace and destroyed before it.
class RecordingShell : public vq::ShellOpener {
public:
    // The replaced opener is kept so that recorders unwind in reverse order, for example a
    // test-local recorder built inside another test.
    RecordingShell() { m_previous = vq::SetShellOpener(this); }
    ~RecordingShell() override { vq::SetShellOpener(m_previous); }
    bool OpenFile(const CString& path) override {
        opened.push_back(path);
        return succeeds;
    }
    // The arguments are dropped and only the program is recorded. A configured line such as
    // "/bin/true --quiet" therefore shows up as "/bin/true".
    bool StartProgram(const CString& program, const std::vector<CString>&) override {
        started.push_back(program);
        return succeeds;
    }
    std::vector<CString> opened;
    std::vector<CString> started;
    // Both methods return this value. Setting it to false makes the launcher's shell path fail.
    bool succeeds = true;

private:
    vq::ShellOpener* m_previous = nullptr;
};

// What the launcher asked of the viewer objects it created.
struct ViewerLog {
    // Counts factory calls, including those in UninstallViewer that return nullptr. A count of
    // zero proves the launcher never took the viewer path.
    int created = 0;
    // Holds one entry per viewer call, in order, for example "cache on", "reset", "name X", "open
    // P". Every viewer the factory creates writes into this same list.
    std::vector<CString> calls;
};

// Writes into the fixture's log by reference, so it must not outlive the fixture. The shows flag
// is what OpenFile returns; false stands for a viewer that cannot show the file.
class RecordingViewer : public vq::DocumentViewer {
public:
    RecordingViewer(ViewerLog& log, bool shows) : m_log(log), m_shows(shows) {}
    bool OpenFile(const CString& path) override {
        m_log.calls.push_back("open " + path);
        return m_shows;
    }
    void SetViewCacheMode(bool on) override { m_log.calls.push_back(on ? "cache on" : "cache off"); }
    void ResetViewCache() override { m_log.calls.push_back("reset"); }
    void SetCachedFileName(const CString& name) override { m_log.calls.push_back("name " + name); }

private:
    ViewerLog& m_log;
    bool m_shows;
};

// SetUp installs a factory that makes showing viewers. TearDown clears the factory so that its
// lambda, which captures this, cannot be called after the fixture is gone.
class DocViewLauncherTest : public ::testing::Test {
protected:
    void SetUp() override { InstallViewer(true); }
    void TearDown() override { vq::SetDocumentViewerFactory(nullptr); }

    void InstallViewer(bool shows) {
        // The lambda ignores the path it is given. Each call bumps created and hands back a fresh
        // RecordingViewer bound to the same log.
        vq::SetDocumentViewerFactory([this, shows](const CString&) -> std::unique_ptr<vq::DocumentViewer> {
            ++log.created;
            return std::make_unique<RecordingViewer>(log, shows);
        });
    }
    // A factory that always returns nullptr: the case the launcher reports as a viewer window that
    // cannot be created.
    void UninstallViewer() {
        vq::SetDocumentViewerFactory([this](const CString&) -> std::unique_ptr<vq::DocumentViewer> {
            ++log.created;
            return nullptr;
        });
    }
    // Each file holds the fixed text "document", which the cache-mode test compares against the
    // copy.
    CString Document(const CString& name) { return ws.WriteFile("tmp/" + name, "document"); }

    vqtest::Workspace ws;
    RecordingShell shell;
    ViewerLog log;
};

// With the switch at "1", a .doc file goes to the shell even though "doc" is missing from the
// list. The return value 1 marks shell success, and no viewer is ever made.
TEST_F(DocViewLauncherTest, WordFileGoesToTheShellWhenTheSwitchIsOnWhateverTheList) {
    ws.WriteSetting("浏览器配置", "启动WORD系统", "1");
    ws.WriteSetting("浏览器配置", "直接浏览文档格式", "pdf; txt");
    const CString path = Document("manual.doc");
    EXPECT_EQ(OpenDocumentFile(path), 1);
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0], path);
    EXPECT_EQ(log.created, 0);
}

// The upper-case "DOC" still counts as a Word file. With the switch off and no list, exactly one
// viewer is made and it receives one open call.
TEST_F(DocViewLauncherTest, WordFileGoesToTheViewerWhenTheSwitchIsOffAndTheListEmpty) {
    ws.WriteSetting("浏览器配置", "启动WORD系统", "0");
    const CString path = Document("manual.DOC");
    EXPECT_EQ(OpenDocumentFile(path), -1); // the viewer's TRUE
    EXPECT_TRUE(shell.opened.empty());
    EXPECT_EQ(log.created, 1);
    EXPECT_EQ(log.calls, std::vector<CString>{"open " + path});
}

// The switch is left unset here and behaves as off. The list item "Doc" matches ".doc" regardless
// of case.
TEST_F(DocViewLauncherTest, WordFileWithTheSwitchOffGoesToTheShellOnlyWhenListed) {
    ws.WriteSetting("浏览器配置", "直接浏览文档格式", "Doc");
    EXPECT_EQ(OpenDocumentFile(Document("a.doc")), 1);
    EXPECT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(log.created, 0);
}

// Items are split at "; ", so the second item "txt" matches "TXT" regardless of case.
TEST_F(DocViewLauncherTest, SecondListedExtensionInCapitalsGoesToTheShell) {
    ws.WriteSetting("浏览器配置", "直接浏览文档格式", "pdf; txt");
    EXPECT_EQ(OpenDocumentFile(Document("readme.TXT")), 1);
    EXPECT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(log.created, 0);
}

// Without the blank after the semicolon, "pdf;txt" stays a single item that matches neither
// extension. Both files go to the viewer, and each call makes its own viewer (created == 2).
TEST_F(DocViewLauncherTest, ExtensionsJoinedWithoutTheBlankFormOneItemThatMatchesNothing) {
    ws.WriteSetting("浏览器配置", "直接浏览文档格式", "pdf;txt");
    EXPECT_EQ(OpenDocumentFile(Document("readme.txt")), -1);
    EXPECT_EQ(OpenDocumentFile(Document("readme.pdf")), -1);
    EXPECT_TRUE(shell.opened.empty());
    EXPECT_EQ(log.created, 2);
}

// The trailing "; " leaves an empty item in the list. A file with no extension still does not
// match it and goes to the viewer.
TEST_F(DocViewLauncherTest, FileWithoutExtensionGoesToTheViewer) {
    ws.WriteSetting("浏览器配置", "直接浏览文档格式", "pdf; txt; ");
    EXPECT_EQ(OpenDocumentFile(Document("README")), -1);
    EXPECT_TRUE(shell.opened.empty());
    EXPECT_EQ(log.created, 1);
}

// Exactly one box is shown, the result is 0, and the shell is not tried in place of the missing
// viewer.
TEST_F(DocViewLauncherTest, MissingViewerIsReportedOnceWithoutFallingBackToTheShell) {
    UninstallViewer();
    vqtest::MessageBoxRecorder boxes;
    boxes.Expect("不能正常创建工程文档浏览窗口!");
    EXPECT_EQ(OpenDocumentFile(Document("part.dwg")), 0);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(shell.opened.empty());
}

// A failing shell and a viewer that cannot show the file both return 0 with the same box text.
// Pending() == 0 confirms that each expected box was shown. InstallViewer(false) swaps the factory
// partway through the test.
TEST_F(DocViewLauncherTest, ShellAndViewerFailuresAreReportedAndGiveZero) {
    ws.WriteSetting("浏览器配置", "直接浏览文档格式", "txt");
    shell.succeeds = false;
    vqtest::MessageBoxRecorder boxes;
    boxes.Expect("不能正常打开文档");
    EXPECT_EQ(OpenDocumentFile(Document("a.txt")), 0);

    InstallViewer(false);
    boxes.Expect("不能正常打开文档");
    EXPECT_EQ(OpenDocumentFile(Document("a.dwg")), 0);
    EXPECT_EQ(boxes.Pending(), 0);
}

// Trailing all-digit segments are skipped until a segment with a non-digit is found. Example:
// "a.b.dwg.12.7" drops ".7" and ".12" and gives ".dwg". "v2" contains a letter, so it is kept.
// "drawing.12" has only a numeric segment and gives an empty result.
TEST_F(DocViewLauncherTest, RealExtensionSkipsVersionNumbers) {
    EXPECT_EQ(CDocViewLauncher::GetRealFileExt("a.dwg"), ".dwg");
    EXPECT_EQ(CDocViewLauncher::GetRealFileExt("a.dwg.3"), ".dwg");
    EXPECT_EQ(CDocViewLauncher::GetRealFileExt("a.b.dwg.12.7"), ".dwg");
    EXPECT_EQ(CDocViewLauncher::GetRealFileExt("a.v2"), ".v2");
    EXPECT_EQ(CDocViewLauncher::GetRealFileExt("drawing"), "");
    EXPECT_EQ(CDocViewLauncher::GetRealFileExt("drawing."), "");
    EXPECT_EQ(CDocViewLauncher::GetRealFileExt("drawing.12"), "");
    EXPECT_EQ(CDocViewLauncher::GetRealFileExt(""), "");
}

// Exists only to set the protected m_bViewCacheMode to 1 before OpenDocument runs.
class CacheLauncher : public CDocViewLauncher {
public:
    CacheLauncher() { m_bViewCacheMode = 1; }
};

// In cache mode, "bolt.dwg.2" is copied into qent/spt/View under the install directory. The copy
// is named after the host program's name up to its first dot, plus the real extension ".DWG". The
// viewer is told the upper-case original name, version included, and opens the copy.
TEST_F(DocViewLauncherTest, ViewCacheModeCopiesTheFileAndNamesItToTheViewer) {
    const CString path = Document("bolt.dwg.2");
    // The download list is application-wide, so the count is taken first. This lets the test find
    // and remove only its own entry.
    const int downloadsBefore = static_cast<int>(theApp.m_arrDownloadFiles.GetSize());
    CacheLauncher launcher;
    EXPECT_EQ(launcher.OpenDocument(path), -1);

    const CString copy = ws.InstallDir() + "/qent/spt/View/" + vq::HostProgramFileName().SpanExcluding(".") +
                         ".DWG"; // the path is taken in capitals
    ASSERT_EQ(log.calls.size(), 4u);
    EXPECT_EQ(log.calls[0], "cache on");
    EXPECT_EQ(log.calls[1], "reset");
    EXPECT_EQ(log.calls[2], "name BOLT.DWG.2");
    EXPECT_EQ(log.calls[3], "open " + copy);
    EXPECT_EQ(ws.ReadFile(copy), "document");
    EXPECT_FALSE(PathFileExists(path)); // the source goes
    ASSERT_EQ(theApp.m_arrDownloadFiles.GetSize(), downloadsBefore + 1);
    EXPECT_EQ(theApp.m_arrDownloadFiles[downloadsBefore], copy);
    // Removing the entry leaves the application-wide list as later tests expect it.
    theApp.m_arrDownloadFiles.RemoveAt(downloadsBefore);
}

// A .sldasm file is opened in place: no copy is made and the source stays. The third call opens
// the original path, compared without regard to case.
TEST_F(DocViewLauncherTest, ViewCacheModeOpensModelFilesWhereTheyLie) {
    const CString path = Document("frame.sldasm");
    CacheLauncher launcher;
    EXPECT_EQ(launcher.OpenDocument(path), -1);
    ASSERT_EQ(log.calls.size(), 3u);
    EXPECT_EQ(log.calls[2].Left(5), "open ");
    EXPECT_EQ(log.calls[2].Mid(5).CompareNoCase(path), 0);
    EXPECT_TRUE(PathFileExists(path));
}

// The default viewer object: the program configured for the type.
TEST(DocViewerObjectTest, StartsTheProgramConfiguredForTheType) {
    // The default viewer looks up the configuration's viewer-program section by lower-case
    // extension ("a.TXT" matches the key "txt") and falls back to the "*" key.
    vqtest::Workspace ws;
    const CString text = ws.WriteFile("tmp/a.TXT", "x");
    const CString drawing = ws.WriteFile("tmp/a.dwg", "x");
    // With no configuration written yet, no viewer is returned for any type.
    EXPECT_EQ(vq::CreateDocumentViewer(text), nullptr); // nothing configured: not installed

    const CString config = vq::DocumentViewerConfigPath();
    ASSERT_TRUE(vq::WriteProfileString("文档浏览程序", "txt", "/bin/true --quiet", config));
    // Only "txt" is configured, so a .dwg file gets no viewer.
    EXPECT_EQ(vq::CreateDocumentViewer(drawing), nullptr); // no program for the type
    auto viewer = vq::CreateDocumentViewer(text);
    ASSERT_NE(viewer, nullptr);
    // The recorder is built after the viewer, yet it still receives the start. The viewer
    // therefore uses the active opener when it opens a file, not when it is created.
    RecordingShell shell;
    EXPECT_TRUE(viewer->OpenFile(text));
    EXPECT_EQ(shell.started, std::vector<CString>{"/bin/true"});
    // Opening a file that does not exist reports false.
    EXPECT_FALSE(viewer->OpenFile(ws.TempDir() + "/missing.txt"));

    // A program for every other type.
    ASSERT_TRUE(vq::WriteProfileString("文档浏览程序", "*", "\"/opt/my viewer/view\" -r", config));
    // The "*" entry now covers .dwg. The quotes keep "/opt/my viewer/view", blank included, as one
    // program, and "-r" is passed as an argument.
    viewer = vq::CreateDocumentViewer(drawing);
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->OpenFile(drawing));
    ASSERT_EQ(shell.started.size(), 2u);
    EXPECT_EQ(shell.started[1], "/opt/my viewer/view");
}

// The launcher with the default viewer object: a type without a program is not installed.
TEST(DocViewerObjectTest, LauncherReportsATypeWithoutProgramAsNotInstalled) {
    // The launcher with the default viewer: .dwg has no program, so it shows the box and returns
    // 0. .txt starts /bin/true and returns -1.
    vqtest::Workspace ws;
    RecordingShell shell;
    ASSERT_TRUE(vq::WriteProfileString("文档浏览程序", "txt", "/bin/true", vq::DocumentViewerConfigPath()));
    vqtest::MessageBoxRecorder boxes;
    boxes.Expect("不能正常创建工程文档浏览窗口!");
    EXPECT_EQ(OpenDocumentFile(ws.WriteFile("tmp/a.dwg", "x")), 0);
    EXPECT_EQ(OpenDocumentFile(ws.WriteFile("tmp/b.txt", "x")), -1);
    EXPECT_EQ(shell.started, std::vector<CString>{"/bin/true"});
    EXPECT_EQ(boxes.Pending(), 0);
}

// A configuration that cannot be read is named, with its cause, in the one box that says the
// viewer cannot be created: the viewer may well be installed. A FIFO at its name is not waited on.
TEST(DocViewerObjectTest, AConfigurationThatCannotBeReadIsNamed) {
    namespace fs = std::filesystem;
    // Each row puts something at the configuration path that cannot be read as intended, then
    // checks the launcher's box and whether the viewer started.
    vqtest::Workspace ws;
    RecordingShell shell;
    const CString config = vq::DocumentViewerConfigPath();
    // The configuration text is built in GBK. The UTF-8 row converts it back, so that row carries
    // the same entries in the wrong encoding.
    const std::string text = vq::Utf8ToGbk("[文档浏览程序]\r\ndwg=/bin/true\r\n");
    const struct {
        const char* name;
        std::function<void()> make;
        const char* cause; // empty: the viewer is started
    } rows[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0); },
         " 是一个管道(FIFO)，不是普通文件。"},
        {"a folder", [&] { fs::create_directory(config.str()); }, " 是一个文件夹，不是文件。"},
        {"a link to itself", [&] { fs::create_symlink("vqviewer.ini", config.str()); }, " 不能读取: "},
        {"UTF-8", [&] { ws.WriteFile(config, vq::GbkToUtf8(text)); },
         " 不是代码页936(GBK)文本: 它是UTF-8文本。"},
        {"CR line ends", [&] { ws.WriteFile(config, vq::Utf8ToGbk("[文档浏览程序]\rdwg=/bin/true\r")); }, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the previous row's FIFO, folder or link before the next row makes its own.
        fs::remove_all(config.str());
        row.make();
        shell.started.clear();
        vqtest::MessageBoxRecorder boxes;
        // Only failing rows expect the box. A row with an empty cause expects the viewer to start.
        if (*row.cause)
            boxes.Expect("不能正常创建工程文档浏览窗口!\n");
        // Failing rows return 0. The row with CR-only line ends is read, starts /bin/true and
        // returns -1.
        EXPECT_EQ(OpenDocumentFile(ws.WriteFile("tmp/a.dwg", "x")), *row.cause ? 0 : -1);
        EXPECT_EQ(boxes.Pending(), 0);
        if (*row.cause) {
            ASSERT_EQ(boxes.Shown().size(), 1u);
            // The box must hold the configuration path followed directly by the row's cause text.
            EXPECT_NE(boxes.Shown()[0].text.Find(config + row.cause), -1) << boxes.Shown()[0].text.c_str();
            EXPECT_TRUE(shell.started.empty());
        } else {
            EXPECT_EQ(shell.started, std::vector<CString>{"/bin/true"});
        }
    }
}

// A bare name such as "true" starts, as does a full path. A missing program and an empty name both
// report false.
TEST(ShellOpenTest, DetachedProgramsReportWhetherTheyStarted) {
    EXPECT_TRUE(vq::SpawnDetached("/bin/true", {}));
    EXPECT_TRUE(vq::SpawnDetached("true", {"ignored"}));
    EXPECT_FALSE(vq::SpawnDetached("/nonexistent/viewer-program", {}));
    EXPECT_FALSE(vq::SpawnDetached("", {}));
    // The desktop's opener starts nothing for a file that is not there.
    EXPECT_FALSE(vq::ActiveShellOpener().OpenFile("/nonexistent/folder/a.pdf"));
}

// The host ignores SIGPIPE and SIGXFSZ (a failed write is handled where it is made), and the
// windows' loop holds SIGPIPE back on its thread (a viewer is started from a window); a program it
// starts gets them back as programs expect, neither ignored nor held, so that it ends when the
// reader of its output goes.
TEST(ShellOpenTest, AStartedProgramDoesNotInheritTheIgnoredSignalsOfFailedWrites) {
    vqtest::Workspace ws;
    const std::string file = (ws.Root() + "/signals").str();
    // The previous handlers are saved so that the rest of the test program runs with its signals
    // unchanged once the spawn is done.
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    const auto oldSize = std::signal(SIGXFSZ, SIG_IGN);
    // Both signals are also blocked on this thread, so the child would inherit ignore and block
    // together unless the spawn resets them.
    sigset_t failedWrites, oldMask;
    sigemptyset(&failedWrites);
    sigaddset(&failedWrites, SIGPIPE);
    sigaddset(&failedWrites, SIGXFSZ);
    ::pthread_sigmask(SIG_BLOCK, &failedWrites, &oldMask);
    // Perl, since a shell clears its mask as it starts.
    const bool started = vq::SpawnDetached(
        "perl",
        {"-e",
         "open(my $in, '<', '/proc/self/status') and open(my $out, '>', \"$ARGV[0].tmp\") or exit 1;"
         "print $out grep { /^Sig(Ign|Blk):/ } <$in>; close($out) and rename(\"$ARGV[0].tmp\", $ARGV[0]);",
         CString(file)});
    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    // Restored right after the spawn; the child has already taken its signal state when it
    // started.
    std::signal(SIGPIPE, oldPipe);
    std::signal(SIGXFSZ, oldSize);
    ASSERT_TRUE(started);
    // The program runs detached, so the test polls every 20 ms for up to 60 seconds. The script
    // writes a .tmp file and renames it, so the file appears only when complete.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(file);
    std::string label, mask;
    for (int line = 0; line < 2; ++line) {
        ASSERT_TRUE(in >> label >> mask) << "the program wrote " << line << " lines";
        // The masks in /proc status are hexadecimal, and signal n is bit n-1. For example, SIGPIPE
        // (13) is bit 12. Both the SigBlk and the SigIgn line must have both bits clear.
        const unsigned long long set = std::stoull(mask, nullptr, 16);
        EXPECT_EQ(set & (1ull << (SIGPIPE - 1)), 0u) << label << " " << mask;
        EXPECT_EQ(set & (1ull << (SIGXFSZ - 1)), 0u) << label << " " << mask;
    }
}

} // namespace

} // namespace doc_view_launcher_test
} // namespace
