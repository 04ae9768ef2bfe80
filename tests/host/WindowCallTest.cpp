// An entry function called by a program other than our host's main window, as any host calls it:
// the library's exported symbol looked up with dlopen/dlsym, with no main window and nobody
// having set up message boxes. Its questions are asked in the Qt window of its dialog. Where
// nobody can be asked (no display, a display that does not answer, the off-screen platform and
// no program working the widgets) nothing waits and nothing aborts: the call is refused and every
// box gets its safe answer. Windows an entry leaves open keep a single call going until they
// close; quitting the main window closes each through its cancel road; a window still open gives
// its step back however its program ends (returning from main, exit(), the display killed, ended or
// frozen, the host on a signal), and a program's quit is not held up by it.
#include "controls/FtpTransferWindow.h"
#include "controls/InputStringDlg.h"
#include "controls/ProgressDlg.h"
#include "controls/ProgressWnd.h"
#include "core/Settings.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/db/Connection.h"
#include "platform/maker/FileStore.h"
#include "platform/maker/TableFile.h"
#include "platform/os/EntryTable.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/HostSupport.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/View.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/qt/QtDialogView.h"
#include "review/DesignDocAuditDlg.h"
#include "tests/host/DisplayLook.h"
#include "tests/support/DbWorkspace.h"
#include "tests/support/FtpServer.h"
#include "tests/support/HostProcess.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/UnattendedMessageBoxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
namespace window_call_test {

using vqtest::DisplayLook;

namespace {

// The library as an outside program loads it.
void* Symbol(const char* name) {
    static void* library = dlopen(VQ_BINARY_DIR "/libvqdesigntask.so", RTLD_NOW);
    return library ? dlsym(library, name) : nullptr;
}

// The test works the Qt view's widgets itself, off screen unless a display was given: it sets the
// view (a program that works the widgets answers the dialogs), and has the boxes shown there by
// the presenter the library installed as it was loaded.
class WorkTheWidgets {
public:
    WorkTheWidgets() {
        const char* display = std::getenv("DISPLAY");
        if (!std::getenv("QT_QPA_PLATFORM") && !(display && *display))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        m_view = vq::SetDialogView(&vq::QtDialogView());
        EXPECT_TRUE(vqtest::LibraryMessageBoxPresenter());
        m_presenter = vq::SetMessageBoxPresenter(vqtest::LibraryMessageBoxPresenter());
    }
    ~WorkTheWidgets() {
        vq::SetMessageBoxPresenter(std::move(m_presenter));
        vq::SetDialogView(m_view);
    }
    WorkTheWidgets(const WorkTheWidgets&) = delete;
    WorkTheWidgets& operator=(const WorkTheWidgets&) = delete;

private:
    vq::DialogView* m_view = nullptr;
    vq::MessageBoxPresenter m_presenter;
};

// The top-level dialog of this caption that the Qt view shows, or nullptr.
CDialog* ShownDialog(const CString& caption) {
    for (CWnd* window : vq::TopLevelWindows()) {
        auto* dialog = dynamic_cast<CDialog*>(window);
        if (dialog && dialog->GetWindowTextValue() == caption &&
            !vq::qtinput::ShownRect(*dialog).IsRectEmpty())
            return dialog;
    }
    return nullptr;
}

std::string ReadBytes(const CString& path) {
    std::ifstream file(path.c_str(), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Sets environment variables for the life of the object, then puts back what was there.
class Environment {
public:
    void Set(const char* name, const char* value) {
        if (!m_saved.count(name)) {
            const char* old = std::getenv(name);
            m_saved[name] =
                old ? std::make_pair(true, std::string(old)) : std::make_pair(false, std::string());
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~Environment() {
        for (const auto& [name, old] : m_saved) {
            if (old.first)
                ::setenv(name.c_str(), old.second.c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::pair<bool, std::string>> m_saved;
};

// Every wait below ends within seconds unless something waits for a person who is not there.
constexpr auto kPatience = std::chrono::seconds(90);
// How long a program that is ending may take: it ends at once, or never when it waits for
// something; what lies between is a busy machine.
constexpr auto kEndingPatience = std::chrono::seconds(30);

// Waits until `done` holds, looking again every few milliseconds, at most `patience`; whether it
// came to hold.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds patience = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return true;
}

const std::string kHost = VQ_BINARY_DIR "/host/vqhost";
const std::string kOutsideCaller = VQ_BINARY_DIR "/tests/vqoutsidecaller";

// Waits for a program started with StartProgram to end; one still running after kPatience is
// killed, and the test fails.
vqtest::HostRun WaitForEnd(int pid, const std::string& output) {
    vqtest::HostRun run;
    if (pid < 0) {
        ADD_FAILURE() << "the program did not start";
        return run;
    }
    if (!Eventually([&] { return vqtest::FinishHost(pid, output, run, false); })) {
        ::kill(pid, SIGKILL);
        vqtest::FinishHost(pid, output, run);
        ADD_FAILURE() << "the program waited for somebody:\n" << run.out;
    }
    return run;
}

vqtest::HostRun RunToEnd(const std::string& program, const std::vector<std::string>& args,
                         const vqtest::Workspace& ws) {
    const std::string output = ws.Root().str() + "/run.out";
    return WaitForEnd(vqtest::StartProgram(program, args, output), output);
}

// The demo data, with the drawing of F-0006 stored, so that its review window opens without a
// message (a window that waits for nobody but whoever works it).
void LoadDemo(vqtest::DbWorkspace& ws) {
    vqtest::DbWorkspace::RunScript(ws.Connect(), CString(ReadBytes(VQ_SOURCE_DIR "/schema/sqlite/demo.sql")));
    ws.Execute("INSERT INTO TeamWorkResultPack (FileID) VALUES ('F-0006')");
    const CString drawing = ws.WriteFile("in/P-1000-01-01-02.dwg", "a drawing");
    theApp.m_pConnPDM = ws.Connect();
    CVQSaveFileToDB store;
    EXPECT_EQ(store.PushFileToDB("SELECT DocSaved, DocContent FROM TeamWorkResultPack WHERE FileID='F-0006'",
                                 drawing, "DocContent", "PDM"),
              1);
    theApp.m_pConnPDM = nullptr;
}

CString Working(const vqtest::DbWorkspace& ws) {
    return ws.QueryText("SELECT Working FROM TeamWorkAudit WHERE FileID='F-0006' AND AuditTask='校对'");
}

CString RecordedLogin() {
    return ReadSetting("公共管理功能", "当前登陆用户帐号", "");
}

// An X display name on loopback whose port accepts connections and never answers (a listening
// socket nobody serves), or with `listening` false, one where nothing listens at all.
class SilentDisplay {
public:
    explicit SilentDisplay(bool listening) {
        for (int number = 40; number < 1000 && m_name.empty(); ++number) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(6000 + number));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                (!listening || ::listen(fd, 8) == 0))
                m_name = "127.0.0.1:" + std::to_string(number);
            if (listening && !m_name.empty())
                m_fd = fd;
            else
                ::close(fd);
        }
    }
    ~SilentDisplay() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    const std::string& Name() const { return m_name; }

private:
    int m_fd = -1;
    std::string m_name;
};

// A Wayland display at a path: a socket that accepts connections and never answers.
class SilentWaylandSocket {
public:
    explicit SilentWaylandSocket(const std::string& path) : m_path(path) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
        EXPECT_EQ(::listen(m_fd, 8), 0);
    }
    ~SilentWaylandSocket() {
        ::close(m_fd);
        ::unlink(m_path.c_str());
    }
    SilentWaylandSocket(const SilentWaylandSocket&) = delete;
    SilentWaylandSocket& operator=(const SilentWaylandSocket&) = delete;

private:
    std::string m_path;
    int m_fd = -1;
};

// A display of the tests' own where a person could look (Xvfb, which scripts/setup installs), on
// a free display number; stopped at the end. Nobody looks: the runs on it must not ask.
class VirtualDisplay {
public:
    // Each test process tries display numbers of its own: a server that took the number of one
    // that another test is just ending would lose its socket file as that one cleans up. What the
    // server does when its last client leaves: starts afresh (as a bare Xvfb does), ends (so that
    // a reset shows), or stays as it is (the program's look whether it answers, just before Qt
    // connects, is then no last client).
    enum class LastClient { Resets, Ends, Stays };
    explicit VirtualDisplay(LastClient last = LastClient::Resets) : m_last(last) {
        if (::access("/usr/bin/Xvfb", X_OK) != 0)
            return;
        // Below 59536: the program's look at whether a display answers reads no higher number.
        const int first = 100 + static_cast<int>(::getpid() % 2900) * 20;
        for (int number = first; number < first + 20 && m_name.empty(); ++number)
            Start(number);
    }
    ~VirtualDisplay() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGCONT);
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    // ":N", or empty when the server did not start.
    const std::string& Name() const { return m_name; }
    // Sends the server a signal: SIGKILL kills it, SIGTERM ends it in order (waiting for its end
    // in both cases), SIGSTOP freezes it.
    void Signal(int signo) {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, signo);
        if (signo == SIGKILL || signo == SIGTERM) {
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        // A killed server leaves its lock and socket files behind.
        if (signo == SIGKILL) {
            const std::string number = m_name.substr(1);
            ::unlink(("/tmp/.X" + number + "-lock").c_str());
            ::unlink(("/tmp/.X11-unix/X" + number).c_str());
        }
    }

private:
    // Starts a server on display `number`; m_name stays empty when it did not start (the number
    // is taken).
    void Start(int number) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        const std::string display = ":" + std::to_string(number);
        m_pid = ::fork();
        if (m_pid == 0) {
            // The display's number is written to descriptor 3 once the server is ready.
            ::dup2(fds[1], 3);
            ::fcntl(3, F_SETFD, 0);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            ::execl("/usr/bin/Xvfb", "Xvfb", display.c_str(), "-displayfd", "3", "-nolisten", "tcp",
                    "-screen", "0", "1280x1024x24",
                    m_last == LastClient::Ends    ? "-terminate"
                    : m_last == LastClient::Stays ? "-noreset"
                                                  : "-reset",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string ready;
        pollfd wait{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&wait, 1, static_cast<int>(kPatience / std::chrono::milliseconds(1))) == 1 &&
               ::read(fds[0], &c, 1) == 1 && c != '\n')
            ready += c;
        ::close(fds[0]);
        if (!ready.empty()) {
            m_name = ":" + ready;
            return;
        }
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

    LastClient m_last = LastClient::Resets;
    pid_t m_pid = -1;
    std::string m_name;
};

// The environment of the runs on the virtual display: that display, and no platform chosen.
void OnDisplay(Environment& env, const VirtualDisplay& display) {
    env.Set("DISPLAY", display.Name().c_str());
    env.Set("WAYLAND_DISPLAY", nullptr);
    env.Set("QT_QPA_PLATFORM", nullptr);
}

// Where nobody can answer, in the environment set: the host's call of a modal entry and of the
// modeless review are refused at once, saying why on standard error (naming `named`: the platform
// or the display tried) and ending with a failure status, and store nothing (not even the login
// account); a box of an outside program takes its safe answer. Each run ends by no signal, and
// soon: the display probe waits 3 seconds at most, and a run on an idle machine ends within 5;
// the bound leaves room for a start on a machine busy several times over, below the 30 seconds or
// more of a run that waits for somebody.
void ExpectNothingWaits(const vqtest::DbWorkspace& ws, const std::string& environment,
                        const std::string& named = "") {
    SCOPED_TRACE(environment);
    const CString login = RecordedLogin();
    const CString working = Working(ws);
    const auto quickly = [&ws](const std::string& program, const std::vector<std::string>& args) {
        const auto start = std::chrono::steady_clock::now();
        const vqtest::HostRun run = RunToEnd(program, args, ws);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(28)) << run.out;
        EXPECT_EQ(run.signal, 0) << run.out;
        return run;
    };
    const vqtest::HostRun modal =
        quickly(kHost, {"AssignTeamTaskMain", "XM-01", "XM-01-01", "zhangsan", "0", "0"});
    EXPECT_EQ(modal.status, 2) << modal.out;
    EXPECT_NE(modal.out.find("needs a display"), std::string::npos) << modal.out;
    EXPECT_NE(modal.out.find(named), std::string::npos) << modal.out;
    EXPECT_NE(modal.out.find("result: 0"), std::string::npos) << modal.out;
    EXPECT_EQ(RecordedLogin(), login);
    const vqtest::HostRun modeless =
        quickly(kHost, {"DoMultiTeamTaskAuditWithMarkup", "F-0006", "zhaoliu", "校对", "0"});
    EXPECT_EQ(modeless.status, 2) << modeless.out;
    EXPECT_NE(modeless.out.find("needs a display"), std::string::npos) << modeless.out;
    EXPECT_NE(modeless.out.find("result: 0"), std::string::npos) << modeless.out;
    EXPECT_EQ(Working(ws), working);
    EXPECT_EQ(RecordedLogin(), login);
    const vqtest::HostRun box = quickly(kOutsideCaller, {"--box"});
    EXPECT_EQ(box.status, 0) << box.out;
    EXPECT_NE(box.out.find("answer: " + std::to_string(IDNO)), std::string::npos) << box.out;
}

// The demo workspace, with the runs on a virtual display of their own.
class WindowCallOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start (scripts/setup installs it)";
        LoadDemo(ws);
        OnDisplay(env, display);
    }

