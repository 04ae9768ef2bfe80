/*
 * Builds, fills and reads the change-label lists of the change-order dialogs.
 * ChangeLabelMaintainControls lays out the maintenance page. SetUpChangeLabelList and
 * SetUpSortArrows prepare the list control, and ReadChangeLabelRows appends the rows from a query.
 * ReadPartLabelArea and GuardLabelAsListed then work from one label or listed row, and
 * CLabelProgress shows a progress window while work runs.
 */
#include "changeorders/ChangeLabelList.h"

#include "controls/ListHelpers.h"
#include "controls/ProgressDlg.h"
#include "controls/SortListCtrl.h"
#include "core/ComError.h"
#include "core/ItemText.h"
#include "core/VqDesignTaskApp.h"
#include "core/WriteGuard.h"
#include "platform/base/MessageBox.h"
#include "platform/db/SqlText.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Messages.h"

#include <cstdlib>
#include <utility>

vq::ControlTemplate ChangeLabelListTemplate(int id, UINT layout, int width, int height) {
    vq::ControlTemplate list = vq::ReportList(id, layout, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS);
    list.rect = CRect(0, 0, width, height);
    return list;
}

// The order is the label, the list, the viewer, then the right-column buttons. Exit goes before
// add, modify, delete and the check box when exitFirst is set, and after them otherwise. The
// caller's head controls come last; modify and delete start disabled.
std::vector<vq::ControlTemplate> ChangeLabelMaintainControls(std::vector<vq::ControlTemplate> head,
                                                             int listId, int addId, int modifyId,
                                                             int deleteId, int checkId, int viewerId,
                                                             bool exitFirst) {
    std::vector<vq::ControlTemplate> controls{
        vq::Label("更改标记列表：（先缩放图形的更改位置，然后维护更改标记内容）"),
        ChangeLabelListTemplate(listId, vq::kNoLayoutFlags, 640, 150),
        vq::CustomWindow(viewerId, vq::kFill, 0, CRect(0, 0, 640, 400))};
    const vq::ControlTemplate exit = vq::PushButton(IDCANCEL, "退出", vq::kRightColumn);
    if (exitFirst)
        controls.push_back(exit);
    controls.insert(controls.end(), {vq::PushButton(addId, "增加...", vq::kRightColumn),
                                     vq::PushButton(modifyId, "修改...", vq::kRightColumn, WS_DISABLED),
                                     vq::PushButton(deleteId, "删除...", vq::kRightColumn, WS_DISABLED),
                                     vq::CheckBox(checkId, "检查标记", vq::kRightColumn)});
    if (!exitFirst)
        controls.push_back(exit);
    controls.insert(controls.end(), head.begin(), head.end());
    return controls;
}

void SetUpChangeLabelList(CSortListCtrl& list, CImageList& rows, bool full) {
    // The image list is created only when it has no handle yet, so a second call with the same
    // list reuses it. Icon 148 is added only if it loads.
    if (!rows.GetSafeHandle()) {
        rows.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
        if (HICON icon = vq::LoadIconResource(148))
            rows.Add(icon);
    }
    list.SetImageList(&rows, LVSIL_SMALL);
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    int column = 0;
    // The full layout has six columns, and the code in GuardLabelAsListed relies on their order;
    // the short layout has three narrower ones.
    if (full) {
        for (const auto& [text, width] : {std::pair<const char*, int>{"更改标记", 90},
                                          {"更改分区", 100},
                                          {"更改处数", 90},
                                          {"文件号", 100},
                                          {"更改人", 100},
                                          {"更改日期", 110}})
            list.InsertColumn(column++, text, LVCFMT_LEFT, width);
    } else {
        for (const auto& [text, width] :
             {std::pair<const char*, int>{"更改标记", 90}, {"分区", 60}, {"处数", 50}})
            list.InsertColumn(column++, text, LVCFMT_LEFT, width);
    }
}

void SetUpSortArrows(CSortListCtrl& list, CImageList& arrows) {
    // The arrow list is created once and shared through the header.
    if (!arrows.GetSafeHandle())
        arrows.Create(344, 16, 10, RGB(0, 0, 0));
    list.m_header.SetImageList(&arrows);
}

