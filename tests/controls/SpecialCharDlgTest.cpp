// The special characters: the file (blocks, markers, code page 936) read and written back, the
// grid's cells, selection, scrolling and painting, and the dialog's edit operations.
#include "controls/SpecialCharDlg.h"
#include "platform/base/TextCodec.h"
#include "platform/ui/DC.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/Workspace.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include <functional>

#include <cstdlib>

#include <string>
#include <vector>

namespace {
namespace special_char_dlg_test {

namespace {

// A path relative to the workspace. The tests write it directly and expect GetCharFilePath to
// resolve to the same file.
constexpr const char* kCharFile = "install/qent/spt/vqpchar.txt";
constexpr const char* kChoose = "请选择特殊字符...";

// Converted to std::string so gtest can compare whole lists and print them on failure.
std::vector<std::string> Strings(const CStringArray& a) {
    std::vector<std::string> v;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        v.push_back(a[i].str());
    return v;
}

// The file is stored in code page 936. The tests write UTF-8 literals converted to it and read the
// file back converted, so comparisons are in UTF-8.
void WriteChars(vqtest::Workspace& ws, const std::string& utf8) {
    ws.WriteFile(kCharFile, vq::Utf8ToGbk(utf8));
}

std::string ReadChars(vqtest::Workspace& ws) {
    return vq::GbkToUtf8(ws.ReadFile(kCharFile));
}

// The reference dynamic_cast throws std::bad_cast if the dialog is not a CSpecialCharDlg.
CCharGridCtrl& Grid(CDialog& d) {
    return dynamic_cast<CSpecialCharDlg&>(d).m_grid;
}

// A click (or double click) on a cell of the grid as it is scrolled now.
void ClickCell(CDialog& d, int row, int column, bool twice = false) {
    CCharGridCtrl& grid = Grid(d);
    const CRect cell = grid.GetCellRect(row, column);
    ASSERT_FALSE(cell.IsRectEmpty());
    const LPARAM at = MAKELPARAM(cell.CenterPoint().x, cell.CenterPoint().y);
    // Button down and up come first, then the double-click message, in the order a real double
    // click produces them.
    grid.SendMessage(WM_LBUTTONDOWN, 0, at);
    grid.SendMessage(WM_LBUTTONUP, 0, at);
    if (twice)
        grid.SendMessage(WM_LBUTTONDBLCLK, 0, at);
}

using Texts = std::vector<std::string>;

} // namespace

// Lines outside the start and end markers are skipped, both CRLF and LF endings are read, and
// entries from several blocks are joined in order.
TEST(SpecialCharFile, ReadsEveryBlockAndIgnoresLinesOutsideThem) {
    vqtest::Workspace ws;
    WriteChars(ws, "说明行\r\n[开始]\r\n±\r\n①\r\n[结束]\r\n注释\n[开始]\n°\n[结束]\n");
    CStringArray entries;
    CSpecialCharDlg::ReadCharFile(CSpecialCharDlg::GetCharFilePath(), entries);
    EXPECT_EQ(Strings(entries), (Texts{"±", "①", "°"}));
}

// The last line has no line end and still counts as an entry.
TEST(SpecialCharFile, UnclosedBlockKeepsItsLinesUpToTheEndOfTheFile) {
    vqtest::Workspace ws;
    WriteChars(ws, "[开始]\r\n①\r\n②");
    CStringArray entries;
    CSpecialCharDlg::ReadCharFile(CSpecialCharDlg::GetCharFilePath(), entries);
    EXPECT_EQ(Strings(entries), (Texts{"①", "②"}));
}

TEST(SpecialCharFile, MissingFileGivesNoEntries) {
    vqtest::Workspace ws;
    CStringArray entries;
    CSpecialCharDlg::ReadCharFile(CSpecialCharDlg::GetCharFilePath(), entries);
    EXPECT_EQ(entries.GetSize(), 0);
}

// The old content is replaced by a single block with CRLF endings, including after the end marker.
TEST(SpecialCharFile, WritesOneBlockInCodePage936) {
    vqtest::Workspace ws;
    WriteChars(ws, "old");
    CStringArray entries;
    entries.Add("±");
    entries.Add("1/2");
    ASSERT_TRUE(CSpecialCharDlg::WriteCharFile(CSpecialCharDlg::GetCharFilePath(), entries));
    EXPECT_EQ(ws.ReadFile(kCharFile), vq::Utf8ToGbk("[开始]\r\n±\r\n1/2\r\n[结束]\r\n"));
    CStringArray back;
    CSpecialCharDlg::ReadCharFile(CSpecialCharDlg::GetCharFilePath(), back);
    EXPECT_EQ(Strings(back), (Texts{"±", "1/2"}));
}

// The grid is sized as 3 rows by 2 columns. Indexes at or past those counts, or negative, are
// refused. FindCell scans row by row, so (1, 1) is found before (2, 0).
TEST(CharGrid, CellsOutsideTheGridAreRefusedAndFindTakesTheFirstRowByRow) {
    CCharGridCtrl grid;
    grid.SetSize(3, 2);
    EXPECT_FALSE(grid.SetCell(3, 0, "x", 0));
    EXPECT_FALSE(grid.SetCell(0, 2, "x", 0));
    EXPECT_FALSE(grid.SetCell(-1, 0, "x", 0));
    EXPECT_EQ(grid.GetCellText(5, 5), "");
    EXPECT_TRUE(grid.SetCell(2, 0, "α", 0));
    EXPECT_TRUE(grid.SetCell(1, 1, "α", 0));
    int row = -1;
    int column = -1;
    ASSERT_TRUE(grid.FindCell("α", row, column));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 1);
    EXPECT_FALSE(grid.FindCell("β", row, column));
    EXPECT_TRUE(grid.SelectCell(2, 1));
    // A smaller size empties the cells and moves a selection outside it to the first cell.
    grid.SetSize(2, 2);
    EXPECT_EQ(grid.GetSelectedRow(), 0);
    EXPECT_EQ(grid.GetSelectedColumn(), 0);
    EXPECT_EQ(grid.GetCellText(1, 1), "");
}

// The grid has 20 rows by 10 columns, 200 cells, and entries fill it row by row: entry 1 is at (0,
// 1). The edit buttons 1090, 995, 1091 and 46 stay disabled until check box 1404 is set.
TEST(SpecialChar, OpensWithTheFileAndReturnsTheClickedEntry) {
    vqtest::Workspace ws;
    WriteChars(ws, "[开始]\r\n±\r\n①\r\n°\r\n[结束]\r\n");
    vqtest::MessageBoxRecorder rec;
    CSpecialCharDlg dlg;
    vq::ScriptedUser user;
    user.Dialog("特殊字符")
        .Do([](CDialog& d) {
            CCharGridCtrl& grid = Grid(d);
            EXPECT_EQ(grid.GetRowCount(), 20);
            EXPECT_EQ(grid.GetColumnCount(), 10);
            EXPECT_EQ(grid.GetCellText(0, 1), "①");
            for (int id : {1090, 995, 1091, 46})
                EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
            ClickCell(d, 0, 2);
            EXPECT_EQ(grid.GetSelectedText(), "°");
        })
        .Click(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.m_strChar, "°");
    // Choosing an entry leaves the file byte for byte as it was.
    EXPECT_EQ(ReadChars(ws), "[开始]\r\n±\r\n①\r\n°\r\n[结束]\r\n");
}

TEST(SpecialChar, DoubleClickOnACellChooses) {
    vqtest::Workspace ws;
    WriteChars(ws, "[开始]\r\n±\r\n①\r\n[结束]\r\n");
    CSpecialCharDlg dlg;
    vq::ScriptedUser user;
    // The double click alone ends the dialog with IDOK; no OK click is scripted.
    user.Dialog("特殊字符").Do([](CDialog& d) { ClickCell(d, 0, 1, true); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.m_strChar, "①");
}

// Only one entry exists, so cell (3, 3) is empty. OK then asks for a choice and the dialog stays
// open until a filled cell is picked.
TEST(SpecialChar, OkOnAnEmptyCellAsksForAChoiceOutsideEditMode) {
    vqtest::Workspace ws;
    WriteChars(ws, "[开始]\r\n±\r\n[结束]\r\n");
    vqtest::MessageBoxRecorder rec;
    CSpecialCharDlg dlg;
    vq::ScriptedUser user;
    user.Dialog("特殊字符")
        .Do([](CDialog& d) { ClickCell(d, 3, 3); })
        .Click(IDOK)
        .Message(kChoose, IDOK)
        .Do([](CDialog& d) { ClickCell(d, 0, 0); })
        .Click(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.m_strChar, "±");
}

// Of 205 entries, only the first 200 are kept, and a message appears at open; entry 199 lands in
// the last cell, (19, 9), as 19*10 + 9. Adding another is refused with the same message. Button 46
// writes the 200 kept entries, and Cancel then closes without asking.
TEST(SpecialChar, MoreThan200EntriesAreCutAndA201stCannotBeAdded) {
    vqtest::Workspace ws;
    std::string text = "[开始]\r\n";
    for (int i = 0; i < 205; ++i)
        text += std::to_string(i) + "\r\n";
    WriteChars(ws, text + "[结束]\r\n");
    CSpecialCharDlg dlg;
    vq::ScriptedUser user;
    user.Message("特殊字符总数不超过200...", IDOK)
        .Dialog("特殊字符")
        .Do([](CDialog& d) {
            EXPECT_EQ(Grid(d).GetCellText(19, 9), "199");
            EXPECT_EQ(dynamic_cast<CSpecialCharDlg&>(d).m_arrChars.GetSize(), 200);
        })
        .Check(1404, 1)
        .Click(1090)
        .Message("特殊字符总数不超过200...", IDOK)
        .Click(46)
        .Click(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    CStringArray saved;
    CSpecialCharDlg::ReadCharFile(CSpecialCharDlg::GetCharFilePath(), saved);
    EXPECT_EQ(saved.GetSize(), 200);
}

// Change (995) edits only the selected cell: of the two α entries, only the one at (0, 2) becomes
// δ. Delete (1091) removes β, later entries shift left, and the selection moves to the last entry.
// Add (1090) appends ∑, and 46 saves before Cancel.
TEST(SpecialChar, AddChangeAndDeleteActOnTheSelectedCellAndAreSaved) {
    vqtest::Workspace ws;
    WriteChars(ws, "[开始]\r\nα\r\nβ\r\nα\r\nγ\r\n[结束]\r\n");
    CSpecialCharDlg dlg;
    vq::ScriptedUser user;
    user.Dialog("特殊字符")
        .Check(1404, 1)
        .Do([](CDialog& d) {
            for (int id : {1090, 995, 1091, 46})
                EXPECT_TRUE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
            ClickCell(d, 0, 2); // the second "α"
        })
        .Click(995)
        .Dialog("输入字符串")
        .Do([](CDialog& d) {
            CString text;
            d.GetDlgItemText(1013, text);
            EXPECT_EQ(text, "α");
        })
        .Set(1013, "δ")
        .Click(IDOK)
        .Do([](CDialog& d) {
            EXPECT_EQ(Grid(d).GetCellText(0, 0), "α");
            EXPECT_EQ(Grid(d).GetCellText(0, 2), "δ");
            ClickCell(d, 0, 1);
        })
        .Click(1091)
        .Do([](CDialog& d) {
            CCharGridCtrl& grid = Grid(d);
            EXPECT_EQ(grid.GetCellText(0, 1), "δ");
            EXPECT_EQ(grid.GetCellText(0, 2), "γ");
            EXPECT_EQ(grid.GetCellText(0, 3), "");
            EXPECT_EQ(grid.GetSelectedColumn(), 2); // the last entry
        })
        .Click(1090)
        .Dialog("输入字符串")
        .Set(1013, "∑")
        .Click(IDOK)
        .Click(46)
        .Click(IDCANCEL)
        .Message("列表内容已被修改，是否要保存?", IDNO);
    // Cancel still asks after a save, and answering IDNO keeps the file that 46 already wrote.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(ReadChars(ws), "[开始]\r\nα\r\nδ\r\nγ\r\n∑\r\n[结束]\r\n");
}

// Change and Delete on an empty cell ask for a choice. Deleting the only entry disables both
// buttons, and OK in edit mode then saves the empty list and returns an empty m_strChar.
TEST(SpecialChar, ChangeOrDeleteWithoutASelectedEntryAsksForOne) {
    vqtest::Workspace ws;
    WriteChars(ws, "[开始]\r\nα\r\n[结束]\r\n");
    CSpecialCharDlg dlg;
    vq::ScriptedUser user;
    user.Dialog("特殊字符")
        .Check(1404, 1)
        .Do([](CDialog& d) { ClickCell(d, 1, 1); })
        .Click(995)
        .Message(kChoose, IDOK)
        .Click(1091)
        .Message(kChoose, IDOK)
        .Do([](CDialog& d) { ClickCell(d, 0, 0); })
        .Click(1091)
        .Do([](CDialog& d) {
            EXPECT_FALSE(d.GetDlgItem(995)->IsWindowEnabled());
            EXPECT_FALSE(d.GetDlgItem(1091)->IsWindowEnabled());
        })
        // In edit mode OK saves the empty list and closes.
        .Click(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.m_strChar, "");
    EXPECT_EQ(ReadChars(ws), "[开始]\r\n[结束]\r\n");
}

// Answering IDCANCEL to the save question keeps the dialog open. The later IDYES saves the second
// addition, so the file holds α, Ω and Σ while DoModal still returns IDCANCEL.
TEST(SpecialChar, CancelAfterAChangeAsksAndCanStayOrSave) {
    vqtest::Workspace ws;
    WriteChars(ws, "[开始]\r\nα\r\n[结束]\r\n");
    CSpecialCharDlg dlg;
    vq::ScriptedUser user;
    user.Dialog("特殊字符")
        .Check(1404, 1)
        .Click(1090)
        .Dialog("输入字符串")
        .Set(1013, "Ω")
        .Click(IDOK)
        .Click(46)
        .Click(IDCANCEL) // saving keeps the question
        .Message("列表内容已被修改，是否要保存?", IDCANCEL)
        .Do([](CDialog& d) { EXPECT_FALSE(d.HasEnded()); })
        .Click(1090)
        .Dialog("输入字符串")
        .Set(1013, "Σ")
        .Click(IDOK)
        .Click(IDCANCEL)
        .Message("列表内容已被修改，是否要保存?", IDYES);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(ReadChars(ws), "[开始]\r\nα\r\nΩ\r\nΣ\r\n[结束]\r\n");
}

TEST(SpecialChar, UnwritableFileIsReportedAndTheDialogGoesOn) {
    vqtest::Workspace ws;
    // Writing a file inside the path turns vqpchar.txt into a directory. This gives one message
    // when the dialog opens and another when 46 tries to save.
    ws.WriteFile("install/qent/spt/vqpchar.txt/keep", "");
    CSpecialCharDlg dlg;
    const CString path = CSpecialCharDlg::GetCharFilePath();
    vq::ScriptedUser user;
    user.Message("特殊字符文件不能读取: " + path + " 是一个文件夹，不是文件。\n特殊字符不会保存到这个文件。",
                 IDOK)
        .Dialog("特殊字符")
        .Check(1404, 1)
        .Click(46)
        .Message("文件: " + path + " 打不开!", IDOK)
        .Click(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// A file that is there but cannot be read (saved in UTF-8, a FIFO, one that may not be read) is
// said when the dialog opens and never replaced by a save: its entries would be lost. Lines
// ending in a CR alone are read as every other line.
TEST(SpecialChar, AFileThatCannotBeReadIsSaidAndNeverReplaced) {
    namespace fs = std::filesystem;
    vqtest::Workspace ws;
    const CString path = CSpecialCharDlg::GetCharFilePath();
    // Each row turns the path into a different kind of file, and an empty cause means the file is
    // expected to read normally.
    const struct {
        const char* name;
        std::function<void()> make;
        const char* cause; // empty: read
    } rows[] = {
        {"UTF-8", [&] { ws.WriteFile(path, "[开始]\r\n±\r\n[结束]\r\n"); }, "它是UTF-8文本"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "是一个管道(FIFO)"},
        {"a link to itself", [&] { fs::create_symlink("vqpchar.txt", path.str()); }, "不能读取: "},
        {"CR line ends", [&] { WriteChars(ws, "[开始]\r±\r①\r[结束]\r"); }, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts with nothing at the path, so what one row leaves behind cannot affect
        // the next.
        fs::remove_all(path.str());
        row.make();
        struct stat before {};
        // lstat looks at the link itself rather than its target, so the inode recorded for the
        // symlink row belongs to the link.
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        // Only a regular file is read for its bytes; opening a FIFO with no writer would block.
        const std::string bytes = S_ISREG(before.st_mode) ? ws.ReadFile(path) : std::string();
        CSpecialCharDlg dlg;
        std::vector<std::string> shown;
        vq::ScriptedUser user;
        // The message at open is matched by substring, because its full text depends on the cause.
        if (*row.cause)
            user.MessageContaining(row.cause, IDOK);
        user.Dialog("特殊字符").Check(1404, 1).Do([&shown](CDialog& d) {
            shown = Strings(static_cast<CSpecialCharDlg&>(d).m_arrChars);
        });
        if (*row.cause) {
            // For an unreadable file, saving is refused with a message instead of writing over it.
            user.Click(46).MessageContaining(path + " 打不开!", IDOK);
        }
        user.Click(IDCANCEL);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
        if (*row.cause) {
            EXPECT_TRUE(shown.empty());
            struct stat after {};
            ASSERT_EQ(::lstat(path.c_str(), &after), 0);
            // An unchanged inode shows that the path was not replaced by a new file, for example
            // through a rename.
            EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
            if (S_ISREG(before.st_mode)) {
                EXPECT_EQ(ws.ReadFile(path), bytes);
            }
        } else {
            EXPECT_EQ(shown, (Texts{"±", "①"}));
        }
    }
}

// 150 entries fill 15 of the 20 rows; 10 rows are visible, so only a vertical bar is needed.
// Skipped when screenshots are taken, because the Qt view then sizes the grid itself.
TEST(SpecialChar, GridScrollsWithItsBarAndPaintsSelectionAndFractions) {
    if (std::getenv("VQ_SCREENSHOT_DIR"))
        GTEST_SKIP() << "the Qt view sizes the grid itself";
    vqtest::Workspace ws;
    std::string text = "[开始]\r\n1/2\r\n";
    for (int i = 1; i < 150; ++i)
        text += "x\r\n";
    WriteChars(ws, text + "[结束]\r\n");
    CSpecialCharDlg dlg;
    vq::ScriptedUser user;
    user.Dialog("特殊字符")
        .Do([](CDialog& d) {
            CCharGridCtrl& grid = Grid(d);
            ASSERT_TRUE(grid.HasVerticalBar());
            EXPECT_FALSE(grid.HasHorizontalBar());
            // Scrolling moves the first visible row from 0 to 1 with the down arrow, then to 4
            // with a page click (1 + 3). It stops at 20 - 10 = 10. The click at (15, 10) then
            // selects row 10, and the up arrow goes back to 9.
            EXPECT_EQ(grid.GetVisibleRows(), 10);
            EXPECT_EQ(grid.GetVisibleColumns(), 10);
            ClickCell(d, 0, 0);
            CBitmap picture = vq::RenderWindow(grid);
            // The selected cell is dark blue, the fraction line crosses its middle in white.
            EXPECT_EQ(picture.GetPixel(3, 3), RGB(0, 0, 0x9B));
            EXPECT_EQ(picture.GetPixel(15, 10), RGB(255, 255, 255));
            EXPECT_EQ(picture.GetPixel(45, 3), RGB(255, 255, 255)); // an unselected cell
            EXPECT_EQ(picture.GetPixel(29, 5), RGB(0, 0, 0));       // a border

            // The down arrow scrolls one row, a click below the box a page of three.
            CRect client;
            grid.GetClientRect(&client);
            const int barX = client.right - 5;
            grid.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(barX, client.bottom - 3));
            EXPECT_EQ(grid.GetFirstVisibleRow(), 1);
            grid.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(barX, client.bottom - 30));
            EXPECT_EQ(grid.GetFirstVisibleRow(), 4);
            // The limit is the row count less the visible rows.
            for (int i = 0; i < 10; ++i)
                grid.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(barX, client.bottom - 3));
            EXPECT_EQ(grid.GetFirstVisibleRow(), 10);
            // A click in the cells now means the scrolled rows.
            grid.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(15, 10));
            EXPECT_EQ(grid.GetSelectedRow(), 10);
            grid.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(barX, 3));
            EXPECT_EQ(grid.GetFirstVisibleRow(), 9);
        })
        .Click(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// The mouse is captured while the box is dragged (m_nCapture -1) and released on button up (0),
// after which moving the mouse no longer scrolls. For example, a 300-pixel client with 17-pixel
// arrows gives a unit of (300 - 34) / 11 = 24 pixels.
TEST(SpecialChar, DraggingTheScrollBoxScrollsOneRowPerTrackUnit) {
    if (std::getenv("VQ_SCREENSHOT_DIR"))
        GTEST_SKIP() << "the Qt view sizes the grid itself";
    vqtest::Workspace ws;
    WriteChars(ws, "[开始]\r\na\r\n[结束]\r\n");
    CSpecialCharDlg dlg;
    vq::ScriptedUser user;
    user.Dialog("特殊字符")
        .Do([](CDialog& d) {
            CCharGridCtrl& grid = Grid(d);
            CRect client;
            grid.GetClientRect(&client);
            const int barX = client.right - 5;
            const int arrow = GetSystemMetrics(SM_CXVSCROLL);
            // 20 rows, 10 visible: the limit is 11 and a track unit the track length over it.
            const int unit = (client.Height() - 2 * arrow) / 11;
            grid.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(barX, arrow + 1));
            EXPECT_EQ(grid.m_nCapture, -1);
            grid.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(barX, arrow + 1 + unit));
            EXPECT_EQ(grid.GetFirstVisibleRow(), 1);
            grid.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(barX, arrow + 1 + 2 * unit));
            EXPECT_EQ(grid.GetFirstVisibleRow(), 2);
            grid.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(barX, arrow + 1 + 2 * unit));
            EXPECT_EQ(grid.m_nCapture, 0);
            grid.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(barX, 150));
            EXPECT_EQ(grid.GetFirstVisibleRow(), 2);
        })
        .Click(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// Each entry takes at least three bytes with its CRLF, so 200 entries far exceed the 100-byte
// limit and the write fails. The old content must stay, and once the limit's scope ends the same
// write succeeds.
TEST(SpecialCharFile, AFullDiskKeepsTheOldFile) {
    vqtest::Workspace ws;
    const CString path = ws.WriteFile("chars.txt", "old");
    CStringArray entries;
    for (int i = 0; i < 200; ++i)
        entries.Add("±");
    {
        vqtest::FileSizeLimit full(100);
        EXPECT_FALSE(CSpecialCharDlg::WriteCharFile(path, entries));
    }
    EXPECT_EQ(ws.ReadFile(path), "old");
    EXPECT_TRUE(CSpecialCharDlg::WriteCharFile(path, entries));
    CStringArray back;
    CSpecialCharDlg::ReadCharFile(path, back);
    EXPECT_EQ(back.GetSize(), 200);
}

} // namespace special_char_dlg_test
} // namespace
