/*
 * Runs the special-character picker. The entries between [开始] and [结束] in vqpchar.txt fill a grid
 * row by row, and the 编 辑 check box turns on adding, changing, deleting and saving. OK writes the
 * grid back and returns the selected text in m_strChar. Edits go to the grid's cells;
 * EntriesFromGrid rebuilds m_arrChars from them in row-major order before each save and after each
 * delete. A file that could not be read is never written over.
 */
#include "controls/SpecialCharDlg.h"

#include "controls/InputStringDlg.h"
#include "platform/base/File.h"
#include "platform/base/FileFind.h"
#include "platform/base/Folders.h"
#include "platform/base/InputFile.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WaitCursor.h"
#include "platform/ui/DataExchange.h"

namespace {

const vq::DialogTemplate kSpecialCharTemplate{
    "特殊字符",
    {vq::CustomWindow(1108, vq::kNoLayoutFlags, 0, CRect(0, 0, 300 + 17, 200)), vq::CheckBox(1404, "编 辑"),
     vq::PushButton(1090, "增加...", vq::kBeside), vq::PushButton(995, "修改...", vq::kBeside),
     vq::PushButton(1091, "删除...", vq::kBeside), vq::PushButton(46, "保存", vq::kBeside),
     vq::DefPushButton(IDOK, "确定"), vq::PushButton(IDCANCEL, "取消", vq::kBeside)}};

const vq::TemplateRegistration kSpecialCharRegistration(CSpecialCharDlg::IDD, kSpecialCharTemplate);

constexpr const char* kBegin = "[开始]";
constexpr const char* kEnd = "[结束]";
constexpr const char* kChooseMessage = "请选择特殊字符...";
constexpr const char* kPrompt = "请输入特殊字符:";

// The installation folder named by the first line of a file in the Windows folder; empty when
// the file cannot be read.
CString InstallFolderFrom(const char* name) {
    const vq::InputFile file = vq::ReadInputFile(vq::NativePath(vq::WindowsFolder() + "/" + name),
                                                 {std::size_t{1} << 20, vq::InputText::Cp936OrUtf8});
    const std::vector<std::string> lines = vq::SplitLines(file.text);
    CString line = lines.empty() ? CString() : CString(lines.front());
    // Surrounding spaces are trimmed, so a line of spaces also gives an empty folder.
    line.Trim();
    return line;
}

bool FolderExists(const CString& folder) {
    if (folder.IsEmpty())
        return false;
    CFileFind find;
    CString path = vq::NativePath(folder);
    // Trailing separators are stripped down to one character, so "C:\vq\" is looked up as "C:\vq",
    // while a lone "\" stays as it is.
    while (path.GetLength() > 1 && (path.Right(1) == "/" || path.Right(1) == "\\"))
        path = path.Left(path.GetLength() - 1);
    if (!find.FindFile(path))
        return false;
    // FindNextFile loads the first match, which IsDirectory then inspects.
    find.FindNextFile();
    return find.IsDirectory() != FALSE;
}

} // namespace

BEGIN_MESSAGE_MAP(CSpecialCharDlg, CDialog)
    ON_BN_CLICKED(1404, &CSpecialCharDlg::OnEditMode)
    ON_BN_CLICKED(1090, &CSpecialCharDlg::OnAdd)
    ON_BN_CLICKED(995, &CSpecialCharDlg::OnChange)
    ON_BN_CLICKED(1091, &CSpecialCharDlg::OnDelete)
    ON_BN_CLICKED(46, &CSpecialCharDlg::OnSave)
    ON_MESSAGE(WM_USER + 5, &CSpecialCharDlg::OnCellSelected)
END_MESSAGE_MAP()

CSpecialCharDlg::CSpecialCharDlg(CWnd* parent) : CDialog(IDD, parent) {}

CString CSpecialCharDlg::GetCharFilePath() {
    // The installation folder as vqpdm.txt (else vqsetup.ini) names it; when that folder does
    // not exist the path is relative to the current folder.
    CString folder = InstallFolderFrom("vqpdm.txt");
    if (folder.IsEmpty())
        folder = InstallFolderFrom("vqsetup.ini");
    if (!FolderExists(folder))
        folder.Empty();
    else if (folder.Right(1) != "\\" && folder.Right(1) != "/")
        folder += "\\";
    // For example, "D:\vq" becomes "D:\vq\qent\spt\vqpchar.txt"; with no folder the path is
    // "qent\spt\vqpchar.txt".
    return vq::NativePath(folder + "qent\\spt\\vqpchar.txt");
}

