/*
 * Runs the dialog in which a reviewer records an opinion and a pass, fail or decide-later result
 * for one review step, or for a batch of documents that all get the same text and result.
 * OnInitDialog copies application state into the audit-flow engine, loads the step and the
 * document, and disables OK whenever the step cannot be decided now. OnOK sends single, assisting
 * or batch decisions through the engine, then signs report or Word files on a pass. PostNcDestroy
 * resets the engine to the dialog's current document and clears its working mark. The engine's
 * file, task and assist fields are shared state, so each path sets them before calling it.
 */
#include "review/AuditOpinionDlg.h"

#include "controls/DocViewLauncher.h"
#include "controls/ProgressDlg.h"
#include "core/ComError.h"
#include "core/DocumentFetch.h"
#include "core/FileInfo.h"
#include "core/InstallPath.h"
#include "core/ItemText.h"
#include "core/Settings.h"
#include "core/VqConnectHolder.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"
#include "platform/base/WaitCursor.h"
#include "platform/com/ProcessPlanningUtility.h"
#include "platform/db/SqlText.h"
#include "platform/maker/DBConnect.h"
#include "platform/maker/FileStore.h"
#include "platform/ui/DataExchange.h"
#include "review/AssistAuditDlg.h"
#include "review/DesignReportSigner.h"
#include "review/SelectReturnTaskDlg.h"
#include "review/TaskAuditFlowDlg.h"
#include "review/WordDocSigner.h"
#include "teamwork/DesignFilePartReader.h"
#include "teamwork/WorkDocPropertyDlg.h"

#include "platform/base/File.h"

namespace {

using OpinionDlg = CAuditOpinionDlg;
// Settings section that holds the switches for this dialog: assignment by superior and the report
// and Word auto-signing options.
constexpr const char* kOpinionSettingsSection = "设计过程管理配置";

// The pass, fail and later radio buttons have consecutive ids starting at kPassId, so DDX_Radio
// maps them to 0, 1 and 2. The reassign check box starts hidden; OnInitDialog shows it only when
// the assigned-by-superior setting is on.
const vq::DialogTemplate kAuditOpinionTemplate{
    "评审意见",
    {vq::Label("意见"),
     vq::EditBox(OpinionDlg::kOpinionId, vq::kFill,
                 ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL),
     vq::GroupFrame("结果"), vq::RadioButton(OpinionDlg::kPassId, "评审通过", true),
     vq::RadioButton(OpinionDlg::kFailId, "评审不通过", false, vq::kBeside),
     vq::RadioButton(OpinionDlg::kLaterId, "下次再评审", false, vq::kBeside),
     vq::CheckBox(OpinionDlg::kReassignId, "建议重新安排评审负责人", vq::kHidden),
     vq::PushButton(OpinionDlg::kDocPropertiesId, "文档属性..."),
     vq::CheckBox(OpinionDlg::kBrowseId, "文档浏览", vq::kBeside),
     vq::PushButton(OpinionDlg::kAuditFlowId, "评审流程...", vq::kBeside),
     vq::PushButton(OpinionDlg::kAssistAuditId, "协助评审...", vq::kBeside), vq::DefPushButton(IDOK, "确定"),
     vq::PushButton(IDCANCEL, "取消", vq::kBeside)}};

// Binds IDD to the template above so that the CDialog(IDD) constructor can build the window from
// it.
const vq::TemplateRegistration kAuditOpinionRegistration(CAuditOpinionDlg::IDD, kAuditOpinionTemplate);

// Returns an int 1 or 0 rather than bool, so it can serve directly as the int results of
// IsReportFile and IsWordFile.
int HasExtension(const CString& fileName, const char* extension) {
    return CFileInfo(fileName).GetFileExt().CompareNoCase(extension) == 0 ? 1 : 0;
}

} // namespace