    const VirtualDisplay display;
    vqtest::DbWorkspace ws{0};
    Environment env;
};

// The output of a shell command (the display's own tools), read whole.
std::string CommandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// A window manager (one that scripts/setup installs: openbox by default) on the display of DISPLAY,
// managing once the constructor returns; stopped at the end, with whatever it started (a session
// bus of its own, the settings service that bus started for it). Now and then, on a busy machine,
// openbox starts without ever naming itself: one that has not within half a minute is stopped and
// started again, three times at most, and what the last one said is kept for the failure's message.
// A manager older than the names of the window managers' specification (twm) manages once it has
// taken the root window's requests.
class WindowManager {
public:
    explicit WindowManager(std::vector<std::string> command = {"openbox", "--sm-disable"},
                           bool namesItself = true)
        : m_command(std::move(command)), m_namesItself(namesItself) {
        for (int attempt = 0; attempt < 3 && !m_managing; ++attempt) {
            Stop();
            Start();
        }
    }
    ~WindowManager() {
        Stop();
        ::unlink(m_log.c_str());
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    bool Managing() const { return m_managing; }
    // What the last one started wrote.
    std::string Said() const {
        std::ifstream log(m_log);
        return std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    }

private:
    void Start() {
        m_pid = ::fork();
        if (m_pid == 0) {
            // A process group of its own, so that what it starts ends with it.
            ::setpgid(0, 0);
            const int log = ::open(m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(log, 1);
            ::dup2(log, 2);
            std::vector<char*> argv;
            for (std::string& word : m_command)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        if (m_pid > 0)
            ::setpgid(m_pid, m_pid);
        // It manages once it takes the requests of the root window's children (and names itself
        // on the root window, where it knows how).
        m_managing =
            m_pid > 0 &&
            Eventually(
                [this] {
                    const DisplayLook look;
                    return look.RootRedirected() &&
                           (!m_namesItself || look.RootHasProperty("_NET_SUPPORTING_WM_CHECK"));
                },
                std::chrono::seconds(30));
    }
    // Asked to end; one that does not within seconds (fluxbox now and then) is killed.
    void Stop() {
        if (m_pid <= 0)
            return;
        ::kill(-m_pid, SIGTERM);
        if (!Eventually([this] { return ::waitpid(m_pid, nullptr, WNOHANG) == m_pid; },
                        std::chrono::seconds(5))) {
            ::kill(-m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::kill(-m_pid, SIGKILL);
        m_pid = -1;
    }

    std::vector<std::string> m_command;
    bool m_namesItself = true;
    pid_t m_pid = -1;
    bool m_managing = false;
    const std::string m_log = (std::filesystem::temp_directory_path() /
                               ("vq-wm-" + m_command[0] + "-" + std::to_string(::getpid()) + ".log"))
                                  .string();
};

// The X window of the window shown on the display whose caption begins with `caption` (0: none).
unsigned long WindowNamed(const std::string& caption) {
    return DisplayLook().ShownWindowNamed(caption);
}

// The captions of the windows the window manager stacks, from the bottom to the top.
std::vector<std::string> StackedCaptions() {
    return DisplayLook().ManagedCaptions();
}

// The top-level dialog shown whose caption begins with `prefix` (a progress window adds its
// percentage), or nullptr.
CDialog* ShownDialogStartingWith(const CString& prefix) {
    for (CWnd* window : vq::TopLevelWindows()) {
        auto* dialog = dynamic_cast<CDialog*>(window);
        if (dialog && dialog->GetWindowTextValue().Left(prefix.GetLength()) == prefix &&
            !vq::qtinput::ShownRect(*dialog).IsRectEmpty())
            return dialog;
    }
    return nullptr;
}

constexpr int kTree = 1050;
constexpr int kDelete = 1057;
const char* const kConfirm = "删除该工作任务将失去其对应的所有信息,真的要删除吗?";

} // namespace

// The work-group management called through its exported symbol: the delete confirmation is a Qt
// message box over the dialog, and the work is deleted only when it is answered 是.
TEST(WindowCall, TheDeleteConfirmationIsAskedInTheDialogsWindow) {
    WorkTheWidgets driver;
    vqtest::DbWorkspace ws;
    ws.Execute(
        "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, PreendedTime, "
        "WorkState, TaskType) VALUES ('P1', '项目甲', '项目管理', 'zhangsan', '2099-12-31', '正进行中', 'V'),"
        "('T1', '任务一', '项目甲\\', 'zhangsan', '2040-12-31', '正进行中', 'T')");
    ws.Execute(
        "INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID, Manager, WorkName, WorkType, WorkState) "
        "VALUES ('T1', 'T1', 'T1#001', 'lisi', '工作', 'W', '待确认')");
    using Entry = int (*)(CString, CString, CString, int, int);
    auto entry = reinterpret_cast<Entry>(Symbol("AssignTeamTaskMain"));
    ASSERT_TRUE(entry) << dlerror();

    const CString caption = "设计工作组工作管理";
    auto works = [&ws] {
        return ws.QueryText("SELECT count(*) FROM TeamWorkManage WHERE WorkID='T1#001'").str();
    };
    auto boxShown = [] { return vq::qtinput::MessageBoxText() == kConfirm; };
    auto boxGone = [] { return vq::qtinput::MessageBoxText().IsEmpty(); };
    auto pressDelete = [caption] {
        CDialog* dialog = ShownDialog(caption);
        auto* tree = dynamic_cast<CTreeCtrl*>(dialog->GetDlgItem(kTree));
        HTREEITEM item = tree->FindPath("项目：项目甲[P1] 下的任务：任务一[T1].../工作 [T1#001]");
        ASSERT_TRUE(item);
        tree->UserSelect(item);
        EXPECT_TRUE(vq::qtinput::Click(*dialog->GetDlgItem(kDelete)));
    };
    std::vector<std::string> seen;
    // First 否: nothing goes; then 是: the work goes; then the dialog is left with 退出. Each step
    // is set up before the press that opens the box, whose loop then runs it.
    vq::qtinput::WhenReady([caption] { return ShownDialog(caption) != nullptr; },
                           [&] {
                               vq::qtinput::WhenReady(boxShown, [&] {
                                   seen.push_back("asked over " +
                                                  vq::qtinput::MessageBoxOwnerCaption().str() + ", works " +
                                                  works());
                                   vq::qtinput::WhenReady(boxGone, [&] {
                                       seen.push_back("after 否, works " + works());
                                       vq::qtinput::WhenReady(boxShown, [&] {
                                           seen.push_back("asked again, works " + works());
                                           vq::qtinput::WhenReady(boxGone, [&] {
                                               seen.push_back("after 是, works " + works());
                                               for (CWnd* child : ShownDialog(caption)->GetChildren()) {
                                                   if (child->GetWindowTextValue() == "退出") {
                                                       EXPECT_TRUE(vq::qtinput::Click(*child));
                                                   }
                                               }
                                           });
                                           EXPECT_TRUE(vq::qtinput::AnswerMessageBox("是(&Y)"));
                                       });
                                       pressDelete();
                                   });
                                   EXPECT_TRUE(vq::qtinput::AnswerMessageBox("否(N)"));
                               });
                               pressDelete();
                           });
    EXPECT_EQ(entry("P1", "T1", "zhangsan", 0, 0), 1);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"asked over " + caption.str() + ", works 1", "after 否, works 1",
                                        "asked again, works 1", "after 是, works 0"}));
}

// With no presenter at all (a program that took the view's away), the message-box service gives
// a question its safe answer: No, Cancel where it is offered, OK for a notice; never its first
// button.
TEST(WindowCall, WithoutAPresenterAQuestionGetsItsSafeAnswer) {
    auto view = vq::SetMessageBoxPresenter(nullptr);
    EXPECT_EQ(vq::ShowMessageBox("警告", kConfirm, MB_YESNO | MB_ICONWARNING), IDNO);
    EXPECT_EQ(vq::ShowMessageBox("提示", "是否要保存审查文档结果?", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(vq::ShowMessageBox("提示", "覆盖当前列表中的明细数据?", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(vq::ShowMessageBox("提示", "连接失败", MB_RETRYCANCEL), IDCANCEL);
    EXPECT_EQ(AfxMessageBox("无法连接FTP服务器。"), IDOK);
    vq::SetMessageBoxPresenter(std::move(view));
}

// The review window of a work document stays open after its call: the single call of a host
// returns when that window has been closed (its close box gives the step back without asking),
// and the step is given back then, not before.
TEST(WindowCall, ASingleCallLastsUntilItsLastWindowCloses) {
    WorkTheWidgets driver;
    vqtest::DbWorkspace ws(0);
    LoadDemo(ws);
    using Entry = int (*)(_ConnectionPtr, CWnd*, CString, CString, CString, int);
    auto entry = reinterpret_cast<Entry>(Symbol("DoMultiTeamTaskAuditWithMarkup"));
    auto wait = reinterpret_cast<void (*)()>(Symbol("VqHostWaitForWindows"));
    ASSERT_TRUE(entry && wait) << dlerror();

    // Nothing open: the wait is over at once.
    wait();
    entry(ws.Connect(), nullptr, "F-0006", "zhaoliu", "校对", 0);
    ASSERT_EQ(vq::ModelessWindows().size(), 1u);
    EXPECT_EQ(Working(ws), "T");
    CDialog* window = vq::ModelessWindows().front();
    const CString caption = window->GetWindowTextValue();
    std::string whileOpen;
    vq::qtinput::WhenReady([caption] { return ShownDialog(caption) != nullptr; },
                           [&] {
                               whileOpen = Working(ws).str();
                               EXPECT_TRUE(vq::qtinput::Close(*ShownDialog(caption)));
                           });
    wait();
    EXPECT_EQ(whileOpen, "T");
    EXPECT_TRUE(vq::ModelessWindows().empty());
    EXPECT_EQ(Working(ws), "F");
    theApp.m_pConnPDM = nullptr;
}

// Quitting the main window (Ctrl+Q) with a review open in which an opinion was typed and a result
// chosen, and which the person then minimised: the review comes back on the screen and its cancel
// road asks over it. 否 keeps the review, what was typed in it and the main window; 是 closes the
// review without storing anything, gives its step back and ends the loop. In the opinion Tab moves
// on and Ctrl+Tab writes a tab.
TEST(WindowCall, QuittingAsksBeforeTypedWorkIsThrownAway) {
    WorkTheWidgets driver;
    vqtest::DbWorkspace ws(0);
    LoadDemo(ws);
    using Entry = int (*)(_ConnectionPtr, CWnd*, CString, CString, CString, int);
    auto entry = reinterpret_cast<Entry>(Symbol("DoMultiTeamTaskAuditWithMarkup"));
    auto run = reinterpret_cast<decltype(&VqHostRunWindow)>(Symbol("VqHostRunWindow"));
    auto table = reinterpret_cast<const vq::EntryInfo* (*)(int*)>(Symbol("VqEntryTable"));
    ASSERT_TRUE(entry && run && table) << dlerror();
    entry(ws.Connect(), nullptr, "F-0006", "zhaoliu", "校对", 0);
    ASSERT_EQ(vq::ModelessWindows().size(), 1u);
    const CString caption = vq::ModelessWindows().front()->GetWindowTextValue();
    const CString opinion = "孔距尺寸未注公差";
    const CString question = "批注结果未保存，是否真的要退出?";
    auto opinionShown = [caption] {
        CDialog* review = ShownDialog(caption);
        return review ? vq::qtinput::ShownText(*review->GetDlgItem(CDesignDocAuditDlg::kOpinionId))
                      : CString();
    };
    auto asked = [question] { return vq::qtinput::MessageBoxText() == question; };
    auto answered = [] { return vq::qtinput::MessageBoxText().IsEmpty(); };
    auto quit = [] {
        return vq::qtinput::MessageBoxText().IsEmpty() && vq::qtinput::ChooseMainWindowMenu("文件/退出");
    };
    auto quitByKeys = [] {
        return vq::qtinput::MessageBoxText().IsEmpty() && vq::qtinput::PressKeysInMainWindow("Ctrl+Q");
    };
    std::vector<std::string> seen;
    vq::qtinput::WhenReady(
        [caption] { return ShownDialog(caption) != nullptr; },
        [&] {
            CDialog* review = ShownDialog(caption);
            CWnd& field = *review->GetDlgItem(CDesignDocAuditDlg::kOpinionId);
            EXPECT_TRUE(vq::qtinput::Type(field, "孔距"));
            EXPECT_TRUE(vq::qtinput::PressKeys(field, "Ctrl+Tab"));
            EXPECT_NE(field.GetWindowTextValue().Find('\t'), -1) << "Ctrl+Tab writes a tab";
            EXPECT_TRUE(vq::qtinput::HasFocus(field));
            EXPECT_TRUE(vq::qtinput::Type(field, opinion));
            EXPECT_TRUE(vq::qtinput::PressKeys(field, "Tab"));
            EXPECT_FALSE(vq::qtinput::HasFocus(field)) << "Tab moves on";
            EXPECT_EQ(field.GetWindowTextValue(), opinion);
            EXPECT_TRUE(vq::qtinput::Click(*review->GetDlgItem(CDesignDocAuditDlg::kFailId)));
            EXPECT_TRUE(vq::qtinput::Minimize(*review));
            vq::qtinput::WhenReady(asked, [&] {
                seen.push_back("asked over " + vq::qtinput::MessageBoxOwnerCaption().str() +
                               (vq::qtinput::IsMinimized(*ShownDialog(caption)) ? " (minimised)" : ""));
                vq::qtinput::WhenReady(answered, [&] {
                    seen.push_back("after 否: " + std::to_string(vq::ModelessWindows().size()) + " open, " +
                                   opinionShown().str() + ", " + Working(ws).str());
                    vq::qtinput::WhenReady(asked,
                                           [&] { EXPECT_TRUE(vq::qtinput::AnswerMessageBox("是(Y)")); });
                    vq::qtinput::WhenReady(quit, [] {});
                });
                EXPECT_TRUE(vq::qtinput::AnswerMessageBox("否(N)"));
            });
            vq::qtinput::WhenReady(quitByKeys, [] {});
        });
    int count = 0;
    const vq::EntryInfo* entries = table(&count);
    EXPECT_EQ(run(entries, count, nullptr), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"asked over " + caption.str(),
                                              "after 否: 1 open, " + opinion.str() + ", T"}));
    EXPECT_TRUE(vq::ModelessWindows().empty());
    EXPECT_EQ(Working(ws), "F");
    EXPECT_EQ(ws.QueryText("SELECT Prompt FROM TeamWorkAudit WHERE FileID='F-0006' AND AuditTask='校对'"),
              "");
    theApp.m_pConnPDM = nullptr;
}

// A person without a mouse reaches the main window's menus: Alt and F10 go to the menu bar (F10
// opens its first menu), Alt and a menu's letter opens that menu, Esc goes back, and Ctrl+Q quits.
TEST(WindowCall, TheMainWindowsMenusAreReachedFromTheKeyboard) {
    WorkTheWidgets driver;
    auto run = reinterpret_cast<decltype(&VqHostRunWindow)>(Symbol("VqHostRunWindow"));
    auto table = reinterpret_cast<const vq::EntryInfo* (*)(int*)>(Symbol("VqEntryTable"));
    ASSERT_TRUE(run && table) << dlerror();
    std::vector<std::string> seen;
    auto shown = [] {
        bool open = false;
        const CString menu = vq::qtinput::MainWindowMenu(&open);
        return menu.str() + (open ? " open" : "");
    };
    // Esc in an open menu and then on the menu bar leaves the menus.
    auto leave = [&] {
        bool open = false;
        vq::qtinput::MainWindowMenu(&open);
        if (open)
            vq::qtinput::KeyToTopWindow(VK_ESCAPE);
        vq::qtinput::PressKeysInMainWindow("Esc");
        return shown();
    };
    vq::qtinput::WhenReady([] { return vq::qtinput::PressKeysInMainWindow("Alt"); },
                           [&] {
                               seen.push_back("Alt: " + shown());
                               seen.push_back("Esc: " + leave());
                               for (const char* keys : {"F10", "Alt+F", "Alt+R"}) {
                                   EXPECT_TRUE(vq::qtinput::PressKeysInMainWindow(keys));
                                   seen.push_back(std::string(keys) + ": " + shown());
                                   seen.push_back("Esc: " + leave());
                               }
                               EXPECT_TRUE(vq::qtinput::PressKeysInMainWindow("Ctrl+Q"));
                               // The window has gone: no key reaches it any more (else the menu ends the
                               // run).
                               if (vq::qtinput::PressKeysInMainWindow("Esc")) {
                                   ADD_FAILURE() << "Ctrl+Q left the main window open";
                                   vq::qtinput::ChooseMainWindowMenu("文件/退出");
                               }
                           });
    int count = 0;
    const vq::EntryInfo* entries = table(&count);
    EXPECT_EQ(run(entries, count, nullptr), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"Alt: 文件(F)", "Esc: ", "F10: 文件(F) open",
                                              "Esc: ", "Alt+F: 文件(F) open",
                                              "Esc: ", "Alt+R: 设计审核(R) open", "Esc: "}));
}

// The argument prompts of the main window's menu show their whole caption (the entry's title and
// name) and start from the values given to the same entry last in the session.
TEST(WindowCall, TheArgumentPromptsShowTheirCaptionAndKeepTheLastValues) {
    WorkTheWidgets driver;
    auto run = reinterpret_cast<decltype(&VqHostRunWindow)>(Symbol("VqHostRunWindow"));
    auto table = reinterpret_cast<const vq::EntryInfo* (*)(int*)>(Symbol("VqEntryTable"));
    ASSERT_TRUE(run && table) << dlerror();
    static int calls = 0;
    auto invoke = reinterpret_cast<VqHostInvoke>(
        +[](const vq::EntryInfo*, const char* const*, int, char* text, int size) {
            ++calls;
            std::snprintf(text, static_cast<std::size_t>(size), "1");
            return 1;
        });
    const CString menu = "设计审核/项目任务审核流程 (无对话框)  ShowProjectTaskAuditFlow";
    std::vector<std::string> seen;
    CString lastLabel;
    // Answers the prompts that follow one another with these values, noting what each showed first.
    std::function<void(std::deque<CString>)> answer = [&](std::deque<CString> values) {
        if (values.empty())
            return;
        vq::qtinput::WhenReady(
            [&] {
                const auto prompt = vq::qtinput::ShownPrompt();
                return !prompt.caption.IsEmpty() && prompt.label != lastLabel;
            },
            [&, values]() mutable {
                const auto prompt = vq::qtinput::ShownPrompt();
                lastLabel = prompt.label;
                seen.push_back(prompt.value.str() +
                               (prompt.width >= prompt.captionWidth ? "" : " (caption cut)"));
                EXPECT_EQ(prompt.caption, menu.Mid(menu.Find('/') + 1));
                EXPECT_TRUE(vq::qtinput::AnswerPrompt(values.front()));
                values.pop_front();
                answer(values);
            });
    };
    // The menu is chosen once the calls before have been made (a closed prompt's loop may still
    // be on its way out).
    auto chooseAfter = [](int made, const CString& path) {
        return [made, path] { return calls == made && vq::qtinput::ChooseMainWindowMenu(path); };
    };
    answer({"图号甲", "乙", "5", "图号丙", "丁", "6"});
    vq::qtinput::WhenReady(chooseAfter(0, menu), [] {});
    vq::qtinput::WhenReady(chooseAfter(1, menu), [] {});
    vq::qtinput::WhenReady(chooseAfter(2, "文件/退出"), [] {});
    int count = 0;
    const vq::EntryInfo* entries = table(&count);
    EXPECT_EQ(run(entries, count, invoke), 0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"", "", "0", "图号甲", "乙", "5"}));
}

