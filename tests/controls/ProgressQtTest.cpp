// The progress window as a person sees it in the Qt view: the cancel button pressed while a loop
// runs stops the loop at its next PeekAndPump; a transfer's window and the dialog it serves as
// they are minimised and restored.
#include "controls/FtpTransferWindow.h"
#include "controls/ProgressDlg.h"
#include "controls/ProgressWnd.h"
#include "platform/ui/View.h"
#include "platform/ftp/InternetSession.h"
#include "platform/ui/qt/QtDialogView.h"
#include "tests/support/FtpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace {
namespace progress_qt_test {

TEST(ProgressQtTest, PersonPressesCancelWhileTheLoopRuns) {
    CProgressWnd progress(nullptr, "导入数据");
    progress.SetRange(0, 100);
    progress.SetText("正在存储明细信息......");
    int done = 0;
    for (int i = 0; i < 100; ++i) {
        if (i == 5) {
            ASSERT_TRUE(vq::qtinput::Click(progress.m_cancelButton)) << "the window has its widgets";
        }
        progress.StepIt();
        if (progress.PeekAndPump())
            break;
        ++done;
    }
    EXPECT_EQ(done, 5);
    EXPECT_TRUE(progress.m_cancelled);
    EXPECT_EQ(vq::qtinput::ShownText(progress.m_message), "正在存储明细信息......");
}

TEST(ProgressQtTest, ProgressDialogShowsItsOwnPaintedBarInTheView) {
    CProgressDlg dlg(nullptr);
    ASSERT_TRUE(dlg.Create(CProgressDlg::IDD, nullptr));
    dlg.m_progress.SetRange(0, 10);
    dlg.m_progress.SetPos(10);
    dlg.SetText("正在存储标题信息......");
    const CBitmap picture = vq::RenderDialogInQt(dlg);
    ASSERT_GT(picture.Width(), 100);
    // The filled bar is our gradient of the highlight colour, not the view's own progress bar.
    int h = 0, l = 0, s = 0, barPixels = 0;
    int hueOfBar = 0, lOfBar = 0, sOfBar = 0;
    vq::RgbToHls(dlg.m_progress.m_barColor, hueOfBar, lOfBar, sOfBar);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            vq::RgbToHls(picture.GetPixel(x, y), h, l, s);
            if (s > 100 && std::abs(h - hueOfBar) < 4)
                ++barPixels;
        }
    EXPECT_GT(barPixels, 500);
    if (const char* dir = std::getenv("VQ_SCREENSHOT_DIR"))
        picture.SavePng(CString(dir) + "/progress-dialog.png");
    dlg.DestroyWindow();
}

