/*
 * Lets the user add, view or edit one change label row in either PartChangeLabel or
 * ECOFileChangeLabel, using the table chosen at construction. OnInitDialog takes the application's
 * connection and checks that the drawing key is complete. For a new label it presets the changer
 * and date; for an existing one it reads the row and opens a CStoredRowEdit snapshot of it. OnOK
 * checks the mark, then stores it through StoreNew or StoreChanges: one transaction, a CWriteGuard
 * holding a lock named from table, key and mark, rerun by RunAgainAfterConflict. A write the
 * unique key may have refused is only reported after its transaction has ended.
 */
#include "changeorders/ChangeLableItemDlg.h"

#include "controls/SpecialCharDlg.h"
#include "controls/UserBrowseDlg.h"
#include "core/ComError.h"
#include "core/ItemText.h"
#include "core/SqlTransaction.h"
#include "core/VqDesignTaskApp.h"
#include "core/WriteGuard.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListCtrl.h"

#include <cstdlib>

namespace {

using LableItemDlg = CChangeLableItemDlg;

// Both templates get the same controls. The changer edit is read-only, so it changes only through
// the picker button that follows it.
std::vector<vq::ControlTemplate> LabelItemControls() {
    return {vq::Label("更改标记："),
            vq::EditBox(LableItemDlg::kLabelId),
            vq::PushButton(LableItemDlg::kLabelCharId, "...", vq::kBeside),
            vq::Label("更改分区：", vq::kBeside),
            vq::EditBox(LableItemDlg::kAreaId, vq::kBeside),
            vq::Label("更改处数："),
            vq::EditBox(LableItemDlg::kCountId),
            vq::Label("涉及文件号：", vq::kBeside),
            vq::EditBox(LableItemDlg::kFileSerialId, vq::kBeside),
            vq::Label("更改者："),
            vq::EditBox(LableItemDlg::kChangerId, vq::kNoLayoutFlags, ES_AUTOHSCROLL | ES_READONLY),
            vq::PushButton(LableItemDlg::kChangerPickId, "...", vq::kBeside),
            vq::Label("更改日期：", vq::kBeside),
            vq::EditBox(LableItemDlg::kDateId, vq::kBeside),
            vq::Label("更改原因："),
            vq::EditBox(LableItemDlg::kResionId),
            vq::Label("更改内容："),
            vq::EditBox(LableItemDlg::kContentId, vq::kNoLayoutFlags,
                        ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL),
            vq::Label("备   注："),
            vq::EditBox(LableItemDlg::kRemarkId),
            vq::DefPushButton(IDOK, "确定"),
            vq::PushButton(IDCANCEL, "取消", vq::kBeside)};
}

const vq::DialogTemplate kPartLabelTemplate{"图纸更改标记项", LabelItemControls(), CSize(520, 360)};
const vq::DialogTemplate kOrderLabelTemplate{"设计更改标记项", LabelItemControls(), CSize(520, 360)};
// The constructor picks IDD or IDD_ECO by table, so each table's dialog opens with the caption
// registered here.
const vq::TemplateRegistration kPartLabelRegistration(CChangeLableItemDlg::IDD, kPartLabelTemplate);
const vq::TemplateRegistration kOrderLabelRegistration(CChangeLableItemDlg::IDD_ECO, kOrderLabelTemplate);

} // namespace

BEGIN_MESSAGE_MAP(CChangeLableItemDlg, CDialog)
    ON_BN_CLICKED(CChangeLableItemDlg::kLabelCharId, &CChangeLableItemDlg::OnPickLabelChar)
    ON_BN_CLICKED(CChangeLableItemDlg::kChangerPickId, &CChangeLableItemDlg::OnBrowseChanger)
END_MESSAGE_MAP()

CChangeLableItemDlg::CChangeLableItemDlg(CWnd* parent, ChangeLabelTable table)
    : CDialog(table == ChangeLabelTable::Part ? IDD : IDD_ECO, parent), m_table(table) {}

// Every bound field goes both ways. OnInitDialog pushes the preset or loaded values out, and OnOK
// and both picker handlers pull the edits back in before using them.
void CChangeLableItemDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kAreaId, m_strChangeArea);
    DDX_Text(pDX, kContentId, m_strContent);
    DDX_Text(pDX, kCountId, m_strChangeCount);
    DDX_Text(pDX, kDateId, m_strChangeDate);
    DDX_Text(pDX, kLabelId, m_strChangeLabel);
    DDX_Text(pDX, kChangerId, m_strChanger);
    DDX_Text(pDX, kRemarkId, m_strRemark);
    DDX_Text(pDX, kResionId, m_strResion);
    DDX_Text(pDX, kFileSerialId, m_strFileSerial);
}

