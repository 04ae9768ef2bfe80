/*
 * Removes a part from a work task's part tree. DeleteWorkPartRows deletes the part's link under
 * its parent and, when no design of the part is stored, the part's own rows too. It then clears
 * the links below every code that CollectLinkedParents found. CollectLinkedParents walks the tree
 * breadth-first from the part, reading each level's links in batches of kCodesPerRead codes. The
 * reads run under the work task's lock, and the deletes share one transaction that is committed
 * only if every statement succeeded.
 */
#include "teamwork/WorkPartDeletion.h"

#include "core/ComError.h"
#include "core/SqlTransaction.h"
#include "core/VqDesignTaskApp.h"
#include "core/WriteGuard.h"
#include "platform/base/MessageBox.h"
#include "platform/db/SqlText.h"
#include "projects/ProjectTaskRecords.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

// Codes per statement of one level of the walk.
constexpr int kCodesPerRead = 200;

// Serves as the case-insensitive key for the code sets, matching the CompareNoCase checks in the
// walk.
CString Upper(CString text) {
    text.MakeUpper();
    return text;
}

// The first column of the first row as a number; false after showing a database error.
bool ReadCount(const CString& sql, int& count) {
    // When no row comes back, the count is 0; a value that is not a number also reads as 0 through
    // atoi.
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, theApp.m_pConnPDM, adOpenForwardOnly, adLockReadOnly, adCmdText);
        count = rs->IsEOF() ? 0 : std::atoi(VariantToString(rs->GetCollect(0L)));
        if (theApp.m_nAdoCloseMode && rs->GetState() == adStateOpen)
            rs->Close();
        return true;
    } catch (_com_error& e) {
        theApp.ReportSqlError(e, sql);
        return false;
    }
}

// The links below a set of parents: appends (parent, child) pairs.
bool ReadLinksBelow(const CString& workId, const CStringArray& parents, int first, int last,
                    CStringArray& ups, CStringArray& downs) {
    // Builds a quoted list, such as "'A','B'" for first 0 and last 2. Callers always pass first <
    // last, so the IN list is never empty.
    CString list;
    for (int i = first; i < last; ++i)
        list += (i > first ? ",'" : "'") + SqlQuote(parents[i]) + "'";
    CString sql;
    // DISTINCT keeps a link that is stored twice from yielding two pairs.
    sql.Format("SELECT DISTINCT UpCode, DCode FROM TeamWorkPartTree WHERE WorkID='%s' AND UpCode IN (%s)",
               SqlQuote(workId), list);
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, theApp.m_pConnPDM, adOpenForwardOnly, adLockReadOnly, adCmdText);
        // The pairs are appended, not replaced, so the batches of one level collect into the same
        // arrays.
        while (!rs->IsEOF()) {
            ups.Add(VariantToString(rs->GetCollect(0L)));
            downs.Add(VariantToString(rs->GetCollect(1L)));
            rs->MoveNext();
        }
        if (theApp.m_nAdoCloseMode && rs->GetState() == adStateOpen)
            rs->Close();
        return true;
    } catch (_com_error& e) {
        theApp.ReportSqlError(e, sql);
        return false;
    }
}

} // namespace

// Fills parents with every code reachable from the part, the part included, that has at least one
// child, in breadth-first order. seen starts with the part itself and holds each code once, so a
// link back up the tree is not walked again and the loop ends. Empty child codes are skipped. On a
// database error it returns false with parents only partly filled.
bool CollectLinkedParents(const CString& workId, const CString& code, CStringArray& parents) {
    parents.RemoveAll();
    std::set<CString> seen{Upper(code)};
    std::set<CString> listed;
    CStringArray level;
    level.Add(code);
    // For example, with links A→B, A→C and B→D: level [A] adds A to parents and moves to [B,C];
    // that level adds B and moves to [D]; D has no links, so the walk stops with parents [A,B].
    while (level.GetSize() > 0) {
        CStringArray ups, downs;
        for (int first = 0; first < level.GetSize(); first += kCodesPerRead) {
            const int last = std::min(static_cast<int>(level.GetSize()), first + kCodesPerRead);
            if (!ReadLinksBelow(workId, level, first, last, ups, downs))
                return false;
        }
        // The parents of this level in the order of the level, then the children not yet met.
        for (int i = 0; i < level.GetSize(); ++i) {
            for (int k = 0; k < ups.GetSize(); ++k) {
                // The break stops at the first link found for the code, and listed keeps any code
                // from being added twice.
                if (ups[k].CompareNoCase(level[i]) == 0 && listed.insert(Upper(level[i])).second) {
                    parents.Add(level[i]);
                    break;
                }
            }
        }
        CStringArray next;
        for (int k = 0; k < downs.GetSize(); ++k)
            if (!downs[k].IsEmpty() && seen.insert(Upper(downs[k])).second)
                next.Add(downs[k]);
        level.RemoveAll();
        level.Append(next);
    }
    return true;
}

