/*
 * Checks the project's string, collection, number and terminal-text helpers one behaviour at a
 * time: index clamping, search and replace counts, case and trimming around multibyte text,
 * formatting, truncation, case folding, escaping of invisible or line-breaking characters,
 * whole-number parsing, tokenizing, and list, array and map use. Each test builds its own values,
 * so the tests share no state and may run in any order.
 */
#include "platform/base/String.h"
#include "platform/base/Collections.h"
#include "platform/base/NumberText.h"
#include "platform/base/TerminalText.h"

#include <gtest/gtest.h>

#include <climits>

namespace {
namespace string_test {

// Starts and counts outside the text are clamped, not refused: Mid(5, 10) on six characters keeps
// only the one character from index 5, and a negative count gives an empty string.
TEST(CString, ExtractionClampsLikeTheFramework) {
    CString s("abcdef");
    EXPECT_EQ(s.Left(2), "ab");
    EXPECT_EQ(s.Left(99), "abcdef");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Right(2), "ef");
    EXPECT_EQ(s.Mid(4), "ef");
    EXPECT_EQ(s.Mid(2, 2), "cd");
    EXPECT_EQ(s.Mid(5, 10), "f");
    EXPECT_EQ(s.Mid(10), "");
    EXPECT_EQ(s.GetAt(10), '\0');
}

// A start index is inclusive, so Find('?', 2) skips the '?' at 1 and finds the one at 3. Replace
// and Remove return how many changes they made: two replacements, then the four bars those wrote.
TEST(CString, SearchAndReplace) {
    CString s("a?b?c");
    EXPECT_EQ(s.Find('?'), 1);
    EXPECT_EQ(s.Find('?', 2), 3);
    EXPECT_EQ(s.Find("b?"), 2);
    EXPECT_EQ(s.Find('x'), -1);
    EXPECT_EQ(s.Find('?', 99), -1);
    EXPECT_EQ(s.ReverseFind('?'), 3);
    EXPECT_EQ(s.Replace("?", "||"), 2);
    EXPECT_EQ(s, "a||b||c");
    EXPECT_EQ(s.Remove('|'), 4);
    EXPECT_EQ(s, "abc");
}

// Trim drops the spaces and the CR LF. MakeUpper touches only ASCII letters, and MakeReverse
// reverses by character, so the three bytes of 图 stay whole.
TEST(CString, CaseAndTrimLeaveChineseTextAlone) {
    CString s("  图号Ab\r\n");
    s.Trim();
    EXPECT_EQ(s, "图号Ab");
    s.MakeUpper();
    EXPECT_EQ(s, "图号AB");
    EXPECT_EQ(s.CompareNoCase("图号ab"), 0);
    EXPECT_NE(CString("admin").CompareNoCase("admim"), 0);
    CString r("ab图");
    r.MakeReverse();
    EXPECT_EQ(r, "图ba");
}

// AppendFormat adds to the text already there: "%05d" of 42 gives "00042" right after "2.5".
TEST(CString, FormatTakesStringsDirectly) {
    CString name("零件"), out;
    out.Format("%s [%s] %d %.1f", name, CString("P1"), 7, 2.5);
    EXPECT_EQ(out, "零件 [P1] 7 2.5");
    out.AppendFormat("%05d", 42);
    EXPECT_EQ(out, "零件 [P1] 7 2.500042");
}

// With a limit of 4, "图" would end at byte 5, so only "ab" fits; a limit of 5 fits it exactly.
TEST(CString, TruncationNeverSplitsACharacter) {
    std::string text = "ab图号"; // 2 + 3 + 3 bytes
    EXPECT_EQ(vq::TruncateUtf8(text, 4), "ab");
    EXPECT_EQ(vq::TruncateUtf8(text, 5), "ab图");
    EXPECT_EQ(vq::TruncateUtf8(text, 99), text);
}

TEST(CString, CaseFoldingOfNumbersAndFolderNames) {
    // Folding is not limited to ASCII: Greek, Cyrillic and full-width letters lower-case too.
    EXPECT_EQ(vq::FoldCase("ΣM-05 ＸＭ-06 ЖM-07 \xE2\x84\xAA İ"), "σm-05 ｘｍ-06 жm-07 k i");
    EXPECT_EQ(vq::FoldCase("图号\xFF"), "图号\xFF"); // what is no character stays
    // Final and medial sigma are two letters to the database, one to a server comparing upper case.
    EXPECT_NE(vq::FoldCase("ς"), vq::FoldCase("σ"));
    // Folder keys merge the two sigmas that FoldCase keeps apart, but keep full-width letters
    // apart from ASCII ones.
    EXPECT_EQ(vq::FolderNameKey("xm-ς"), vq::FolderNameKey("XM-Σ"));
    EXPECT_NE(vq::FolderNameKey("XM-02-01"), vq::FolderNameKey("ＸＭ-02-01"));
}

// Invisible and whitespace code points are written as <U+XXXX>. An ordinary space is written out
// only at either end of the text, or everywhere when the text is all spaces. A byte outside any
// valid UTF-8 sequence is written as <0xNN>.
TEST(CString, VisibleTextWritesOutWhatCannotBeSeen) {
    EXPECT_EQ(vq::VisibleText("XM-02-01\u200B"), "XM-02-01<U+200B>");
    EXPECT_EQ(vq::VisibleText("XM\u00A002\u2003\uFEFF"), "XM<U+00A0>02<U+2003><U+FEFF>");
    EXPECT_EQ(vq::VisibleText(" 泵 体\t"), "<U+0020>泵 体<U+0009>");
    EXPECT_EQ(vq::VisibleText("  "), "<U+0020><U+0020>");
    EXPECT_EQ(vq::VisibleText(std::string("a\0b\x7F\xC3", 5)), "a<U+0000>b<U+007F><0xC3>");
    EXPECT_EQ(vq::VisibleText("XM-02-01 图纸.dwg"), "XM-02-01 图纸.dwg");
}

// Text written to the terminal is one line whatever it holds: a stored text cannot forge a line of
// the host's output ("result: 1") or move the cursor.
TEST(CString, TerminalTextKeepsEachLineOne) {
    // The newline becomes a backslash and 'n', so the stored text cannot start a line of its own.
    EXPECT_EQ(vq::TerminalText("泵体\nresult: 1"), "泵体\\nresult: 1");
    EXPECT_EQ(vq::TerminalText("a\r\tb\x1b[2Jc\x7F"), "a\\r\\tb\\x1b[2Jc\\x7f");
    EXPECT_EQ(vq::TerminalText("x\xC2\x85y\xC2\xA0z"), "x\\x85y\xC2\xA0z"); // NEL escaped, NBSP kept
    // The embedded NUL is counted by the explicit length of 3 and escaped as \x00. Backslashes
    // already in the text are left as they are.
    EXPECT_EQ(vq::TerminalText(std::string("a\0b", 3)), "a\\x00b");
    EXPECT_EQ(vq::TerminalText("C:\\Vq 图纸.dwg"), "C:\\Vq 图纸.dwg");
}

// Numbers of arguments, scripts and files fit an int or are refused: never clamped, never taken
// modulo 2^32.
TEST(CString, WholeNumbersFitOrAreRefused) {
    // WholeInt needs the whole text to be a number; it allows a plus sign and any run of leading
    // zeros. LeadingInt reads a number after leading spaces and stops at the first other
    // character. It gives 0 when there are no digits and fails only when the number overflows.
    const struct {
        const char* text;
        bool whole;   // WholeInt
        bool leading; // LeadingInt
        int value;
    } rows[] = {
        {"12", true, true, 12},
        {"-2147483648", true, true, INT_MIN},
        {"2147483647", true, true, INT_MAX},
        {"2147483648", false, false, 0},
        {"-2147483649", false, false, 0},
        {"4294967296", false, false, 0},
        {"99999999999999999999", false, false, 0},
        {"-4294967297", false, false, 0},
        {"+7", true, true, 7},
        {" 7", false, true, 7},
        {"12abc", false, true, 12},
        {"abc", false, true, 0},
        {"", false, true, 0},
        {"-", false, true, 0},
        {"00000000000000000000042", true, true, 42},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Seeding -99 shows whether a call that reports success really wrote the value; it is
        // reset before LeadingInt so that call cannot pass on WholeInt's result.
        int value = -99;
        EXPECT_EQ(vq::WholeInt(row.text, value), row.whole);
        if (row.whole) {
            EXPECT_EQ(value, row.value);
        }
        value = -99;
        EXPECT_EQ(vq::LeadingInt(row.text, value), row.leading);
        if (row.leading) {
            EXPECT_EQ(value, row.value);
        }
    }
}

TEST(CString, Tokenize) {
    CString s("a,,b,c");
    int pos = 0;
    std::vector<CString> parts;
    // Empty tokens between consecutive commas are skipped, and pos turns -1 once no token is left.
    // The loop tests pos, not t, so the call that ends the walk adds nothing: three parts.
    for (CString t = s.Tokenize(",", pos); pos != -1; t = s.Tokenize(",", pos))
        parts.push_back(t);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[2], "c");
}