// All three result radios share OnResultChanged, so the reassign box follows every change of
// result. kBrowseDone is the posted message that unchecks the browse box.
BEGIN_MESSAGE_MAP(CAuditOpinionDlg, CDialog)
    ON_BN_CLICKED(CAuditOpinionDlg::kDocPropertiesId, &CAuditOpinionDlg::OnDocProperties)
    ON_BN_CLICKED(CAuditOpinionDlg::kBrowseId, &CAuditOpinionDlg::OnBrowseDocument)
    ON_BN_CLICKED(CAuditOpinionDlg::kAuditFlowId, &CAuditOpinionDlg::OnShowAuditFlow)
    ON_BN_CLICKED(CAuditOpinionDlg::kAssistAuditId, &CAuditOpinionDlg::OnAssistAudit)
    ON_BN_CLICKED(CAuditOpinionDlg::kPassId, &CAuditOpinionDlg::OnResultChanged)
    ON_BN_CLICKED(CAuditOpinionDlg::kFailId, &CAuditOpinionDlg::OnResultChanged)
    ON_BN_CLICKED(CAuditOpinionDlg::kLaterId, &CAuditOpinionDlg::OnResultChanged)
    ON_MESSAGE(CAuditOpinionDlg::kBrowseDone, &CAuditOpinionDlg::OnBrowseDone)
END_MESSAGE_MAP()

CAuditOpinionDlg::CAuditOpinionDlg(CWnd* parent) : CDialog(IDD, parent) {}

// Defaulted here, where vq::OutsideObject can be a complete type, so that the unique_ptr member
// can be destroyed.
CAuditOpinionDlg::~CAuditOpinionDlg() = default;

int CAuditOpinionDlg::IsReportFile(const CString& fileName) {
    return HasExtension(fileName, ".TBL");
}

int CAuditOpinionDlg::IsWordFile(const CString& fileName) {
    return HasExtension(fileName, ".DOC");
}

// The radio group starts at kPassId, so m_nResult holds 0 for pass, 1 for fail and 2 for later.
void CAuditOpinionDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, kBrowseId, m_bBrowse);
    DDX_Text(pDX, kOpinionId, m_strOpinion);
    DDX_Radio(pDX, kPassId, m_nResult);
    DDX_Check(pDX, kReassignId, m_bReassign);
}

// Returns true without doing anything when process planning is off (setting <= 0) or a connection
// pointer is already held. It fails only when a new connection object cannot be initialised or
// connected.
bool CAuditOpinionDlg::ConnectProcessPlanning() {
    if (m_nProcessPlanning <= 0 || theApp.m_pConnCAPP)
        return true;
    CVQDBConnect* connect = CVQDBConnect::GetCurDBConnect();
    if (!connect) {
        auto* made = new CVQDBConnect();
        if (!made->Init() || !made->ConnectCAPP()) {
            delete made;
            return false;
        }
        // The application object owns the connection object and closes it when it ends.
        if (theApp.m_bOwnDBConnect && theApp.m_pDBConnect) {
            theApp.m_pDBConnect->CloseAll();
            delete theApp.m_pDBConnect;
        }
        theApp.m_pDBConnect = made;
        theApp.m_bOwnDBConnect = TRUE;
        CVQDBConnect::SetCurDBConnect(made);
        connect = made;
    }
    // Both the existing connection and a newly made one end here, so the application's
    // process-planning pointer is set on every successful path.
    theApp.m_pConnCAPP = connect->GetPtrCAPP();
    return true;
}

void CAuditOpinionDlg::CreateProcessPlanningUtility() {
    // Without a registered process-planning utility the calls have no effect.
    m_pUtilityObject = vq::CreateOutsideObject(vq::kProcessPlanningUtility);
    // When the created object is not a ProcessPlanningUtility, it is released and the engine's
    // pointer stays unset. LinkProcessPlanning then returns true at once.
    auto* utility = dynamic_cast<vq::ProcessPlanningUtility*>(m_pUtilityObject.get());
    if (!utility) {
        m_pUtilityObject.reset();
        return;
    }
    utility->SetPdmConnection(m_engine.m_pConnPDM);
    utility->SetCappConnection(theApp.m_pConnCAPP);
    m_engine.m_pProcessPlanning = utility;
}