// A call that leaves its review window open has not ended: the main window's status bar names the
// open window instead of a result, and says when it has closed.
TEST(WindowCall, TheStatusBarSaysWhileACallsWindowIsOpen) {
    WorkTheWidgets driver;
    vqtest::DbWorkspace ws(0);
    LoadDemo(ws);
    using Entry = int (*)(_ConnectionPtr, CWnd*, CString, CString, CString, int);
    static Entry entry;
    static _ConnectionPtr connection;
    entry = reinterpret_cast<Entry>(Symbol("DoMultiTeamTaskAuditWithMarkup"));
    connection = ws.Connect();
    auto run = reinterpret_cast<decltype(&VqHostRunWindow)>(Symbol("VqHostRunWindow"));
    auto table = reinterpret_cast<const vq::EntryInfo* (*)(int*)>(Symbol("VqEntryTable"));
    ASSERT_TRUE(entry && run && table) << dlerror();
    auto invoke = reinterpret_cast<VqHostInvoke>(
        +[](const vq::EntryInfo*, const char* const*, int, char* text, int size) {
            std::snprintf(text, static_cast<std::size_t>(size), "%d",
                          entry(connection, nullptr, "F-0006", "zhaoliu", "校对", 0));
            return 1;
        });
    int count = 0;
    const vq::EntryInfo* entries = table(&count);
    CString menu;
    for (int i = 0; i < count; ++i)
        if (CString(entries[i].name) == "DoMultiTeamTaskAuditWithMarkup")
            menu = "设计审核/" + vq::EntryMenuText(entries[i]);
    // Every prompt (the login, the arguments) is answered; the call made above ignores them.
    CString lastLabel;
    std::function<void()> answerPrompts = [&] {
        vq::qtinput::WhenReady(
            [&] {
                const auto prompt = vq::qtinput::ShownPrompt();
                return (!prompt.caption.IsEmpty() && prompt.label != lastLabel) ||
                       vq::qtinput::MainWindowStatus().Find("DoMultiTeamTaskAuditWithMarkup") >= 0;
            },
            [&] {
                const auto prompt = vq::qtinput::ShownPrompt();
                if (prompt.caption.IsEmpty())
                    return;
                lastLabel = prompt.label;
                EXPECT_TRUE(vq::qtinput::AnswerPrompt(prompt.label.Find("整数") >= 0 ? "0" : "zhaoliu"));
                answerPrompts();
            });
    };
    std::vector<std::string> seen;
    CString caption;
    // The prompts are answered as they come; the menu's entry runs them from inside its choice.
    answerPrompts();
    vq::qtinput::WhenReady([&] { return vq::qtinput::ChooseMainWindowMenu(menu); }, [] {});
    vq::qtinput::WhenReady(
        [] { return vq::ModelessWindows().size() == 1 && vq::qtinput::MainWindowStatus().Find("窗口") >= 0; },
        [&] {
            caption = vq::ModelessWindows().front()->GetWindowTextValue();
            seen.push_back(vq::qtinput::MainWindowStatus().str());
            EXPECT_TRUE(vq::qtinput::Close(*vq::ModelessWindows().front()));
            vq::qtinput::WhenReady([] { return vq::ModelessWindows().empty(); },
                                   [&] {
                                       seen.push_back(vq::qtinput::MainWindowStatus().str());
                                       vq::qtinput::ChooseMainWindowMenu("文件/退出");
                                   });
        });
    EXPECT_EQ(run(entries, count, invoke), 0);
    const std::string name = menu.Mid(menu.Find('/') + 1).str();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(caption.Find("F-0006"), -1) << caption;
    EXPECT_EQ(seen[0], name + ": 窗口仍打开: " + caption.str());
    EXPECT_EQ(seen[1], name + ": 窗口已关闭");
    EXPECT_EQ(Working(ws), "F");
    connection = nullptr;
    theApp.m_pConnPDM = nullptr;
}

// --- Where nobody can answer --------------------------------------------------------------------

// No display, no platform given, no script.
TEST(WindowCall, WithoutADisplayNothingWaits) {
    vqtest::DbWorkspace ws(0);
    LoadDemo(ws);
    Environment env;
    env.Set("DISPLAY", nullptr);
    env.Set("WAYLAND_DISPLAY", nullptr);
    env.Set("QT_QPA_PLATFORM", nullptr);
    ExpectNothingWaits(ws, "no display", "there is no display");
}

// A display whose server accepts the connection and never answers, and one where no server is:
// nothing aborts, and a script still works its dialogs there.
TEST(WindowCall, OnADisplayThatDoesNotAnswerNothingWaits) {
    vqtest::DbWorkspace ws(0);
    LoadDemo(ws);
    Environment env;
    env.Set("WAYLAND_DISPLAY", nullptr);
    env.Set("QT_QPA_PLATFORM", nullptr);
    const SilentDisplay silent(true);
    ASSERT_FALSE(silent.Name().empty());
    env.Set("DISPLAY", silent.Name().c_str());
    ExpectNothingWaits(ws, "a display that does not answer", "\"" + silent.Name() + "\" does not answer");
    const CString script = ws.WriteFile("in/colours.script", "dialog \"配置任务项显示颜色\"\nclick 2\n");
    const vqtest::HostRun scripted =
        RunToEnd(kHost, {"--headless", "--script", script.str(), "ConfigureTaskItemColor"}, ws);
    EXPECT_EQ(scripted.status, 0) << scripted.out;
    EXPECT_NE(scripted.out.find("result: 0"), std::string::npos) << scripted.out;

    const SilentDisplay absent(false);
    ASSERT_FALSE(absent.Name().empty());
    env.Set("DISPLAY", absent.Name().c_str());
    ExpectNothingWaits(ws, "a display where no server is", "\"" + absent.Name() + "\" does not answer");
}

// Qt told to draw off screen (or on the minimal platform), and no script.
TEST(WindowCall, OffScreenWithoutAScriptNothingWaits) {
    vqtest::DbWorkspace ws(0);
    LoadDemo(ws);
    Environment env;
    env.Set("WAYLAND_DISPLAY", nullptr);
    for (const char* platform : {"offscreen", "minimal"}) {
        env.Set("QT_QPA_PLATFORM", platform);
        ExpectNothingWaits(ws, platform, std::string("QT_QPA_PLATFORM=") + platform);
    }
}

// Qt's platforms that show no person a window to answer (a frame buffer, displays driven without a
// window system, a VNC server open to every address, a name Qt does not know): nothing is started
// on them, though an X display that works stands beside them, and the refusal names the platform.
TEST_F(WindowCallOnDisplay, OnAPlatformOtherThanXOrWaylandNothingWaits) {
    for (const char* platform : {"linuxfb", "eglfs", "vkkhrdisplay", "vnc", "nosuchplatform"}) {
        env.Set("QT_QPA_PLATFORM", platform);
        ExpectNothingWaits(ws, platform, "\"" + std::string(platform) + "\"");
    }
}

// A Wayland compositor whose socket accepts and never answers, asked for by QT_QPA_PLATFORM beside
// a working X display, or found by WAYLAND_DISPLAY alone; and no compositor at all. The refusal
// names the Wayland display tried, not the X display that works.
TEST_F(WindowCallOnDisplay, OnAWaylandDisplayThatDoesNotAnswerNothingWaits) {
    const std::string path = ws.Root().str() + "/wayland-silent";
    const SilentWaylandSocket silent(path);
    env.Set("WAYLAND_DISPLAY", path.c_str());
    env.Set("QT_QPA_PLATFORM", "wayland");
    ExpectNothingWaits(ws, "QT_QPA_PLATFORM=wayland, a silent compositor", "\"" + path + "\"");
    env.Set("QT_QPA_PLATFORM", nullptr);
    env.Set("DISPLAY", nullptr);
    ExpectNothingWaits(ws, "WAYLAND_DISPLAY of a silent compositor", "\"" + path + "\"");

    const std::string runtime = ws.Root().str() + "/run";
    std::filesystem::create_directory(runtime);
    env.Set("DISPLAY", display.Name().c_str());
    env.Set("QT_QPA_PLATFORM", "wayland");
    env.Set("WAYLAND_DISPLAY", nullptr);
    env.Set("XDG_RUNTIME_DIR", runtime.c_str());
    ExpectNothingWaits(ws, "QT_QPA_PLATFORM=wayland, no compositor", "\"" + runtime + "/wayland-0\"");
}

// A display with no other client (a bare Xvfb, as tests and CI start them): a probe connection
// that closed before Qt opened its own would make the server reset and drop Qt's connection. The
// library's view reaches the display at every start; a server that ends where it would reset
// shows that the probe's connection never leaves it without a client.
TEST_F(WindowCallOnDisplay, EveryStartOnADisplayWithNoOtherClientOpensIt) {
    for (int start = 0; start < 3; ++start) {
        const VirtualDisplay ending(VirtualDisplay::LastClient::Ends);
        ASSERT_FALSE(ending.Name().empty());
        env.Set("DISPLAY", ending.Name().c_str());
        const vqtest::HostRun run = RunToEnd(kOutsideCaller, {"--reach"}, ws);
        ASSERT_NE(run.out.find("reaches: a person"), std::string::npos) << run.out;
    }
    env.Set("DISPLAY", display.Name().c_str());
    for (int start = 0; start < 10; ++start) {
        const vqtest::HostRun run = RunToEnd(kOutsideCaller, {"--reach"}, ws);
        ASSERT_EQ(run.status, 0) << "start " << start << ":\n" << run.out;
        ASSERT_NE(run.out.find("reaches: a person"), std::string::npos) << "start " << start << ":\n"
                                                                        << run.out;
    }
}

// A login account that the settings file would hold as another (bytes that are not UTF-8, code page
// 936 bytes among them, a character that code page lacks, line breaks that would start a section
// of their own, more than 99 bytes, blanks or quotes around it) is refused before anything is
// stored: the entry returns its failure value and says why; the host ends with a failure status.
TEST_F(WindowCallOnDisplay, ALoginThatCannotBeStoredAsGivenIsRefused) {
    const CString login = RecordedLogin();
    const CString working = Working(ws);
    std::string wide;
    for (int i = 0; i < 50; ++i)
        wide += "张";
    const std::string logins[] = {
        "\xff\xfe-\x80",         "\xd5\xc5\xc8\xfd", "zhangsan\n[x]\ny=1", std::string(100, 'a'), wide,
        "zhang\xf0\x9f\x98\x80", " zhangsan",        "\"zhangsan\""};
    for (const std::string& bad : logins) {
        SCOPED_TRACE(bad);
        const vqtest::HostRun modal =
            RunToEnd(kOutsideCaller, {"AssignTeamTaskMain", "XM-01", "XM-01-01", bad, "0", "0"}, ws);
        EXPECT_EQ(modal.status, 0) << modal.out;
        EXPECT_NE(modal.out.find("result: 0"), std::string::npos) << modal.out;
        EXPECT_NE(modal.out.find("login account"), std::string::npos) << modal.out;
        EXPECT_EQ(RecordedLogin(), login);
        EXPECT_EQ(ReadSetting("x", "y", ""), "");
    }
    const vqtest::HostRun review = RunToEnd(
        kOutsideCaller, {"DoMultiTeamTaskAuditWithMarkup", "F-0006", "zhaoliu\r\n", "校对", "0"}, ws);
    EXPECT_NE(review.out.find("result: 0"), std::string::npos) << review.out;
    EXPECT_NE(review.out.find("open windows: 0"), std::string::npos) << review.out;
    EXPECT_EQ(Working(ws), working);
    const vqtest::HostRun host =
        RunToEnd(kHost, {"AssignTeamTaskMain", "XM-01", "XM-01-01", "\xff", "0", "0"}, ws);
    EXPECT_EQ(host.status, 2) << host.out;
    EXPECT_NE(host.out.find("login account"), std::string::npos) << host.out;
    EXPECT_EQ(RecordedLogin(), login);
}

