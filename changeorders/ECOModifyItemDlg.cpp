/*
 * The form of one modification notice, created from a dialog template registered at static
 * initialization, on top of CNoticeFormDlg's shared number, department, document and review
 * handling. LoadNotice reads the header row from ECOModifyManage and the drawing rows from
 * ECOModifyPart. KeepStoredNotice then keeps a snapshot of the notice as stored and as shown:
 * m_storedHeader, m_strStoredParts and m_strOpenedParts. StoreNotice writes in one transaction
 * under a CWriteGuard. A notice that was not stored is deleted and inserted anew; a stored one
 * gets only the user's changes, checked against that snapshot. Every successful store takes a
 * fresh snapshot, so the next store compares against what was just written.
 */
#include "changeorders/ECOModifyItemDlg.h"

#include "changeorders/ECOConfigure.h"
#include "changeorders/ECOModifyParts.h"
#include "controls/ListHelpers.h"
#include "core/ComError.h"
#include "core/Settings.h"
#include "core/SqlTransaction.h"
#include "core/VqDesignTaskApp.h"
#include "parts/PartBorrowQueryDlg.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DataExchange.h"

#include <algorithm>
#include <cstdlib>

namespace {

using ModifyItemDlg = CECOModifyItemDlg;

// The six drawing columns, in the order PartCode, PartName, Result, Other1, Other2, Other3.
// LoadParts, PartsText and WriteParts all rely on the list columns following this order.
constexpr int kPartColumns = 6;

// The control ids the base class and the shared row builders use. The same object is passed to the
// constructor and to the template builder, so both refer to the same controls.
const NoticeFormSetup kModifySetup{
    kModifyNoticeGroup,
    {ModifyItemDlg::kNumberId, ModifyItemDlg::kNumberButtonId, ModifyItemDlg::kSaveUserId,
     ModifyItemDlg::kSaveDateId, ModifyItemDlg::kStateId, ModifyItemDlg::kLevelId, ModifyItemDlg::kRemarkId,
     ModifyItemDlg::kAffectNoId, ModifyItemDlg::kDepartmentId, ModifyItemDlg::kDepartmentButtonId,
     ModifyItemDlg::kSearchPartsId, ModifyItemDlg::kByProductClassId, ModifyItemDlg::kPartListId,
     ModifyItemDlg::kAuditFlowId},
    {ModifyItemDlg::kDocListId, ModifyItemDlg::kDocAddId, ModifyItemDlg::kDocDeleteId,
     ModifyItemDlg::kDocSaveAsId, ModifyItemDlg::kDocBrowseId},
    {"状态:", "未申请修改单编号，不能存储...", "评审流程或评审人员为空，请配置该修改单的评审流程...",
     "是否继续注册修改单?", "是否清除当前修改单信息?", "编号已申请，是否存储修改单信息?",
     "是否存储修改单信息?", "SELECT count(*) FROM ECOModifyManage WHERE ECONo='"}};

// Rows: the header fields, the attached documents in their frame, the drawings in theirs with the
// lower part (content and reason) under a separator line, and the buttons.
vq::DialogTemplate MakeModifyItemTemplate() {
    // The template starts from the shared number row; the controls that follow are laid out after
    // it in the order they are pushed.
    std::vector<vq::ControlTemplate> c = NoticeNumberRow(kModifySetup);
    for (const vq::ControlTemplate& control :
         {vq::Label("有效期:"), vq::DateTimePicker(ModifyItemDlg::kValidDateId, vq::kBeside),
          vq::DropDownList(ModifyItemDlg::kValidTypeId, vq::kBeside), vq::Label("优先级别:", vq::kBeside),
          vq::DropDownList(ModifyItemDlg::kLevelId, vq::kBeside),
          vq::CheckBox(ModifyItemDlg::kByProductClassId, "产品大类", vq::kBeside), vq::Label("备注:"),
          vq::EditBox(ModifyItemDlg::kRemarkId, vq::kBeside), vq::Label("生产单号:", vq::kBeside),
          vq::EditBox(ModifyItemDlg::kAffectNoId, vq::kBeside)})
        c.push_back(control);
    for (const vq::ControlTemplate& control : NoticeDepartmentRow(kModifySetup))
        c.push_back(control);
    // The panel is built here only for its template controls.
    CRelateDocPanel panel(kModifyNoticeGroup, kModifySetup.docIds);
    for (const vq::ControlTemplate& control : panel.TemplateControls())
        c.push_back(control);
    for (const vq::ControlTemplate& control :
         {vq::GroupFrame("涉及图纸:"), vq::CheckBox(ModifyItemDlg::kSearchPartsId, "查询"),
          vq::PushButton(ModifyItemDlg::kPartAddId, "增加...", vq::kBeside),
          vq::PushButton(ModifyItemDlg::kPartDeleteId, "删除...", vq::kBeside),
          vq::PushButton(ModifyItemDlg::kOpinionId, "意见...", vq::kBeside),
          vq::PushButton(ModifyItemDlg::kImpactId, "影响面...", vq::kBeside),
          vq::ReportList(ModifyItemDlg::kPartListId, vq::kFill, LVS_REPORT | LVS_SHOWSELALWAYS),
          vq::Label("", vq::kNoLayoutFlags, SS_ETCHEDHORZ, ModifyItemDlg::kSeparatorId),
          vq::Label("更改内容:", vq::kNoLayoutFlags, 0, ModifyItemDlg::kContentLabelId),
          vq::EditBox(ModifyItemDlg::kContentId, vq::kBeside, ES_MULTILINE | ES_WANTRETURN),
          vq::Label("更改原因:", vq::kNoLayoutFlags, 0, ModifyItemDlg::kResionLabelId),
          vq::EditBox(ModifyItemDlg::kResionId, vq::kBeside, ES_MULTILINE | ES_WANTRETURN),
          vq::DefPushButton(IDOK, "确定"), vq::PushButton(IDCANCEL, "取消", vq::kBeside),
          vq::PushButton(ModifyItemDlg::kAuditFlowId, "评审流程...", vq::kBeside),
          vq::PushButton(ModifyItemDlg::kExpandId, "展开>>", vq::kBeside)})
        c.push_back(control);
    return vq::DialogTemplate("修改通知单 - 改蓝图", c, CSize(780, 640));
}

// Both objects are built during static initialization, so the template is registered under IDD
// before any dialog is created.
const vq::DialogTemplate kModifyItemTemplate = MakeModifyItemTemplate();
const vq::TemplateRegistration kModifyItemRegistration(CECOModifyItemDlg::IDD, kModifyItemTemplate);

// The controls below the separator line, shown only when the form is expanded.
constexpr int kLowerControls[] = {ModifyItemDlg::kSeparatorId, ModifyItemDlg::kContentLabelId,
                                  ModifyItemDlg::kContentId, ModifyItemDlg::kResionLabelId,
                                  ModifyItemDlg::kResionId};

// Only the date fields are set; the time fields stay zero. This is the default validity date of a
// new form.
SYSTEMTIME Today() {
    const CTime now = CTime::GetCurrentTime();
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(now.GetYear());
    st.wMonth = static_cast<WORD>(now.GetMonth());
    st.wDay = static_cast<WORD>(now.GetDay());
    return st;
}

} // namespace

