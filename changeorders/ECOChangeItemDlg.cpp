/*
 * The editing form for one change notice, with its part list, built from an in-code template on
 * the shared CNoticeFormDlg. Opening loads the header, parts and documents, and remembers the
 * stored header and part list. The form is then made editable only for the notice's preparer.
 * Storing asks for temporary or formal and, for formal, whether review follows. One transaction
 * then writes the review setup, the header and parts, and any publication. When the notice was
 * already stored, only the fields the user changed are written, and the write stops if another
 * client changed the same data. After the commit, the reviewers and the publication's receivers
 * are notified.
 */
#include "changeorders/ECOChangeItemDlg.h"

#include "changeorders/ECOAuditSetup.h"
#include "changeorders/ECOAuditSubmitDlg.h"
#include "changeorders/ECOChangeNotice.h"
#include "changeorders/ECOConfigure.h"
#include "changeorders/ECOPublisher.h"
#include "changeorders/SelectModifyItemDlg.h"
#include "controls/ListHelpers.h"
#include "controls/MessageChoiceDlg.h"
#include "core/ComError.h"
#include "core/Settings.h"
#include "core/SqlTransaction.h"
#include "core/VqDesignTaskApp.h"
#include "parts/PartRevisionTreeDlg.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/ui/DataExchange.h"

#include <algorithm>
#include <memory>

namespace {

using ChangeItemDlg = CECOChangeItemDlg;

// Groups the control ids the shared form code drives, the document panel's ids, and its prompts.
// The last entry is the start of a count query over ECOChangeManage by ECONo.
const NoticeFormSetup kChangeSetup{
    kChangeNoticeGroup,
    {ChangeItemDlg::kNumberId, ChangeItemDlg::kNumberButtonId, ChangeItemDlg::kSaveUserId,
     ChangeItemDlg::kSaveDateId, ChangeItemDlg::kStateId, ChangeItemDlg::kLevelId, ChangeItemDlg::kRemarkId,
     ChangeItemDlg::kAffectNoId, ChangeItemDlg::kDepartmentId, ChangeItemDlg::kDepartmentButtonId,
     ChangeItemDlg::kSearchPartsId, ChangeItemDlg::kByProductClassId, ChangeItemDlg::kPartListId,
     ChangeItemDlg::kAuditFlowId},
    {ChangeItemDlg::kDocListId, ChangeItemDlg::kDocAddId, ChangeItemDlg::kDocDeleteId,
     ChangeItemDlg::kDocSaveAsId, ChangeItemDlg::kDocBrowseId},
    {"更改单状态", "未申请更改单编号，不能存储...", "评审流程或评审人员为空，请配置该更改单的评审流程...",
     "是否继续注册更改单?", "是否清除当前更改单信息?", "编号已申请，是否存储更改单信息?",
     "是否存储更改单信息?", "SELECT count(*) FROM ECOChangeManage WHERE ECONo='"}};

// Rows: number, preparer, date and state; the product; priority, production order number and
// remark; the departments; the changed parts in their frame; the attached documents; the buttons.
vq::DialogTemplate MakeChangeItemTemplate() {
    // Starts from the shared number row, so every notice form built on kChangeSetup begins with
    // the same controls.
    std::vector<vq::ControlTemplate> c = NoticeNumberRow(kChangeSetup);
    for (const vq::ControlTemplate& control :
         {vq::Label("产品型号:"),
          vq::EditBox(ChangeItemDlg::kProductStyleId, vq::kBeside, ES_AUTOHSCROLL | ES_READONLY),
          vq::Label("产品名称:", vq::kBeside),
          vq::EditBox(ChangeItemDlg::kProductNameId, vq::kBeside, ES_AUTOHSCROLL | ES_READONLY),
          vq::Label("产品总图号:", vq::kBeside),
          vq::EditBox(ChangeItemDlg::kProductCodeId, vq::kBeside, ES_AUTOHSCROLL | ES_READONLY),
          vq::Label("优先级别"), vq::DropDownList(ChangeItemDlg::kLevelId, vq::kBeside),
          vq::Label("生产单号:", vq::kBeside), vq::EditBox(ChangeItemDlg::kAffectNoId, vq::kBeside),
          vq::Label("备注:", vq::kBeside), vq::EditBox(ChangeItemDlg::kRemarkId, vq::kBeside)})
        c.push_back(control);
    for (const vq::ControlTemplate& control : NoticeDepartmentRow(kChangeSetup))
        c.push_back(control);
    for (const vq::ControlTemplate& control :
         {vq::GroupFrame("更改图纸"), vq::CheckBox(ChangeItemDlg::kSearchPartsId, "查询模式"),
          vq::CheckBox(ChangeItemDlg::kByProductClassId, "产品大类", vq::kBeside),
          vq::PushButton(ChangeItemDlg::kPartAddId, "增加...", vq::kBeside),
          vq::PushButton(ChangeItemDlg::kPartDeleteId, "删除...", vq::kBeside),
          vq::PushButton(ChangeItemDlg::kRelatedOrdersId, "涉及修改...", vq::kBeside),
          vq::PushButton(ChangeItemDlg::kDrawingInfoId, "图档信息...", vq::kBeside),
          vq::ReportList(ChangeItemDlg::kPartListId, vq::kFill, LVS_REPORT | LVS_SHOWSELALWAYS)})
        c.push_back(control);
    // The document panel supplies the controls for the same document ids that kChangeSetup hands
    // to the shared form.
    CRelateDocPanel panel(kChangeNoticeGroup, kChangeSetup.docIds);
    for (const vq::ControlTemplate& control : panel.TemplateControls())
        c.push_back(control);
    for (const vq::ControlTemplate& control :
         {vq::DefPushButton(IDOK, "确定"), vq::PushButton(IDCANCEL, "取消", vq::kBeside),
          vq::PushButton(ChangeItemDlg::kAuditFlowId, "评审流程...", vq::kBeside)})
        c.push_back(control);
    return vq::DialogTemplate("更改通知单 - 改底图", c, CSize(780, 640));
}

// Both objects are in one translation unit, so the template is built before the registration below
// is initialized, which uses it.
const vq::DialogTemplate kChangeItemTemplate = MakeChangeItemTemplate();
const vq::TemplateRegistration kChangeItemRegistration(CECOChangeItemDlg::IDD, kChangeItemTemplate);

} // namespace

