/*
 * A modal dialog, built from an in-code template, for resubmitting a change notice after a failed
 * review. It lists the failed review tasks as "name [auditor]" and lets the user pick where the
 * review restarts, bound to m_nRestartType as 0, 1 or 2. The caller fills the name and auditor
 * arrays and the fixed-restart flags before DoModal, and reads m_nRestartType after IDOK.
 */
#include "changeorders/ECOAuditSubmitDlg.h"

#include "platform/base/WaitCursor.h"
#include "platform/ui/DataExchange.h"
#include "review/TaskAuditFlowDlg.h"

namespace {

using AuditSubmitDlg = CECOAuditSubmitDlg;

// The three radio buttons must stay in this order. DDX_Radio counts from kRestartAtStepId, so this
// order gives 0 for the step, 1 for the level and 2 for a restart from the beginning.
const vq::DialogTemplate kSubmitTemplate{
    "更修单评审提交",
    {vq::Label("  属于评审不通过后的再提交，需要确认如下内容："), vq::GroupFrame("评审启动类型:"),
     vq::RadioButton(AuditSubmitDlg::kRestartAtStepId, "从\"不通过\"处开始", true),
     vq::RadioButton(AuditSubmitDlg::kRestartAtLevelId, "从\"不通过\"级开始", false),
     vq::RadioButton(AuditSubmitDlg::kRestartAllId, "从头开始", false),
     vq::GroupFrame("有不通过意见的评审任务:"), vq::ListBox(AuditSubmitDlg::kFailedListId, vq::kFill),
     vq::PushButton(AuditSubmitDlg::kFlowId, "评审流程"), vq::DefPushButton(IDOK, "确定", vq::kBeside),
     vq::PushButton(IDCANCEL, "取消", vq::kBeside)}};

// Ties IDD to the template, so the CDialog(IDD, parent) constructor finds these controls.
const vq::TemplateRegistration kSubmitRegistration(CECOAuditSubmitDlg::IDD, kSubmitTemplate);

} // namespace

BEGIN_MESSAGE_MAP(CECOAuditSubmitDlg, CDialog)
    ON_BN_CLICKED(CECOAuditSubmitDlg::kFlowId, &CECOAuditSubmitDlg::OnAuditFlow)
END_MESSAGE_MAP()

CECOAuditSubmitDlg::CECOAuditSubmitDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CECOAuditSubmitDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kFailedListId, m_listFailed);
    // Writes or reads the checked button's index (0 to 2) in the group that starts at
    // kRestartAtStepId.
    DDX_Radio(pDX, kRestartAtStepId, m_nRestartType);
}

BOOL CECOAuditSubmitDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CWaitCursor wait;
    for (int i = 0; i < m_arrFailedNames.GetSize(); ++i) {
        // The auditor array may be shorter than the name array; rows past its end show empty
        // brackets.
        const CString auditor = i < m_arrFailedAuditors.GetSize() ? m_arrFailedAuditors[i] : CString();
        CString line;
        line.Format("%s [%s]", m_arrFailedNames[i], auditor);
        m_listFailed.AddString(line);
    }
    if (m_bFixedRestart) {
        // A fixed restart allows only the step (0) or the level (1), and all three radios are
        // disabled so the user cannot change it.
        m_nRestartType = m_bRestartAtStep ? 0 : 1;
        for (int id : {kRestartAtStepId, kRestartAtLevelId, kRestartAllId})
            GetDlgItem(id)->EnableWindow(FALSE);
    }
    // Pushes the possibly forced m_nRestartType into the radios after it was set above.
    UpdateData(FALSE);
    return TRUE;
}

void CECOAuditSubmitDlg::OnAuditFlow() {
    CTaskAuditFlowDlg flow;
    // The flow is only shown here; nothing is submitted or written back to a task.
    flow.m_bReadOnly = 1;
    flow.m_bSubmitMode = 0;
    flow.m_bWriteToTask = 0;
    flow.m_strAuditModel = m_strAuditingModel;
    flow.m_strAuditorName = m_strAuditorName;
    flow.DoModal();
}

void CECOAuditSubmitDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}