BEGIN_MESSAGE_MAP(CECOModifyItemDlg, CNoticeFormDlg)
    ON_BN_CLICKED(CECOModifyItemDlg::kNumberButtonId, &CECOModifyItemDlg::OnApplyNumber)
    ON_BN_CLICKED(CECOModifyItemDlg::kPartAddId, &CECOModifyItemDlg::OnAddParts)
    ON_BN_CLICKED(CECOModifyItemDlg::kPartDeleteId, &CECOModifyItemDlg::OnDeleteParts)
    ON_BN_CLICKED(CECOModifyItemDlg::kImpactId, &CECOModifyItemDlg::OnImpact)
    ON_BN_CLICKED(CECOModifyItemDlg::kDepartmentButtonId, &CECOModifyItemDlg::OnDepartments)
    ON_BN_CLICKED(CECOModifyItemDlg::kAuditFlowId, &CECOModifyItemDlg::OnReviewFlow)
    ON_BN_CLICKED(CECOModifyItemDlg::kExpandId, &CECOModifyItemDlg::OnExpand)
    ON_BN_CLICKED(CECOModifyItemDlg::kDocAddId, &CECOModifyItemDlg::OnAddDocument)
    ON_BN_CLICKED(CECOModifyItemDlg::kDocDeleteId, &CECOModifyItemDlg::OnDeleteDocument)
    ON_BN_CLICKED(CECOModifyItemDlg::kDocSaveAsId, &CECOModifyItemDlg::OnSaveDocumentAs)
    ON_BN_CLICKED(CECOModifyItemDlg::kDocBrowseId, &CECOModifyItemDlg::OnBrowseDocument)
    ON_NOTIFY(LVN_ITEMCHANGED, CECOModifyItemDlg::kDocListId, &CECOModifyItemDlg::OnDocumentChanged)