// The main window given a table of entries it cannot read (a count beyond the library's table or
// below 0, no table, an entry without its name) is not opened: it says why and fails at once.
TEST(WindowCall, TheMainWindowRefusesATableItCannotRead) {
    WorkTheWidgets driver;
    auto run = reinterpret_cast<decltype(&VqHostRunWindow)>(Symbol("VqHostRunWindow"));
    auto table = reinterpret_cast<const vq::EntryInfo* (*)(int*)>(Symbol("VqEntryTable"));
    ASSERT_TRUE(run && table) << dlerror();
    int count = 0;
    const vq::EntryInfo* entries = table(&count);
    ASSERT_GT(count, 2);
    std::vector<vq::EntryInfo> nameless(entries, entries + count);
    nameless[1].name = nullptr;
    const struct {
        const char* what;
        const vq::EntryInfo* entries;
        int count;
    } cases[] = {{"a count of 2147483647", entries, 2147483647},
                 {"a count below 0", entries, -1},
                 {"no table", nullptr, count},
                 {"an entry without its name", nameless.data(), count}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run(c.entries, c.count, nullptr), 1);
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("not usable"), std::string::npos);
    }
}

// --- However the caller ends --------------------------------------------------------------------

// A program other than our host opens the modeless review on a display and returns from main
// without closing it: the window goes as the program ends, and gives its step back.
TEST_F(WindowCallOnDisplay, AProgramThatReturnsGivesTheStepOfItsWindowBack) {
    const vqtest::HostRun run =
        RunToEnd(kOutsideCaller, {"DoMultiTeamTaskAuditWithMarkup", "F-0006", "zhaoliu", "校对", "0"}, ws);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("open windows: 1"), std::string::npos) << run.out;
    EXPECT_EQ(Working(ws), "F") << run.out;
}

// The review of F-0006 (zhaoliu, 校对) started on the display, once it has taken the step (Working
// "T"); -1, and the test fails, when the host ends before or never takes it. A step an earlier
// host failed to give back is given back first, so that its "T" is not taken for this host's (a
// signal would then reach the host before it is ready for it).
int StartReviewHoldingItsStep(const vqtest::DbWorkspace& ws, const std::string& output) {
    ws.Execute("UPDATE TeamWorkAudit SET Working='F' WHERE FileID='F-0006' AND AuditTask='校对'");
    const int pid =
        vqtest::StartHost({"DoMultiTeamTaskAuditWithMarkup", "F-0006", "zhaoliu", "校对", "0"}, output);
    if (pid <= 0) {
        ADD_FAILURE() << "the host did not start";
        return -1;
    }
    vqtest::HostRun early;
    bool ended = false;
    if (!Eventually([&] {
            ended = vqtest::FinishHost(pid, output, early, false);
            return ended || Working(ws) == "T";
        })) {
        ::kill(pid, SIGKILL);
        vqtest::FinishHost(pid, output, early);
        ADD_FAILURE() << "the review never took its step:\n" << early.out;
        return -1;
    }
    if (ended) {
        ADD_FAILURE() << "the host ended before the review took its step:\n" << early.out;
        return -1;
    }
    return pid;
}

// The host with the modeless review open ends on Ctrl+C (SIGINT), on SIGTERM, when its terminal
// goes (SIGHUP), on Ctrl+\ (SIGQUIT), on a user signal, a timer's (SIGALRM, SIGVTALRM), a power
// failure's or a real-time signal: the window is closed first and the step given back; the host
// then ends by the signal. While the window is open the call has not ended, and its result is not
// printed. A SIGPIPE sent before (as a write to a closed pipe raises it) does not end it.
TEST_F(WindowCallOnDisplay, ASignalEndsTheHostWithTheStepGivenBack) {
    const std::string output = ws.Root().str() + "/host.out";
    for (int signo :
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPWR, SIGRTMIN + 2}) {
        SCOPED_TRACE(::strsignal(signo));
        const int pid = StartReviewHoldingItsStep(ws, output);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(ReadBytes(CString(output)).find("result:"), std::string::npos);
        ::kill(pid, SIGPIPE);
        ::kill(pid, signo);
        const vqtest::HostRun run = WaitForEnd(pid, output);
        EXPECT_EQ(run.signal, signo) << run.out;
        EXPECT_EQ(Working(ws), "F") << run.out;
    }
}

// A signal while another client holds the step's row (its write waits for the lock past the
// 2 seconds in which a host held by its display is ended): the windows still give the step back
// once the lock is let go, and the host then ends by the signal.
TEST_F(WindowCallOnDisplay, ASignalWhileTheStepIsLockedStillGivesItBack) {
    const std::string output = ws.Root().str() + "/host.out";
    const int pid = StartReviewHoldingItsStep(ws, output);
    ASSERT_GT(pid, 0);
    _ConnectionPtr other = ws.Connect();
    other->BeginTrans();
    other->Execute("UPDATE TeamWorkAudit SET Working = 'T' WHERE FileID='F-0006' AND AuditTask='校对'");
    ::kill(pid, SIGTERM);
    // The lock is held past the 2 seconds: the give-back under way waits for it.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    other->CommitTrans();
    const vqtest::HostRun run = WaitForEnd(pid, output);
    EXPECT_EQ(run.signal, SIGTERM) << run.out;
    EXPECT_EQ(Working(ws), "F") << run.out;
}

// The review of project task PT-9 by u1 (校对, its step not under way), its drawing total.dwg on the
// file server `ftp`, which the workspace's settings name, beside an earlier redline file of the
// drawing; returns that file's content.
std::string PrepareRedlineReview(vqtest::DbWorkspace& ws, const vqtest::FtpServer& ftp) {
    vqtest::ConfigRow config;
    config.domainName = ftp.Url();
    ws.SetConfig(config);
    ws.Execute(
        "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, WorkState, "
        "AuditingModel, AuditorName) VALUES ('PT-9', '泵体设计', '项目\\', 'mgr', '评审', '单级', 'u1');"
        "INSERT INTO AuditingManage (AuditingModel, AuditingStyle, AuditingPath) VALUES ('单级', '串联', "
        "'校对(40,20)');"
        "INSERT INTO TaskAuditManage (ProjectNo, AuditName, Auditor, BeginTime, AuditState, Working, "
        "AuditManager) VALUES ('PT-9', '校对', 'u1', '2026-12-01', '未完成', 'F', 'u1');"
        "INSERT INTO TaskDocuments (ProjectNo, DocumentType, FileName, FileType, FileBulk, FileDate, "
        "FileRemark) VALUES ('PT-9', '总图', 'total.dwg', 'AutoCAD 图形', '12KB', '2026-11-30', '')");
    ftp.WriteFile("Vq/Working/PT-9/total.dwg", "drawing bytes");
    const std::string earlier = "earlier redline.\n";
    ftp.WriteFile("Vq/Auditing/PT-9/校对_总图.dwg", earlier);
    return earlier;
}

// The names in PT-9's folder of redline files on the server other than the earlier redline file.
std::vector<std::string> OtherRedlineFiles(const vqtest::FtpServer& ftp) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& file :
         std::filesystem::directory_iterator((ftp.Root() + "/Vq/Auditing/PT-9").str(), error))
        if (file.path().filename() != "校对_总图.dwg")
            names.push_back(file.path().filename().string());
    return names;
}

// Whether a new redline file of PT-9 is going up: some of it has reached the server.
bool RedlineUploading(const vqtest::FtpServer& ftp) {
    std::error_code error;
    for (const auto& file :
         std::filesystem::directory_iterator((ftp.Root() + "/Vq/Auditing/PT-9").str(), error))
        if (file.path().filename() != "校对_总图.dwg" && file.file_size(error) > 0)
            return true;
    return false;
}

// A headless host uploading the redline file of a project task's review over a slow link, ended
// by SIGTERM or a timer's SIGALRM (a SIGPIPE before it, as a closed standard output raises it,
// does not end it): the upload stops, the server keeps its earlier redline file whole and no part
// of the new one, nothing is recorded, the step is given back, and the host ends by the signal
// without a result. Also when another client holds the step's row past the 2 seconds in which a
// host that does not unwind is ended: the give-back waits for the lock.
TEST(WindowCall, ASignalDuringAHeadlessUploadGivesTheStepBackAndLeavesNoPart) {
    vqtest::DbWorkspace ws(0);
    vqtest::FtpServer slow(vqtest::FtpFault::SlowDataConnection);
    ASSERT_TRUE(slow.IsRunning());
    const std::string earlier = PrepareRedlineReview(ws, slow);
    // Two minutes over the slow link: the upload is under way long before it could end.
    const std::string redline = (ws.Root() + "/redline.dwg").str();
    std::ofstream(redline, std::ios::binary) << std::string(2000000, 'r');
    const std::string script = (ws.Root() + "/review.txt").str();
    std::ofstream(script, std::ios::binary) << "dialog ~\"评审意见\"\nselect 1001 0\nclick 1011\n"
                                               "dialog ~\"输入文件名\"\nset 1182 \""
                                            << redline << "\"\nclick 1\n";
    const std::string output = ws.Root().str() + "/host.out";
    const struct {
        int signo;
        bool rowLocked;
    } endings[] = {{SIGTERM, false}, {SIGALRM, false}, {SIGTERM, true}};
    for (const auto& ending : endings) {
        const int signo = ending.signo;
        SCOPED_TRACE(std::string(::strsignal(signo)) + (ending.rowLocked ? ", the row locked" : ""));
        const int pid = vqtest::StartHost(
            {"--headless", "--script", script, "DoProjectTaskAudit", "PT-9", "u1", "校对"}, output);
        ASSERT_GT(pid, 0);
        vqtest::HostRun early;
        bool ended = false;
        ASSERT_TRUE(Eventually([&] {
            ended = vqtest::FinishHost(pid, output, early, false);
            return ended || RedlineUploading(slow);
        }));
        ASSERT_FALSE(ended) << early.out;
        EXPECT_EQ(ws.QueryText("SELECT Working FROM TaskAuditManage WHERE ProjectNo='PT-9'"), "T");
        _ConnectionPtr other;
        if (ending.rowLocked) {
            other = ws.Connect();
            other->BeginTrans();
            other->Execute("UPDATE TaskAuditManage SET Working = 'T' WHERE ProjectNo='PT-9'");
        }
        ::kill(pid, SIGPIPE);
        ::kill(pid, signo);
        if (other) {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            other->CommitTrans();
        }
        const vqtest::HostRun run = WaitForEnd(pid, output);
        EXPECT_EQ(run.signal, signo) << run.out;
        EXPECT_EQ(run.out.find("result:"), std::string::npos) << run.out;
        EXPECT_EQ(OtherRedlineFiles(slow), std::vector<std::string>{}) << run.out;
        EXPECT_EQ(slow.ReadFile("Vq/Auditing/PT-9/校对_总图.dwg"), earlier);
        EXPECT_EQ(ws.QueryText("SELECT RedlineFiles FROM TaskAuditManage WHERE ProjectNo='PT-9'"), "");
        EXPECT_EQ(ws.QueryText("SELECT Working FROM TaskAuditManage WHERE ProjectNo='PT-9'"), "F") << run.out;
    }
}

// The commands of the redline upload's store, each ended by a signal while the server holds its
// answer, having carried it out: the folder made (it was missing), the upload sent, renamed into
// place, and, on a server that renames onto no existing file, the older copy removed first. Then
// the commands that put a staged file in place under the step's lock, on two roads (the redline
// attached, and the decision whose opinion replaces the opinion of an earlier round), held before
// or after the server carried them out: the earlier file moved aside, the staged one renamed to
// the step's name, and the earlier one removed after the commit. The same for the signed report
// put back over its work document on the server, and for the removal of the folders of a deleted
// task and of a deleted task with a task below it, which follows the commit of their rows.
enum class StoreRoad { Redline, Opinion, Signed, TaskDeletion, SubtreeDeletion };
struct StoreCommand {
    const char* held; // the line, or its start and "*", whose answer the server holds
    vqtest::FtpFault fault;
    bool folderMissing;
    bool olderCopyGone; // carrying the command out, the server replaced or removed the older copy
    StoreRoad road = StoreRoad::Redline;
    bool heldBefore = false;   // the command itself waits, carried out only after the client ended
    bool stored = false;       // the road committed before the command: its file and rows stand
    bool untilNextRun = false; // a rename stopped without its answer is put right by the next run
    bool otherClientMeanwhile = false; // on a server: a client of another machine runs while it is held
};
constexpr auto kNoFault = vqtest::FtpFault::None;
constexpr auto kRedline = StoreRoad::Redline;
constexpr auto kOpinion = StoreRoad::Opinion;
constexpr auto kSigned = StoreRoad::Signed;
constexpr auto kTaskGone = StoreRoad::TaskDeletion;
constexpr auto kSubtreeGone = StoreRoad::SubtreeDeletion;
const StoreCommand kStoreCommands[] = {
    {"MKD /Vq/Auditing/PT-9", kNoFault, true, false},
    {"STOR *", kNoFault, false, false},
    {"RNFR *", kNoFault, false, false},
    {"RNTO *", kNoFault, false, true},
    {"DELE *", vqtest::FtpFault::RenameKeepsTarget, false, true, kRedline, false, true, true},
    {"RNFR /Vq/Auditing/PT-9/校对_总图.dwg", kNoFault, false, false, kRedline, false, false, true},
    {"RNTO /Vq/Auditing/PT-9/vqold-*", kNoFault, false, false, kRedline, false, false, true},
    {"RNTO /Vq/Auditing/PT-9/vqold-*", kNoFault, false, false, kRedline, true, false, true},
    {"RNTO /Vq/Auditing/PT-9/校对_总图.dwg", kNoFault, false, false, kRedline, false, false, true},
    {"RNTO /Vq/Auditing/PT-9/校对_总图.dwg", kNoFault, false, false, kRedline, true, false, true},
    {"STOR *", kNoFault, false, false, kOpinion, false, false, true, true},
    {"RNTO /Vq/Auditing/PT-9/vqold-*", kNoFault, false, false, kOpinion, false, false, true},
    {"RNTO /Vq/Auditing/PT-9/vqold-*", kNoFault, false, false, kOpinion, true, false, true},
    {"RNFR /Vq/Auditing/PT-9/vqnew-*", kNoFault, false, false, kOpinion, false, false, true},
    {"RNTO /Vq/Auditing/PT-9/校对.rtf", kNoFault, false, false, kOpinion, false, false, true},
    {"RNTO /Vq/Auditing/PT-9/校对.rtf", kNoFault, false, false, kOpinion, true, false, true},
    {"DELE /Vq/Auditing/PT-9/vqold-*", kNoFault, false, false, kOpinion, false, true, true},
    {"STOR /Vq/Working/vqnew-*", kNoFault, false, false, kSigned, true, false, true},
    {"STOR /Vq/Working/vqnew-*", kNoFault, false, false, kSigned, false, false, true},
    {"RNFR /Vq/Working/F-0006.tbl", kNoFault, false, false, kSigned, false, false, true},
    {"RNTO /Vq/Working/vqold-*", kNoFault, false, false, kSigned, true, false, true},
    {"RNTO /Vq/Working/vqold-*", kNoFault, false, false, kSigned, false, false, true},
    {"RNFR /Vq/Working/vqnew-*", kNoFault, false, false, kSigned, false, false, true},
    {"RNTO /Vq/Working/F-0006.tbl", kNoFault, false, false, kSigned, true, false, true},
    {"RNTO /Vq/Working/F-0006.tbl", kNoFault, false, false, kSigned, false, false, true},
    {"DELE /Vq/Working/vqold-*", kNoFault, false, false, kSigned, true, true, true},
    {"DELE /Vq/Working/vqold-*", kNoFault, false, false, kSigned, false, true, true},
    {"DELE /Vq/Auditing/PT-8-01-01/*", kNoFault, false, false, kTaskGone, true, true, true},
    {"DELE /Vq/Auditing/PT-8-01-01/*", kNoFault, false, false, kTaskGone, false, true, true},
    {"RMD /Vq/Auditing/PT-8-01-01", kNoFault, false, false, kTaskGone, true, true, true},
    {"RMD /Vq/Auditing/PT-8-01-01", kNoFault, false, false, kTaskGone, false, true, true},
    {"DELE /Vq/Working/PT-8-01-01/附件/*", kNoFault, false, false, kTaskGone, false, true, true},
    {"RMD /Vq/Working/PT-8-01-01/附件", kNoFault, false, false, kTaskGone, true, true, true},
    {"RMD /Vq/Working/PT-8-01-01", kNoFault, false, false, kTaskGone, false, true, true},
    {"DELE /Vq/Working/PT-8-01/*", kNoFault, false, false, kSubtreeGone, false, true, true},
    {"RMD /Vq/Auditing/PT-8-01", kNoFault, false, false, kSubtreeGone, true, true, true},
    {"RMD /Vq/Working/PT-8-01-01", kNoFault, false, false, kSubtreeGone, false, true, true},
};