// The width of 2 is only a minimum and precision stays the default six digits. InsertSql and
// StoredFields both use this form, so stored and current coordinates compare as equal texts.
CString CChangeLableItemDlg::FormatCoordinate(double value) {
    CString text;
    text.Format("%2f", value);
    return text;
}

CString CChangeLableItemDlg::TableName() const {
    return m_table == ChangeLabelTable::Part ? "PartChangeLabel" : "ECOFileChangeLabel";
}

// With any key part empty, OnInitDialog disables OK and reads nothing, so no statement runs with
// an empty key.
bool CChangeLableItemDlg::KeyComplete() const {
    if (m_table == ChangeLabelTable::Part)
        return !m_strPartCode.IsEmpty() && !m_strRevNo.IsEmpty();
    return !m_strECOGroup.IsEmpty() && !m_strECONo.IsEmpty() && !m_strDocType.IsEmpty();
}

// Column names match those of InsertSql and the key vector built in OnInitDialog. Values go
// through SqlQuote before formatting.
CString CChangeLableItemDlg::KeyCondition() const {
    CString condition;
    if (m_table == ChangeLabelTable::Part)
        condition.Format("PartCode='%s' AND RevNo='%s'", SqlQuote(m_strPartCode), SqlQuote(m_strRevNo));
    else
        condition.Format("ECOGroup='%s' AND ECONo='%s' AND DocType='%s'", SqlQuote(m_strECOGroup),
                         SqlQuote(m_strECONo), SqlQuote(m_strDocType));
    return condition;
}

// The connection and database type must be taken before any statement runs, because LoadLabel,
// CountLabels and Write all use these members.
BOOL CChangeLableItemDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_pConnection = theApp.m_pConnPDM;
    m_nAdoCloseMode = theApp.m_nAdoCloseMode;
    m_nDatabaseType = theApp.m_nDatabaseType;

    // Returning early leaves the fields as the caller set them, with OK disabled, so the dialog
    // can only be cancelled.
    if (!KeyComplete()) {
        AfxMessageBox(m_table == ChangeLabelTable::Part ? "无对应的零部件图号或版本信息..."
                                                        : "无对应的更改单属性信息...");
        GetDlgItem(IDOK)->EnableWindow(FALSE);
        return FALSE;
    }
    // The order is read here only when DependOnOrder did not already supply the state the opening
    // window read.
    if (m_table == ChangeLabelTable::ChangeOrderDocument && !m_bOrderKept) {
        m_order = CChangeOrderState(m_strECOGroup, m_strECONo);
        m_order.Read();
    }
    if (m_bNewLabel) {
        CString sql;
        // For database type 2 the stored login name is right-trimmed before it is compared with
        // the current login.
        sql.Format(m_nDatabaseType == 2 ? "SELECT UserName FROM UserInformation WHERE rtrim(UserLogName)='%s'"
                                        : "SELECT UserName FROM UserInformation WHERE UserLogName='%s'",
                   SqlQuote(theApp.m_strLoginUser));
        m_strChanger = theApp.GetSqlString(sql);
        m_strChangeDate = CTime::GetCurrentTime().Format("%Y-%m-%d");
    } else {
        // The mark as opened is kept before any edit. It stays the row's key for the update and
        // for the snapshot's lock, even when the user retypes the mark.
        m_strOldLabel = m_strChangeLabel;
        LoadLabel();
        std::vector<std::pair<CString, CString>> key;
        if (m_table == ChangeLabelTable::Part)
            key = {{"PartCode", m_strPartCode}, {"RevNo", m_strRevNo}};
        else
            key = {{"ECOGroup", m_strECOGroup}, {"ECONo", m_strECONo}, {"DocType", m_strDocType}};
        key.emplace_back("ChangeLabel", m_strOldLabel);
        // The key vector lists the drawing's key columns first and ChangeLabel last.
        m_storedRow = std::make_unique<CStoredRowEdit>(TableName(), std::move(key));
        // Without m_bUseViewRect the working rectangle becomes the stored one, so an unchanged
        // rectangle is not written as a change.
        if (!m_bUseViewRect) {
            m_dLeftX = m_dStoredLeftX;
            m_dLeftY = m_dStoredLeftY;
            m_dRightX = m_dStoredRightX;
            m_dRightY = m_dStoredRightY;
        }
        // The form read the label's own position: a working rectangle taken instead is the
        // user's change.
        std::vector<StoredField> opened = StoredFields();
        const double stored[] = {m_dStoredLeftX, m_dStoredLeftY, m_dStoredRightX, m_dStoredRightY};
        // StoredFields ends with the four coordinates. Overwriting its last four values with the
        // stored rectangle makes the snapshot hold the row as read. A different working rectangle
        // then shows up as a changed field when OK compares.
        for (std::size_t i = 0; i < 4; ++i)
            opened[opened.size() - 4 + i].value = FormatCoordinate(stored[i]);
        m_storedRow->Open(opened);
    }
    // m_bEditOverride wins over m_bReadOnly.
    if (m_bReadOnly && !m_bEditOverride)
        MakeReadOnly();
    // Sends to the edits whatever LoadLabel read, or the preset changer and date of a new label.
    UpdateData(FALSE);
    return TRUE;
}