END_MESSAGE_MAP()

CECOModifyItemDlg::CECOModifyItemDlg(CWnd* parent)
    : CNoticeFormDlg(IDD, parent, kModifySetup), m_validDate(Today()) {}

void CECOModifyItemDlg::DoDataExchange(CDataExchange* pDX) {
    CNoticeFormDlg::DoDataExchange(pDX);
    DDX_Control(pDX, kValidDateId, m_dateValid);
    // DDX_Control attaches the picker before DDX_DateTimeCtrl moves the value, so both refer to
    // the same control.
    DDX_DateTimeCtrl(pDX, kValidDateId, m_validDate);
    // Index 0 is "起" and 1 is "止", matching the order OnInitDialog adds them in.
    DDX_CBIndex(pDX, kValidTypeId, m_nValidType);
    DDX_Text(pDX, kContentId, m_strContent);
    DDX_Text(pDX, kResionId, m_strResion);
}

BOOL CECOModifyItemDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CWaitCursor wait;
    SetUpSharedControls();
    auto* validType = static_cast<CComboBox*>(GetDlgItem(kValidTypeId));
    // The order of the strings decides the indices m_nValidType stores.
    for (const char* text : {"起", "止"})
        validType->AddString(text);
    // The form starts collapsed, whatever m_bExpanded held.
    ShowLowerPart(false);

    m_listParts.InsertColumn(0, "图号", LVCFMT_LEFT, 90);
    m_listParts.InsertColumn(1, "图名", LVCFMT_LEFT, 80);
    m_listParts.InsertColumn(2, "处理意见", LVCFMT_LEFT, 140);
    m_listParts.InsertColumn(3, "更改标记", LVCFMT_LEFT, 120);
    m_listParts.InsertColumn(4, "更改处数", LVCFMT_LEFT, 120);
    m_listParts.InsertColumn(5, "更改类型", LVCFMT_LEFT, 120);
    // Columns 2 to 5 (handling, change label, number of changes, change type) are edited in place;
    // the drawing code and name are not.
    for (UINT column = 2; column <= 5; ++column)
        m_listParts.m_editColumns.Add(column);
    m_listParts.m_editable = 1;
    m_dateValid.SetFormat("yyyy-MM-dd");

    OpenNotice();
    // The notice as read, before the group's configuration replaces its review mode and flow: what
    // the configuration replaces is stored as the form's change.
    if (m_bHeaderFound)
        KeepStoredNotice();
    // An opener's read-only form stays read-only; an editable one only in its preparer's hands.
    if (!m_bReadOnly && !InPreparersHands())
        m_bReadOnly = 1;
    ApplyReadOnly({kContentId, kResionId, kRemarkId, kAffectNoId},
                  {kLevelId, kValidDateId, kValidTypeId, kSearchPartsId, kByProductClassId, kPartAddId,
                   kDocAddId, kPartDeleteId, kDocDeleteId, kOpinionId, kNumberButtonId, kDepartmentButtonId,
                   IDOK});
    ApplyConfigure();
    // The form always opens collapsed; the state stored at OK is written for other programs of
    // the installation and is not read back here.
    return TRUE;
}