// Takes back what PrepareRedlineReview stored, so that a test may prepare the review again.
void ForgetRedlineReview(vqtest::DbWorkspace& ws) {
    ws.Execute("DELETE FROM ProjectManage WHERE ProjectNo='PT-9';DELETE FROM AuditingManage WHERE "
               "AuditingModel='单级';DELETE FROM TaskAuditManage WHERE ProjectNo='PT-9';DELETE FROM "
               "TaskDocuments WHERE ProjectNo='PT-9';DELETE FROM TaskFileResult WHERE ProjectNo='PT-9'");
}

// The file of PT-9's step that a road stores, as the server holds it before the road.
const char* StoredFileOf(StoreRoad road) {
    return road == StoreRoad::Redline ? "校对_总图.dwg" : "校对.rtf";
}

// The names in PT-9's review folder other than the step's redline and opinion files.
std::vector<std::string> StrayFiles(const vqtest::FtpServer& ftp) {
    std::vector<std::string> names;
    for (const std::string& name : OtherRedlineFiles(ftp))
        if (name != "校对.rtf")
            names.push_back(name);
    return names;
}

// The host opens the review of another step of PT-9 (which has none) and closes it: a run of a
// client after the end, which completes or undoes what the ended run left of its stores before
// anything else, and gives back the step it held.
void OpenTheReviewAgain(vqtest::DbWorkspace& ws) {
    const std::string script = (ws.Root() + "/again.txt").str();
    std::ofstream(script, std::ios::binary) << "dialog ~\"评审意见\"\nclick 2\nmessage * IDNO\n";
    const std::string output = ws.Root().str() + "/again.out";
    WaitForEnd(vqtest::StartHost(
                   {"--headless", "--script", script, "DoProjectTaskAudit", "PT-9", "u1", "审核"}, output),
               output);
}

// The journal's entries as a run of another machine holds them (its process unknown here).
void ForeignHolders(const vqtest::DbWorkspace& ws) {
    ws.Execute("UPDATE FileStoreJournal SET Holder='00000000000000fe' || SUBSTR(Holder, 17)");
}

// The locks of the journal's entries that sessions hold on the product database.
const char* const kEntryLocks =
    "SELECT count(*) FROM pg_catalog.pg_locks WHERE locktype='advisory' AND objsubid=2 AND "
    "classid=1448168012 AND database=(SELECT oid FROM pg_catalog.pg_database WHERE "
    "datname=current_database())";

// The demo's work document F-0006 as a report kept both in the database and on the file server,
// signed when 校对 passes it (zhaoliu's step): returns the report's content.
std::string PrepareSignedReport(vqtest::DbWorkspace& ws, const vqtest::FtpServer& ftp) {
    vqtest::DbWorkspace::RunScript(ws.Connect(), CString(ReadBytes(VQ_SOURCE_DIR "/schema/sqlite/demo.sql")));
    ws.Execute("UPDATE TeamWorkResult SET FileName='P-1000-01-01-02.tbl' WHERE FileID='F-0006';"
               "INSERT INTO TeamWorkResultPack (FileID) VALUES ('F-0006')");
    CStringArray ids, values;
    ids.Add("图号");
    values.Add("P-1000-01-01-02");
    const CString report = ws.TempDir() + "/report.tbl";
    EXPECT_TRUE(WriteTableFile(report, ids, values, {}, {}, {}));
    theApp.m_pConnPDM = ws.Connect();
    EXPECT_EQ(CVQSaveFileToDB().PushFileToDB(
                  "SELECT DocSaved, DocContent FROM TeamWorkResultPack WHERE FileID='F-0006'", report,
                  "DocContent", "PDM"),
              1);
    theApp.m_pConnPDM = nullptr;
    ws.WriteSetting("图纸入库配置", "设计过程电子文档存储方式", "1");
    ws.WriteSetting("设计过程管理配置", "进行独立报表文件的自动签名", "1");
    const std::string content = ReadBytes(report);
    ftp.WriteFile("Vq/Working/F-0006.tbl", content);
    return content;
}

// F-0006's content as the database holds it.
std::string StoredReport(vqtest::DbWorkspace& ws) {
    theApp.m_pConnPDM = ws.Connect();
    const CString path = CVQSaveFileToDB().PopFileFromDB(
        "SELECT DocSaved, DocContent FROM TeamWorkResultPack WHERE FileID='F-0006'", ws.TempDir() + "/stored",
        "DocContent", "PDM");
    theApp.m_pConnPDM = nullptr;
    return path.IsEmpty() ? std::string("<none>") : ReadBytes(path);
}

// Project PT-8 (mgr's) with its task PT-8-01 and that task's own task PT-8-01-01: the two tasks
// each a document row and folders on the server, one of them with a folder inside.
const char* const kDeletedTasks[] = {"PT-8-01", "PT-8-01-01"};
void PrepareTaskFolders(const vqtest::DbWorkspace& ws, const vqtest::FtpServer& ftp) {
    ws.Execute("INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, WorkState, "
               "TaskType, TaskAssigner) VALUES ('PT-8', '机座设计', '项目管理', 'mgr', '未开始', 'V', "
               "'mgr'), ('PT-8-01', '底座', '机座设计\\', 'mgr', '未开始', 'V', 'mgr'), "
               "('PT-8-01-01', '地脚', '机座设计\\底座\\', 'mgr', '未开始', 'V', 'mgr');"
               "INSERT INTO TaskDocuments (ProjectNo, DocumentType, FileName) VALUES ('PT-8-01', '总图', "
               "'a.dwg'), ('PT-8-01-01', '总图', 'b.dwg')");
    for (const char* task : kDeletedTasks) {
        ftp.WriteFile(CString("Vq/Auditing/") + task + "/校对.rtf", "{\\rtf1 an opinion}");
        ftp.WriteFile(CString("Vq/Working/") + task + "/total.dwg", "drawing bytes");
    }
    ftp.WriteFile("Vq/Working/PT-8-01-01/附件/part.dwg", "part bytes");
}

// The host's call and script of the row's road, on the data the road prepared.
std::vector<std::string> RoadCall(StoreRoad road, const std::string& script) {
    if (road == StoreRoad::Signed) {
        std::ofstream(script, std::ios::binary)
            << "dialog \"评审意见\"\nset 1001 \"同意\"\ncheck 1002 1\nclick 1\n";
        return {"DoTeamTaskAudit", "F-0006", "zhaoliu", "校对"};
    }
    const std::string task = "项目：机座设计[PT-8] .../底座 [PT-8-01]";
    std::ofstream(script, std::ios::binary)
        << "dialog \"设计项目结构管理 — WBS分解\"\ntree * \""
        << (road == StoreRoad::TaskDeletion ? task + "/地脚 [PT-8-01-01]" : task)
        << "\"\nclick \"删除任务...\"\ndialog \"数据删除确认 - 项目\"\nclick 1\n"
           "message \"删除将不可再恢复，是否真的要删除?\" IDYES\n"
           "dialog \"设计项目结构管理 — WBS分解\"\nclick 2\n";
    return {"AssignProjectTaskMain", "PT-8", "mgr", "0"};
}

// After the next run the files on the server and the rows agree on the roads of the document and
// of the deletions: the work document is on the server as the database holds it, signed exactly
// when the signature's rows committed, with nothing else beside it; a task's folders are there
// whole exactly when its rows are, and a task's own row goes only with all of the rows below it.
void ExpectOtherRoadsAgree(vqtest::DbWorkspace& ws, const vqtest::FtpServer& ftp, const StoreCommand& command,
                           const std::string& report, const std::string& out) {
    EXPECT_EQ(ws.QueryText("SELECT COUNT(*) FROM FileStoreJournal"), "0") << out;
    if (command.road == StoreRoad::Signed) {
        const std::string onServer = ftp.ReadFile("Vq/Working/F-0006.tbl");
        EXPECT_EQ(onServer, StoredReport(ws)) << out;
        EXPECT_EQ(onServer == report, !command.stored) << out;
        std::vector<std::string> names;
        for (const auto& file : std::filesystem::directory_iterator((ftp.Root() + "/Vq/Working").str()))
            if (!file.is_directory())
                names.push_back(file.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"F-0006.tbl"}) << out;
        EXPECT_NE(Working(ws), "T") << out; // the step a killed run held is given back
        return;
    }
    for (const char* task : kDeletedTasks) {
        SCOPED_TRACE(task);
        const bool rows =
            ws.QueryText(CString("SELECT COUNT(*) FROM TaskDocuments WHERE ProjectNo='") + task + "'") == "1";
        EXPECT_EQ(ftp.Exists(CString("Vq/Auditing/") + task + "/校对.rtf"), rows) << out;
        EXPECT_EQ(ftp.Exists(CString("Vq/Working/") + task + "/total.dwg"), rows) << out;
        EXPECT_EQ(ftp.Exists(CString("Vq/Auditing/") + task), rows) << out;
        EXPECT_EQ(ftp.Exists(CString("Vq/Working/") + task), rows) << out;
    }
    EXPECT_EQ(ftp.Exists("Vq/Working/PT-8-01-01/附件/part.dwg"), ftp.Exists("Vq/Working/PT-8-01-01")) << out;
    const CString taskRows =
        ws.QueryText("SELECT COUNT(*) FROM ProjectManage WHERE ProjectNo LIKE 'PT-8-01%'");
    EXPECT_TRUE(taskRows == "2" || (taskRows == "1" && command.road == StoreRoad::TaskDeletion) ||
                (taskRows == "0" && !ftp.Exists("Vq/Working/PT-8-01-01")))
        << taskRows.c_str() << out;
}

// After the next run the files on the server and the rows agree: the road's file is its new
// content exactly when its rows were committed, the earlier one's otherwise, no staged, kept or
// partial file is left, and nothing stays journaled.
void ExpectFilesAndRowsAgree(const vqtest::DbWorkspace& ws, const vqtest::FtpServer& ftp,
                             const StoreCommand& command, const std::string& earlier,
                             const std::string& uploaded, const std::string& out) {
    const std::string kept = ftp.ReadFile(CString("Vq/Auditing/PT-9/") + StoredFileOf(command.road));
    EXPECT_EQ(StrayFiles(ftp), std::vector<std::string>{}) << out;
    EXPECT_EQ(ws.QueryText("SELECT COUNT(*) FROM FileStoreJournal"), "0") << out;
    EXPECT_EQ(ws.QueryText("SELECT Working FROM TaskAuditManage WHERE ProjectNo='PT-9'"), "F") << out;
    if (command.road == StoreRoad::Redline) {
        EXPECT_EQ(ws.QueryText("SELECT RedlineFiles FROM TaskAuditManage WHERE ProjectNo='PT-9'"),
                  command.stored ? "校对_总图.dwg" : "")
            << out;
        if (command.stored || !command.olderCopyGone) {
            EXPECT_EQ(kept, command.stored          ? uploaded
                            : command.folderMissing ? std::string()
                                                    : earlier)
                << out;
        }
        return;
    }
    EXPECT_EQ(ws.QueryText("SELECT AuditResult FROM TaskAuditManage WHERE ProjectNo='PT-9'"),
              command.stored ? "不通过" : "")
        << out;
    EXPECT_EQ(kept == earlier, !command.stored) << out;
    EXPECT_FALSE(kept.empty()) << out;
}

