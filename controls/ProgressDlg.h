// CProgressDlg: a small modeless dialog without a caption: one line of text above a progress bar
// that draws its own percentage. Its user creates, centres and shows it:
//
//   auto* progress = new CProgressDlg(this);
//   progress->Create(CProgressDlg::IDD, this);
//   progress->CenterWindow();
//   progress->ShowWindow(SW_SHOW);
//   progress->m_progress.SetRange(0, 10);
//   progress->m_progress.SetPos(6);
//   progress->SetText("正在读取数据文件中的明细信息......");
//   ...
//   progress->DestroyWindow();
//   delete progress;
#pragma once

#include "controls/TextProgressCtrl.h"
#include "platform/ui/Dialog.h"

class CProgressDlg : public CDialog {
public:
    enum { IDD = 181 };
    static constexpr int kTextId = 1128;
    static constexpr int kBarId = 1127;

    explicit CProgressDlg(CWnd* parent = nullptr);
    ~CProgressDlg() override;

    // The line of text, which is also the window's caption (what the window manager's lists and
    // task bar show of a window without a title bar).
    void SetText(const CString& text);
    // A window that does not yet say what it does is shown once it does: SW_SHOW before the first
    // SetText waits for it, so that no window without a caption and text appears (a picture of it
    // included).
    BOOL ShowWindow(int cmd);

    CTextProgressCtrl m_progress;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Made visible, it waits for its text before it is shown.
    BOOL OnInitDialog() override;
    // Enter and Esc do not close it; its user does.
    void OnOK() override {}
    void OnCancel() override {}

private:
    bool m_showWanted = false;
};