// AddTail returns the new element's POSITION, so "x" goes in before "c". GetNext and GetPrev
// return the element at p, then move p, which becomes null past either end.
TEST(Collections, ListPositionsWalkBothWays) {
    CStringList list;
    list.AddTail("b");
    list.AddHead("a");
    POSITION c = list.AddTail("c");
    list.InsertBefore(c, "x");
    std::vector<CString> seen;
    for (POSITION p = list.GetHeadPosition(); p;)
        seen.push_back(list.GetNext(p));
    EXPECT_EQ(seen, (std::vector<CString>{"a", "b", "x", "c"}));
    list.RemoveAt(list.Find("x"));
    POSITION p = list.GetTailPosition();
    EXPECT_EQ(list.GetPrev(p), "c");
    EXPECT_EQ(list.GetPrev(p), "b");
    EXPECT_EQ(list.GetCount(), 3);
}

TEST(Collections, ArrayInsertRemoveAndMap) {
    CStringArray a;
    a.Add("1");
    a.Add("3");
    // Inserting at 1 shifts "3" right, giving 1, 2, 3. Removing index 0 then leaves "2" first.
    a.InsertAt(1, "2");
    a.RemoveAt(0);
    ASSERT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a[0], "2");
    CMapStringToString m;
    m.SetAt("k", "v");
    CString v;
    EXPECT_TRUE(m.Lookup("k", v));
    EXPECT_EQ(v, "v");
    EXPECT_FALSE(m.Lookup("x", v));
}

} // namespace string_test
} // namespace
