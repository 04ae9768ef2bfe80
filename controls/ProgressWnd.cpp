/*
 * Drives a modeless, topmost progress window for loops on the interface thread. The constructor
 * creates it, and OnInitDialog sizes it through Layout. StepIt and SetPos turn range positions
 * into a 0..100 percentage shown on the bar and in the title. PeekAndPump hands pending events to
 * the active view and reports m_cancelled, which the button, closing, or Esc while pumping with
 * its flag set turn on, hiding the window.
 */
#include "controls/ProgressWnd.h"

#include "platform/ui/DataExchange.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace {

// The empty size is filled in by Layout, from the message area and the button's text.
const vq::DialogTemplate kProgressWndTemplate{
    "正在进行",
    {vq::Label("", vq::kNoLayoutFlags, 0, CProgressWnd::kMessageId), vq::ProgressBar(CProgressWnd::kBarId),
     vq::PushButton(CProgressWnd::kCancelButtonId, " 取消 ", vq::kBeside)},
    CSize(),
    WS_POPUP | WS_BORDER | WS_CAPTION};
const vq::TemplateListing kProgressWndTemplateListing(kProgressWndTemplate);

constexpr DWORD kMessageLimit = 511;

} // namespace

BEGIN_MESSAGE_MAP(CProgressWnd, CDialog)
    ON_BN_CLICKED(CProgressWnd::kCancelButtonId, &CProgressWnd::OnCancelButton)
    ON_WM_CHAR()
END_MESSAGE_MAP()

CProgressWnd::CProgressWnd(CWnd* parent, LPCTSTR title, BOOL smooth) : m_smooth(smooth) {
    if (title)
        m_title = title;
    SetTemplate(kProgressWndTemplate);
    if (Create(kProgressWndTemplate, parent))
        Show();
}

// Runs inside Create, so the window is complete before a view shows it.
BOOL CProgressWnd::OnInitDialog() {
    CDialog::OnInitDialog();
    m_exStyle |= WS_EX_TOPMOST;
    SetWindowText(m_title);
    Layout();
    CenterWindow();
    return TRUE;
}

CProgressWnd::~CProgressWnd() {
    if (m_hWnd)
        DestroyWindow();
}

void CProgressWnd::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, kMessageId, m_message);
    DDX_Control(pDX, kBarId, m_bar);
    DDX_Control(pDX, kCancelButtonId, m_cancelButton);
}

void CProgressWnd::Layout() {
    if (m_smooth)
        m_bar.ModifyStyle(0, PBS_SMOOTH);
    // The bar always spans 0..100; the loop's own range is mapped onto it by SetRange and StepIt.
    m_bar.SetRange(0, 100);
    m_cancelButton.SetWindowText(m_cancelText);
    m_cancelButton.ModifyStyle(0, WS_TABSTOP);

    // The message area holds m_lines lines; the button sits below it, right-aligned, and the bar
    // takes the rest of the button's row.
    CClientDC dc(this);
    // One "M" per line measures m_lines lines (four by default) in m_width pixels; with
    // DT_CALCRECT, DrawText returns that height without drawing.
    CString lines = "M";
    for (int i = 1; i < m_lines; ++i)
        lines += "\nM";
    CRect measure(0, 0, m_width, 0);
    const int messageHeight = dc.DrawText(lines, &measure, DT_CALCRECT | DT_NOPREFIX);
    const int edgeX = GetSystemMetrics(SM_CXBORDER) * 2, edgeY = GetSystemMetrics(SM_CYBORDER) * 2;
    const CSize cancel = dc.GetTextExtent(m_cancelText + "  ");
    const CRect messageRect(10, 10, 10 + m_width, 10 + messageHeight);
    const int buttonWidth = cancel.cx + 4 * edgeX, buttonHeight = cancel.cy + 3 * edgeY;
    // The button's right edge lines up with the message's right edge, 10 pixels below it.
    const CRect buttonRect(messageRect.right - buttonWidth, messageRect.bottom + 10, messageRect.right,
                           messageRect.bottom + 10 + buttonHeight);
    const CRect barRect(messageRect.left, buttonRect.top + edgeY, buttonRect.left - 10,
                        buttonRect.bottom - edgeY);
    m_message.MoveWindow(&messageRect);
    m_cancelButton.MoveWindow(&buttonRect);
    m_bar.MoveWindow(&barRect);
    // The window reaches 20 pixels past the message and 30 below the button; only its size
    // changes, not its place.
    const int width = messageRect.right + 20;
    const int height = buttonRect.bottom + 30;
    CRect window;
    GetWindowRect(&window);
    MoveWindow(window.left, window.top, width, height);
}