// Starts the store of PT-9's review on the row's road (the redline upload in the host headless, or
// in the outside program that works the review window on the display set, catching signals as the
// host does; the decision that fails the step with a new opinion), ends it with the signal while
// the server holds the command, and checks what the end leaves: the program ends by the signal
// without a result, the step is given back, nothing is recorded, and nothing of the upload is on
// the server (the older copy stays whole unless the server itself replaced or removed it as it
// carried the command out); a rename stopped without its answer, and SIGKILL, are put right by
// the next run. After the next run, the files and the rows agree.
void EndTheStoreAtItsCommand(vqtest::DbWorkspace& ws, const StoreCommand& command, int signo, bool inWindow) {
    SCOPED_TRACE(std::string(command.held) + (command.heldBefore ? " (held before)" : "") +
                 (command.road == StoreRoad::Opinion ? ", the opinion" : "") + ", " + ::strsignal(signo) +
                 (inWindow ? ", in a window" : ""));
    vqtest::FtpServer ftp(command.fault);
    ASSERT_TRUE(ftp.IsRunning());
    ForgetRedlineReview(ws);
    std::string earlier = PrepareRedlineReview(ws, ftp);
    const bool otherRoad = command.road != StoreRoad::Redline && command.road != StoreRoad::Opinion;
    if (command.road == StoreRoad::Signed)
        earlier = PrepareSignedReport(ws, ftp);
    else if (otherRoad)
        PrepareTaskFolders(ws, ftp);
    if (command.folderMissing)
        std::filesystem::remove_all((ftp.Root() + "/Vq/Auditing/PT-9").str());
    const std::string uploaded = "the new redline\n";
    const std::string redline = (ws.Root() + "/redline.dwg").str();
    std::ofstream(redline, std::ios::binary) << uploaded;
    const std::string script = (ws.Root() + "/review.txt").str();
    if (command.road == StoreRoad::Opinion) {
        earlier = "{\\rtf1 the opinion of an earlier round}";
        ftp.WriteFile("Vq/Auditing/PT-9/校对.rtf", earlier);
        std::ofstream(script, std::ios::binary)
            << "dialog ~\"评审意见\"\nset 1005 \"新的意见\"\ncheck 1007 1\n"
               "click 1\n";
    } else {
        std::ofstream(script, std::ios::binary) << "dialog ~\"评审意见\"\nselect 1001 0\nclick 1011\n"
                                                   "dialog ~\"输入文件名\"\nset 1182 \""
                                                << redline << "\"\nclick 1\n";
    }
    if (command.heldBefore)
        ftp.HoldCommand(command.held);
    else
        ftp.HoldAnswer(command.held);
    const std::string output = ws.Root().str() + "/host.out";
    const std::vector<std::string> call =
        otherRoad ? RoadCall(command.road, script)
                  : std::vector<std::string>{"DoProjectTaskAudit", "PT-9", "u1", "校对"};
    std::vector<std::string> args = inWindow
                                        ? std::vector<std::string>{"--catch-signals", "--redline", redline}
                                        : std::vector<std::string>{"--headless", "--script", script};
    args.insert(args.end(), call.begin(), call.end());
    const int pid =
        inWindow ? vqtest::StartProgram(kOutsideCaller, args, output) : vqtest::StartHost(args, output);
    ASSERT_GT(pid, 0);
    const bool held = ftp.WaitUntilHeld(pid);
    if (held && command.otherClientMeanwhile && vqtest::DbWorkspace::OnPostgreSQL()) {
        // Seen from another machine, a run whose session is open may still run: nothing of its is
        // touched. The run is stopped meanwhile: on a busy machine the other client's run can
        // outlast the run's own wait for the server's answer, and the run would go on by itself.
        ::kill(pid, SIGSTOP);
        ForeignHolders(ws);
        OpenTheReviewAgain(ws);
        EXPECT_EQ(ws.QueryText("SELECT COUNT(*) FROM FileStoreJournal WHERE Step='staging'"), "1");
        EXPECT_EQ(ws.QueryText("SELECT Working FROM TaskAuditManage WHERE ProjectNo='PT-9'"), "T");
    }
    if (held) {
        ::kill(pid, signo);
        ::kill(pid, SIGCONT); // the signal first, then the run goes on if it was stopped
    }
    const auto signalled = std::chrono::steady_clock::now();
    const vqtest::HostRun run = WaitForEnd(pid, output);
    // The end waits for nothing the server holds: 2 seconds, with room for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(5)) << run.out;
    ftp.Release();
    ASSERT_TRUE(held) << run.out;
    // What the server held it carries out now, after the client ended.
    EXPECT_TRUE(ftp.WaitUntilCarriedOut()) << run.out;
    EXPECT_EQ(run.signal, signo) << run.out;
    EXPECT_EQ(run.out.find("result:"), std::string::npos) << run.out;
    if (signo != SIGKILL) {
        EXPECT_EQ(ws.QueryText("SELECT Working FROM TaskAuditManage WHERE ProjectNo='PT-9'"), "F") << run.out;
    }
    if (!command.untilNextRun && signo != SIGKILL) {
        EXPECT_EQ(ws.QueryText("SELECT RedlineFiles FROM TaskAuditManage WHERE ProjectNo='PT-9'"), "");
        EXPECT_EQ(OtherRedlineFiles(ftp), std::vector<std::string>{}) << run.out;
        const std::string kept = ftp.ReadFile("Vq/Auditing/PT-9/校对_总图.dwg");
        EXPECT_NE(kept, uploaded) << run.out;
        if (!command.olderCopyGone) {
            EXPECT_EQ(kept, command.folderMissing ? std::string() : earlier) << run.out;
        }
    }
    // On a server a client of another machine puts a killed run right as well, once its session ended.
    if (signo == SIGKILL && vqtest::DbWorkspace::OnPostgreSQL()) {
        ForeignHolders(ws);
        EXPECT_TRUE(Eventually([&] { return ws.QueryText(kEntryLocks) == "0"; })) << run.out;
    }
    OpenTheReviewAgain(ws);
    if (otherRoad)
        ExpectOtherRoadsAgree(ws, ftp, command, earlier, run.out);
    else
        ExpectFilesAndRowsAgree(ws, ftp, command, earlier, uploaded, run.out);
}

// A headless host ended by SIGTERM, SIGHUP, SIGINT or SIGKILL while the server holds one command
// of a store (a test per signal and command, so that each runs the host once, and once more after
// it, in a process ctest may start apart from the others). The host ends on SIGHUP and SIGINT as on
// SIGTERM: those two run the commands of every road but the opinion's.
std::vector<std::size_t> StoreCommandsOf(bool redlineOnly) {
    std::vector<std::size_t> indexes;
    for (std::size_t index = 0; index < std::size(kStoreCommands); ++index)
        if (!redlineOnly || kStoreCommands[index].road != StoreRoad::Opinion)
            indexes.push_back(index);
    return indexes;
}

std::string StoreCommandName(const ::testing::TestParamInfo<std::size_t>& info) {
    return "Command" + std::to_string(info.param);
}

void EndTheHeadlessStoreAtItsCommand(std::size_t command, int signo) {
    vqtest::DbWorkspace ws(0);
    EndTheStoreAtItsCommand(ws, kStoreCommands[command], signo, false);
}

class HeadlessStoreEnding : public ::testing::TestWithParam<std::size_t> {};
class HeadlessRedlineStoreEnding : public ::testing::TestWithParam<std::size_t> {};

TEST_P(HeadlessStoreEnding, SigtermAtAnyCommandOfAHeadlessStoreLeavesNothingOfIt) {
    EndTheHeadlessStoreAtItsCommand(GetParam(), SIGTERM);
}

TEST_P(HeadlessRedlineStoreEnding, SighupAtAnyCommandOfAHeadlessStoreLeavesNothingOfIt) {
    EndTheHeadlessStoreAtItsCommand(GetParam(), SIGHUP);
}

TEST_P(HeadlessRedlineStoreEnding, SigintAtAnyCommandOfAHeadlessStoreLeavesNothingOfIt) {
    EndTheHeadlessStoreAtItsCommand(GetParam(), SIGINT);
}

TEST_P(HeadlessStoreEnding, SigkillAtAnyCommandOfAHeadlessStoreIsPutRightByTheNextRun) {
    EndTheHeadlessStoreAtItsCommand(GetParam(), SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(WindowCall, HeadlessStoreEnding, ::testing::ValuesIn(StoreCommandsOf(false)),
                         StoreCommandName);
INSTANTIATE_TEST_SUITE_P(WindowCall, HeadlessRedlineStoreEnding, ::testing::ValuesIn(StoreCommandsOf(true)),
                         StoreCommandName);

// --- However the process ends, with the review painted ---------------------------------------------

const std::string kQtProgram = VQ_BINARY_DIR "/tests/vqqtprogram";

enum class Ending {
    ProgramExits, // the program calls exit(0) from its event loop
    DisplayKilled,
    DisplayEnds, // the X server ends in order (SIGTERM)
};

const char* Describe(Ending ending) {
    switch (ending) {
    case Ending::ProgramExits:
        return "the program calls exit(0)";
    case Ending::DisplayKilled:
        return "the X server is killed";
    case Ending::DisplayEnds:
        return "the X server ends";
    }
    return "";
}

const std::vector<std::string> kModelessReview = {"DoMultiTeamTaskAuditWithMarkup", "F-0006", "zhaoliu",
                                                  "校对", "0"};
const std::vector<std::string> kModalReview = {"DoTeamTaskAuditWithMarkup", "F-0006", "zhaoliu", "校对", "0"};

// Whether a sanitizer reported anything in a program's output.
bool SanitizerReported(const std::string& out) {
    return out.find("Sanitizer") != std::string::npos || out.find("runtime error:") != std::string::npos;
}

// The demo workspace; each run starts a display of its own, which it may end.
class WindowCallEnding : public ::testing::Test {
protected:
    void SetUp() override { LoadDemo(ws); }

    // Starts the program on a display of its own with the review of F-0006 open, and returns
    // once the review holds its step and has been painted (its picture saved); -1 when it did
    // not get there.
    int StartWithReviewPainted(const VirtualDisplay& display, const std::string& program,
                               const std::vector<std::string>& args) {
        ws.Execute("UPDATE TeamWorkAudit SET Working='F' WHERE FileID='F-0006' AND AuditTask='校对'");
        const std::string pictures = ws.Root().str() + "/pictures-" + std::to_string(++m_runs);
        OnDisplay(env, display);
        env.Set("VQ_SCREENSHOT_DIR", pictures.c_str());
        const int pid = vqtest::StartProgram(program, args, Output());
        if (pid < 0)
            return -1;
        auto painted = [&pictures] {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(pictures, error))
                if (entry.path().filename().string().find("[F-0006]") != std::string::npos)
                    return true;
            return false;
        };
        vqtest::HostRun early;
        bool ended = false;
        if (!Eventually([&] {
                ended = vqtest::FinishHost(pid, Output(), early, false);
                return ended || (Working(ws) == "T" && painted());
            }) ||
            ended) {
            ADD_FAILURE() << "the review did not open:\n"
                          << (ended ? early.out : ReadBytes(CString(Output())));
            if (!ended) {
                ::kill(pid, SIGKILL);
                vqtest::FinishHost(pid, Output(), early);
            }
            return -1;
        }
        return pid;
    }

    // Waits at most `limit` for a started program to end (killing it after that).
    vqtest::HostRun EndsWithin(int pid, std::chrono::milliseconds limit) {
        vqtest::HostRun run;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!vqtest::FinishHost(pid, Output(), run, false)) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                vqtest::FinishHost(pid, Output(), run);
                ADD_FAILURE() << "still running after " << limit.count() << " ms:\n" << run.out;
                return run;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return run;
    }

    // The program shows the review, painted, and ends as `ending` says: it ends (a program that
    // waited for its display would never end: half a minute tells the two apart on a busy machine),
    // without a crash or a sanitizer's report, and the review's step has been given back.
    void ExpectStepGivenBack(const std::string& program, const std::vector<std::string>& args,
                             Ending ending) {
        SCOPED_TRACE(program + " " + args[0] + ": " + Describe(ending));
        VirtualDisplay display(VirtualDisplay::LastClient::Stays);
        ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start (scripts/setup installs it)";
        const int pid = StartWithReviewPainted(display, program, args);
        ASSERT_GT(pid, 0);
        if (ending == Ending::ProgramExits)
            ::kill(pid, SIGUSR1);
        else
            display.Signal(ending == Ending::DisplayKilled ? SIGKILL : SIGTERM);
        const vqtest::HostRun run = EndsWithin(pid, kEndingPatience);
        EXPECT_EQ(run.signal, 0) << run.out;
        EXPECT_FALSE(SanitizerReported(run.out)) << run.out;
        EXPECT_EQ(Working(ws), "F") << run.out;
    }

    std::string Output() const { return ws.Root().str() + "/run.out"; }

    vqtest::DbWorkspace ws{0};
    Environment env;
    int m_runs = 0;
};

// Our host, a single call of either review: its display killed or ended.
TEST_F(WindowCallEnding, TheHostGivesTheStepBackWhenItsDisplayGoes) {
    for (const auto* review : {&kModelessReview, &kModalReview})
        for (Ending ending : {Ending::DisplayKilled, Ending::DisplayEnds})
            ExpectStepGivenBack(kHost, *review, ending);
}

// A program of someone else's without Qt of its own: the modal review in its call, the modeless
// one while it waits for its windows.
TEST_F(WindowCallEnding, AProgramWithoutQtGivesTheStepBackWhenItsDisplayGoes) {
    std::vector<std::string> waiting = kModelessReview;
    waiting.insert(waiting.begin(), "--wait");
    const std::vector<std::string>& modeless = waiting;
    for (const auto* review : {&modeless, &kModalReview})
        for (Ending ending : {Ending::DisplayKilled, Ending::DisplayEnds})
            ExpectStepGivenBack(kOutsideCaller, *review, ending);
}

// A Qt program of someone else's, running its own event loop with either review open: it calls
// exit(0), or its display is killed or ended (a test per review).
TEST_F(WindowCallEnding, AQtProgramGivesTheModelessReviewsStepBackHoweverItEnds) {
    for (Ending ending : {Ending::ProgramExits, Ending::DisplayKilled, Ending::DisplayEnds})
        ExpectStepGivenBack(kQtProgram, kModelessReview, ending);
}

TEST_F(WindowCallEnding, AQtProgramGivesTheModalReviewsStepBackHoweverItEnds) {
    for (Ending ending : {Ending::ProgramExits, Ending::DisplayKilled, Ending::DisplayEnds})
        ExpectStepGivenBack(kQtProgram, kModalReview, ending);
}

// A Qt program of someone else's quits its application with the modeless review open: the review
// closes, giving its step back, and the program's own loop ends, every time (8 times a run, in two
// tests of four, each on a display of its own).
class WindowCallQuitting : public WindowCallEnding {
protected:
    void QuitsEndEveryTime(int runs);
};

TEST_F(WindowCallQuitting, AQtProgramThatQuitsEnds) {
    QuitsEndEveryTime(4);
}

TEST_F(WindowCallQuitting, AQtProgramThatQuitsEndsAgain) {
    QuitsEndEveryTime(4);
}

void WindowCallQuitting::QuitsEndEveryTime(int runs) {
    VirtualDisplay display(VirtualDisplay::LastClient::Stays);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start (scripts/setup installs it)";
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const int pid = StartWithReviewPainted(display, kQtProgram, kModelessReview);
        ASSERT_GT(pid, 0);
        ::kill(pid, SIGUSR2);
        const vqtest::HostRun ended = EndsWithin(pid, kEndingPatience);
        EXPECT_EQ(ended.status, 0) << ended.out;
        EXPECT_NE(ended.out.find("event loop ended: 0"), std::string::npos) << ended.out;
        EXPECT_FALSE(SanitizerReported(ended.out)) << ended.out;
        EXPECT_EQ(Working(ws), "F") << ended.out;
        if (HasFailure())
            break;
    }
}