CString CSpecialCharDlg::ReadCharFile(const CString& path, CStringArray& entries) {
    const vq::InputFile file = vq::ReadInputFile(path, {std::size_t{1} << 20, vq::InputText::Cp936});
    // A missing file gives an empty list and no fault; any other failure returns its reason and
    // adds nothing.
    if (!file.Read())
        return file.Missing() ? CString() : file.why;
    bool inBlock = false;
    // Every line of a block counts, the last one too when the file ends without a line end.
    for (const std::string& text : vq::SplitLines(file.text)) {
        const CString line(text);
        if (!inBlock) {
            // The start marker matches in any letter case, the end marker only exactly. Lines
            // outside blocks are skipped, and several blocks append in turn: "x", "[开始]", "α",
            // "[结束]" gives the one entry "α".
            if (line.CompareNoCase(kBegin) == 0)
                inBlock = true;
            continue;
        }
        if (line == kEnd) {
            inBlock = false;
            continue;
        }
        entries.Add(line);
    }
    return CString();
}

bool CSpecialCharDlg::WriteCharFile(const CString& path, const CStringArray& entries) {
    // One block holds all the entries, one per line, each followed by a line end.
    CString text = CString(kBegin) + "\n";
    for (INT_PTR i = 0; i < entries.GetSize(); ++i)
        text += entries[i] + "\n";
    text += CString(kEnd) + "\n";
    return vq::ReplaceFileContent(path, vq::TextFileBytes(text.str()));
}

void CSpecialCharDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1108, m_grid);
    DDX_Check(pDX, 1404, m_bEditMode);
}

BOOL CSpecialCharDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CWaitCursor wait;
    m_grid.SetCellSize(30, 20);
    m_grid.SetSize(kRows, kColumns);
    m_crText = 0;
    m_arrChars.RemoveAll();
    // A read fault is kept in m_strReadFault, which later stops Save from writing this file.
    m_strReadFault = ReadCharFile(GetCharFilePath(), m_arrChars);
    if (!m_strReadFault.IsEmpty())
        AfxMessageBox("特殊字符文件不能读取: " + m_strReadFault + "\n特殊字符不会保存到这个文件。");
    if (m_arrChars.GetSize() > kMaxEntries) {
        AfxMessageBox("特殊字符总数不超过200...");
        // Entries past kMaxEntries are dropped from the list, so a later save writes only the kept
        // ones.
        m_arrChars.SetSize(kMaxEntries);
    }
    // Cells fill row-major: entry i lands at row i / kColumns, column i % kColumns.
    for (int i = 0; i < static_cast<int>(m_arrChars.GetSize()); ++i)
        m_grid.SetCell(i / kColumns, i % kColumns, m_arrChars[i], m_crText);
    if (m_arrChars.GetSize() == 0)
        EnableChangeButtons(FALSE);
    // Called last, so Change and Delete end up enabled only in edit mode with at least one entry.
    ApplyEditMode();
    return TRUE;
}

void CSpecialCharDlg::EnableChangeButtons(BOOL enable) {
    GetDlgItem(995)->EnableWindow(enable);
    GetDlgItem(1091)->EnableWindow(enable);
}

void CSpecialCharDlg::ApplyEditMode() {
    const BOOL on = m_bEditMode ? TRUE : FALSE;
    GetDlgItem(1090)->EnableWindow(on);
    GetDlgItem(46)->EnableWindow(on);
    EnableChangeButtons(on && m_arrChars.GetSize() > 0);
}

void CSpecialCharDlg::OnEditMode() {
    // Pulls the check box into m_bEditMode before the buttons follow it.
    UpdateData(TRUE);
    ApplyEditMode();
}

LRESULT CSpecialCharDlg::OnCellSelected(WPARAM, LPARAM) {
    return 0;
}