// The document and review-flow handlers are not declared in this class's header, so they come from
// CNoticeFormDlg.
BEGIN_MESSAGE_MAP(CECOChangeItemDlg, CNoticeFormDlg)
    ON_BN_CLICKED(CECOChangeItemDlg::kNumberButtonId, &CECOChangeItemDlg::OnApplyNumber)
    ON_BN_CLICKED(CECOChangeItemDlg::kPartAddId, &CECOChangeItemDlg::OnAddParts)
    ON_BN_CLICKED(CECOChangeItemDlg::kPartDeleteId, &CECOChangeItemDlg::OnDeleteParts)
    ON_BN_CLICKED(CECOChangeItemDlg::kRelatedOrdersId, &CECOChangeItemDlg::OnRelatedModifyOrders)
    ON_BN_CLICKED(CECOChangeItemDlg::kDrawingInfoId, &CECOChangeItemDlg::OnPartDrawingInfo)
    ON_BN_CLICKED(CECOChangeItemDlg::kDepartmentButtonId, &CECOChangeItemDlg::OnSelectDepartments)
    ON_BN_CLICKED(CECOChangeItemDlg::kAuditFlowId, &CECOChangeItemDlg::OnReviewFlow)
    ON_BN_CLICKED(CECOChangeItemDlg::kDocAddId, &CECOChangeItemDlg::OnAddDocument)
    ON_BN_CLICKED(CECOChangeItemDlg::kDocDeleteId, &CECOChangeItemDlg::OnDeleteDocument)
    ON_BN_CLICKED(CECOChangeItemDlg::kDocSaveAsId, &CECOChangeItemDlg::OnSaveDocumentAs)
    ON_BN_CLICKED(CECOChangeItemDlg::kDocBrowseId, &CECOChangeItemDlg::OnBrowseDocument)
    ON_NOTIFY(LVN_ITEMCHANGED, CECOChangeItemDlg::kDocListId, &CECOChangeItemDlg::OnDocumentChanged)
