/*
 * Edits one assisting-review task row of TeamWorkNextAudit, keyed by FileID, UpAuditName and
 * AuditTask, in a modal dialog whose layout comes from a template registered in code. OnInitDialog
 * reads the stored auditor and request, opens a stored-row edit on the same key, and shows the
 * values through DoDataExchange. OnPickAuditor replaces the auditor through a user browser. OnOK
 * rereads the task's state under the document lock that the assisting reviewer's result also
 * takes. In the same transaction it writes only the fields the person changed, unless the dialog
 * is read-only or the task has already been decided.
 */
#include "review/AssistAuditTaskDlg.h"

#include "controls/UserBrowseDlg.h"
#include "core/ComError.h"
#include "core/SqlTransaction.h"
#include "core/StoredRow.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/db/SqlText.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Edit.h"
#include "review/AuditFlowEngine.h"

namespace {

using AssistTaskDlg = CAssistAuditTaskDlg;

// The auditor and task-name boxes are read-only, so the auditor changes only through the "..."
// button beside it. The request box fills the remaining space and is multiline, taking Return as a
// new line.
const vq::DialogTemplate kAssistAuditTaskTemplate{
    "设计过程—协助评审任务",
    {vq::Label("负责人:"),
     vq::EditBox(AssistTaskDlg::kAuditorId, vq::kNoLayoutFlags, ES_AUTOHSCROLL | ES_READONLY),
     vq::PushButton(AssistTaskDlg::kPickAuditorId, "...", vq::kBeside), vq::Label("任务名称:"),
     vq::EditBox(AssistTaskDlg::kTaskId, vq::kNoLayoutFlags, ES_AUTOHSCROLL | ES_READONLY),
     vq::Label("工作要求:"),
     vq::EditBox(AssistTaskDlg::kRequestId, vq::kFill,
                 ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL),
     vq::DefPushButton(IDOK, "确定"), vq::PushButton(IDCANCEL, "取消", vq::kBeside)}};

// Pairs the dialog's IDD with the template above, so CDialog(IDD, parent) in the constructor finds
// this layout.
const vq::TemplateRegistration kAssistAuditTaskRegistration(CAssistAuditTaskDlg::IDD, kAssistAuditTaskTemplate);

} // namespace

// Takes the document's lock, named by CAuditFlowEngine::DocumentLockName, inside the caller's
// transaction, then reads the task's State with spaces trimmed. It returns false when the
// transaction is inactive, the lock fails, or the connection was lost during the read. A state
// read as empty is still a success, and OnOK treats it as undecided.
bool ReadAssistTaskStateLocked(CSqlTransaction& transaction, const CString& fileId,
                               const CString& upAuditName, const CString& task, CString& state) {
    if (!transaction.IsActive() || !transaction.Lock(CAuditFlowEngine::DocumentLockName(fileId)))
        return false;
    CString sql;
    sql.Format(
        "SELECT State FROM TeamWorkNextAudit WHERE FileID='%s' AND UpAuditName='%s' AND AuditTask='%s'",
        SqlQuote(fileId), SqlQuote(upAuditName), SqlQuote(task));
    state = theApp.GetSqlString(sql).Trim();
    // Success rests on the app's connection flag, not on the text read.
    return !theApp.m_bConnectionLost;
}

BEGIN_MESSAGE_MAP(CAssistAuditTaskDlg, CDialog)
    ON_BN_CLICKED(CAssistAuditTaskDlg::kPickAuditorId, &CAssistAuditTaskDlg::OnPickAuditor)
END_MESSAGE_MAP()

CAssistAuditTaskDlg::CAssistAuditTaskDlg(CWnd* parent) : CDialog(IDD, parent) {}

// Called with FALSE to fill the three boxes from the members and with TRUE to read them back.
// Every UpdateData in this file goes through here.
void CAssistAuditTaskDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kAuditorId, Auditor);
    DDX_Text(pDX, kTaskId, AuditTask);
    DDX_Text(pDX, kRequestId, AuditRequest);
}