// The host with either review open on a display that has frozen (its X server stopped) ends on
// SIGTERM within 2 s, by the signal, with the step given back: nothing waits for the display.
TEST_F(WindowCallEnding, TheHostEndsOnASignalWhenItsDisplayIsFrozen) {
    for (const auto* review : {&kModelessReview, &kModalReview}) {
        SCOPED_TRACE((*review)[0]);
        VirtualDisplay display(VirtualDisplay::LastClient::Stays);
        ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start (scripts/setup installs it)";
        const int pid = StartWithReviewPainted(display, kHost, *review);
        ASSERT_GT(pid, 0);
        display.Signal(SIGSTOP);
        ::kill(pid, SIGTERM);
        // 2 seconds, with room for a busy machine (the end guard itself ends it at 2).
        const vqtest::HostRun run = EndsWithin(pid, std::chrono::seconds(5));
        EXPECT_EQ(run.signal, SIGTERM) << run.out;
        EXPECT_FALSE(SanitizerReported(run.out)) << run.out;
        EXPECT_EQ(Working(ws), "F") << run.out;
    }
}

// A program on a display that answers, with either review open, its windows' thread resting 1.2 s
// in a wait that is not the display's (a database lock, a server's answer, a machine too busy to run
// it) as an end signal comes: the guard leaves the display connection whole, the loop takes the
// signal once the wait is over, and the program ends by the signal with the step given back, never
// with "The X11 connection broke".
TEST_F(WindowCallEnding, ASignalWhileTheLoopWaitsForSomethingElseLeavesTheDisplayWhole) {
    const std::string rest = ws.Root().str() + "/rest";
    for (const auto* review : {&kModelessReview, &kModalReview}) {
        SCOPED_TRACE((*review)[0]);
        VirtualDisplay display(VirtualDisplay::LastClient::Stays);
        ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start (scripts/setup installs it)";
        std::vector<std::string> args = {"--catch-signals", "--rest", rest, "--wait"};
        args.insert(args.end(), review->begin(), review->end());
        const int pid = StartWithReviewPainted(display, kOutsideCaller, args);
        ASSERT_GT(pid, 0);
        std::ofstream{rest};
        EXPECT_TRUE(Eventually([&] { return !std::filesystem::exists(rest); }));
        ::kill(pid, SIGTERM);
        const vqtest::HostRun run = EndsWithin(pid, kEndingPatience);
        EXPECT_EQ(run.signal, SIGTERM) << run.out;
        EXPECT_EQ(run.out.find("X11 connection"), std::string::npos) << run.out;
        EXPECT_FALSE(SanitizerReported(run.out)) << run.out;
        EXPECT_EQ(Working(ws), "F") << run.out;
    }
}

// The X server killed, or ended, while the redline file of a project task's review goes up over a
// slow link (a program of someone else's whose review window is worked as a person does): the
// upload stops and takes its partial file back from the server, which keeps its earlier redline
// file whole; nothing is recorded, and the step is given back as the program ends.
TEST_F(WindowCallEnding, AnUploadEndedByTheLossOfTheDisplayLeavesNoPartOnTheServer) {
    vqtest::FtpServer slow(vqtest::FtpFault::SlowDataConnection);
    ASSERT_TRUE(slow.IsRunning());
    const std::string earlier = PrepareRedlineReview(ws, slow);
    // Two minutes over the slow link: the upload is under way long before it could end.
    const std::string redline = (ws.Root() + "/redline.dwg").str();
    std::ofstream(redline, std::ios::binary) << std::string(2000000, 'r');
    const auto step = [this] {
        return ws.QueryText("SELECT Working FROM TaskAuditManage WHERE ProjectNo='PT-9'");
    };
    for (Ending ending : {Ending::DisplayKilled, Ending::DisplayEnds}) {
        SCOPED_TRACE(Describe(ending));
        VirtualDisplay display(VirtualDisplay::LastClient::Stays);
        ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start (scripts/setup installs it)";
        OnDisplay(env, display);
        const int pid = vqtest::StartProgram(
            kOutsideCaller, {"--redline", redline, "DoProjectTaskAudit", "PT-9", "u1", "校对"}, Output());
        ASSERT_GT(pid, 0);
        vqtest::HostRun early;
        bool ended = false;
        ASSERT_TRUE(Eventually([&] {
            ended = vqtest::FinishHost(pid, Output(), early, false);
            return ended || RedlineUploading(slow);
        }));
        ASSERT_FALSE(ended) << early.out;
        EXPECT_EQ(step(), "T");
        display.Signal(ending == Ending::DisplayKilled ? SIGKILL : SIGTERM);
        const vqtest::HostRun run = EndsWithin(pid, kEndingPatience);
        EXPECT_EQ(run.signal, 0) << run.out;
        EXPECT_FALSE(SanitizerReported(run.out)) << run.out;
        EXPECT_EQ(OtherRedlineFiles(slow), std::vector<std::string>{}) << run.out;
        EXPECT_EQ(slow.ReadFile("Vq/Auditing/PT-9/校对_总图.dwg"), earlier);
        EXPECT_EQ(ws.QueryText("SELECT RedlineFiles FROM TaskAuditManage WHERE ProjectNo='PT-9'"), "");
        EXPECT_EQ(step(), "F") << run.out;
    }
}

// The redline file of a project task's review going up over a slow link in a window, in a program
// that catches the signals that end it as our host does, sent SIGPIPE by another program again and
// again (a write to a closed pipe of its own raises no other): the upload completes, the program
// keeps running with its review window shown and its display connection whole. Then SIGPIPE and
// SIGTERM during a second upload: the store stops and takes back what it sent, which waits for the
// server and not for the display, and the program ends by SIGTERM with the step given back, its
// display connection still whole to the end.
TEST_F(WindowCallOnDisplay, SigpipeFromOutsideDuringAnUploadInAWindowLeavesItRunning) {
    vqtest::FtpServer slow(vqtest::FtpFault::SlowDataConnection);
    ASSERT_TRUE(slow.IsRunning());
    PrepareRedlineReview(ws, slow);
    // Six seconds over the slow link.
    const std::string content(6 * vqtest::kSlowBytesPerSecond, 'r');
    const std::string redline = (ws.Root() + "/redline.dwg").str();
    std::ofstream(redline, std::ios::binary) << content;
    const std::string output = ws.Root().str() + "/run.out";
    const auto start = [&] {
        return vqtest::StartProgram(
            kOutsideCaller,
            {"--catch-signals", "--redline", redline, "DoProjectTaskAudit", "PT-9", "u1", "校对"}, output);
    };
    const auto uploading = [&](int pid, vqtest::HostRun& early) {
        bool ended = false;
        const bool under = Eventually([&] {
            ended = vqtest::FinishHost(pid, output, early, false);
            return ended || RedlineUploading(slow);
        });
        return under && !ended;
    };
    const auto kept = [&] { return slow.ReadFile("Vq/Auditing/PT-9/校对_总图.dwg"); };
    {
        const int pid = start();
        ASSERT_GT(pid, 0);
        vqtest::HostRun run;
        ASSERT_TRUE(uploading(pid, run)) << run.out;
        int sent = 0;
        bool ended = false;
        EXPECT_TRUE(Eventually([&] {
            ::kill(pid, SIGPIPE);
            ++sent;
            ended = vqtest::FinishHost(pid, output, run, false);
            return ended || kept() == content;
        })) << sent
            << " sent";
        EXPECT_FALSE(ended) << sent << " sent:\n" << run.out;
        if (!ended) {
            // The upload's last byte reaches the server before the program has closed its transfer
            // window and shown the review window again.
            EXPECT_TRUE(Eventually([] { return WindowNamed("评审意见") != 0; })) << sent << " sent";
            ::kill(pid, SIGTERM);
            run = WaitForEnd(pid, output);
            EXPECT_EQ(run.signal, SIGTERM) << run.out;
        }
        EXPECT_GT(sent, 10);
        EXPECT_EQ(run.out.find("X11 connection"), std::string::npos) << run.out;
        EXPECT_FALSE(SanitizerReported(run.out)) << run.out;
        EXPECT_EQ(ws.QueryText("SELECT Working FROM TaskAuditManage WHERE ProjectNo='PT-9'"), "F") << run.out;
    }
    {
        const std::string before = kept();
        const int pid = start();
        ASSERT_GT(pid, 0);
        vqtest::HostRun run;
        ASSERT_TRUE(uploading(pid, run)) << run.out;
        ::kill(pid, SIGPIPE);
        ::kill(pid, SIGTERM);
        run = WaitForEnd(pid, output);
        EXPECT_EQ(run.signal, SIGTERM) << run.out;
        EXPECT_EQ(run.out.find("X11 connection"), std::string::npos) << run.out;
        EXPECT_EQ(OtherRedlineFiles(slow), std::vector<std::string>{}) << run.out;
        EXPECT_EQ(kept(), before);
        EXPECT_EQ(ws.QueryText("SELECT Working FROM TaskAuditManage WHERE ProjectNo='PT-9'"), "F") << run.out;
    }
}

// The host fetching a 2 MB released drawing over a slow link for the change-label management ends
// on SIGTERM within two seconds, as it would have without the fetch, and no part of the copy stays
// in the working folder.
TEST_F(WindowCallOnDisplay, ASignalDuringASlowFetchEndsTheHostWithoutAPartialCopy) {
    vqtest::FtpServer slow(vqtest::FtpFault::SlowDataConnection);
    ASSERT_TRUE(slow.IsRunning());
    for (const char* rev : {"A", "B"})
        slow.WriteFile("Vq/Proven/P-1000/P-1000-01-02/" + CString(rev) + "/P-1000-01-02.dwg",
                       std::string(2 << 20, 'd'));
    vqtest::ConfigRow config;
    config.domainName = slow.Url();
    ws.SetConfig(config);
    // The copy is fetched into the dialog's folder inside the working folder.
    const auto partialCopy = [&] {
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(ws.WorkDir().str(), error)) {
            if (entry.path().filename().string().rfind(".vqnew.", 0) == 0 && entry.file_size(error) > 0)
                return true;
        }
        return false;
    };
    const std::string output = ws.Root().str() + "/host.out";
    const int pid = vqtest::StartHost({"PartChangeLableMaintain", "P-1000-01-02", "0", "zhangsan"}, output);
    ASSERT_GT(pid, 0);
    vqtest::HostRun early;
    bool ended = false;
    ASSERT_TRUE(Eventually([&] {
        ended = vqtest::FinishHost(pid, output, early, false);
        return ended || partialCopy();
    }));
    ASSERT_FALSE(ended) << early.out;
    ::kill(pid, SIGTERM);
    const auto signalled = std::chrono::steady_clock::now();
    const vqtest::HostRun run = WaitForEnd(pid, output);
    // Well before the rest of the fetch, which takes two minutes over this link; an idle machine
    // ends within two seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(20)) << run.out;
    EXPECT_EQ(run.signal, SIGTERM) << run.out;
    EXPECT_FALSE(partialCopy()) << run.out;
    EXPECT_EQ(run.out.find("result:"), std::string::npos) << run.out;
}

// The redline file of a project task's review going up over a slow link, under a window manager:
// its window stands above the review window it serves, which takes no input meanwhile and says so
// in its caption. Closing the review window asks once, saying what each answer does: 否 stops the
// transfer and closes without keeping the passed document types, the server keeps its earlier
// redline file whole (and no part of the new one), nothing is recorded, and the review window then
// closes through its cancel road without asking again.
TEST_F(WindowCallOnDisplay, ARedlineUploadsWindowStandsAboveTheReviewAndClosingItAsksFirst) {
    WindowManager manager;
    ASSERT_TRUE(manager.Managing()) << "openbox did not start (scripts/setup installs it): "
                                    << manager.Said();
    WorkTheWidgets driver;
    vqtest::FtpServer slow(vqtest::FtpFault::SlowDataConnection);
    ASSERT_TRUE(slow.IsRunning());
    const std::string earlier = PrepareRedlineReview(ws, slow);
    // Two minutes over the slow link: the window is there long before the upload could end, also
    // on a busy machine.
    const std::string redline = (ws.Root() + "/redline.dwg").str();
    std::ofstream(redline, std::ios::binary) << std::string(2000000, 'r');
    using Entry = int (*)(CString, CString, CString);
    auto entry = reinterpret_cast<Entry>(Symbol("DoProjectTaskAudit"));
    ASSERT_TRUE(entry) << dlerror();

    const CString review = "评审意见";
    CString reviewCaption;
    CString busyCaption;
    std::vector<std::string> stacked;
    CString askedOver;
    const auto transferStacked = [&stacked] {
        stacked = StackedCaptions();
        return std::any_of(stacked.begin(), stacked.end(),
                           [](const std::string& c) { return c.rfind("正在上传文件", 0) == 0; });
    };
    // The review is worked once the window manager has made it active: no late raise of it follows
    // the windows that open above it.
    vq::qtinput::WhenReady(
        [&] {
            CDialog* shown = ShownDialogStartingWith(review);
            return shown && vq::qtinput::IsActive(*shown);
        },
        [&] {
            vq::qtinput::WhenReady(
                [] { return ShownDialogStartingWith("输入文件名") != nullptr; },
                [&] {
                    vq::qtinput::WhenReady(
                        [&] { return ShownDialogStartingWith("正在上传文件") && transferStacked(); },
                        [&] {
                            vq::qtinput::WhenReady([] { return !vq::qtinput::MessageBoxText().IsEmpty(); },
                                                   [&] {
                                                       // One question, with what each answer does: 否 stops
                                                       // the transfer and closes without keeping the passed
                                                       // types.
                                                       EXPECT_EQ(vq::qtinput::MessageBoxText().Find(
                                                                     CFtpTransferWindow::kStopQuestion),
                                                                 0);
                                                       askedOver = vq::qtinput::MessageBoxOwnerCaption();
                                                       EXPECT_TRUE(vq::qtinput::AnswerMessageBox("否(N)"));
                                                   });
                            // Meanwhile the review says why it takes no input.
                            busyCaption = ShownDialogStartingWith(review)->GetWindowTextValue();
                            EXPECT_EQ(busyCaption,
                                      CFtpTransferWindow::BusyCaption(reviewCaption, "正在上传文件"));
                            // The window manager's close, as its close box or Alt+F4 asks.
                            CommandOutput("LC_ALL=C.UTF-8 wmctrl -F -c '" + busyCaption.str() + "'");
                        });
                    CDialog* input = ShownDialogStartingWith("输入文件名");
                    EXPECT_TRUE(vq::qtinput::Type(*input->GetDlgItem(1182), CString(redline)));
                    EXPECT_TRUE(vq::qtinput::Click(*input->GetDlgItem(IDOK)));
                });
            CDialog* dialog = ShownDialogStartingWith(review);
            reviewCaption = dialog->GetWindowTextValue();
            EXPECT_TRUE(vq::qtinput::ClickItem(*dialog->GetDlgItem(1001), 0));
            EXPECT_TRUE(vq::qtinput::Click(*dialog->GetDlgItem(1011)));
        });
    EXPECT_EQ(entry("PT-9", "u1", "校对"), 0);

    // Bottom to top: the transfer's window is above the review it serves.
    const auto at = [&stacked](const char* prefix) {
        return std::find_if(stacked.begin(), stacked.end(),
                            [prefix](const std::string& c) { return c.rfind(prefix, 0) == 0; }) -
               stacked.begin();
    };
    ASSERT_LT(at("评审意见"), static_cast<long>(stacked.size())) << ::testing::PrintToString(stacked);
    EXPECT_GT(at("正在上传文件"), at("评审意见")) << ::testing::PrintToString(stacked);
    EXPECT_EQ(askedOver, busyCaption);
    EXPECT_EQ(slow.ReadFile("Vq/Auditing/PT-9/校对_总图.dwg"), earlier);
    for (const auto& file : std::filesystem::directory_iterator((slow.Root() + "/Vq/Auditing/PT-9").str()))
        EXPECT_EQ(file.path().filename().string(), "校对_总图.dwg");
    EXPECT_EQ(ws.QueryText("SELECT RedlineFiles FROM TaskAuditManage WHERE ProjectNo='PT-9'"), "");
    EXPECT_EQ(ws.QueryText("SELECT Working FROM TaskAuditManage WHERE ProjectNo='PT-9'"), "F");
}