void CProgressWnd::SetRange(int lower, int upper, int step) {
    m_lower = lower;
    m_upper = upper;
    m_step = step;
    if (m_hWnd)
        m_bar.SetRange(0, 100);
    // Percent per loop unit: a range of 0..200 gives 0.5, so two StepIt calls move the bar by 1;
    // an empty range counts each step as 1 percent.
    m_percentPerUnit = upper == lower ? 1.0 : 100.0 / static_cast<double>(upper - lower);
    m_percentPos = 0;
}

void CProgressWnd::ShowPercentInTitle(int percent) {
    // m_percent starts at -1, so the first percentage of 0 or more rewrites the title, for example
    // as "title [42%]".
    if (percent == m_percent)
        return;
    m_percent = percent;
    CString text;
    text.Format("%s [%d%%]", m_title, percent);
    SetWindowText(text);
}

void CProgressWnd::ApplyPercent() {
    // Steps past the end of the range stop at 100; the fraction is dropped, so 99.5 shows 99.
    m_percentPos = std::min(m_percentPos, 100.0);
    const int percent = static_cast<int>(m_percentPos);
    ShowPercentInTitle(percent);
    m_bar.SetPos(percent);
}

int CProgressWnd::StepIt() {
    if (!m_hWnd)
        return static_cast<int>(m_percentPos);
    // Progress brings back a window that Hide has hidden.
    Show();
    m_percentPos += m_percentPerUnit;
    const int previous = m_bar.GetPos();
    ApplyPercent();
    return previous;
}

int CProgressWnd::SetPos(int pos) {
    if (!m_hWnd)
        return m_pos;
    Show();
    m_pos = pos;
    // Measured from the lower bound and kept within 0..100, so a range that does not start at 0
    // shows the right share.
    const int percent =
        m_upper > m_lower ? std::clamp((pos - m_lower) * 100 / (m_upper - m_lower), 0, 100) : 0;
    // For the range 50..150, pos 100 gives (100-50)*100/100 = 50; pos 200 clamps to 100, and an
    // empty or inverted range shows 0.
    ShowPercentInTitle(percent);
    // Steps after this continue from here, so the bar does not jump back on the next StepIt.
    m_percentPos = percent;
    return m_bar.SetPos(percent);
}

void CProgressWnd::ShowMessageText(const CString& text) {
    if (!m_hWnd)
        return;
    // The text is cut to at most kMessageLimit bytes by TruncateUtf8 before it reaches the label.
    m_message.SetWindowText(CString(vq::TruncateUtf8(text.str(), kMessageLimit)));
}

void CProgressWnd::Hide() {
    if (m_hWnd && IsWindowVisible())
        ShowWindow(SW_HIDE);
}

void CProgressWnd::Show() {
    if (m_hWnd && !IsWindowVisible())
        ShowWindow(SW_SHOWNA);
}

BOOL CProgressWnd::PeekAndPump(BOOL cancelOnEsc) {
    // Once cancelled, it returns TRUE without pumping again.
    if (m_cancelled)
        return TRUE;
    // Esc cancels only during this pump; outside it, PreTranslateMessage swallows Esc.
    m_escCancels = cancelOnEsc != FALSE;
    vq::ActiveDialogView().ProcessPendingEvents();
    m_escCancels = false;
    return m_cancelled;
}

void CProgressWnd::Cancel() {
    m_cancelled = TRUE;
    Hide();
}

void CProgressWnd::OnCancelButton() {
    Cancel();
}

// The dialog's own Cancel (Esc through the dialog) is not a cancel of the loop: only the button
// and Esc while pumping with the flag set are.
void CProgressWnd::OnCancel() {}

void CProgressWnd::OnClose() {
    Cancel();
}

BOOL CProgressWnd::PreTranslateMessage(MSG* msg) {
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        if (m_escCancels)
            Cancel();
        // Esc is consumed whether or not it cancels, so it never reaches the dialog's own Esc
        // handling.
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

void CProgressWnd::OnChar(UINT ch, UINT, UINT) {
    if (ch == VK_ESCAPE && m_escCancels)
        Cancel();
}