BOOL CAssistAuditTaskDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Takes the connection and close mode from the app each time the dialog opens. A nonzero close
    // mode closes the recordset explicitly after the read.
    Connection = theApp.m_pConnPDM;
    CloseMode = theApp.m_nAdoCloseMode;
    CString sql;
    sql.Format("SELECT Auditor, AuditRequest FROM TeamWorkNextAudit WHERE FileID='%s' AND UpAuditName='%s' AND "
               "AuditTask='%s'",
               SqlQuote(FileID), SqlQuote(UpAuditName), SqlQuote(AuditTask));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, Connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        // When no row is found, Auditor and AuditRequest keep whatever the caller set before the
        // dialog opened.
        if (!rs->IsEOF()) {
            Auditor = VariantToString(rs->GetCollect(0L));
            AuditRequest = VariantToString(rs->GetCollect(1L));
        }
        if (CloseMode)
            rs->Close();
    } catch (_com_error& e) {
        // A read error is reported, and the dialog still opens with the members unchanged.
        ReportComError(e);
    }
    // Who assigned the task and when tell it from one deleted and added again under its name.
    m_storedRow = std::make_unique<CStoredRowEdit>(
        "TeamWorkNextAudit",
        std::vector<std::pair<CString, CString>>{
            {"FileID", FileID}, {"UpAuditName", UpAuditName}, {"AuditTask", AuditTask}},
        std::vector<CString>{"Assigner", "AssignDate"});
    // Only an editable dialog opens the stored row, with the values just read. OnOK's
    // PrepareUpdate and MergedValues work from it, and a read-only dialog never reaches them.
    if (!ReadOnly)
        m_storedRow->Open(StoredFields());
    UpdateData(FALSE);
    if (ReadOnly) {
        GetDlgItem(kPickAuditorId)->EnableWindow(FALSE);
        // If the control is not a CEdit, the cast yields null and the request box is not switched
        // to read-only.
        if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(kRequestId)))
            edit->SetReadOnly(TRUE);
    }
    return TRUE;
}

void CAssistAuditTaskDlg::OnPickAuditor() {
    // Reads the boxes first, so text typed into the request box survives the UpdateData(FALSE)
    // that shows the picked auditor.
    UpdateData(TRUE);
    CUserBrowseDlg dlg(nullptr);
    // Single selection, starting from the current auditor. A cancelled browse leaves Auditor as it
    // was.
    dlg.m_bMultiSelect = 0;
    dlg.m_strLogName = Auditor;
    if (dlg.DoModal() != IDOK)
        return;
    Auditor = dlg.m_strLogName;
    UpdateData(FALSE);
}

std::vector<StoredField> CAssistAuditTaskDlg::StoredFields() const {
    // The order is relied on: OnOK takes merged[0] as the auditor and merged[1] as the request.
    return {{"Auditor", "负责人", Auditor}, {"AuditRequest", "工作要求", AuditRequest}};
}

void CAssistAuditTaskDlg::OnOK() {
    // Reads the boxes before anything else. A read-only dialog then closes as cancelled and writes
    // nothing.
    UpdateData(TRUE);
    if (ReadOnly) {
        EndDialog(IDCANCEL);
        return;
    }
    bool decided = false;
    {
        // The task may have been decided since the list showed it open: the stored state decides,
        // read under the document's lock that the assisting reviewer's result takes too, so that
        // a finished review never gets another auditor. A task that is gone is said as deleted by
        // the merge.
        CSqlTransaction transaction;
        CString state;
        // If the transaction, the lock or the read fails, the dialog stays open and the
        // transaction leaves scope uncommitted.
        if (!ReadAssistTaskStateLocked(transaction, FileID, UpAuditName, AuditTask, state))
            return;
        // Only an empty state or "未完成" counts as open. Any other stored value, for example "已完成",
        // makes the task decided, and nothing is written.
        decided = !state.IsEmpty() && state != "未完成";
        if (!decided) {
            // Only the fields the person changed go over the task as stored now.
            const std::vector<StoredField> fields = StoredFields();
            CString statement;
            if (!m_storedRow || !m_storedRow->PrepareUpdate(fields, {}, false, statement))
                return; // the dialog stays open with the person's input; the box is said after the rollback
            RunAfterRecheckHook();
            // An empty statement means nothing differs, so nothing is executed, but the
            // transaction is still committed.
            if (!statement.IsEmpty() && !theApp.ExecuteSql(statement))
                return;
            // The merged values are taken before the commit but become the members' values only
            // after the commit has succeeded.
            const std::vector<CString> merged = m_storedRow->MergedValues(fields);
            if (!transaction.Commit())
                return;
            // Written is called only after a successful commit, so a failed commit leaves the
            // stored row as it was before this attempt.
            m_storedRow->Written(fields);
            Auditor = merged[0];
            AuditRequest = merged[1];
        }
    }
    // The box appears only after the transaction's scope has closed, so the document lock is not
    // held while the box waits for an answer.
    if (decided) {
        AfxMessageBox("该评审任务已执行，不能再修改...");
        EndDialog(IDCANCEL);
        return;
    }
    EndDialog(IDOK);
}
