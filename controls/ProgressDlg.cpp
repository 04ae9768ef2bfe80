/*
 * Builds the caption-less progress dialog from a template registered under IDD and delays showing
 * it until it has text. OnInitDialog and ShowWindow record a wanted show in m_showWanted while the
 * caption is empty, and SetText, which fills the label and the caption together, performs that
 * show when the first non-empty text arrives.
 */
#include "controls/ProgressDlg.h"

#include "platform/ui/DataExchange.h"

namespace {

const vq::DialogTemplate kProgressDlgTemplate{
    "",
    {vq::Label("", vq::kNoLayoutFlags, SS_CENTER | SS_CENTERIMAGE, CProgressDlg::kTextId),
     [] {
         vq::ControlTemplate bar = vq::ProgressBar(CProgressDlg::kBarId, vq::kNoLayoutFlags, WS_BORDER);
         bar.rect = CRect(3, 37, 245, 57);
         return bar;
     }()},
    CSize(248, 64),
    WS_POPUP | WS_BORDER};

const vq::TemplateRegistration kProgressDlgRegistration(CProgressDlg::IDD, kProgressDlgTemplate);

} // namespace

CProgressDlg::CProgressDlg(CWnd* parent) : CDialog(IDD, parent) {}

CProgressDlg::~CProgressDlg() {
    if (m_hWnd)
        DestroyWindow();
}

BOOL CProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (GetStyle() & WS_VISIBLE) {
        // A template with WS_VISIBLE would appear at once, so the style comes back only when a
        // caption is already there.
        ModifyStyle(WS_VISIBLE, 0);
        m_showWanted = GetWindowTextValue().IsEmpty();
        if (!m_showWanted)
            ModifyStyle(0, WS_VISIBLE);
    }
    return TRUE;
}

void CProgressDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, kBarId, m_progress);
}

void CProgressDlg::SetText(const CString& text) {
    SetDlgItemText(kTextId, text);
    SetWindowText(text);
    if (m_showWanted && !text.IsEmpty()) {
        m_showWanted = false;
        CWnd::ShowWindow(SW_SHOW);
    }
}

BOOL CProgressDlg::ShowWindow(int cmd) {
    const BOOL wasVisible = IsWindowVisible();
    // A hide, or a show once text exists, takes effect at once; either way the result is the
    // visibility before the call.
    m_showWanted = cmd != SW_HIDE && GetWindowTextValue().IsEmpty();
    if (m_showWanted)
        return wasVisible;
    CWnd::ShowWindow(cmd);
    return wasVisible;
}