END_MESSAGE_MAP()

CECOChangeItemDlg::CECOChangeItemDlg(CWnd* parent) : CNoticeFormDlg(IDD, parent, kChangeSetup) {}

void CECOChangeItemDlg::DoDataExchange(CDataExchange* pDX) {
    CNoticeFormDlg::DoDataExchange(pDX);
    DDX_Text(pDX, kProductStyleId, m_strProductStyle);
    DDX_Text(pDX, kProductNameId, m_strProductName);
    DDX_Text(pDX, kProductCodeId, m_strProductCode);
}

BOOL CECOChangeItemDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CWaitCursor wait;
    SetUpSharedControls();
    m_listParts.InsertColumn(0, "图号", LVCFMT_LEFT, 90);
    m_listParts.InsertColumn(1, "图名", LVCFMT_LEFT, 80);
    m_listParts.InsertColumn(2, "更改标记", LVCFMT_LEFT, 90);
    m_listParts.InsertColumn(3, "更改数处", LVCFMT_LEFT, 90);
    m_listParts.InsertColumn(4, "涉及修改单", LVCFMT_LEFT, 210);
    // Only the change-mark and change-count columns (2 and 3) can be edited in place. The number,
    // name and related-notice columns change only through the buttons.
    m_listParts.m_editColumns.Add(2);
    m_listParts.m_editColumns.Add(3);
    m_listParts.m_editable = 1;

    OpenNotice();
    // The notice as read, before the group's configuration replaces its review mode and flow: what
    // the configuration replaces is stored as the form's change.
    if (m_bNoticeStored)
        KeepStoredNotice();
    // Decided here whatever the opener asked for: the preparer edits a notice in his hands.
    m_bReadOnly = InPreparersHands() ? 0 : 1;
    // The first list holds the edit boxes, and the second holds the priority list and the buttons
    // that change the notice, including OK.
    ApplyReadOnly({kRemarkId, kAffectNoId}, {kLevelId, kNumberButtonId, kPartAddId, kPartDeleteId,
                                             kDepartmentButtonId, kDocAddId, kDocDeleteId, IDOK});
    ApplyConfigure();
    // With no parts there is nothing to delete; OnAddParts re-enables the button.
    if (m_listParts.GetItemCount() == 0)
        GetDlgItem(kPartDeleteId)->EnableWindow(FALSE);
    return TRUE;
}

// Fills the form from the stored notice. If no header is found, the form keeps its current fields
// and OK is disabled. Parts and documents are loaded by number in either case.
void CECOChangeItemDlg::LoadNotice() {
    CWaitCursor wait;
    CECOChangeNotice notice;
    notice.m_strECONo = m_strECONo;
    if (notice.LoadHeader()) {
        m_bNoticeStored = true;
        // Keeps the state as read apart from m_strState, because OrderAsKept must compare against
        // the stored state even after the form's state changes.
        m_strStoredState = notice.m_strState;
        m_nLevel = notice.m_nLevel;
        m_strSaveUser = notice.m_strSaveUser;
        m_strSaveDate = notice.m_strSaveDate;
        m_strState = notice.m_strState;
        m_strProductStyle = notice.m_strProductStyle;
        m_strProductName = notice.m_strProductName;
        m_strProductCode = notice.m_strProductCode;
        m_strDepartment = notice.m_strDepartment;
        m_strRemark = notice.m_strRemark;
        m_strAffectNo = notice.m_strAffectNo;
        m_nReviewMode = notice.m_nReviewMode;
        m_strAuditingModel = notice.m_strAuditingModel;
        m_strAuditorName = notice.m_strAuditorName;
    } else {
        GetDlgItem(IDOK)->EnableWindow(FALSE);
    }
    std::vector<ECOChangePartRow> parts;
    notice.LoadParts(parts);
    for (const ECOChangePartRow& part : parts) {
        const int row = m_listParts.InsertItem(m_listParts.GetItemCount(), part.m_strPartCode);
        m_listParts.SetItemText(row, 1, part.m_strPartName);
        m_listParts.SetItemText(row, 2, part.m_strChangeLabel);
        m_listParts.SetItemText(row, 3, part.m_strChangePlace);
        m_listParts.SetItemText(row, 4, part.m_strChangeECO);
    }
    m_docs.m_strECONo = m_strECONo;
    m_docs.LoadRelatedDocs();
}