// Order matters: the engine is filled from theApp first, then the process-planning connection is
// made, and only then is the step loaded. A failed connection returns with OK disabled and nothing
// loaded.
BOOL CAuditOpinionDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CWaitCursor wait;
    m_engine.m_options = CAuditFlowEngine::OpinionDialogOptions(m_bMultiDoc != 0);
    m_engine.m_pNotices = &m_notices;
    m_engine.m_pConnPDM = theApp.m_pConnPDM;
    m_engine.m_strLogin = theApp.m_strLoginUser;
    m_engine.m_nDatabaseType = theApp.m_nDatabaseType;
    m_engine.m_nAdoCloseMode = theApp.m_nAdoCloseMode;
    m_nProcessPlanning = ReadSettingInt("VQCAPP配置", "有无VQCAPP", "0");
    if (!ConnectProcessPlanning()) {
        // Without the process-planning database nothing can be decided here.
        GetDlgItem(IDOK)->EnableWindow(FALSE);
        return TRUE;
    }
    // In single mode LoadAuditContext overwrites m_strWorkID from the engine, which is why the
    // copy into the engine comes after it.
    if (!m_bMultiDoc)
        LoadAuditContext();
    m_engine.m_strWorkID = m_strWorkID;
    m_engine.ReadWorkManagers();
    // Pushes the loaded opinion and result into the controls. The opinion captured next is what
    // OnCancel compares the edit text against.
    UpdateData(FALSE);
    m_strShownOpinion = m_strOpinion;
    // Must be set before CheckAssistTasksOnLoad, which queries with m_strUpAuditName.
    m_strUpAuditName = m_strAuditTask;

    if (!m_bMultiDoc) {
        if (!CheckAssistTasksOnLoad())
            GetDlgItem(IDOK)->EnableWindow(FALSE);
    } else {
        bool hideAssist = m_bAssistAudit != 0;
        for (int i = 0; i < m_arrFileIDs.GetSize() && i < m_arrAuditTasks.GetSize(); ++i) {
            // Find returns -1 when "[N]" is absent and 0 when it starts the task name; both count
            // as no assisting review. Any such document, or an assisting reviewer, hides the
            // assist button.
            if (m_bAssistAudit || m_arrAuditTasks[i].Find("[N]") <= 0) {
                hideAssist = true;
                continue;
            }
            CString sql;
            sql.Format("SELECT count(*) FROM TeamWorkNextAudit WHERE FileID='%s' AND UpAuditName='%s'",
                       SqlQuote(m_arrFileIDs[i]), SqlQuote(m_arrAuditTasks[i]));
            const CString prefix = "编号为:" + m_arrFileIDs[i] + "文档的评审任务:" + m_arrAuditTasks[i];
            // The same count query as CheckAssistTasksOnLoad, run for each document. The first
            // document without assistants or with unfinished ones disables OK and ends
            // initialisation.
            const int assists = theApp.GetSqlInt(sql);
            // A lost connection has been said: its missing count is no reason of its own.
            if (theApp.m_bConnectionLost) {
                GetDlgItem(IDOK)->EnableWindow(FALSE);
                return TRUE;
            }
            if (assists < 1) {
                AfxMessageBox(prefix + "需要分配下级协助评审任务...");
                GetDlgItem(IDOK)->EnableWindow(FALSE);
                return TRUE;
            }
            if (!m_engine.CheckAssistAudits(m_arrFileIDs[i], m_arrAuditTasks[i])) {
                AfxMessageBox(prefix + "有未完成的下级协助评审任务, 请等待...");
                GetDlgItem(IDOK)->EnableWindow(FALSE);
                return TRUE;
            }
        }
        if (hideAssist)
            GetDlgItem(kAssistAuditId)->ShowWindow(SW_HIDE);
        // With no step left to decide, OK could only close the dialog as if it had stored something.
        if (!BatchHasOpenStep())
            GetDlgItem(IDOK)->EnableWindow(FALSE);
    }
    // Read here as well as in OnOK's signing settings; it decides only whether the reassign box
    // may be shown.
    m_nAssignedBySuperior = ReadSettingInt(kOpinionSettingsSection, "工作任务评审流程由上级指派", "0");
    if (m_nProcessPlanning == 1)
        CreateProcessPlanningUtility();
    if (m_nAssignedBySuperior != 0 && !m_bAssistAudit)
        GetDlgItem(kReassignId)->ShowWindow(SW_SHOW);
    // Reassigning is offered only for a fail (index 1); OnResultChanged keeps this in step with
    // the radios.
    GetDlgItem(kReassignId)->EnableWindow(m_nResult == 1);
    return TRUE;
}