namespace {

// The Qt view runs the modal loops of the test, as for a person.
class WithTheQtView {
public:
    WithTheQtView() : m_previous(vq::SetDialogView(&vq::QtDialogView())) {}
    ~WithTheQtView() { vq::SetDialogView(m_previous); }
    WithTheQtView(const WithTheQtView&) = delete;
    WithTheQtView& operator=(const WithTheQtView&) = delete;

private:
    vq::DialogView* m_previous;
};

// Lets the view's events run until the windows are as expected (true), or for 30 seconds (false).
bool Settles(const std::function<bool()>& expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!expected()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        vq::ActiveDialogView().ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

// A transfer's window is owned by the dialog it serves, so that every window manager keeps it above
// that dialog (a dialog that no window owns has a taskbar entry of its own), and the dialog takes no
// input meanwhile and says why in its caption. The two go together
// when either is minimised and come back together when the person restores either; and when the
// transfer ends with both minimised, the dialog is shown normal, active, enabled and with its own
// caption again.
TEST(FtpTransferWindowQtTest, TheTransfersWindowAndItsDialogComeBackTogether) {
    WithTheQtView view;
    static const vq::DialogTemplate kServed{
        "评审意见", {vq::DefPushButton(IDOK, "确定"), vq::PushButton(IDCANCEL, "取消", vq::kBeside)}};
    CDialog dialog(kServed);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto orLate = [deadline](bool ready) {
        return ready || std::chrono::steady_clock::now() > deadline;
    };
    vq::qtinput::WhenReady(
        [&] { return orLate(vq::qtinput::IsActive(dialog)); },
        [&] {
            EXPECT_TRUE(vq::qtinput::HasTaskbarEntry(dialog)) << "no window owns the dialog";
            {
                CFtpTransferWindow display;
                FtpTransferState state;
                state.fileName = "校对_总图.dwg";
                state.upload = true;
                state.total = 40000;
                state.seconds = 1.5;
                EXPECT_TRUE(display.Update(state));
                CProgressWnd* window = display.Window();
                ASSERT_NE(window, nullptr);
                EXPECT_FALSE(vq::qtinput::HasTaskbarEntry(*window)) << "the dialog owns it";
                EXPECT_FALSE(dialog.IsWindowEnabled());
                EXPECT_EQ(dialog.GetWindowTextValue(), "评审意见 (正在上传文件，完成前本窗口不能操作)");
                EXPECT_TRUE(Settles([&] { return vq::qtinput::IsActive(*window); }))
                    << "typing goes to the transfer's window, where 取消 is";

                const auto bothMinimised = [&](bool minimised) {
                    if (Settles([&] {
                            return vq::qtinput::IsMinimized(dialog) == minimised &&
                                   vq::qtinput::IsMinimized(*window) == minimised;
                        }))
                        return ::testing::AssertionSuccess();
                    return ::testing::AssertionFailure()
                           << "the dialog " << (vq::qtinput::IsMinimized(dialog) ? "minimised" : "shown")
                           << ", the transfer's window "
                           << (vq::qtinput::IsMinimized(*window) ? "minimised" : "shown");
                };
                for (bool restoreTheDialog : {true, false}) {
                    SCOPED_TRACE(restoreTheDialog ? "the dialog restored" : "the transfer's window restored");
                    EXPECT_TRUE(vq::qtinput::Minimize(*window));
                    EXPECT_TRUE(bothMinimised(true)) << "the dialog goes with the transfer's window";
                    EXPECT_TRUE(
                        vq::qtinput::Restore(restoreTheDialog ? static_cast<CWnd&>(dialog) : *window));
                    EXPECT_TRUE(bothMinimised(false)) << "both come back";
                    EXPECT_TRUE(display.Update(state));
                }

                EXPECT_TRUE(vq::qtinput::Minimize(dialog));
                EXPECT_TRUE(bothMinimised(true)) << "the transfer's window goes with its dialog";
                state.seconds = 2.0;
                state.done = state.total;
                EXPECT_TRUE(display.Update(state));
            }
            EXPECT_TRUE(Settles([&] { return !vq::qtinput::IsMinimized(dialog); }));
            EXPECT_TRUE(dialog.IsWindowEnabled());
            EXPECT_EQ(dialog.GetWindowTextValue(), "评审意见");
            vq::qtinput::WhenReady([&] { return orLate(vq::qtinput::IsActive(dialog)); },
                                   [&] {
                                       EXPECT_TRUE(vq::qtinput::IsActive(dialog));
                                       dialog.EndDialog(IDOK);
                                   });
        });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

namespace {

const vq::DialogTemplate kPainted{
    "评审意见",
    {vq::EditBox(1001), vq::CustomWindow(1002, vq::kNoLayoutFlags, 0, CRect(0, 0, 80, 40)),
     vq::DefPushButton(IDOK, "确定")}};

// A window that notes whether it was painted during the first second of a transfer (before the
// transfer's window shows), and where the keyboard focus was then.
class FirstSecondPaint : public CWnd {
public:
    void OnPaint() override {
        CPaintDC dc(this);
        if (!transferring || TransferWindowShown())
            return;
        painted = true;
        focus = CWnd::GetFocus();
    }
    static bool TransferWindowShown() {
        for (CWnd* window : vq::TopLevelWindows())
            if (window->GetWindowTextValue().Find("正在下载文件") == 0)
                return true;
        return false;
    }
    bool transferring = false;
    std::atomic<bool> painted{false};
    CWnd* focus = nullptr;
};

} // namespace

// A transfer whose server holds it answers a repaint in its first second, before the transfer's
// window shows, and keeps the keyboard focus where it was; what works the windows from the event
// loop's timers (as a driver of the windows does) waits meanwhile, as the person's input does.
TEST(FtpTransferWindowQtTest, ARepaintAskedInTheFirstSecondOfAHeldTransferIsAnswered) {
    WithTheQtView view;
    vqtest::FtpServer server;
    ASSERT_TRUE(server.IsRunning());
    server.WriteFile("a.dwg", "drawing");
    CInternetSession session("VQQENT", 1, PRE_CONFIG_INTERNET_ACCESS, nullptr, nullptr,
                             INTERNET_FLAG_DONT_CACHE);
    std::unique_ptr<CFtpConnection> ftp(session.GetFtpConnection(
        server.Host(), server.User(), server.Password(), static_cast<INTERNET_PORT>(server.Port()), TRUE));
    ASSERT_TRUE(ftp);
    const std::string local = server.Root().str() + "-copy.dwg";
    CDialog dialog(kPainted);
    FirstSecondPaint chart;
    int ticksMeanwhile = 0;
    bool done = false;
    vq::qtinput::WhenReady(
        [&] {
            ticksMeanwhile += chart.transferring && !FirstSecondPaint::TransferWindowShown();
            return done;
        },
        [] {});
    const auto fetchHeld = [&] {
        chart.SubclassDlgItem(1002, &dialog);
        dialog.GetDlgItem(1001)->SetFocus();
        CWnd* focus = CWnd::GetFocus();
        server.HoldCommand("RETR *");
        // The server answers once the repaint has been seen, or after half a minute.
        std::thread answer([&] {
            if (server.WaitUntilHeld()) {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (!chart.painted && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            server.Release();
        });
        chart.Invalidate();
        chart.transferring = true;
        EXPECT_TRUE(ftp->GetFile("a.dwg", local.c_str(), FALSE));
        chart.transferring = false;
        answer.join();
        EXPECT_TRUE(chart.painted);
        EXPECT_EQ(chart.focus, focus);
        EXPECT_EQ(ticksMeanwhile, 0);
        done = true;
        dialog.EndDialog(IDOK);
    };
    vq::qtinput::WhenReady([&] { return vq::qtinput::IsActive(dialog); }, fetchHeld);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    std::filesystem::remove(local);
}

} // namespace progress_qt_test
} // namespace