// The changer edit is left out because its template already makes it read-only. Disabling its
// picker is enough.
void CChangeLableItemDlg::MakeReadOnly() {
    for (int id : {kLabelId, kAreaId, kCountId, kFileSerialId, kDateId, kResionId, kContentId, kRemarkId})
        static_cast<CEdit*>(GetDlgItem(id))->SetReadOnly(TRUE);
    for (int id : {static_cast<int>(IDOK), kLabelCharId, kChangerPickId})
        GetDlgItem(id)->EnableWindow(FALSE);
}

// An empty mark returns without touching the fields or OK.
void CChangeLableItemDlg::LoadLabel() {
    if (m_strChangeLabel.IsEmpty())
        return;
    CString sql;
    sql.Format("SELECT ChangeArea, ChangeCount, FileSerial, Changer, ChangeDate, Resion, Content, Remark, "
               "LeftX, LeftY, RightX, RightY FROM %s WHERE %s AND ChangeLabel='%s'",
               TableName(), KeyCondition(), SqlQuote(m_strChangeLabel));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        if (rs->IsEOF()) {
            GetDlgItem(IDOK)->EnableWindow(FALSE);
        } else {
            CString* const texts[] = {&m_strChangeArea, &m_strChangeCount, &m_strFileSerial, &m_strChanger,
                                      &m_strChangeDate, &m_strResion,      &m_strContent,    &m_strRemark};
            // The ordinals follow the SELECT list: fields 0 to 7 are the eight texts, 8 to 11 the
            // coordinates. atof gives 0 for a null or non-numeric text.
            long field = 0;
            for (CString* text : texts)
                *text = VariantToString(rs->GetCollect(field++));
            double* const corners[] = {&m_dStoredLeftX, &m_dStoredLeftY, &m_dStoredRightX, &m_dStoredRightY};
            for (double* corner : corners)
                *corner = std::atof(VariantToString(rs->GetCollect(field++)));
        }
        // The recordset is closed only when the application's close mode is non-zero.
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
        GetDlgItem(IDOK)->EnableWindow(FALSE);
    }
}

// Uses the mark as currently typed, so a different row with that mark makes this 1. Any count
// above 0 becomes 1.
int CChangeLableItemDlg::CountLabels() {
    CString sql;
    sql.Format("SELECT count(*) FROM %s WHERE %s AND ChangeLabel='%s'", TableName(), KeyCondition(),
               SqlQuote(m_strChangeLabel));
    return theApp.GetSqlInt(sql) > 0 ? 1 : 0;
}

// For a part with code P1 and revision A, the key columns are "PartCode, RevNo" and the values
// "'P1','A'". The coordinates are written quoted, as "%2f" text.
CString CChangeLableItemDlg::InsertSql() const {
    CString keyColumns, keyValues, sql;
    if (m_table == ChangeLabelTable::Part) {
        keyColumns = "PartCode, RevNo";
        keyValues.Format("'%s','%s'", SqlQuote(m_strPartCode), SqlQuote(m_strRevNo));
    } else {
        keyColumns = "ECOGroup, ECONo, DocType";
        keyValues.Format("'%s','%s','%s'", SqlQuote(m_strECOGroup), SqlQuote(m_strECONo),
                         SqlQuote(m_strDocType));
    }
    sql.Format("INSERT INTO %s (%s, ChangeLabel, ChangeArea, ChangeCount, FileSerial, Changer, ChangeDate, "
               "Resion, Content, Remark, LeftX, LeftY, RightX, RightY) VALUES(%s,'%s','%s','%s','%s','%s',"
               "'%s','%s','%s','%s','%2f', '%2f','%2f','%2f')",
               TableName(), keyColumns, keyValues, SqlQuote(m_strChangeLabel), SqlQuote(m_strChangeArea),
               SqlQuote(m_strChangeCount), SqlQuote(m_strFileSerial), SqlQuote(m_strChanger),
               SqlQuote(m_strChangeDate), SqlQuote(m_strResion), SqlQuote(m_strContent),
               SqlQuote(m_strRemark), m_dLeftX, m_dLeftY, m_dRightX, m_dRightY);
    return sql;
}