// A task needs assistance only for a main reviewer and when "[N]" appears after the first
// character, for example at index 5 but not at index 0. Returns false, so OK gets disabled, on a
// lost connection, on zero assistants (setting m_bAssistMissing) or on unfinished assisting
// reviews.
bool CAuditOpinionDlg::CheckAssistTasksOnLoad() {
    m_bNeedsAssist = !m_bAssistAudit && m_strAuditTask.Find("[N]") > 0 ? 1 : 0;
    if (!m_bNeedsAssist) {
        GetDlgItem(kAssistAuditId)->ShowWindow(SW_HIDE);
        return true;
    }
    CString sql;
    sql.Format("SELECT count(*) FROM TeamWorkNextAudit WHERE FileID='%s' AND UpAuditName='%s'", SqlQuote(m_strFileID),
               SqlQuote(m_strUpAuditName));
    const int assists = theApp.GetSqlInt(sql);
    if (theApp.m_bConnectionLost)
        return false;
    if (assists < 1) {
        AfxMessageBox("此评审任务需要分配下级协助评审任务...");
        m_bAssistMissing = 1;
        return false;
    }
    if (!m_engine.CheckAssistAudits(m_strFileID, m_strUpAuditName)) {
        AfxMessageBox("有未完成的下级协助评审任务, 请等待...");
        return false;
    }
    return true;
}

// Stops at the first document whose step row is readable and whose state is not the finished
// state. An empty list returns true, so OK stays enabled.
bool CAuditOpinionDlg::BatchHasOpenStep() {
    if (m_arrFileIDs.GetSize() == 0 || m_arrAuditTasks.GetSize() == 0)
        return true;
    m_engine.m_bAssistAudit = m_bAssistAudit;
    bool open = false;
    for (int i = 0; !open && i < m_arrFileIDs.GetSize() && i < m_arrAuditTasks.GetSize(); ++i) {
        m_engine.m_strFileID = m_arrFileIDs[i];
        m_engine.m_strAuditTask = m_arrAuditTasks[i];
        CString state, result, prompt;
        open = m_engine.ReadStepRow(state, result, prompt) && state != "已完成";
    }
    // The loop points the engine at each batch document in turn; restoring the dialog's own file
    // and task keeps later engine calls on the current document.
    m_engine.m_strFileID = m_strFileID;
    m_engine.m_strAuditTask = m_strAuditTask;
    return open;
}

// Points the engine at m_strFileID and m_strAuditTask, reads the step state, then reads the
// document, its record and its audit path. It returns 0 and disables OK only when the document
// cannot be read; a finished step still returns 1, with m_bStepFinished set.
int CAuditOpinionDlg::LoadAuditContext() {
    m_engine.m_strFileID = m_strFileID;
    m_engine.m_strAuditTask = m_strAuditTask;
    m_engine.m_bAssistAudit = m_bAssistAudit;
    m_bStepFinished = 0;
    LoadAuditState();
    // A stored pass result selects radio 0 and a stored fail result selects 1; any other value
    // leaves m_nResult unchanged, by default 2.
    if (m_strStepResult == "通过")
        m_nResult = 0;
    else if (m_strStepResult == "不通过")
        m_nResult = 1;
    if (m_strStepState == "已完成") {
        m_bStepFinished = 1;
        AfxMessageBox("该工作文档已被评审...");
        GetDlgItem(IDOK)->EnableWindow(FALSE);
    }
    // The failure count is taken before the read so that the check after it looks only at what
    // this read reported.
    const unsigned long failures = ReportedDbFailureCount();
    if (!m_engine.ReadDocumentInfo()) {
        // A database that cannot be read (a disk error, locked, lost) has been said as what it is.
        if (!NoWriteFailureReportedSince(failures))
            AfxMessageBox("无法正确读取设计文档信息...");
        GetDlgItem(IDOK)->EnableWindow(FALSE);
        return 0;
    }
    m_engine.ReadDocumentRecord();
    m_engine.ReadAuditPath();
    m_engine.BuildPath();
    if (!m_bMultiDoc)
        m_strWorkID = m_engine.m_strWorkID;
    return 1;
}

// Clears the state, result and found flag first, so a failed mark or read leaves m_bStepRowFound
// 0; the batch loop in OnOK then skips that document.
void CAuditOpinionDlg::LoadAuditState() {
    m_strStepState.Empty();
    m_strStepResult.Empty();
    m_bStepRowFound = 0;
    if (m_bAssistAudit && !m_engine.MarkAssistWorking()) {
        SayStepNotMarked();
        return;
    }
    CString prompt;
    // The prompt stored on the step row replaces the opinion text.
    if (m_engine.ReadStepRow(m_strStepState, m_strStepResult, prompt)) {
        m_bStepRowFound = 1;
        m_strOpinion = prompt;
    } else {
        GetDlgItem(IDOK)->EnableWindow(FALSE);
    }
}