void CSpecialCharDlg::OnAdd() {
    // The grid has a cell for each of the first 200 entries; a further one has nowhere to go.
    if (m_arrChars.GetSize() >= kMaxEntries) {
        AfxMessageBox("特殊字符总数不超过200...");
        return;
    }
    CInputStringDlg dlg(this);
    dlg.m_strPrompt = kPrompt;
    if (dlg.DoModal() != IDOK)
        return;
    // Add returns the new index, whose cell follows the same row-major rule.
    const int index = static_cast<int>(m_arrChars.Add(dlg.m_strValue));
    m_grid.SetCell(index / kColumns, index % kColumns, dlg.m_strValue, m_crText);
    // The first entry enables Change and Delete again.
    if (m_arrChars.GetSize() == 1)
        EnableChangeButtons(TRUE);
    m_bModified = 1;
}

void CSpecialCharDlg::OnChange() {
    const CString text = m_grid.GetSelectedText();
    if (text.IsEmpty()) {
        AfxMessageBox(kChooseMessage);
        return;
    }
    // The selected cell itself: with two equal entries the one the user chose is changed.
    const int row = m_grid.GetSelectedRow();
    const int column = m_grid.GetSelectedColumn();
    CInputStringDlg dlg(this);
    dlg.m_strPrompt = kPrompt;
    dlg.m_strValue = text;
    if (dlg.DoModal() != IDOK)
        return;
    // Only the grid's cell changes here; m_arrChars catches up when Save reads the grid.
    m_grid.SetCell(row, column, dlg.m_strValue, m_crText);
    m_grid.SelectCell(row, column);
    m_bModified = 1;
}

void CSpecialCharDlg::EntriesFromGrid() {
    m_arrChars.RemoveAll();
    for (int r = 0; r < m_grid.GetRowCount(); ++r)
        for (int c = 0; c < m_grid.GetColumnCount(); ++c) {
            const CString text = m_grid.GetCellText(r, c);
            // Empty cells are skipped, so deleted cells close up.
            if (!text.IsEmpty())
                m_arrChars.Add(text);
        }
}

void CSpecialCharDlg::OnDelete() {
    const CString text = m_grid.GetSelectedText();
    if (text.IsEmpty()) {
        AfxMessageBox(kChooseMessage);
        return;
    }
    // For example, with cells a, b, c and b selected: b's cell is emptied and the list becomes a,
    // c. Cells 0 and 1 then get a and c with their current colours, cell 2 is emptied, and cell 1
    // is selected.
    m_grid.EmptyCell(m_grid.GetSelectedRow(), m_grid.GetSelectedColumn());
    EntriesFromGrid();
    const int count = static_cast<int>(m_arrChars.GetSize());
    for (int i = 0; i < count; ++i)
        m_grid.SetCell(i / kColumns, i % kColumns, m_arrChars[i],
                       m_grid.GetCellColor(i / kColumns, i % kColumns));
    m_grid.EmptyCell(count / kColumns, count % kColumns);
    if (count > 0)
        m_grid.SelectCell((count - 1) / kColumns, (count - 1) % kColumns);
    else
        EnableChangeButtons(FALSE);
    m_bModified = 1;
}

void CSpecialCharDlg::Save() {
    EntriesFromGrid();
    // The selection is taken before the write, so a failed write still leaves the chosen text for
    // OK.
    m_strChar = m_grid.GetSelectedText();
    const CString path = GetCharFilePath();
    // A file that could not be read is never replaced: its entries would be lost.
    if (!m_strReadFault.IsEmpty() || !WriteCharFile(path, m_arrChars)) {
        CString text;
        text.Format("文件: %s 打不开!", path);
        AfxMessageBox(text);
    }
}

void CSpecialCharDlg::OnSave() {
    Save();
}

void CSpecialCharDlg::OnOK() {
    UpdateData(TRUE);
    // Saving runs on every OK, whether in edit mode or not.
    Save();
    // Outside edit mode a selection is required, and the dialog stays open without one; in edit
    // mode OK closes with a selection or without.
    if (!m_bEditMode && m_strChar.IsEmpty()) {
        AfxMessageBox(kChooseMessage);
        return;
    }
    EndDialog(IDOK);
}

void CSpecialCharDlg::OnCancel() {
    if (m_bModified) {
        // No leaves the changes unsaved and ends the dialog; Cancel in the box keeps the dialog
        // open.
        const int answer =
            vq::ShowMessageBox("操作提示", "列表内容已被修改，是否要保存?", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return;
        // Yes saves as OK does (which may close the dialog); the caller learns it was cancelled.
        if (answer == IDYES)
            OnOK();
    }
    EndDialog(IDCANCEL);
}
