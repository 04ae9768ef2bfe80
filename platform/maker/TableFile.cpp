/*
 * Reads and writes table files: a signature line, a [TITLE] area of id and value lines, and
 * [DETAIL id<TAB>name] areas. In a detail area the first line holds the column labels and the
 * later lines are rows, with fields separated by TAB. Escape and Unescape let a field carry TAB,
 * line breaks and backslashes, and JoinFields puts "\e", which reads back as nothing, before the
 * lines it protects. Parse fills CVQReadTblTool's public arrays afresh on each read;
 * SetTitleDataBySrc and Serialize read once and record that in m_nLoaded, and Serialize writes the
 * edited arrays through WriteTableFile.
 */
#include "platform/maker/TableFile.h"

#include "platform/base/File.h"
#include "platform/base/Folders.h"
#include "platform/base/InputFile.h"

namespace {

// The first non-blank line of a table file must equal this after trimming, and WriteTableFile
// writes it first.
constexpr const char* kSignature = "VQTBL 1";
// A table file is a drawing's bill of materials: far below this.
constexpr std::size_t kMaxTableBytes = std::size_t{256} << 20;

// Undoes Escape: backslash-t, -n, -r and a doubled backslash become TAB, LF, CR and one backslash,
// and backslash-e becomes nothing, which strips the guard JoinFields adds. A backslash as the last
// character is kept. Example: a, backslash, t, b gives a, TAB, b.
CString Unescape(const CString& text) {
    const std::string& s = text.str();
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char next = s[++i];
        switch (next) {
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        case 'e':
            break;
        default: // an unknown escape keeps both characters
            out += '\\';
            out += next;
            break;
        }
    }
    return CString(out);
}

// Turns TAB, LF, CR and backslash into two-character escapes, so a field never holds the TAB that
// separates fields or a line break, and Unescape returns it unchanged. Other characters, '[' and
// '#' included, pass through.
CString Escape(const CString& text) {
    std::string out;
    const std::string& s = text.str();
    for (char c : s) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return CString(out);
}

// Splits a line at TABs and unescapes each piece.
void SplitFields(const CString& line, CStringArray& fields) {
    fields.RemoveAll();
    const std::string& s = line.str();
    std::size_t start = 0;
    while (true) {
        // A line without a TAB gives one field, and n TABs give n + 1 fields with empty ones kept:
        // a<TAB><TAB>b gives a, an empty field, and b.
        std::size_t tab = s.find('\t', start);
        fields.Add(
            Unescape(CString(s.substr(start, tab == std::string::npos ? std::string::npos : tab - start))));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
}

// A line of fields; a line that would read as blank, a comment or a section is protected.
CString JoinFields(const CStringArray& fields) {
    CString line;
    for (int i = 0; i < fields.GetSize(); ++i) {
        if (i)
            line += '\t';
        line += Escape(fields[i]);
    }
    // The guard reads back as nothing, so the row keeps its place. An empty labels row still
    // stands as the labels line instead of being skipped, which would make the first value row the
    // labels.
    if (line.IsEmpty() || line[0] == '[' || line[0] == '#' ||
        line.str().find_first_not_of(' ') == std::string::npos)
        line = "\\e" + line;
    return line;
}

} // namespace

int CAttribValueTable::GetAttribLableRecord(CStringArray& labels) const {
    labels.Copy(m_labels);
    return labels.GetSize();
}

int CAttribValueTable::GetAttribValueRecord(int row, CStringArray& values) const {
    values.RemoveAll();
    if (row < 0 || row >= GetTableLogicSize())
        return 0;
    values.Copy(m_rows[row]);
    return values.GetSize();
}

void CAttribValueTable::AddAttribValueRecord(const CStringArray& values) {
    m_rows.Add(values);
}