// Order matters: OnInitDialog relies on the four coordinates being the last entries. All four
// share the caption "标记位置".
std::vector<StoredField> CChangeLableItemDlg::StoredFields() const {
    return {{"ChangeLabel", "更改标记", m_strChangeLabel},
            {"ChangeArea", "更改分区", m_strChangeArea},
            {"ChangeCount", "更改处数", m_strChangeCount},
            {"FileSerial", "涉及文件号", m_strFileSerial},
            {"Changer", "更改者", m_strChanger},
            {"ChangeDate", "更改日期", m_strChangeDate},
            {"Resion", "更改原因", m_strResion},
            {"Content", "更改内容", m_strContent},
            {"Remark", "备注", m_strRemark},
            {"LeftX", "标记位置", FormatCoordinate(m_dLeftX)},
            {"LeftY", "标记位置", FormatCoordinate(m_dLeftY)},
            {"RightX", "标记位置", FormatCoordinate(m_dRightX)},
            {"RightY", "标记位置", FormatCoordinate(m_dRightY)}};
}

// Upper-casing makes marks that differ only in case share one lock, matching the CompareNoCase
// checks. For example, PartChangeLabel with part p1, revision a and mark x gives
// "PARTCHANGELABEL:P1|A|X".
CString CChangeLableItemDlg::LabelLockName(const CString& label) const {
    CString name = TableName();
    if (m_table == ChangeLabelTable::Part)
        name += ":" + m_strPartCode + "|" + m_strRevNo;
    else
        name += ":" + m_strECOGroup + "|" + m_strECONo + "|" + m_strDocType;
    name += "|" + label;
    name.MakeUpper();
    return name;
}

// Setting m_bOrderKept stops OnInitDialog from reading the order again. Call this before DoModal.
void CChangeLableItemDlg::DependOnOrder(const CChangeOrderState& order) {
    m_order = order;
    m_bOrderKept = true;
}

CWriteGuard CChangeLableItemDlg::Guard() const {
    // A label of a change order's document is written only while the order is as the window
    // that opened the label read it, or still in its preparer's hands.
    if (m_table == ChangeLabelTable::ChangeOrderDocument)
        return m_order.Guard("保存更改标记项", true);
    // A part label's guard carries only the operation's caption.
    return CWriteGuard("保存更改标记项");
}

// Any failure returns false. The error is reported at once unless a uniqueness check was requested
// and ClassifyDbError puts it in DbFailure::Other; that error is kept for SayWhyWriteRefused
// instead.
bool CChangeLableItemDlg::Write(const CString& sql, bool checkUnique) {
    try {
        _CommandPtr cmd;
        cmd.CreateInstance();
        cmd->PutActiveConnection(m_pConnection);
        cmd->PutCommandText(sql);
        cmd->PutCommandType(adCmdText);
        cmd->Execute(nullptr, nullptr, adCmdUnknown);
        return true;
    } catch (_com_error& e) {
        // Another user may have stored the same mark between the count and the write: the
        // schema's unique key refuses the row. Told once the transaction has ended, when the
        // mark can be looked for again.
        if (checkUnique && ClassifyDbError(e) == DbFailure::Other) {
            m_refusedWrite.emplace(e);
            m_strRefusedSql = sql;
        } else {
            theApp.ReportSqlError(e, sql);
        }
        return false;
    }
}

// Recounting after the transaction tells a duplicate mark apart from another failure. The deferred
// error is then cleared, so it is reported only once.
void CChangeLableItemDlg::SayWhyWriteRefused() {
    if (!m_refusedWrite)
        return;
    // Refused by the unique key: the user is told so in the same words as before the write.
    if (CountLabels())
        AfxMessageBox("该更改标记项已存在，请重新输入...");
    else
        theApp.ReportSqlError(*m_refusedWrite, m_strRefusedSql);
    m_refusedWrite.reset();
}