void CECOModifyItemDlg::LoadNotice() {
    LoadHeader();
    LoadParts();
}

// After a read error found stays false: the notice counts as not stored and OK is disabled.
void CECOModifyItemDlg::LoadHeader() {
    bool found = false;
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open("SELECT "
                 "ECOLevel,SaveUser,SaveDate,State,ValidDate,ValidType,Department,Resion,Remark,AuditingType,"
                 "AuditingModel,AuditorName,Content,AffectNo FROM ECOModifyManage WHERE ECONo='" +
                     SqlQuote(m_strECONo) + "'",
                 m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        if (!rs->IsEOF()) {
            found = true;
            auto field = [&rs](long i) { return VariantToString(rs->GetCollect(i)); };
            m_nLevel = ECOLevelIndex(field(0));
            m_strSaveUser = field(1);
            m_strSaveDate = field(2);
            m_strState = field(3);
            const CString validDate = field(4);
            // Only a value of at least ten characters in the pattern yyyy-mm-dd is parsed: the
            // year from characters 0–3, the month from 5–6, the day from 8–9. A shorter value
            // keeps the date already held.
            if (validDate.GetLength() > 9) {
                // Clears every field, including the time, before the date is set.
                m_validDate = SYSTEMTIME{};
                m_validDate.wYear = static_cast<WORD>(std::atoi(validDate.Mid(0, 4)));
                m_validDate.wMonth = static_cast<WORD>(std::atoi(validDate.Mid(5, 2)));
                m_validDate.wDay = static_cast<WORD>(std::atoi(validDate.Mid(8, 2)));
            }
            // Any value other than "起", an empty one included, becomes 1 ("止").
            m_nValidType = field(5) == "起" ? 0 : 1;
            m_strDepartment = field(6);
            m_strResion = field(7);
            m_strRemark = field(8);
            // A stored "按单" gives 1 here, even when the group's mode is 3.
            m_nReviewMode = ReviewModeOfAuditingType(field(9));
            m_strAuditingModel = field(10);
            m_strAuditorName = field(11);
            m_strContent = field(12);
            m_strAffectNo = field(13);
        }
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
    }
    m_bHeaderFound = found;
    // Empty when no row was read, so a later store knows it found no stored state.
    m_strStoredState = found ? m_strState : CString();
    if (!found)
        GetDlgItem(IDOK)->EnableWindow(FALSE);
}

void CECOModifyItemDlg::LoadParts() {
    // The list is cleared first, so reading again does not duplicate rows.
    m_listParts.DeleteAllItems();
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open("SELECT PartCode,PartName,Result,Other1,Other2,Other3 FROM ECOModifyPart WHERE ECONo='" +
                     SqlQuote(m_strECONo) + "'",
                 m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        AppendTextRows(m_listParts, rs, kPartColumns);
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
    }
}

// The lower part (content and reason) is hidden and disabled while the form is collapsed.
void CECOModifyItemDlg::ShowLowerPart(bool expanded) {
    // Each id is in the template, so GetDlgItem returns a window for all five.
    for (int id : kLowerControls) {
        CWnd* control = GetDlgItem(id);
        control->ShowWindow(expanded ? SW_SHOW : SW_HIDE);
        control->EnableWindow(expanded ? TRUE : FALSE);
    }
}

void CECOModifyItemDlg::OnExpand() {
    m_bExpanded = m_bExpanded ? 0 : 1;
    ShowLowerPart(m_bExpanded != 0);
}

void CECOModifyItemDlg::OnApplyNumber() {
    UpdateData(TRUE);
    // Only the product code is filled in; ApplyNumberFor may change it, and the new code is copied
    // back only when it succeeds.
    NoticeProduct product{m_strProduct, CString(), CString()};
    if (!ApplyNumberFor(product))
        return;
    m_strProduct = product.code;
    UpdateData(FALSE);
}