// Clears all five public arrays first, so a successful read replaces whatever an earlier read or
// edit left in them.
bool CVQReadTblTool::Parse() {
    m_arrTitleItemIDs.RemoveAll();
    m_arrTitleItemValues.RemoveAll();
    m_arrDetailTables.RemoveAll();
    m_arrDetailIDs.RemoveAll();
    m_arrDetailNames.RemoveAll();

    // Read whole through the one reader of input files (never a FIFO, at most kMaxTableBytes); the
    // lines end at CR LF, LF or a CR alone.
    m_strFault.Empty();
    const vq::InputFile file =
        vq::ReadInputFile(vq::NativePath(m_strTblFile), {kMaxTableBytes, vq::InputText::Cp936OrUtf8});
    if (m_strTblFile.IsEmpty() || !file.Read()) {
        m_strFault = file.why;
        return false;
    }
    enum class Area { None, Title, Detail };
    Area area = Area::None;
    bool signature = false;
    bool labelsRead = false;
    CString line;
    CStringArray fields;
    bool ok = true;
    for (const std::string& text : vq::SplitLines(file.text)) {
        line = CString(text);
        // Blank lines before the signature are skipped. Any other first line ends the read as not
        // a table file, and so does a file with no non-blank line, since signature then stays
        // false.
        if (!signature) {
            if (line.IsEmpty())
                continue;
            if (CString(line).Trim() != kSignature) {
                ok = false;
                break;
            }
            signature = true;
            continue;
        }
        if (line.IsEmpty() || line[0] == '#')
            continue;
        if (line[0] == '[' && line[line.GetLength() - 1] == ']') {
            CString head = line.Mid(1, line.GetLength() - 2);
            if (head.CompareNoCase("TITLE") == 0) {
                area = Area::Title;
                continue;
            }
            // Matches DETAIL in any case, either alone or followed by a space, so DETAILS is
            // refused as an unknown section. The left-trimmed rest is the id up to the first TAB
            // and the name after it: [DETAIL 2<TAB>Parts] gives id 2 and name Parts.
            if (head.Left(6).CompareNoCase("DETAIL") == 0 && (head.GetLength() == 6 || head[6] == ' ')) {
                area = Area::Detail;
                labelsRead = false;
                CString rest = head.Mid(6).TrimLeft(' ');
                int tab = rest.Find('\t');
                m_arrDetailIDs.Add(Unescape(tab < 0 ? rest : rest.Left(tab)));
                m_arrDetailNames.Add(tab < 0 ? CString() : Unescape(rest.Mid(tab + 1)));
                m_arrDetailTables.Add(CAttribValueTable());
                continue;
            }
            ok = false; // an unknown section: not a file of this format
            break;
        }
        switch (area) {
        case Area::None:
            ok = false;
            break;
        case Area::Title: {
            // Splits at the first TAB only. Escape turned any TAB inside the id or value into an
            // escape, so the raw TAB is the separator; a line without a TAB is an id with an empty
            // value.
            int tab = line.Find('\t');
            m_arrTitleItemIDs.Add(Unescape(tab < 0 ? line : line.Left(tab)));
            m_arrTitleItemValues.Add(tab < 0 ? CString() : Unescape(line.Mid(tab + 1)));
            break;
        }
        case Area::Detail: {
            SplitFields(line, fields);
            CAttribValueTable& table = m_arrDetailTables[m_arrDetailTables.GetUpperBound()];
            if (!labelsRead) {
                table.SetAttribLables(fields);
                labelsRead = true;
            } else {
                table.AddAttribValueRecord(fields);
            }
            break;
        }
        }
        if (!ok)
            break;
    }
    if (!ok || !signature)
        m_strFault = "文件 " + vq::NativePath(m_strTblFile) + " 不是表文件(" + kSignature + ")。";
    return ok && signature;
}

int CVQReadTblTool::GetTitleItemIDAndValue() {
    return Parse() ? 1 : 0;
}

int CVQReadTblTool::GetDetailDefineDataAndValue() {
    // Both reads parse the whole file; each leaves every array filled from this read.
    return Parse() ? 1 : 0;
}

// Reads the file only while m_nLoaded is -1. The two Get... reads do not set it, so calling either
// after an edit reads the file again and drops the edits.
int CVQReadTblTool::SetTitleDataBySrc(const CString& cellPath, const CString& value) {
    if (m_nLoaded < 0)
        m_nLoaded = Parse() ? 1 : 0;
    if (m_nLoaded == 0 || cellPath.IsEmpty())
        return 0;
    for (int i = 0; i < m_arrTitleItemIDs.GetSize(); ++i) {
        if (m_arrTitleItemIDs[i] == cellPath) {
            // Pads the values so that index i exists: with three ids and two values, editing the
            // third id first adds an empty value.
            while (m_arrTitleItemValues.GetSize() <= i)
                m_arrTitleItemValues.Add(CString());
            m_arrTitleItemValues[i] = value;
            return 1;
        }
    }
    // Padding before appending keeps the new value beside the new id.
    while (m_arrTitleItemValues.GetSize() < m_arrTitleItemIDs.GetSize())
        m_arrTitleItemValues.Add(CString());
    m_arrTitleItemIDs.Add(cellPath);
    m_arrTitleItemValues.Add(value);
    return 1;
}

int CVQReadTblTool::Serialize(int mode, const CString& path) {
    if (mode != 1 || path.IsEmpty())
        return 0;
    if (m_nLoaded < 0)
        m_nLoaded = Parse() ? 1 : 0;
    if (m_nLoaded == 0)
        return 0;
    return WriteTableFile(path, m_arrTitleItemIDs, m_arrTitleItemValues, m_arrDetailTables, m_arrDetailIDs,
                          m_arrDetailNames)
               ? 1
               : 0;
}

BOOL WriteTableFile(const CString& path, const CStringArray& titleIds, const CStringArray& titleValues,
                    const CArray<CAttribValueTable>& tables, const CStringArray& tableIds,
                    const CStringArray& tableNames) {
    CString out = CString(kSignature) + "\n[TITLE]\n";
    for (int i = 0; i < titleIds.GetSize(); ++i) {
        CStringArray pair;
        pair.Add(titleIds[i]);
        pair.Add(i < titleValues.GetSize() ? titleValues[i] : CString());
        out += JoinFields(pair) + "\n";
    }
    for (int t = 0; t < tables.GetSize(); ++t) {
        CString id = t < tableIds.GetSize() ? tableIds[t] : CString();
        // Areas without an id are numbered by position: the third table with an empty id is
        // written as [DETAIL 3].
        if (id.IsEmpty())
            id.Format("%d", t + 1);
        CString name = t < tableNames.GetSize() ? tableNames[t] : CString();
        out += "[DETAIL " + Escape(id) + (name.IsEmpty() ? CString() : "\t" + Escape(name)) + "]\n";
        CStringArray fields;
        tables[t].GetAttribLableRecord(fields);
        out += JoinFields(fields) + "\n";
        for (int r = 0; r < tables[t].GetTableLogicSize(); ++r) {
            tables[t].GetAttribValueRecord(r, fields);
            out += JoinFields(fields) + "\n";
        }
    }
    return vq::ReplaceFileContent(path, vq::TextFileBytes(out.str())) ? TRUE : FALSE;
}