// ---------------------------------------------------------------------------------------------
// Buttons

void CAuditOpinionDlg::OnDocProperties() {
    CWorkDocPropertyDlg dlg(this);
    dlg.FileID = m_strFileID;
    dlg.DoModal();
}

void CAuditOpinionDlg::OnCancel() {
    // An opinion typed since the dialog opened is lost on Cancel (Esc, the close box): asked
    // first, while a decision could still be stored.
    CString opinion;
    // The edit text is read directly instead of through UpdateData, so cancelling does not write
    // into the members. The question is asked only when nothing was saved, OK is still enabled and
    // the text differs from what was shown; its default button is No.
    GetDlgItemText(kOpinionId, opinion);
    CWnd* ok = GetDlgItem(IDOK);
    if (!m_bSaved && ok && ok->IsWindowEnabled() && opinion != m_strShownOpinion &&
        MessageBox("批注结果未保存，是否真的要退出?", "操作提示",
                   MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return;
    CDialog::OnCancel();
}

// The browse check box works as a one-shot button: a check opens the document, and the posted
// kBrowseDone unchecks the box after this handler returns. Unchecking does nothing.
void CAuditOpinionDlg::OnBrowseDocument() {
    UpdateData(TRUE);
    if (!m_bBrowse)
        return;
    BrowseDocument();
    PostMessage(kBrowseDone);
}

LRESULT CAuditOpinionDlg::OnBrowseDone(WPARAM, LPARAM) {
    UpdateData(TRUE);
    m_bBrowse = 0;
    UpdateData(FALSE);
    return 1;
}

CString CAuditOpinionDlg::DownloadDocument(vq::FetchFailure* why, CString* detail) {
    if (!m_engine.ReadDocumentInfo())
        return CString();
    CString tempPath;
    // The copy is named "T" + file ID + "_" + stored file name, so file ID 42 with name a.doc
    // becomes T42_a.doc inside this object's call folder.
    tempPath.Format("%s%s", m_callFolder.Path(),
                    MakeValidFileName("T" + m_strFileID + "_" + m_engine.m_strFileName));
    CString sql;
    // For database type 2 the FileID column is matched after rtrim; other types compare it
    // exactly.
    sql.Format(theApp.m_nDatabaseType == 2
                   ? "SELECT DocSaved, DocContent FROM TeamWorkResultPack WHERE rtrim(FileID)='%s'"
                   : "SELECT DocSaved, DocContent FROM TeamWorkResultPack WHERE FileID='%s'",
               SqlQuote(m_strFileID));
    CVQSaveFileToDB store;
    const CString written =
        store.PopFileFromDB(sql, tempPath, "DocContent", m_strFileID, m_engine.m_strFileName);
    // The failure reason and detail are copied only when the caller passes pointers;
    // LinkProcessPlanning passes none.
    if (why)
        *why = store.GetLastFailure();
    if (detail)
        *detail = StoredFetchDetail(store);
    return written;
}

// Returns quietly when the document record cannot be read; a failed download is reported with its
// reason; a path that does not exist after the download opens nothing.
void CAuditOpinionDlg::BrowseDocument() {
    if (!m_engine.ReadDocumentInfo())
        return;
    CWaitCursor wait;
    vq::FetchFailure why = vq::FetchFailure::Other;
    CString detail;
    const CString path = DownloadDocument(&why, &detail);
    if (path.IsEmpty()) {
        ReportFetchFailure(m_engine.m_strFileName, why, "文档下载失败!", detail);
        return;
    }
    theApp.AddUniqueFile(path);
    if (!CFileInfo(path).Exists())
        return;
    CDesignFilePartReader reader;
    reader.ReadFileParts(path, m_strFileID);
    OpenDocumentFile(path);
}

void CAuditOpinionDlg::OnShowAuditFlow() {
    CTaskAuditFlowDlg dlg(this);
    dlg.m_bReadOnly = 1;
    dlg.m_bSubmitMode = 0;
    dlg.m_bWriteToTask = 0;
    dlg.m_strAuditMode = m_engine.m_strAuditingStyle;
    dlg.m_strWorkState = m_engine.m_strDocState;
    dlg.m_strAuditModel = m_engine.m_strAuditingModel;
    dlg.m_strAuditorName = m_engine.m_strAuditorName;
    dlg.DoModal();
}

void CAuditOpinionDlg::OnAssistAudit() {
    // Only a batch of two or more documents asks before assigning.
    const int count = m_bMultiDoc ? static_cast<int>(m_arrFileIDs.GetSize()) : 1;
    if (count > 1) {
        CString question;
        question.Format("这将同时对所选中的%d个文档进行协助评审指派, 是否继续?", count);
        if (vq::ShowMessageBox("操作提示", question, MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
    }
    CAssistAuditDlg dlg(nullptr);
    dlg.FileID = m_strFileID;
    dlg.UpAuditName = m_strUpAuditName;
    dlg.ReadOnly = 0;
    dlg.DoModal();
    // Stops when the reviewer chose no auditors or there is a single document. Otherwise each
    // document from index 1 on gets a dialog with AutoAssign and the same preset auditors.
    if (dlg.PresetAuditors.GetSize() == 0 || count < 2)
        return;
    for (int i = 1; i < m_arrFileIDs.GetSize() && i < m_arrAuditTasks.GetSize(); ++i) {
        CAssistAuditDlg more(nullptr);
        more.FileID = m_arrFileIDs[i];
        more.UpAuditName = m_arrAuditTasks[i];
        more.AutoAssign = 1;
        more.PresetAuditors.Copy(dlg.PresetAuditors);
        more.DoModal();
    }
}

void CAuditOpinionDlg::OnResultChanged() {
    UpdateData(TRUE);
    GetDlgItem(kReassignId)->EnableWindow(m_nResult == 1);
}

// ---------------------------------------------------------------------------------------------
// Confirm

void CAuditOpinionDlg::PrepareEngine() {
    m_engine.m_strFileID = m_strFileID;
    m_engine.m_strAuditTask = m_strAuditTask;
    m_engine.m_strOpinion = m_strOpinion;
    m_engine.m_nResult = m_nResult;
    m_engine.m_bReassign = m_bReassign;
    m_engine.m_bConsigned = m_bConsigned;
    m_engine.m_bAssistAudit = m_bAssistAudit;
}

// Only a fail that the engine allows to return asks the question. Cancel ends the confirm, No goes
// on without a return, and Yes opens the task choice, where cancelling also ends the confirm. The
// return flag is cleared first so an earlier choice never carries over.
bool CAuditOpinionDlg::AskReturnToStep() {
    m_engine.m_bReturnToStep = 0;
    if (m_nResult != 1 || !m_engine.CanAskReturnToStep())
        return true;
    const int answer = vq::ShowMessageBox("操作提示", "是否指定返回的再提交评审任务?", MB_YESNOCANCEL | MB_ICONWARNING);
    if (answer == IDCANCEL)
        return false;
    if (answer != IDYES)
        return true;
    CSelectReturnTaskDlg dlg(this);
    dlg.m_strAuditModel = m_engine.m_strAuditingModel;
    dlg.m_strAuditorName = m_engine.m_strAuditorName;
    dlg.m_strAuditStyle = m_engine.m_strAuditingStyle;
    dlg.m_strAuditPath = m_engine.m_strAuditingPath;
    dlg.m_arrCandidates.Copy(m_engine.m_path.m_arrLowerSteps);
    if (dlg.DoModal() != IDOK)
        return false;
    m_engine.m_bReturnToStep = 1;
    m_engine.m_strReturnStep = dlg.m_strReturnTask;
    m_engine.m_strReturnStepAuditor = dlg.m_strReturnAuditor;
    m_engine.m_strReturnLevelType = dlg.m_strLevelType;
    return true;
}

// Applies only when process planning is on and the utility exists, and only to documents mapped in
// CAPPFileIDMap. The downloaded copy is written into the mapped file, its state is set when
// UpdateFileContent returns 0, and the temporary copy is then deleted. Only a failed download
// returns false.
bool CAuditOpinionDlg::LinkProcessPlanning() {
    if (m_nProcessPlanning != 1 || !m_engine.m_pProcessPlanning)
        return true;
    CString sql;
    sql.Format("SELECT CFileID FROM CAPPFileIDMap WHERE PFileID = '%s'", SqlQuote(m_strFileID));
    const CString mapped = theApp.GetSqlString(sql);
    if (mapped.IsEmpty())
        return true;
    const CString path = DownloadDocument();
    if (path.IsEmpty())
        return false;
    if (m_engine.m_pProcessPlanning->UpdateFileContent(mapped, path) == 0)
        m_engine.m_pProcessPlanning->SetFileState(mapped, 4);
    DeleteFile(path);
    return true;
}

bool CAuditOpinionDlg::DecideMainStep() {
    PrepareEngine();
    // The return time is stamped to the minute as year-month-day hour:minute.
    m_engine.m_strReturnTime = CTime::GetCurrentTime().Format("%Y-%m-%d %H:%M");
    // A step decided or handed over since the window read it is not asked about nor linked to the
    // process-planning side; the decision reads it again under its lock.
    if (!m_engine.CheckStep()) {
        RefuseChangedStep();
        return false;
    }
    if (!AskReturnToStep())
        return false;
    if (!LinkProcessPlanning()) {
        vq::ShowMessageBox("操作提示", "下载文件失败!", MB_OK | MB_ICONWARNING);
        return false;
    }
    // Decide later stores only the opinion, after the step check, the return question and the
    // process-planning link.
    if (m_nResult == 2) {
        if (m_engine.SaveOpinionOnly())
            return true;
        RefuseChangedStep();
        return false;
    }
    // On failure OK is disabled when the path is invalid, the level is below 0 or the document
    // state is not the review state. RefuseChangedStep also disables it when the step changed in
    // single mode.
    if (!m_engine.ApplyAuditResult()) {
        // A step off its path, a path without auditors or a document no longer under review
        // cannot be decided here; the reason has been shown once.
        if (!m_engine.m_path.m_bValidPath || m_engine.m_path.m_nCurrentLevel < 0 ||
            m_engine.m_strDocState != "评审")
            GetDlgItem(IDOK)->EnableWindow(FALSE);
        RefuseChangedStep();
        return false;
    }
    m_bSaved = 1;
    return true;
}

// A step that another client decided or handed over since the window read it takes no decision
// from this window (the box has said who has it now). Several documents go on with the next one.
void CAuditOpinionDlg::RefuseChangedStep() {
    // In a batch OK stays enabled, and OnOK goes on with the next document when m_bStepChanged is
    // set.
    if (m_engine.m_bStepChanged && !m_bMultiDoc)
        GetDlgItem(IDOK)->EnableWindow(FALSE);
}

// Signing happens only on a pass (m_nResult 0), and each kind only when its setting is on.
void CAuditOpinionDlg::SignFiles(const CString& fileName) {
    if (m_nResult != 0)
        return;
    if (IsReportFile(fileName) && m_bReportSigning)
        SignReportFile();
    if (IsWordFile(fileName) && m_bWordSigning)
        SignWordFile();
}

// The signing settings are read again on every OK. There are three paths: a single main step, a
// single assisting step, and a batch. A path that returns early leaves the dialog open; EndDialog
// is reached only at the end.
void CAuditOpinionDlg::OnOK() {
    UpdateData(TRUE);
    m_bReportSigning = ReadSettingInt(kOpinionSettingsSection, "进行独立报表文件的自动签名", "0");
    m_bWordSigning = ReadSettingInt(kOpinionSettingsSection, "进行Word文件的自动签名", "0");
    if (!m_bMultiDoc && !m_bAssistAudit) {
        if (!DecideMainStep())
            return;
        SignFiles(m_engine.m_strFileName);
    } else if (!m_bMultiDoc) {
        if (!m_engine.CheckAssistAudits(m_strFileID, m_strUpAuditName)) {
            AfxMessageBox("有未完成的下级协助评审任务，不能继续，请等待...");
            return;
        }
        PrepareEngine();
        if (!m_engine.SaveAssistAuditResult()) {
            RefuseChangedStep();
            return;
        }
        SignFiles(m_engine.m_strFileName);
        m_bSaved = 1;
    } else {
        // Notices from a previous attempt are cleared so that only this run's decisions are sent.
        m_notices.RemoveAll();
        m_notices.m_strWorkID = m_strWorkID;
        // LoadAuditContext replaces m_strOpinion with the step's stored prompt and may change
        // m_nResult, so the typed values are saved before the loop and put back for each document.
        const CString opinion = m_strOpinion;
        const int result = m_nResult;
        for (int i = 0; i < m_arrFileIDs.GetSize() && i < m_arrAuditTasks.GetSize(); ++i) {
            m_strFileID = m_arrFileIDs[i];
            m_strAuditTask = m_arrAuditTasks[i];
            const int loaded = LoadAuditContext();
            // What the reviewer typed applies to every document.
            m_strOpinion = opinion;
            m_nResult = result;
            if (!loaded || m_bStepFinished || !m_bStepRowFound)
                continue; // a finished or unreadable step is not decided again
            PrepareEngine();
            if (m_bAssistAudit) {
                if (!m_engine.SaveAssistAuditResult()) {
                    // A step changed by another client moves on to the next document; any other
                    // failure ends the confirm without sending notices or closing.
                    if (m_engine.m_bStepChanged)
                        continue;
                    return;
                }
                m_bSaved = 1;
                continue;
            }
            if (!m_engine.CheckAssistAudits(m_strFileID, m_strAuditTask)) {
                AfxMessageBox("有未完成的下级协助评审任务，不能继续，请等待...");
                continue;
            }
            // Pass and fail need a valid path and a current level of at least 0; decide later does
            // not.
            if (m_nResult != 2 && (!m_engine.m_path.m_bValidPath || m_engine.m_path.m_nCurrentLevel < 0)) {
                // Each document is decided on its own path: a step that is not on it is skipped.
                AfxMessageBox(!m_engine.m_path.m_bValidPath ? "无评审路径或缺负责人，为无效路径!"
                                                            : "该评审任务不存在，为无效路径!");
                continue;
            }
            if (!DecideMainStep()) {
                if (m_engine.m_bStepChanged)
                    continue;
                return;
            }
            SignFiles(m_engine.m_strFileName);
        }
        // Reached only when the loop finishes without returning early. m_strFileID is then left at
        // the last document of the loop, which PostNcDestroy uses.
        m_notices.SendAuditResultMessages();
    }
    EndDialog(IDOK);
}

// Shows a modeless progress window at 55 while the report is signed and 100 afterwards, then
// destroys it. Always returns 1.
int CAuditOpinionDlg::SignReportFile() {
    CProgressDlg progress(this);
    progress.Create(CProgressDlg::IDD, this);
    progress.CenterWindow();
    progress.ShowWindow(SW_SHOW);
    progress.m_progress.SetRange(0, 100);
    progress.SetText("正在进行设计报表的电子签名处理...");
    progress.m_progress.SetPos(55);
    CDesignReportSigner signer;
    signer.FileID = m_strFileID;
    signer.SignReport(m_strAuditTask, m_strOpinion, m_bAssistAudit);
    progress.m_progress.SetPos(100);
    progress.ShowWindow(SW_HIDE);
    progress.DestroyWindow();
    return 1;
}

// Same progress sequence as SignReportFile, for the Word document of m_strFileID and
// m_strAuditTask.
int CAuditOpinionDlg::SignWordFile() {
    CProgressDlg progress(this);
    progress.Create(CProgressDlg::IDD, this);
    progress.CenterWindow();
    progress.ShowWindow(SW_SHOW);
    progress.m_progress.SetRange(0, 100);
    progress.SetText("正在进行Word文档的电子签名处理...");
    progress.m_progress.SetPos(55);
    CWordDocSigner signer;
    signer.FileID = m_strFileID;
    signer.SignDocument(m_strAuditTask);
    progress.m_progress.SetPos(100);
    progress.ShowWindow(SW_HIDE);
    progress.DestroyWindow();
    return 1;
}

// The engine's utility pointer is cleared before the owning object is released, so the engine
// never keeps a pointer to a destroyed utility.
void CAuditOpinionDlg::PostNcDestroy() {
    m_engine.m_pProcessPlanning = nullptr;
    m_pUtilityObject.reset();
    // The engine is pointed back at the dialog's current document before the working mark is
    // cleared; in a batch this is the last document processed.
    m_engine.m_strFileID = m_strFileID;
    m_engine.m_strAuditTask = m_strAuditTask;
    m_engine.m_bAssistAudit = m_bAssistAudit;
    // After a lost connection (said already) the mark is given back on the connection opened
    // again when the server is back; while it stays away nothing more is said.
    if (!m_strFileID.IsEmpty())
        CVqConnectHolder::ReopenReportedLoss();
    // The audit path is cleared only when ClearWorking succeeds, and neither step runs when no
    // file ID was set.
    if (!m_strFileID.IsEmpty() && m_engine.ClearWorking())
        m_engine.m_path.ClearAuditPath();
    CDialog::PostNcDestroy();
}