// The count statement is given to the guard under the mark's lock and must find 0 rows; otherwise
// the guard's message says the mark exists.
bool CChangeLableItemDlg::StoreNew() {
    CString count;
    count.Format("SELECT count(*) FROM %s WHERE %s AND ChangeLabel='%s'", TableName(), KeyCondition(),
                 SqlQuote(m_strChangeLabel));
    CWriteGuard guard = Guard();
    guard.Lock(LabelLockName(m_strChangeLabel)).Count(count, 0, [](int) {
        return CString("该更改标记项已存在，请重新输入...");
    });
    bool stored = false;
    {
        CSqlTransaction transaction;
        // Each step runs only if the one before succeeded: an inactive transaction, a failed guard
        // check or a failed insert skips the commit.
        stored = transaction.IsActive() && guard.Check() && Write(InsertSql(), true) && transaction.Commit();
    }
    // Runs after the block has ended the transaction, so the recount in SayWhyWriteRefused does
    // not run inside it.
    SayWhyWriteRefused();
    return stored;
}

// Without an open snapshot, for instance when the dialog was opened as new, this returns false
// with no message.
bool CChangeLableItemDlg::StoreChanges() {
    if (!m_storedRow || !m_storedRow->IsOpen())
        return false;
    const bool checkUnique = m_strChangeLabel.CompareNoCase(m_strOldLabel) != 0;
    const std::vector<StoredField> fields = StoredFields();
    bool stored = false;
    {
        CSqlTransaction transaction;
        CWriteGuard guard = Guard();
        CString sql;
        // The label itself is read again with the order, before the moment of the write.
        guard.Lock(m_storedRow->LockName()).Also([this, &fields, &sql](CString&) {
            return m_storedRow->PrepareUpdate(fields, {}, false, sql);
        });
        stored = transaction.IsActive() && guard.Check() && (sql.IsEmpty() || Write(sql, checkUnique)) &&
                 transaction.Commit();
    }
    SayWhyWriteRefused();
    // Only a committed write moves the snapshot forward to the fields just written.
    if (stored)
        m_storedRow->Written(fields);
    return stored;
}

// The mark is trimmed before the empty check, so a mark of only spaces is refused, and the trimmed
// text is what gets stored.
void CChangeLableItemDlg::OnOK() {
    UpdateData(TRUE);
    m_strChangeLabel.Trim();
    if (m_strChangeLabel.IsEmpty()) {
        AfxMessageBox("更改标记信息不能为空，请重新输入...");
        return;
    }
    CWaitCursor wait;
    // The first count only gives the message early. StoreNew and StoreChanges check again under
    // the lock.
    const bool checkUnique = m_bNewLabel || m_strChangeLabel.CompareNoCase(m_strOldLabel) != 0;
    if (checkUnique && CountLabels()) {
        AfxMessageBox("该更改标记项已存在，请重新输入...");
        return;
    }
    // Judged and stored again when the database refused it as a conflict with another client's
    // write at the same moment: the judging then says what the other client did.
    if (!RunAgainAfterConflict([this] { return m_bNewLabel ? StoreNew() : StoreChanges(); }))
        return;
    EndDialog(IDOK);
}

// The edits are read first so that text typed into other fields survives the UpdateData(FALSE)
// below. Cancelling or choosing nothing keeps the mark.
void CChangeLableItemDlg::OnPickLabelChar() {
    UpdateData(TRUE);
    CSpecialCharDlg dlg(nullptr);
    if (dlg.DoModal() == IDOK && !dlg.m_strChar.IsEmpty())
        m_strChangeLabel = dlg.m_strChar;
    UpdateData(FALSE);
}

// As with the mark picker, fields are read first and written back, and a cancelled pick keeps the
// changer.
void CChangeLableItemDlg::OnBrowseChanger() {
    UpdateData(TRUE);
    CUserBrowseDlg dlg;
    if (dlg.DoModal() == IDOK)
        m_strChanger = dlg.m_strUserName;
    UpdateData(FALSE);
}

// A row outside the list is ignored and gets no record. Otherwise each call adds a new CItemText
// to `records` and points the row's item data at it, filling the six columns of the full label
// list in their order.
void ShowLabelRow(CListCtrl& list, int row, const CChangeLableItemDlg& item, CPtrArray& records) {
    if (row < 0 || row >= list.GetItemCount())
        return;
    const CString texts[] = {item.m_strChangeLabel, item.m_strChangeArea, item.m_strChangeCount,
                             item.m_strFileSerial,  item.m_strChanger,    item.m_strChangeDate};
    auto* record = new CItemText;
    records.Add(record);
    for (int c = 0; c < 6; ++c) {
        list.SetItemText(row, c, texts[c]);
        record->SetField(c, texts[c]);
    }
    list.SetItemData(row, reinterpret_cast<DWORD_PTR>(record));
}