void CECOModifyItemDlg::OnAddParts() {
    UpdateData(TRUE);
    if (!AddPickedParts(m_strProduct))
        return;
    // The delete button is enabled once the list has at least one drawing.
    GetDlgItem(kPartDeleteId)->EnableWindow(m_listParts.GetItemCount() > 0 ? TRUE : FALSE);
}

void CECOModifyItemDlg::OnDeleteParts() {
    if (AfxMessageBox("是否要删除选中的图纸信息?", MB_YESNO) != IDYES)
        return;
    bool any = false;
    // Rows are visited from the last one down, so deleting a row does not shift the rows still to
    // be checked.
    for (int row = m_listParts.GetItemCount() - 1; row >= 0; --row)
        if (m_listParts.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) {
            m_listParts.DeleteItem(row);
            any = true;
        }
    if (!any)
        AfxMessageBox("未选择图纸...");
}

void CECOModifyItemDlg::OnImpact() {
    // Only the first selected drawing is shown.
    const int row = GetFirstSelectedItem(m_listParts);
    if (row < 0) {
        AfxMessageBox("请选择图纸项...");
        return;
    }
    CPartBorrowQueryDlg dlg;
    dlg.m_strPartCode = m_listParts.GetItemText(row, 0);
    dlg.DoModal();
}