// Returns false after any failed read or statement, and then nothing is committed. The result of
// Commit is what a full run returns.
bool DeleteWorkPartRows(const CString& workId, const CString& parentCode, const CString& code) {
    // Read under the work's lock (the one the part form takes when it stores), in the transaction
    // that deletes: a part whose design is stored keeps its rows, and the parts linked below are
    // those stored now; without a sure answer nothing goes.
    CString sql;
    int stored = 0;
    CStringArray parents;
    CWriteGuard guard("删除零部件");
    // stored counts the title rows of the part's code; parents receives the codes below it that
    // have children.
    guard.Lock(projects::WorkTaskLockName(workId)).Also([&](CString&) {
        CString count;
        count.Format("SELECT count(*) FROM VqkorvelTeam_title WHERE TCode='%s'", SqlQuote(code));
        return ReadCount(count, stored) && CollectLinkedParents(workId, code, parents);
    });
    CSqlTransaction transaction;
    if (!transaction.IsActive() || !guard.Check())
        return false;
    const CString work = SqlQuote(workId);
    // Only this one parent link goes, so the part may still hang under other parents.
    sql.Format("DELETE FROM TeamWorkPartTree WHERE WorkID='%s' AND UpCode='%s' AND DCode='%s'", work,
               SqlQuote(parentCode), SqlQuote(code));
    if (!theApp.ExecuteSql(sql))
        return false;
    // The part's own rows and its detail row under this parent are deleted only when no title row
    // exists for its code.
    if (stored < 1) {
        sql.Format("DELETE FROM TeamWorkPart WHERE WorkID='%s' AND PartCode='%s'", work, SqlQuote(code));
        if (!theApp.ExecuteSql(sql))
            return false;
        sql.Format("DELETE FROM VqkorvelTeam_detail WHERE UpCode='%s' AND DCode='%s'", SqlQuote(parentCode),
                   SqlQuote(code));
        if (!theApp.ExecuteSql(sql))
            return false;
    }
    // For each found code, the part rows of its children go first, because their subquery reads
    // the very tree links that the next statement deletes. For a stored part, only the links are
    // removed.
    for (int i = 0; i < parents.GetSize(); ++i) {
        const CString parent = SqlQuote(parents[i]);
        if (stored < 1) {
            // For database type 2, both the part code and the child code are compared with
            // trailing blanks trimmed.
            if (theApp.m_nDatabaseType == 2)
                sql.Format(
                    "DELETE FROM TeamWorkPart WHERE WorkID='%s' AND rtrim(PartCode) IN (SELECT rtrim(DCode) "
                    "FROM TeamWorkPartTree WHERE WorkID='%s' AND UpCode='%s')",
                    work, work, parent);
            else
                sql.Format("DELETE FROM TeamWorkPart WHERE WorkID='%s' AND PartCode IN (SELECT DCode FROM "
                           "TeamWorkPartTree WHERE WorkID='%s' AND UpCode='%s')",
                           work, work, parent);
            if (!theApp.ExecuteSql(sql))
                return false;
        }
        sql.Format("DELETE FROM TeamWorkPartTree WHERE WorkID='%s' AND UpCode='%s'", work, parent);
        if (!theApp.ExecuteSql(sql))
            return false;
    }
    return transaction.Commit();
}
