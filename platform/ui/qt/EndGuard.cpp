#include "platform/ui/qt/EndGuard.h"
#include "platform/base/EndRequest.h"
#include "platform/ui/qt/DisplayProbe.h"

#include <QGuiApplication>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#if QT_CONFIG(xcb)
// Only for the descriptor of Qt's own connection (ConnectionNumber reads the display's record).
#define XLIB_ILLEGAL_ACCESS
#include <X11/Xlib.h>
#endif

namespace vq {
namespace {

// How long the windows' thread may go without running, while its loop has not taken the signal,
// before the display is taken to hold it, and before the guard ends the program itself.
constexpr auto kLoopPatience = std::chrono::milliseconds(600);
constexpr auto kEndWithin = std::chrono::milliseconds(1700);
// How long after the signal a loop that runs (on a busy machine it takes the signal late) or has
// begun giving back what the windows hold may take.
constexpr auto kGiveBackWithin = std::chrono::seconds(10);
constexpr auto kLook = std::chrono::milliseconds(50);
// How long the X server has to answer a connection of the guard's own.
constexpr int kDisplayAnswersWithinMs = 250;

sem_t g_started;
volatile sig_atomic_t g_signal = 0;
int g_displayFd = -1;
// The display Qt's connection goes to, as DISPLAY named it when the guard was made ready.
std::string g_displayName;
// The processor-time clock of the windows' thread; unknown: the thread is taken never to run.
clockid_t g_loopClock{};
bool g_loopClockKnown = false;

// The processor time the windows' thread has used, in nanoseconds; -1 when it cannot be read.
long long LoopProcessorTime() {
    timespec used{};
    if (!g_loopClockKnown || ::clock_gettime(g_loopClock, &used) != 0)
        return -1;
    return static_cast<long long>(used.tv_sec) * 1000000000LL + used.tv_nsec;
}

// Whether the windows' loop has run since the last look. A loop held in a wait (for a display that
// does not answer, or for the database) uses no processor time; one that is only slow, on a machine
// busy with other programs, does, and is let take the signal, within kGiveBackWithin.
class LoopWatch {
public:
    bool Ran() {
        const long long now = LoopProcessorTime();
        const bool ran = now >= 0 && m_last >= 0 && now > m_last;
        m_last = now;
        return ran;
    }

private:
    long long m_last = LoopProcessorTime();
};

// The descriptor of Qt's connection to an X server; -1 on another platform.
int DisplayConnection() {
#if QT_CONFIG(xcb)
    if (qGuiApp)
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            if (Display* display = x11->display())
                return ConnectionNumber(display);
#endif
    return -1;
}

// Whether the X server answers a connection of the guard's own at once: it is then neither frozen
// nor held by another client, and what holds the windows' thread is not the display (a wait for the
// database, for a server's answer) or nothing at all (a machine so busy that the thread is not given
// the processor). Qt's connection is then left whole: cut, it would end the program with "The X11
// connection broke" at the loop's next look at the display, though the server is there.
bool DisplayAnswers() {
    TcpSocket probe;
    return !g_displayName.empty() && XDisplayAnswers(g_displayName, kDisplayAnswersWithinMs, probe);
}

[[noreturn]] void EndBySignal(int signo) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::signal(signo, SIG_DFL);
    std::raise(signo);
    ::_exit(128 + signo);
}

void Guard() {
    while (sem_wait(&g_started) != 0 && errno == EINTR) {
    }
    const int signo = g_signal;
    using Clock = std::chrono::steady_clock;
    const auto cutOff = Clock::now() + kGiveBackWithin;
    LoopWatch loop;
    auto quietSince = Clock::now();
    bool displayCut = false;
    bool displayAnswered = false;
    while (Clock::now() < cutOff) {
        std::this_thread::sleep_for(kLook);
        if (loop.Ran()) {
            quietSince = Clock::now();
            displayAnswered = false;
        }
        const auto quiet = Clock::now() - quietSince;
        // The loop has not run for a while: held in a wait for a display that does not answer (for
        // its reply, or for room to write to it), unless the display answers the guard. Shutting
        // the connection down ends every such wait with a broken connection (a write to it then
        // raises SIGPIPE, which goes unheard now).
        if (!displayCut && !displayAnswered && quiet >= kLoopPatience && g_displayFd >= 0) {
            displayAnswered = DisplayAnswers();
            if (!displayAnswered) {
                displayCut = true;
                std::signal(SIGPIPE, SIG_IGN);
                ::shutdown(g_displayFd, SHUT_RDWR);
            }
        }
        // Still held without having taken the signal: the guard ends the program. A loop giving
        // back what the windows hold ends it itself when done; only a give-back that outlasts its
        // own timeouts is cut short, at cutOff.
        if (quiet >= kEndWithin && !GivingBack())
            break;
    }
    EndBySignal(signo);
}

// Qt exits when its display connection breaks: with an end signal under way the program ends by
// that signal, after the windows have given back what they hold (their closer was registered
// later, so it has run by now).
void EndBySignalUnderWay() {
    if (const int signo = g_signal)
        EndBySignal(signo);
}

} // namespace

void PrepareEndGuard() {
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    if (sem_init(&g_started, 0, 0) != 0) {
        std::perror("vqhost: no guard of the end");
        return;
    }
    g_displayFd = DisplayConnection();
    if (const char* display = std::getenv("DISPLAY"); display && g_displayFd >= 0)
        g_displayName = display;
    g_loopClockKnown = ::pthread_getcpuclockid(::pthread_self(), &g_loopClock) == 0;
    std::atexit(EndBySignalUnderWay);
    std::thread(Guard).detach();
}

bool DisplayConnectionBroken() {
    const int fd = DisplayConnection();
    if (fd < 0)
        return false;
    // The server's end closed: what it sent before is read by Qt's own thread, so only the hang-up
    // counts, never data waiting.
    pollfd connection{fd, POLLRDHUP, 0};
    return ::poll(&connection, 1, 0) == 1 && (connection.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void StartEndGuard(int signo) {
    if (g_signal)
        return;
    g_signal = signo;
    sem_post(&g_started);
}

} // namespace vq
