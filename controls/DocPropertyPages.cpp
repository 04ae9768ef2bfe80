/*
 * Implements the pages of the document sheet, one per kind of file. Each page lists the controls
 * it adds to the sheet's dialog template, all hidden at first, and Show toggles those same
 * controls by id. The sheet calls OnOpen only the first time a page is shown, so a page reads its
 * settings and sets up its viewer then. After that, ShowFile hands a path to the page's viewer or
 * field. It returns FALSE when the file is missing or cannot be loaded, and what was shown before
 * stays. The other-files page only names the file; its button hands the name to OpenDocumentFile.
 */
#include "controls/DocPropertyPages.h"

#include "controls/DocViewLauncher.h"
#include "core/FileInfo.h"
#include "core/InstallPath.h"
#include "core/Settings.h"
#include "platform/base/File.h"
#include "platform/base/Folders.h"
#include "platform/base/InputFile.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Dialog.h"

#include <string>
#include <vector>

// Looks up each control of Controls() by id in the sheet, so the ids must match those the sheet
// template was built from; an id the sheet does not hold is skipped.
void CDocPropertyPage::Show(CDialog& sheet, bool visible) {
    for (const vq::ControlTemplate& item : Controls())
        if (CWnd* control = sheet.GetDlgItem(item.id))
            control->ShowWindow(visible ? SW_SHOW : SW_HIDE);
}

// ---- Process cards ---------------------------------------------------------------------------

std::vector<vq::ControlTemplate> CCappCardPage::Controls() const {
    return {vq::Label("工艺文件浏览控件不可用。", vq::kHidden, 0, 3401)};
}

// ---- Drawings --------------------------------------------------------------------------------

std::vector<vq::ControlTemplate> CNewDwgPage::Controls() const {
    return {vq::CustomWindow(kViewerId, vq::kHidden | vq::kFill, 0, CRect(0, 0, 480, 360))};
}

void CNewDwgPage::OnOpen(CDialog&) {
    char folder[MAX_PATH];
    // Without the install folder neither path is set here, so the viewer is given no drawing.
    if (GetInstallFilePath("QENT\\SPT", folder)) {
        CString drawing, markup;
        drawing.Format("%s\\acad.dwg", CString(folder));
        markup.Format("%s\\redline.dwf", CString(folder));
        // The markup path is kept whether or not the file exists; only the drawing is checked
        // before the viewer gets it.
        m_strMarkup = markup;
        m_strDrawing = CFileInfo(drawing).Exists() ? drawing : CString();
        if (!m_strDrawing.IsEmpty())
            m_viewer.SetDrawingFile(m_strDrawing);
    }
    // Both settings default to "0", so the flags stay off unless the settings file turns them on.
    m_bNoRightMenu = ReadSettingInt("浏览器配置", "屏蔽DWG右键菜单", "0");
    m_bNoTempFiles = ReadSettingInt("浏览器配置", "不保存临时文件", "0");
    if (m_bNoRightMenu)
        m_viewer.SetOptions("DisableRightClickMenu");
}

// A missing file returns FALSE before the viewer is touched, so the drawing already shown stays.
BOOL CNewDwgPage::ShowFile(const CString& path) {
    if (!CFileInfo(path).Exists())
        return FALSE;
    m_viewer.SetDrawingFile(path);
    return TRUE;
}

// ---- Other files -----------------------------------------------------------------------------

std::vector<vq::ControlTemplate> CNewHtmlPage::Controls() const {
    return {vq::Label("", vq::kHidden, 0, kNameId), vq::PushButton(kOpenId, "打开(&O)...", vq::kHidden)};
}

void CNewHtmlPage::OnOpen(CDialog& sheet) {
    // Kept so that ShowFile can write the shown path into the name label.
    m_pSheet = &sheet;
    m_bOpenWord = ReadSettingInt("浏览器配置", "启动WORD系统", "0");
}

BOOL CNewHtmlPage::ShowFile(const CString& path) {
    if (!CFileInfo(path).Exists())
        return FALSE;
    m_strFile = path;
    if (m_pSheet)
        m_pSheet->SetDlgItemText(kNameId, path);
    return TRUE;
}

int CNewHtmlPage::OpenShownFile() {
    // With no file shown yet this opens nothing and returns 0; otherwise it returns the launcher's
    // result: 1 for handed to the shell, -1 for opened in the viewer, 0 for failed.
    return m_strFile.IsEmpty() ? 0 : OpenDocumentFile(m_strFile);
}

// ---- Pictures --------------------------------------------------------------------------------

std::vector<vq::ControlTemplate> CPicturePage::Controls() const {
    return {vq::CustomWindow(kZoomId, vq::kHidden | vq::kFill, 0, CRect(0, 0, 480, 360))};
}

void CPicturePage::OnOpen(CDialog&) {
    m_zoom.SetCursors(219, 220, 308);
}

BOOL CPicturePage::ShowFile(const CString& path) {
    CBitmap picture;
    // LoadPicture decides whether the file reads as an image; on failure the zoom control keeps
    // its previous image.
    if (!CDrawingViewer::LoadPicture(path, picture))
        return FALSE;
    m_zoom.SetImage(picture);
    return TRUE;
}

// ---- 3D models -------------------------------------------------------------------------------

std::vector<vq::ControlTemplate> CSolidEdgePage::Controls() const {
    return {vq::CustomWindow(kViewerId, vq::kHidden | vq::kFill, 0, CRect(0, 0, 480, 360))};
}

void CSolidEdgePage::OnOpen(CDialog&) {
    // The viewer is activated only when its window exists; ShowFile makes the same check and
    // refuses every file otherwise.
    if (m_viewer.GetSafeHwnd())
        m_viewer.Activate(TRUE);
}

BOOL CSolidEdgePage::ShowFile(const CString& path) {
    if (!m_viewer.GetSafeHwnd() || !CFileInfo(path).Exists())
        return FALSE;
    m_viewer.SetFileName(path);
    // The view is redrawn after the file name changes so that the new model appears.
    m_viewer.UpdateView();
    return TRUE;
}

// ---- Text ------------------------------------------------------------------------------------

std::vector<vq::ControlTemplate> CTextPage::Controls() const {
    return {vq::RichEdit(kTextId, vq::kHidden | vq::kFill,
                         ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | ES_READONLY)};
}

BOOL CTextPage::ShowFile(const CString& path) {
    // A text document is code page 936 (or UTF-8) text of a size a text field shows; anything else
    // (a FIFO, a folder, a huge file, UTF-16) is said, naming the file, and not shown.
    constexpr std::size_t kMaxTextBytes = std::size_t{16} << 20;
    const vq::InputFile file =
        vq::ReadInputFile(vq::NativePath(path), {kMaxTextBytes, vq::InputText::Cp936OrUtf8});
    if (!file.Read()) {
        // The reason from ReadInputFile is appended, and the text field keeps whatever it showed
        // before.
        AfxMessageBox("文档不能作为文本显示: " + file.why);
        return FALSE;
    }
    const std::vector<std::string> lines = vq::SplitLines(file.text);
    // The text is rebuilt from the lines SplitLines returns, joined by a single "\n" with none
    // after the last, e.g. lines "a" and "b" give "a\nb".
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i > 0 ? "\n" : "") + lines[i];
    m_text.SetWindowText(CString(text));
    return TRUE;
}