void ReadChangeLabelRows(CListCtrl& list, const CString& sql, const _ConnectionPtr& connection, int closeMode,
                         int columns, CPtrArray& records) {
    // A COM error is reported and swallowed, so the list may keep the rows appended before the
    // failure. The recordset is closed only when closeMode is nonzero.
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        AppendItemTextRows(list, rs, columns, records);
        if (closeMode)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
    }
}

bool ReadPartLabelArea(const _ConnectionPtr& connection, int closeMode, const CString& partCode,
                       const CString& revision, const CString& label, double area[4]) {
    CString sql;
    // Each value is passed through SqlQuote before it is formatted into the statement.
    sql.Format(
        "SELECT LeftX, LeftY, RightX, RightY FROM PartChangeLabel WHERE PartCode='%s' AND RevNo='%s' AND "
        "ChangeLabel='%s'",
        SqlQuote(partCode), SqlQuote(revision), SqlQuote(label));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        // Only the first matching row is read. Its fields 0 to 3 go into area[0..3] as LeftX,
        // LeftY, RightX, RightY.
        const bool found = !rs->IsEOF();
        if (found)
            for (long f = 0; f < 4; ++f)
                area[f] = std::atof(VariantToString(rs->GetCollect(f)));
        if (closeMode)
            rs->Close();
        // When nothing matches, area is left untouched and the user is told. A SQL error is
        // reported with the statement and also returns false.
        if (!found)
            AfxMessageBox("无对应的更改标记位置信息...");
        return found;
    } catch (_com_error& e) {
        theApp.ReportSqlError(e, sql);
        return false;
    }
}

bool IsRowNewlySelected(const NMHDR* pNMHDR) {
    const auto* info = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
    // True only when an item enters the selected state. A notification for a row that was already
    // selected (old and new both selected) or for iItem -1 returns false.
    return info->iItem >= 0 && (info->uNewState & LVIS_SELECTED) && !(info->uOldState & LVIS_SELECTED);
}

// The window is owned by m_dlg and shown centred at position 3 of 10 until SetPos moves it. The
// destructor hides it and deletes it.
CLabelProgress::CLabelProgress(const char* text) : m_dlg(new CProgressDlg) {
    m_dlg->Create(CProgressDlg::IDD, nullptr);
    m_dlg->CenterWindow();
    m_dlg->ShowWindow(SW_SHOW);
    m_dlg->m_progress.SetRange(0, 10);
    m_dlg->m_progress.SetPos(3);
    m_dlg->SetText(text);
}

CLabelProgress::~CLabelProgress() {
    m_dlg->ShowWindow(SW_HIDE);
    delete m_dlg;
}

void CLabelProgress::SetPos(int pos) {
    m_dlg->m_progress.SetPos(pos);
}

void GuardLabelAsListed(CWriteGuard& guard, const CListCtrl& list, int row, const CString& table,
                        const std::vector<std::pair<CString, CString>>& key) {
    const CString label = list.GetItemText(row, 0);
    CString lock = table;
    CString condition;
    const char* separator = ":";
    // The lock name is the table, then the key values joined by ":" for the first and "|" after
    // it, then the label, all upper-cased. For example, table "T" with keys x and y and label "L1"
    // gives "T:X|Y|L1"; with no keys it gives "T:L1". The condition ANDs each key column with the
    // label.
    for (const auto& [column, value] : key) {
        lock += separator + value;
        separator = "|";
        condition += column + "='" + SqlQuote(value) + "' AND ";
    }
    lock += separator + label;
    lock.MakeUpper();
    std::vector<GuardColumn> columns;
    std::vector<CString> listed;
    int column = 0;
    // List columns 0 to 5 are read as these six names in this order, so the row must come from the
    // full six-column layout. Each shown value is trimmed before it is kept.
    for (const char* name :
         {"ChangeLabel", "ChangeArea", "ChangeCount", "FileSerial", "Changer", "ChangeDate"}) {
        columns.push_back({name, GuardRole::Content});
        CString shown = list.GetItemText(row, column++);
        listed.push_back(shown.Trim());
    }
    CGuardedRow stored("更改标记项 " + CString(vq::VisibleText(label.str())), table,
                       condition + "ChangeLabel='" + SqlQuote(label) + "'", std::move(columns));
    stored.Keep(true, std::move(listed));
    guard.Lock(lock).Row(stored, "删除");
}
