/*
 * Hosts the document pages in one dialog built from an in-memory template: a tab control, every
 * page's hidden controls and a close button. A document goes through PageFor, which chooses a page
 * by extension, then SetActivePage, then that page's ShowFile. SetActivePage hides the other
 * pages' controls, shows the chosen page's, opens that page on first use and keeps the tab
 * selection in step. The sheet owns one object per page, and GetPage maps page numbers to them, so
 * loops from 0 to kPageCount-1 visit each page. The message map routes tab changes, the open
 * button of the other-files page and mouse presses on the drawing viewer here.
 */
#include "controls/DocPropertySheet.h"

#include "controls/RedlineViewDlg.h"
#include "core/FileInfo.h"

namespace {

// The sheet's template: the tabs, every page's controls (hidden until their page is shown), and
// the close button.
vq::DialogTemplate MakeSheetTemplate() {
    std::vector<vq::ControlTemplate> controls{vq::TabControl(CDocPropertySheet::kTabId)};
    // Controls come from temporary page objects, so a page's Controls() must not depend on its
    // state; this order is the order of the controls in the template.
    for (const auto& page : std::initializer_list<std::vector<vq::ControlTemplate>>{
             CCappCardPage().Controls(), CNewDwgPage().Controls(), CNewHtmlPage().Controls(),
             CPicturePage().Controls(), CSolidEdgePage().Controls(), CTextPage().Controls()})
        controls.insert(controls.end(), page.begin(), page.end());
    controls.push_back(vq::DefPushButton(IDOK, "关闭"));
    return vq::DialogTemplate("文档浏览", controls, CSize(560, 460), WS_CAPTION | WS_SYSMENU | WS_THICKFRAME);
}

const vq::DialogTemplate& SheetTemplate() {
    // Built once, on first use, and shared by every sheet and by kSheetListing.
    static const vq::DialogTemplate sheet = MakeSheetTemplate();
    return sheet;
}
const vq::TemplateListing kSheetListing(SheetTemplate);

bool OneOf(const CString& ext, std::initializer_list<const char*> list) {
    // Case-insensitive and exact, so ".DWG" matches ".dwg" but ".dwgx" does not; an empty
    // extension matches nothing.
    for (const char* item : list)
        if (ext.CompareNoCase(item) == 0)
            return true;
    return false;
}

} // namespace

BEGIN_MESSAGE_MAP(CDocPropertySheet, CDialog)
    ON_NOTIFY(TCN_SELCHANGE, CDocPropertySheet::kTabId, &CDocPropertySheet::OnTabChange)
    ON_BN_CLICKED(CNewHtmlPage::kOpenId, &CDocPropertySheet::OnOpenOther)
    ON_VIEWER_MOUSEDOWN(CNewDwgPage::kViewerId, &CDocPropertySheet::OnViewerMouseDown)
END_MESSAGE_MAP()

CDocPropertySheet::CDocPropertySheet(CWnd* parent) : CDialog(SheetTemplate(), parent) {}

CDocPropertyPage& CDocPropertySheet::GetPage(int page) {
    // Any number not named, out-of-range ones included, gives the text page; the sheet's own loops
    // only pass 0 to kPageCount-1.
    switch (page) {
    case kCappCard:
        return m_cappPage;
    case kDrawing:
        return m_dwgPage;
    case kOther:
        return m_htmlPage;
    case kPicture:
        return m_picturePage;
    case kModel:
        return m_modelPage;
    default:
        return m_textPage;
    }
}

CDocPropertySheet::Page CDocPropertySheet::PageFor(const CString& path) {
    // The extension is compared with dotted names, e.g. "PART.SLDPRT" gives ".SLDPRT", which
    // matches ".sldprt" and gives kModel; an unknown or missing extension falls to kOther.
    const CString ext = CFileInfo(path).GetFileExt();
    if (OneOf(ext, {".dwg", ".dxf", ".dwf", ".rml"}))
        return kDrawing;
    if (OneOf(ext, {".bmp", ".jpg", ".jpeg", ".png", ".gif", ".tif", ".tiff"}))
        return kPicture;
    if (OneOf(ext, {".prt", ".asm", ".par", ".psm", ".sldprt", ".sldasm", ".ipt", ".iam"}))
        return kModel;
    if (OneOf(ext, {".txt", ".log", ".csv", ".ini"}))
        return kText;
    return kOther;
}

void CDocPropertySheet::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kTabId, m_tabs);
    // Every page exchanges data, including pages never opened, because every page's controls exist
    // in the template from the start.
    for (int page = 0; page < kPageCount; ++page)
        GetPage(page).DoDataExchange(pDX);
}

BOOL CDocPropertySheet::OnInitDialog() {
    CDialog::OnInitDialog();
    for (int page = 0; page < kPageCount; ++page)
        m_tabs.InsertItem(page, GetPage(page).GetCaption());
    // With no document the drawing page opens. If ShowDocument fails, its page is activated again;
    // that page is already open, so this only shows it once more.
    if (m_strDocument.IsEmpty() || !ShowDocument(m_strDocument))
        SetActivePage(m_strDocument.IsEmpty() ? kDrawing : PageFor(m_strDocument));
    return TRUE;
}

void CDocPropertySheet::SetActivePage(int page) {
    // Out-of-range numbers are ignored, e.g. the -1 that GetCurSel returns when no tab is
    // selected.
    if (page < 0 || page >= kPageCount)
        return;
    for (int other = 0; other < kPageCount; ++other)
        if (other != page)
            GetPage(other).Show(*this, false);
    CDocPropertyPage& shown = GetPage(page);
    shown.Show(*this, true);
    if (!shown.IsOpen()) {
        // Marked before OnOpen runs, so a page is opened once even if OnOpen leads back here.
        shown.MarkOpen();
        shown.OnOpen(*this);
    }
    m_nActive = page;
    // The selection is set only when it differs, so a call from OnTabChange leaves the tab control
    // alone.
    if (m_tabs.GetCurSel() != page)
        m_tabs.SetCurSel(page);
}

BOOL CDocPropertySheet::ShowDocument(const CString& path) {
    const Page page = PageFor(path);
    // The page is shown and opened before ShowFile, so its controls are visible and OnOpen's setup
    // is done when the file loads; on FALSE the page stays active.
    SetActivePage(page);
    return GetPage(page).ShowFile(path);
}

void CDocPropertySheet::OnTabChange(NMHDR*, LRESULT* result) {
    SetActivePage(m_tabs.GetCurSel());
    *result = 0;
}

void CDocPropertySheet::OnOpenOther() {
    m_htmlPage.OpenShownFile();
}

void CDocPropertySheet::OnViewerMouseDown(short button, short, double x, double y) {
    // Only a button value of 2 brings up the viewer's command menu, at the position the viewer
    // reported.
    if (button == 2)
        TrackViewerCommandMenu(m_dwgPage.m_viewer, x, y, this);
}