void CECOChangeItemDlg::OnApplyNumber() {
    // Reads the typed product first, so the number request sees it. The product comes back to the
    // fields only when a number was granted.
    UpdateData(TRUE);
    NoticeProduct product{m_strProductCode, m_strProductName, m_strProductStyle};
    if (!ApplyNumberFor(product))
        return;
    m_strProductCode = product.code;
    m_strProductName = product.name;
    m_strProductStyle = product.style;
    UpdateData(FALSE);
}

void CECOChangeItemDlg::OnAddParts() {
    UpdateData(TRUE);
    if (!AddPickedParts(m_strProductCode))
        return;
    if (m_listParts.GetItemCount() > 0)
        GetDlgItem(kPartDeleteId)->EnableWindow(TRUE);
}

void CECOChangeItemDlg::OnDeleteParts() {
    if (vq::ShowMessageBox("操作提示", "是否删除选中的零部件信息?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Runs from the last row backwards, because DeleteItem shifts later rows up. Going forward
    // with rows 1 and 2 selected, deleting row 1 would move row 2 into index 1, and the loop would
    // skip it.
    for (int row = m_listParts.GetItemCount() - 1; row >= 0; --row)
        if (m_listParts.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED)
            m_listParts.DeleteItem(row);
}

// Returns the first selected part row, or a negative value after telling the user to select one.
int CECOChangeItemDlg::SelectedPartRow() {
    const int row = GetFirstSelectedItem(m_listParts);
    if (row < 0)
        AfxMessageBox("请选择涉及的零部件...");
    return row;
}

void CECOChangeItemDlg::OnRelatedModifyOrders() {
    const int row = SelectedPartRow();
    if (row < 0)
        return;
    CSelectModifyItemDlg dlg;
    dlg.m_strPartCode = m_listParts.GetItemText(row, 0);
    dlg.m_bLockPart = 1;
    if (dlg.DoModal() != IDOK)
        return;
    CString text = m_listParts.GetItemText(row, 4);
    if (!text.IsEmpty()) {
        // Yes replaces the column's notice numbers, No appends the chosen ones to them, and Cancel
        // leaves the row unchanged.
        const int answer = AfxMessageBox("是否替代已有的涉及修改单信息?", MB_YESNOCANCEL);
        if (answer == IDCANCEL)
            return;
        if (answer == IDYES)
            text.Empty();
    }
    m_listParts.SetItemText(row, 4, AppendRelatedNumbers(text, dlg.m_arrSelectedNo));
}

void CECOChangeItemDlg::OnPartDrawingInfo() {
    const int row = SelectedPartRow();
    if (row < 0)
        return;
    CPartRevisionTreeDlg dlg;
    dlg.m_strPartCode = m_listParts.GetItemText(row, 0);
    dlg.m_strProductCode.Empty();
    dlg.DoModal();
}

void CECOChangeItemDlg::OnSelectDepartments() {
    UpdateData(TRUE);
    // The user is asked only when departments are already filled in. An empty field is overwritten
    // without asking.
    if (!m_strDepartment.IsEmpty() && AfxMessageBox("是否覆盖当前部门信息?", MB_YESNO) != IDYES)
        return;
    PickDepartments();
}

int CECOChangeItemDlg::AskStorageType() {
    CMessageChoiceDlg dlg;
    dlg.m_strCaption = "操作提示";
    dlg.SetMessageText("请选择更改单的存储类型...");
    dlg.AddButton(kStoreTemporary, FALSE, FALSE, "临时");
    dlg.AddButton(kStoreFormal, FALSE, FALSE, "正式");
    dlg.AddButton(kStoreCancel, TRUE, TRUE, "取消");
    // DoModal returns the id of the pressed button, which is one of kStoreTemporary, kStoreFormal
    // or kStoreCancel.
    return static_cast<int>(dlg.DoModal());
}

// Without review, a formal store is final ("正式") and StoreNotice publishes it. Otherwise the state
// is "评审", and m_nRestartType tells the audit setup where the review resumes.
CString CECOChangeItemDlg::FormalState() {
    if (m_nReviewMode == kReviewNone)
        return "正式";
    // A notice in "更改" is being resubmitted after a failed review, so the user picks the restart
    // point. Any other state restarts from the beginning (2, the third radio of the submit
    // dialog).
    if (m_strState == "更改") {
        CECOAuditSubmitDlg submit;
        if (submit.DoModal() != IDOK)
            return CString();
        m_nRestartType = submit.m_nRestartType;
    } else {
        m_nRestartType = 2;
    }
    return "评审";
}

bool CECOChangeItemDlg::SaveParts(CECOChangeNotice& notice, CWriteGuard* guard) {
    std::vector<ECOChangePartRow> parts;
    // Collects the rows in list order, with the five columns in the same order as the list's
    // columns.
    for (int row = 0; row < m_listParts.GetItemCount(); ++row) {
        ECOChangePartRow part;
        part.m_strPartCode = m_listParts.GetItemText(row, 0);
        part.m_strPartName = m_listParts.GetItemText(row, 1);
        part.m_strChangeLabel = m_listParts.GetItemText(row, 2);
        part.m_strChangePlace = m_listParts.GetItemText(row, 3);
        part.m_strChangeECO = m_listParts.GetItemText(row, 4);
        parts.push_back(part);
    }
    // m_nPartRowsRead is the count PrepareChanges read back. It stays -1 when the list was never
    // re-read, for example on a new notice.
    if (notice.StoreParts(parts, guard, m_nPartRowsRead))
        return true;
    // A lost connection has been said as what it is.
    if (!theApp.m_bConnectionLost)
        AfxMessageBox("不能正常存储涉及的零部件信息...");
    return false;
}

// Each entry gives a column, its label for conflict messages, and the value as stored. The
// priority and review mode are stored as text, not as their numbers.
std::vector<StoredField> CECOChangeItemDlg::HeaderFields() const {
    return {{"ECOLevel", "优先级别", ECOLevelText(m_nLevel)},
            {"SaveUser", "编制人", m_strSaveUser},
            {"SaveDate", "编制日期", m_strSaveDate},
            {"ProductStyle", "产品型号", m_strProductStyle},
            {"ProductName", "产品名称", m_strProductName},
            {"ProductCode", "产品总图号", m_strProductCode},
            {"Department", "发放单位", m_strDepartment},
            {"Remark", "备注", m_strRemark},
            {"AffectNo", "生产单号", m_strAffectNo},
            {"AuditingType", "评审方式", AuditingTypeText(m_nReviewMode)},
            {"AuditingModel", "评审流程", m_strAuditingModel},
            {"AuditorName", "评审人员", m_strAuditorName}};
}

// Each cell ends with a tab and each row with a newline, so a row "A", "B" with three empty cells
// gives "A\tB\t\t\t\t\n", and an empty list gives an empty string. Any edit, added or deleted row,
// or change of order changes the text.
CString CECOChangeItemDlg::PartsText() const {
    CString text;
    for (int row = 0; row < m_listParts.GetItemCount(); ++row) {
        for (int column = 0; column < 5; ++column)
            text += m_listParts.GetItemText(row, column) + "\t";
        text += "\n";
    }
    return text;
}

// The stored part rows in the form of PartsText.
static CString StoredPartsText(const CString& number) {
    CECOChangeNotice notice;
    notice.m_strECONo = number;
    std::vector<ECOChangePartRow> parts;
    notice.LoadParts(parts);
    CString text;
    for (const ECOChangePartRow& part : parts) {
        for (const CString* field : {&part.m_strPartCode, &part.m_strPartName, &part.m_strChangeLabel,
                                     &part.m_strChangePlace, &part.m_strChangeECO})
            text += *field + "\t";
        text += "\n";
    }
    return text;
}

// Called on open and again after every commit, so the next store compares against what this form
// last read or wrote, not against what it first opened.
void CECOChangeItemDlg::KeepStoredNotice() {
    // Its preparer and the time it was prepared tell the notice from one made again under the
    // same number after it was deleted.
    m_storedHeader = std::make_unique<CStoredRowEdit>(
        "ECOChangeManage", std::vector<std::pair<CString, CString>>{{"ECONo", m_strECONo}},
        std::vector<CString>{"SaveUser", "SaveDate"});
    // Records the header as shown, so PrepareUpdate can later find which fields the user changed.
    m_storedHeader->Open(HeaderFields());
    m_strStoredParts = StoredPartsText(m_strECONo);
    m_strOpenedParts = PartsText();
}

bool CECOChangeItemDlg::PrepareChanges(const CString& state, CString& update) {
    // The parts another client stored meanwhile conflict with the person's change unless they are
    // the very parts the form now lists.
    const CString parts = PartsText();
    // An unchanged list needs no check, because the parts will not be written.
    if (parts != m_strOpenedParts) {
        const CString stored = StoredPartsText(m_strECONo);
        // Counts rows by their newline endings: three stored rows give 3. SaveParts passes the
        // count to StoreParts.
        m_nPartRowsRead = static_cast<long>(std::count(stored.str().begin(), stored.str().end(), '\n'));
        // There is a conflict only when the stored rows changed since opening and still differ, in
        // any order, from the form's rows. Another client storing the same rows in another order
        // does not block the store.
        if (stored != m_strStoredParts &&
            CStoredRowEdit::SortedRows(stored) != CStoredRowEdit::SortedRows(parts)) {
            ShowDbMessage(CStoredRowEdit::ConflictMessage({"更改图纸"}));
            return false;
        }
    }
    // State is passed as an extra field so it goes into the UPDATE along with the changed header
    // fields. update stays empty when there is nothing to write.
    return m_storedHeader->PrepareUpdate(HeaderFields(), {{"State", "", state}}, true, update);
}

bool CECOChangeItemDlg::WriteChanges(CWriteGuard& guard, CECOChangeNotice& notice, const CString& update) {
    // An empty update means no header field changed, and no statement is run.
    if (!update.IsEmpty() && !theApp.ExecuteSql(update))
        return false;
    // A part another client stored after the parts were read again would go with the list the
    // person replaces: the last guard sees it.
    return PartsText() == m_strOpenedParts ||
           (SaveParts(notice, &guard) && guard.NothingCame(CStoredRowEdit::ConflictMessage({"更改图纸"})));
}

CChangeOrderState CECOChangeItemDlg::OrderAsKept() const {
    CChangeOrderState order(kChangeNoticeGroup, m_strECONo);
    // A notice deleted and made again under the same number (by another preparer, at another
    // time) is not the one the form read.
    const bool identityRead =
        m_storedHeader && m_storedHeader->IsOpen() && m_storedHeader->Identity().size() == 2;
    order.Keep(m_bNoticeStored, m_strStoredState,
               identityRead ? m_storedHeader->Identity()[0] : m_strSaveUser,
               identityRead ? m_storedHeader->Identity()[1] : m_strSaveDate);
    return order;
}

bool CECOChangeItemDlg::WriteNotice(const CString& state, bool review, CECOPublisher* publication) {
    CWaitCursor wait;
    CSqlTransaction transaction;
    // Without an active transaction nothing is written, and no partial notice can be stored.
    if (!transaction.IsActive())
        return false;
    // Two windows storing one notice at the same moment are taken one after the other, and each
    // stores only over the notice it opened: one that another window published, sent into review
    // or deleted meanwhile is neither written nor published again.
    CWriteGuard guard = OrderAsKept().Guard("保存", false);
    guard.SayInstead("已被其他用户建立", "该编号已存在...")
        .SayInstead("已发布", "更改单：" + CString(vq::VisibleText(m_strECONo.str())) +
                                  " 已发布，本次没有保存，也没有再次发布。");
    // A notice stored when the form read it gets the user's changes only, over the notice as read
    // again with its state; a new one is written whole.
    const bool stored = m_bNoticeStored && m_storedHeader && m_storedHeader->IsOpen();
    CString update;
    // The header and parts are read again only inside the guard's check, after the order's lock,
    // so no other store can change them before this write.
    if (stored)
        guard.Also([this, &state, &update](CString&) { return PrepareChanges(state, update); });
    if (!guard.Check())
        return false;
    CECOAuditSetup setup;
    // The review setup is made before the notice is written, and is kept so its notices can be
    // sent after the commit.
    if (review) {
        setup.m_strECONo = m_strECONo;
        setup.m_strAuditingModel = m_strAuditingModel;
        setup.m_strAuditorName = m_strAuditorName;
        setup.m_nReviewMode = m_nReviewMode;
        setup.m_nRestartType = m_nRestartType;
        setup.m_pOwner = this;
        if (!setup.SetupAuditFlow())
            return false;
    }
    CECOChangeNotice notice;
    notice.m_strECONo = m_strECONo;
    notice.m_nLevel = m_nLevel;
    notice.m_strSaveUser = m_strSaveUser;
    notice.m_strSaveDate = m_strSaveDate;
    notice.m_strState = state;
    notice.m_strProductStyle = m_strProductStyle;
    notice.m_strProductName = m_strProductName;
    notice.m_strProductCode = m_strProductCode;
    notice.m_strDepartment = m_strDepartment;
    notice.m_strRemark = m_strRemark;
    notice.m_strAffectNo = m_strAffectNo;
    notice.m_nReviewMode = m_nReviewMode;
    notice.m_strAuditingModel = m_strAuditingModel;
    notice.m_strAuditorName = m_strAuditorName;
    // The conditional operator binds more loosely than ||. A stored notice goes through
    // WriteChanges, and a new one runs SaveParts and then StoreHeader, stopping at the first
    // failure.
    if (stored ? !WriteChanges(guard, notice, update) : !SaveParts(notice) || !notice.StoreHeader())
        return false;
    // The publication is written in the same transaction, so a formal notice is never committed
    // without it.
    if (publication && !publication->WritePublication())
        return false;
    if (!transaction.Commit())
        return false;
    // Only after the commit does the form treat the notice as stored in this state. The remembered
    // header and parts are then taken again from what was written.
    m_bNoticeStored = true;
    m_strStoredState = state;
    KeepStoredNotice();
    // The reviewers and the receivers of the publication hear of it only once it is stored.
    setup.SendNotices();
    if (publication)
        publication->SendNotices();
    return true;
}

int CECOChangeItemDlg::StoreNotice() {
    CString state;
    bool review = false;
    // The cancel button and any other return value end here without writing.
    switch (AskStorageType()) {
    case kStoreTemporary:
        state = "临时";
        break;
    case kStoreFormal:
        state = FormalState();
        if (state.IsEmpty())
            return 0;
        review = state == "评审";
        break;
    default:
        return 0;
    }
    std::unique_ptr<CECOPublisher> publisher;
    // Only a formal notice without review is published. One going to review gets its review tasks
    // instead.
    if (state == "正式") {
        publisher = std::make_unique<CECOPublisher>();
        publisher->m_strECONo = m_strECONo;
        publisher->m_strECOGroup = kChangeNoticeGroup;
    }
    return WriteNotice(state, review, publisher.get()) ? 1 : 0;
}

void CECOChangeItemDlg::WriteFormSettings() {
    CString value;
    // The flag is stored as its number, for example "1" when selecting by product class.
    value.Format("%d", m_bByProductClass);
    WriteSetting("选择产品", "按产品大类", value);
}

// The next store writes a fresh notice whole, because m_bNoticeStored is false and there is no
// remembered header. The product is cleared while the other fields stay as they are.
void CECOChangeItemDlg::ResetForNextNotice(bool) {
    m_bNoticeStored = false;
    m_storedHeader.reset();
    m_strStoredState.Empty();
    m_strProductCode.Empty();
    m_strProductName.Empty();
    m_strProductStyle.Empty();
}

void CECOChangeItemDlg::OnOK() {
    UpdateData(TRUE);
    // The dialog stays open when checks fail, when the store fails, or when the user takes up the
    // offer of another notice. Settings are written only on the closing path.
    if (!ReadyToStore() || !StoreAll() || OfferNextNotice())
        return;
    WriteFormSettings();
    EndDialog(IDOK);
}

void CECOChangeItemDlg::OnCancel() {
    UpdateData(TRUE);
    // A false result keeps the form open, for example when a requested store before closing did
    // not succeed.
    if (!OfferStoreBeforeClose())
        return;
    WriteFormSettings();
    EndDialog(IDCANCEL);
}