void CECOModifyItemDlg::OnDepartments() {
    UpdateData(TRUE);
    // The person is asked before overwriting only when some departments are already set.
    if (!m_strDepartment.IsEmpty() &&
        vq::ShowMessageBox("操作提示", "是否覆盖当前部门信息?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    PickDepartments();
}

CString CECOModifyItemDlg::ValidDateText() const {
    CString text;
    // For year 5, month 3, day 7 the text is "0005-03-07".
    text.Format("%04d-%02d-%02d", m_validDate.wYear, m_validDate.wMonth, m_validDate.wDay);
    return text;
}

std::vector<StoredField> CECOModifyItemDlg::HeaderFields() const {
    // Each entry gives the column, its caption and the text a store writes. The same list feeds
    // the snapshot in KeepStoredNotice and the comparison in PrepareChanges, so both see identical
    // values.
    return {{"ECOLevel", "优先级别", ECOLevelText(m_nLevel)},
            {"SaveUser", "编制人", m_strSaveUser},
            {"SaveDate", "编制日期", m_strSaveDate},
            {"State", "状态", m_strState},
            {"ValidDate", "有效期", ValidDateText()},
            {"ValidType", "有效期（起/止）", m_nValidType == 0 ? "起" : "止"},
            {"Department", "发放单位", m_strDepartment},
            {"Resion", "更改原因", m_strResion},
            {"Remark", "备注", m_strRemark},
            {"AuditingType", "评审方式", AuditingTypeText(m_nReviewMode)},
            {"AuditingModel", "评审流程", m_strAuditingModel},
            {"AuditorName", "评审人员", m_strAuditorName},
            {"Content", "更改内容", m_strContent},
            {"AffectNo", "生产单号", m_strAffectNo}};
}

CString CECOModifyItemDlg::PartsText() const {
    CString text;
    // Each cell is trimmed and followed by a tab, and each row ends in a newline. Two rows give 12
    // tabs and 2 newlines.
    for (int row = 0; row < m_listParts.GetItemCount(); ++row) {
        for (int column = 0; column < kPartColumns; ++column)
            text += m_listParts.GetItemText(row, column).Trim() + "\t";
        text += "\n";
    }
    return text;
}

CString CECOModifyItemDlg::StoredPartsText() const {
    // The ORDER BY makes the text independent of the order the table returns the rows in.
    return CStoredRowEdit::RowsText(
        "SELECT PartCode, PartName, Result, Other1, Other2, Other3 FROM ECOModifyPart WHERE ECONo='" +
        SqlQuote(m_strECONo) + "' ORDER BY PartCode, PartName, Result, Other1, Other2, Other3");
}

void CECOModifyItemDlg::KeepStoredNotice() {
    // Its preparer and the time it was prepared tell the notice from one made again under the
    // same number after it was deleted.
    m_storedHeader = std::make_unique<CStoredRowEdit>(
        "ECOModifyManage", std::vector<std::pair<CString, CString>>{{"ECONo", m_strECONo}},
        std::vector<CString>{"SaveUser", "SaveDate"});
    m_storedHeader->Open(HeaderFields());
    // The stored text and the list text are compared only with texts of their own kind: the stored
    // one with a later StoredPartsText, the list one with a later PartsText.
    m_strStoredParts = StoredPartsText();
    m_strOpenedParts = PartsText();
}

bool CECOModifyItemDlg::WriteParts(CWriteGuard* guard) {
    std::vector<std::vector<_variant_t>> parts;
    parts.reserve(static_cast<std::size_t>(m_listParts.GetItemCount()));
    for (int row = 0; row < m_listParts.GetItemCount(); ++row) {
        std::vector<_variant_t>& part = parts.emplace_back();
        for (int c = 0; c < kPartColumns; ++c)
            part.emplace_back(m_listParts.GetItemText(row, c));
    }
    // m_nPartRowsRead stays -1 unless PrepareChanges read the rows again.
    return ReplaceModifyParts(m_strECONo, parts, guard, m_nPartRowsRead);
}

bool CECOModifyItemDlg::PrepareChanges(CString& update) {
    // The drawings another client stored meanwhile conflict with the person's change unless they
    // are the very drawings the form now lists.
    const CString parts = PartsText();
    // When the list is unchanged, the stored drawings are not checked and will not be written.
    if (parts != m_strOpenedParts) {
        const CString stored = StoredPartsText();
        // Each stored row ends in one newline, so 3 rows give 3.
        m_nPartRowsRead = static_cast<long>(std::count(stored.str().begin(), stored.str().end(), '\n'));
        // A conflict needs both conditions. The stored rows changed since the form read them, and
        // they are not the same rows as the list, in any order. Stored rows that match the list
        // exactly are accepted.
        if (stored != m_strStoredParts &&
            CStoredRowEdit::SortedRows(stored) != CStoredRowEdit::SortedRows(parts)) {
            ShowDbMessage(CStoredRowEdit::ConflictMessage({"图纸"}));
            return false;
        }
    }
    // The UPDATE covers the header fields that differ from the snapshot.
    return m_storedHeader->PrepareUpdate(HeaderFields(), {}, false, update);
}

bool CECOModifyItemDlg::WriteChanges(CWriteGuard& guard, const CString& update) {
    // An empty update, meaning no header field changed, executes nothing. The drawings are written
    // only when the list changed, and the guard's final check then counts them.
    if (!update.IsEmpty() && !theApp.ExecuteSql(update))
        return false;
    // A drawing another client stored after the drawings were read again would go with the list
    // the person replaces: the last guard sees it.
    return PartsText() == m_strOpenedParts ||
           (WriteParts(&guard) && guard.NothingCame(CStoredRowEdit::ConflictMessage({"图纸"})));
}

CChangeOrderState CECOModifyItemDlg::OrderAsKept() const {
    CChangeOrderState order(kModifyNoticeGroup, m_strECONo);
    // The stored identity is used only when the snapshot is open and holds exactly two values
    // (SaveUser, SaveDate); otherwise the form's own values are used.
    const bool identityRead =
        m_storedHeader && m_storedHeader->IsOpen() && m_storedHeader->Identity().size() == 2;
    order.Keep(m_bHeaderFound, m_strStoredState, identityRead ? m_storedHeader->Identity()[0] : m_strSaveUser,
               identityRead ? m_storedHeader->Identity()[1] : m_strSaveDate);
    return order;
}

int CECOModifyItemDlg::StoreNotice() {
    CWaitCursor wait;
    // The transaction starts before the guard checks, so the check and the writes happen together.
    CSqlTransaction transaction;
    // Two windows storing one notice at the same moment are taken one after the other, and each
    // stores only over the notice it read: one that another client published, sent into review,
    // deleted or made again meanwhile is not written.
    CWriteGuard guard = OrderAsKept().Guard("保存", false);
    guard.SayInstead("已被其他用户建立", "该编号已存在...");
    // A notice stored when the form read it gets the user's changes only, over the notice as read
    // again with its state.
    const bool stored = m_storedHeader && m_storedHeader->IsOpen();
    // Filled by PrepareChanges while the guard checks.
    CString update;
    if (stored)
        guard.Also([this, &update](CString&) { return PrepareChanges(update); });
    // Nothing is written when the transaction did not start or the guard refused.
    if (!transaction.IsActive() || !guard.Check())
        return 0;
    if (stored) {
        if (!WriteChanges(guard, update) || !transaction.Commit())
            return 0;
    } else {
        const CString number = SqlQuote(m_strECONo);
        CString sql;
        sql.Format(
            "INSERT INTO ECOModifyManage (ECONo, ECOLevel, SaveUser, SaveDate, State, ValidDate, ValidType, "
            "Department, Resion, Remark, AuditingType, AuditingModel, AuditorName, Content, AffectNo) "
            "VALUES('%s', "
            "'%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s')",
            number, SqlQuote(ECOLevelText(m_nLevel)), SqlQuote(m_strSaveUser), SqlQuote(m_strSaveDate),
            SqlQuote(m_strState), SqlQuote(ValidDateText()), m_nValidType == 0 ? "起" : "止",
            SqlQuote(m_strDepartment), SqlQuote(m_strResion), SqlQuote(m_strRemark),
            SqlQuote(AuditingTypeText(m_nReviewMode)), SqlQuote(m_strAuditingModel),
            SqlQuote(m_strAuditorName), SqlQuote(m_strContent), SqlQuote(m_strAffectNo));
        // The DELETE first removes any row left under the number, so the INSERT cannot duplicate
        // it. Here the drawings are written without the guard.
        if (!theApp.ExecuteSql("DELETE FROM ECOModifyManage WHERE ECONo='" + number + "'") ||
            !theApp.ExecuteSql(sql) || !WriteParts() || !transaction.Commit())
            return 0;
    }
    // Only after the commit: the snapshot now shows what was written, and the next store compares
    // against it.
    m_bHeaderFound = true;
    m_strStoredState = m_strState;
    KeepStoredNotice();
    return 1;
}

// Written on OK and on Cancel, before any store, so the settings are kept even when storing fails.
void CECOModifyItemDlg::WriteFormSettings() {
    CString value;
    value.Format("%d", m_bExpanded);
    WriteSetting("更改界面配置", "展开界面", value);
    value.Format("%d", m_bByProductClass);
    WriteSetting("选择产品", "按产品大类", value);
}

// Content and reason are emptied only when the form is cleared. The documents and the snapshot are
// always dropped, so the next notice is stored as a new one.
void CECOModifyItemDlg::ResetForNextNotice(bool cleared) {
    if (cleared) {
        m_strContent.Empty();
        m_strResion.Empty();
    }
    m_docs.FreeDocs();
    m_docs.m_strECONo.Empty();
    m_storedHeader.reset();
    m_bHeaderFound = false;
    m_strStoredState.Empty();
}

void CECOModifyItemDlg::OnOK() {
    UpdateData(TRUE);
    WriteFormSettings();
    // The dialog stays open when a check or the store fails, or when the person goes on to another
    // notice.
    if (!ReadyToStore() || !StoreAll() || OfferNextNotice())
        return;
    EndDialog(IDOK);
}

void CECOModifyItemDlg::OnCancel() {
    UpdateData(TRUE);
    WriteFormSettings();
    // Closing is stopped when OfferStoreBeforeClose returns false.
    if (!OfferStoreBeforeClose())
        return;
    EndDialog(IDCANCEL);
}