// The review window's redline upload, ended by a signal while the server holds its answer to any
// command of its store: the window's wait stops, the store takes back what it sent before the
// windows close, and the program ends by the signal with the step given back. The commands are
// taken in two tests, each a process of its own, so that neither runs long on a busy machine.
void EndTheRedlineStoreInAWindow(vqtest::DbWorkspace& ws, std::size_t from, std::size_t to) {
    std::size_t at = 0;
    for (const StoreCommand& command : kStoreCommands)
        if (command.road == StoreRoad::Redline && at++ >= from && at <= to)
            EndTheStoreAtItsCommand(ws, command, SIGTERM, true);
}

TEST_F(WindowCallOnDisplay, AnEndingSignalAtAnEarlyCommandOfAStoreInAWindowLeavesNothingOfIt) {
    EndTheRedlineStoreInAWindow(ws, 0, 5);
}

TEST_F(WindowCallOnDisplay, AnEndingSignalAtALateCommandOfAStoreInAWindowLeavesNothingOfIt) {
    EndTheRedlineStoreInAWindow(ws, 5, std::size(kStoreCommands));
    EndTheStoreAtItsCommand(ws, kStoreCommands[3], SIGHUP, true);
}

namespace {

// A window manager the windows are tried under: its name, how it is started, whether it names
// itself on the root window, and the files of settings it is started with (name and text), written
// into a folder of the test's own for which "{folder}" stands in the command and the texts.
struct ManagerRow {
    const char* name;
    std::vector<std::string> command;
    bool namesItself = true;
    std::vector<std::pair<std::string, std::string>> files = {};
};

std::string ManagerName(const ::testing::TestParamInfo<ManagerRow>& info) {
    return info.param.name;
}

// The window managers of the desktops the users work on. Some keep a modal dialog above every
// window of its program that is not a dialog of its own (icewm); a tiling one floats dialogs (i3);
// xfwm4 reads its settings through a session bus (a bus of its own here, as a desktop session
// gives it); twm keeps no window above another and places a window where its program asks.
// fluxbox leaves the background alone: otherwise it runs a program to set it, which, finding no tool
// to do so, opens a message window of its own in the middle of the screen, seconds later on a busy
// machine, over whatever stands there then.
const ManagerRow kManagers[] = {
    {"icewm", {"icewm"}},
    {"openbox", {"openbox", "--sm-disable"}},
    {"fluxbox",
     {"fluxbox", "-rc", "{folder}/init"},
     true,
     {{"init", "session.styleOverlay: {folder}/overlay\n"}, {"overlay", "background: unset\n"}}},
    {"i3", {"i3", "-c", "/dev/null"}},
    {"awesome", {"awesome"}},
    {"xfwm4", {"env", "NO_AT_BRIDGE=1", "dbus-run-session", "--", "xfwm4", "--compositor=off"}},
    {"metacity", {"metacity", "--sm-disable", "--no-composite"}},
    {"twm", {"twm"}, false},
};

class UnderWindowManager : public WindowCallOnDisplay, public ::testing::WithParamInterface<ManagerRow> {
protected:
    // The row's command, its files of settings written into `folder`; empty when one cannot be.
    static std::vector<std::string> ManagerCommand(const ManagerRow& row, const std::string& folder) {
        const auto inFolder = [&folder](std::string text) {
            for (std::size_t at; (at = text.find("{folder}")) != std::string::npos;)
                text.replace(at, 8, folder);
            return text;
        };
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        for (const auto& [name, text] : row.files) {
            std::ofstream file(folder + "/" + name);
            file << inFolder(text);
            file.close();
            if (!file)
                return {};
        }
        std::vector<std::string> command;
        for (const std::string& word : row.command)
            command.push_back(inFolder(word));
        return command;
    }
};

// Where a window stands in the stacking from the top down (DisplayLook::StackedTopDown; 0: on top),
// or -1.
long StackPlace(const std::vector<std::vector<unsigned long>>& stacked, unsigned long window) {
    for (std::size_t i = 0; i < stacked.size(); ++i)
        if (std::find(stacked[i].begin(), stacked[i].end(), window) != stacked[i].end())
            return static_cast<long>(i);
    return -1;
}

// What the display shows of a window that serves the dialog whose caption begins with `served`:
// whether it stands above that dialog, and whether the pointer, moved to the middle of `control` as
// a person moves it, is over it rather than over another window. `seen` says what was found.
bool AboveAndUnderThePointer(const CRect& control, const std::string& caption, const std::string& served,
                             std::string& seen) {
    const DisplayLook look;
    const unsigned long window = look.ShownWindowNamed(caption), dialog = look.ShownWindowNamed(served);
    const CPoint middle = control.CenterPoint();
    const unsigned long pointed = look.PointerMovedInto(window, middle.x, middle.y);
    const auto stacked = look.StackedTopDown();
    const long place = StackPlace(stacked, window), dialogPlace = StackPlace(stacked, dialog);
    seen = caption + " at " + std::to_string(place) + ", " + served + " at " + std::to_string(dialogPlace) +
           ", the pointer over the window at " + std::to_string(StackPlace(stacked, pointed));
    return window && dialog && place >= 0 && place < dialogPlace && StackPlace(stacked, pointed) == place;
}

// Clicks the middle of a control of a window shown on the display with the pointer, as a person
// does (the X server's own input, through the window manager's frames and stacking); false when no
// window of that caption is shown there.
bool ClickOnTheDisplay(const CRect& at, const std::string& caption, std::string& seen) {
    const unsigned long window = WindowNamed(caption);
    if (at.IsRectEmpty() || !window) {
        // What the display has of it, for the failure's message.
        seen = "control at " + std::to_string(at.left) + "," + std::to_string(at.top) +
               "; windows named so: " +
               CommandOutput("LC_ALL=C.UTF-8 xdotool search --name '^" + caption +
                             "' 2>/dev/null | xargs -r -n1 xwininfo -stats -id 2>/dev/null | grep -E 'Window "
                             "id|Map State'");
        return false;
    }
    CommandOutput("xdotool mousemove --window " + std::to_string(window) + " " +
                  std::to_string(at.CenterPoint().x) + " " + std::to_string(at.CenterPoint().y) + " click 1");
    seen = "clicked in " + std::to_string(window);
    return true;
}

// Where a control is shown now, in its window.
std::function<CRect()> Where(CWnd& control) {
    return [&control] { return vq::qtinput::ShownRect(control); };
}

// Lets the windows take their input until `done` holds, at most `patience`.
bool WhilePumping(const std::function<bool()>& done, std::chrono::milliseconds patience) {
    return Eventually(
        [&] {
            vq::ActiveDialogView().ProcessPendingEvents();
            return done();
        },
        patience);
}

// Until the window of `caption` that serves the dialog `served` stands above it with the pointer over
// the middle of `control` (where it is shown now), and then clicks the control until `done` holds, at most
// half a minute each: a click that a window manager took to place, raise or focus a window that has just
// appeared is made again. What was last seen of the window goes into `seen`.
bool ClickUntil(const std::function<CRect()>& control, const std::string& caption, const std::string& served,
                const std::function<bool()>& done, std::string& seen) {
    if (!WhilePumping([&] { return AboveAndUnderThePointer(control(), caption, served, seen); },
                      std::chrono::seconds(30))) {
        seen += "; the manager stacks, from the bottom: " + ::testing::PrintToString(StackedCaptions());
        return false;
    }
    return WhilePumping(
        [&] {
            return ClickOnTheDisplay(control(), caption, seen) && WhilePumping(done, std::chrono::seconds(2));
        },
        std::chrono::seconds(30));
}

} // namespace

// Under every window manager, each window that serves a dialog while the dialog's command runs
// stands above that dialog, and a click of the mouse where its button is reaches it: the window of a
// transfer (owned by the dialog it serves, which takes no input meanwhile), a progress window that
// no window owns, a message box, a progress window the dialog owns (without a title bar or a button:
// the pointer is over it) and a dialog it opens (a picker).
TEST_P(UnderWindowManager, ProgressWindowsStandAboveTheirDialogWithinReachOfTheMouse) {
    const std::vector<std::string> command = ManagerCommand(GetParam(), ws.Root().str() + "/manager");
    ASSERT_FALSE(command.empty()) << "cannot write the settings of " << GetParam().name;
    WindowManager manager(command, GetParam().namesItself);
    ASSERT_TRUE(manager.Managing()) << GetParam().name
                                    << " did not start (scripts/setup installs it): " << manager.Said();
    WorkTheWidgets driver;
    static const vq::DialogTemplate kServed{"评审意见 - 示例",
                                            {vq::Label("意见:"), vq::EditBox(1001),
                                             vq::DefPushButton(IDOK, "确定"),
                                             vq::PushButton(IDCANCEL, "取消", vq::kBeside)},
                                            CSize(500, 300)};
    const std::string served = "评审意见";
    CDialog dialog(kServed);
    std::vector<std::string> stacked;
    std::string transferSeen, progressSeen, boxSeen, ownedSeen, pickerSeen;
    bool transferStopped = false, progressCancelled = false, ownedReached = false;
    int boxAnswer = 0;
    INT_PTR picked = 0;
    const auto inTheDialogsCommand = [&] {
        {
            CFtpTransferWindow display;
            FtpTransferState state;
            state.fileName = "校对_总图.dwg";
            state.upload = true;
            state.total = 2 << 20;
            state.seconds = 1.5;
            EXPECT_TRUE(display.Update(state));
            ASSERT_NE(display.Window(), nullptr);
            EXPECT_FALSE(dialog.IsWindowEnabled());
            transferStopped = ClickUntil(
                Where(display.Window()->m_cancelButton), "正在上传文件", served,
                [&] {
                    stacked = StackedCaptions();
                    return !display.Update(state);
                },
                transferSeen);
        }
        {
            CProgressWnd progress(nullptr, "发送邮件");
            progress.SetText("正在连接邮件服务器......");
            progressCancelled = ClickUntil(
                Where(progress.m_cancelButton), "发送邮件", served,
                [&] { return progress.PeekAndPump() != FALSE; }, progressSeen);
        }
        {
            CProgressDlg progress(&dialog);
            progress.Create(CProgressDlg::IDD, &dialog);
            progress.CenterWindow();
            progress.ShowWindow(SW_SHOW);
            progress.SetText("正在读取数据文件中的明细信息......");
            ownedReached = WhilePumping(
                [&] {
                    return AboveAndUnderThePointer(Where(progress.m_progress)(), "正在读取", served,
                                                   ownedSeen);
                },
                std::chrono::seconds(30));
        }
        vq::qtinput::WhenReady(
            [] { return !vq::qtinput::MessageBoxText().IsEmpty(); },
            [&] {
                ClickUntil([] { return vq::qtinput::MessageBoxButtonRect("否(N)"); }, "提问", served,
                           [] { return vq::qtinput::MessageBoxText().IsEmpty(); }, boxSeen);
            });
        boxAnswer = vq::ShowMessageBox("提问", "是否继续?", MB_YESNO | MB_ICONQUESTION);
        CInputStringDlg picker(&dialog);
        picker.m_strValue = "校对";
        vq::qtinput::WhenReady([&] { return !vq::qtinput::ShownRect(picker).IsRectEmpty(); },
                               [&] {
                                   ClickUntil(
                                       Where(*picker.GetDlgItem(IDOK)), "输入字符串", served,
                                       [&] { return vq::qtinput::ShownRect(picker).IsRectEmpty(); },
                                       pickerSeen);
                               });
        picked = picker.DoModal();
        dialog.EndDialog(IDOK);
    };
    // The command opens its windows once the window manager has done with the dialog's own
    // showing: a manager that gives a new window the focus has made it active (the program has then
    // seen it mapped and asked for its activation), so that no raise of the dialog follows the
    // windows that open above it, however late a busy machine lets the manager act.
    const bool focusesNewWindows = GetParam().namesItself;
    vq::qtinput::WhenReady(
        [&] {
            return !vq::qtinput::ShownRect(dialog).IsRectEmpty() &&
                   (!focusesNewWindows || vq::qtinput::IsActive(dialog));
        },
        inTheDialogsCommand);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(transferStopped) << transferSeen << "; stacked: " << ::testing::PrintToString(stacked) << "\n"
                                 << manager.Said();
    EXPECT_TRUE(progressCancelled) << progressSeen << "\n" << manager.Said();
    EXPECT_TRUE(ownedReached) << ownedSeen << "\n" << manager.Said();
    EXPECT_EQ(boxAnswer, IDNO) << boxSeen << "\n" << manager.Said();
    EXPECT_EQ(picked, IDOK) << pickerSeen << "\n" << manager.Said();
}

INSTANTIATE_TEST_SUITE_P(Managers, UnderWindowManager, ::testing::ValuesIn(kManagers), ManagerName);

// An entry called from a second thread of an outside program is refused at once with its failure
// value and a word on standard error, records nothing, and the program ends.
TEST_F(WindowCallOnDisplay, ACallFromASecondThreadIsRefused) {
    const CString login = RecordedLogin();
    const vqtest::HostRun run = RunToEnd(
        kOutsideCaller, {"--thread", "AssignTeamTaskMain", "XM-01", "XM-01-01", "zhangsan", "0", "0"}, ws);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("result: 0"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("thread"), std::string::npos) << run.out;
    EXPECT_EQ(RecordedLogin(), login);
}

} // namespace window_call_test
} // namespace
