/*
 * Implements the re-check that runs just before a write, inside the transaction on the product
 * connection. A CGuardedRow keeps whether its row was found and its column values; ReadAgain reads
 * it again with a locking read and turns any difference into a change text. A CWriteGuard is built
 * by chained calls, then CheckInto takes the locks in the given order and re-reads rows, counts
 * and extra checks, and the first difference refuses the write. After the write's statements,
 * ExecuteDeleting adds surplus deletions to m_extraDeleted, which CheckInto resets, and LastGuard
 * refuses on any surplus or on an after-count that is off.
 */
#include "core/WriteGuard.h"

#include "core/ComError.h"
#include "core/StoredRow.h"
#include "core/StoredRowEdit.h"
#include "core/VqDesignTaskApp.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Database values pass through vq::VisibleText before they are placed in a box.
CString Visible(const CString& text) {
    return CString(vq::VisibleText(text.str()));
}

// The first column of the first row as a number; -1 after a failed read (shown).
long ReadCount(const CString& sql) {
    std::vector<CString> values;
    bool found = false;
    if (!ReadFirstRowTexts(sql, values, found))
        return -1;
    // A query that returns no row counts as 0, so a count of an empty set matches a seen value of
    // 0.
    return found && !values.empty() ? std::atol(values[0].c_str()) : 0;
}

// What a changed column says another client did, in the order a box names it first.
int Precedence(GuardRole role) {
    // When several columns changed, Change reports the one with the lowest number here. For
    // example, if Owner (3) and Content (5) both changed, the box says the row was handed over.
    switch (role) {
    case GuardRole::Identity:
        return 0;
    case GuardRole::Replaced:
        return 1;
    case GuardRole::Place:
        return 2;
    case GuardRole::Owner:
        return 3;
    case GuardRole::State:
        return 4;
    case GuardRole::Content:
        return 5;
    }
    return 5;
}

CString StateChange(const CString& state) {
    // The two known states get fixed phrases; any other state is quoted in the general sentence.
    if (state == "正式")
        return "已发布";
    if (state == "评审")
        return "已提交评审";
    CString text;
    text.Format("的状态已被其他用户改为“%s”", Visible(state));
    return text;
}

} // namespace

CGuardedRow::CGuardedRow(CString what, CString table, CString condition, std::vector<GuardColumn> columns)
    : m_what(std::move(what)), m_table(std::move(table)), m_condition(std::move(condition)),
      m_columns(std::move(columns)) {}

bool CGuardedRow::ReadNow(bool& found, std::vector<CString>& values, bool locking) const {
    CString columns;
    for (const GuardColumn& column : m_columns)
        columns += (columns.IsEmpty() ? "" : ", ") + column.column;
    // A row without columns that matter is read for its presence alone.
    if (columns.IsEmpty())
        columns = "1";
    // Only ReadAgain adds the locking suffix. With no columns the query is "SELECT 1 …", and
    // Keep's resize then trims the single value to zero entries.
    return ReadFirstRowTexts("SELECT " + columns + " FROM " + m_table + " WHERE " + m_condition +
                                 (locking ? LockingReadSuffix() : CString()),
                             values, found);
}

bool CGuardedRow::Read() {
    std::vector<CString> values;
    bool found = false;
    if (!ReadNow(found, values, false))
        return false;
    Keep(found, std::move(values));
    return true;
}

void CGuardedRow::Keep(bool found, std::vector<CString> values) {
    m_found = found;
    // A missing row keeps no values. The resize pads with empty strings or trims, so there is one
    // value per column, which Value and Change index by position.
    m_values = found ? std::move(values) : std::vector<CString>();
    m_values.resize(m_columns.size());
}

CString CGuardedRow::Value(const CString& column) const {
    for (std::size_t i = 0; i < m_columns.size() && i < m_values.size(); ++i)
        if (m_columns[i].column.CompareNoCase(column) == 0)
            return m_values[i];
    return CString();
}

CString CGuardedRow::Change(bool found, const std::vector<CString>& values) const {
    // Presence is compared first, so a row that vanished or newly appeared outranks any column
    // change.
    if (m_found && !found)
        return "已被其他用户删除";
    if (!m_found && found)
        return "已被其他用户建立";
    if (!found)
        return CString();
    std::size_t changed = m_columns.size();
    for (std::size_t i = 0; i < m_columns.size() && i < values.size(); ++i) {
        if (values[i] == m_values[i])
            continue;
        const GuardColumn& column = m_columns[i];
        if (column.role == GuardRole::State &&
            std::find(m_acceptedStates.begin(), m_acceptedStates.end(), values[i]) != m_acceptedStates.end())
            continue;
        // changed equal to the column count means no change found yet. A tie keeps the earlier
        // column, because only a strictly lower precedence replaces it.
        if (changed == m_columns.size() || Precedence(column.role) < Precedence(m_columns[changed].role))
            changed = i;
    }
    if (changed == m_columns.size())
        return CString();
    return GuardChange(m_columns[changed].role, values[changed]);
}

bool CGuardedRow::ReadAgain(CString& change) const {
    change.Empty();
    std::vector<CString> values;
    bool found = false;
    if (!ReadNow(found, values, true))
        return false;
    // A row another client deleted and stored again in one transaction, which the locking read
    // waited for, is gone from what that read could see; a second read sees what it stored.
    if (m_found && !found && !LockingReadSuffix().IsEmpty() && !ReadNow(found, values, true))
        return false;
    change = Change(found, values);
    return true;
}

CString GuardChange(GuardRole role, const CString& now) {
    CString text;
    switch (role) {
    case GuardRole::Identity:
        return "已被其他用户删除并重新建立";
    case GuardRole::Replaced:
        return "已被其他用户更换";
    case GuardRole::Place:
        text.Format("已被其他用户移到“%s”", Visible(now));
        return text;
    case GuardRole::Owner:
        text.Format("已被其他用户交给%s", Visible(now));
        return text;
    case GuardRole::State:
        return StateChange(now);
    case GuardRole::Content:
        // Content falls through to the generic sentence below.
        break;
    }
    return "已被其他用户修改";
}

CString WriteRefusal(const CString& what, const CString& change, const CString& notDone) {
    CString text;
    text.Format("%s %s，本次没有%s。", what, change, notDone);
    return text;
}

CWriteGuard::CWriteGuard(CString notDone) : m_notDone(std::move(notDone)) {}

CWriteGuard& CWriteGuard::Lock(const CString& name) {
    m_locks.push_back(name);
    return *this;
}

CWriteGuard& CWriteGuard::Row(const CGuardedRow& row, const CString& notDone) {
    // The row is copied into the guard, so the guard compares against the values kept at this
    // call. An empty notDone falls back to the guard's own wording.
    m_rows.emplace_back(row, notDone.IsEmpty() ? m_notDone : notDone);
    return *this;
}

CWriteGuard& CWriteGuard::Count(const CString& sql, int seen, std::function<CString(int now)> came) {
    m_counts.push_back({sql, seen, std::move(came)});
    return *this;
}

CWriteGuard& CWriteGuard::Also(std::function<bool(CString& refusal)> check) {
    m_also.push_back(std::move(check));
    return *this;
}

CWriteGuard& CWriteGuard::SayInstead(const CString& change, const CString& text) {
    m_instead.emplace_back(change, text);
    return *this;
}

CWriteGuard& CWriteGuard::CountAfter(const CString& sql, int expected) {
    // A write run again after a conflict asks the same count again: kept once.
    std::erase_if(m_countsAfter, [&sql](const auto& count) { return count.first == sql; });
    m_countsAfter.emplace_back(sql, expected);
    return *this;
}

bool CWriteGuard::Refuse(const CString& text, CString* refusal) const {
    // With an out-parameter the text is handed back, even when empty; without one, only a
    // non-empty text is shown. It always returns false, so callers can return its result directly.
    if (refusal)
        *refusal = text;
    else if (!text.IsEmpty())
        ShowDbMessage(text);
    return false;
}

bool CWriteGuard::Check() const {
    return CheckInto(nullptr);
}

bool CWriteGuard::Check(CString& refusal) const {
    return CheckInto(&refusal);
}

bool CWriteGuard::CheckInto(CString* said) const {
    if (said)
        said->Empty();
    m_extraDeleted = 0; // counted anew for the write that follows this check
    const _ConnectionPtr& connection = theApp.m_pConnPDM;
    // Locks last until the transaction ends, so with no connection or no open transaction the
    // check fails without a box.
    if (!connection || !connection->InTransaction())
        return false;
    // Locks come first, so every re-read below runs under them.
    for (const CString& name : m_locks) {
        try {
            connection->LockUntilTransactionEnds(name);
        } catch (_com_error& e) {
            ReportComError(e);
            return false;
        }
    }
    // The first row with a change decides; later rows, counts and checks are not read.
    for (const auto& [row, notDone] : m_rows) {
        CString change;
        if (!row.ReadAgain(change))
            return false;
        if (change.IsEmpty())
            continue;
        // A SayInstead text replaces the box only when it matches the whole change text exactly,
        // e.g. "已被其他用户建立".
        for (const auto& [which, text] : m_instead)
            if (which == change)
                return Refuse(text, said);
        return Refuse(WriteRefusal(row.What(), change, notDone), said);
    }
    for (const GuardedCount& count : m_counts) {
        const long now = ReadCount(count.sql);
        if (now < 0)
            return false;
        if (now != count.seen)
            return Refuse(count.came(static_cast<int>(now)), said);
    }
    for (const auto& check : m_also) {
        CString text;
        if (!check(text))
            return false;
        if (!text.IsEmpty())
            return Refuse(text, said);
    }
    // When a statement found the connection lost, the check fails without a further box.
    if (theApp.m_bConnectionLost)
        return false;
    // The hook runs only when every re-check passed, right before the caller writes.
    RunAfterRecheckHook();
    return true;
}

bool CWriteGuard::ExecuteDeleting(const CString& sql, long expected, long* deleted) {
    const long rows = ExecuteCountingRows(sql);
    if (deleted)
        *deleted = rows;
    if (rows < 0)
        return false;
    // Example: with expected 2 and 3 rows deleted, one row came after the re-read, so
    // m_extraDeleted grows by 1 and NothingCame refuses later. With expected -1, no surplus is
    // ever counted.
    if (expected >= 0 && rows > expected)
        m_extraDeleted += rows - expected;
    return true;
}

bool CWriteGuard::NothingCame(const CString& text) const {
    return LastGuard(text, nullptr);
}

bool CWriteGuard::NothingCame(const CString& text, CString& refusal) const {
    return LastGuard(text, &refusal);
}

bool CWriteGuard::LastGuard(const CString& text, CString* said) const {
    if (said)
        said->Empty();
    // Surplus deletions refuse before any after-count is read.
    if (m_extraDeleted > 0)
        return Refuse(text, said);
    for (const auto& [sql, expected] : m_countsAfter) {
        const long now = ReadCount(sql);
        if (now < 0)
            return false;
        if (now != expected)
            return Refuse(text, said);
    }
    // The guard passes only when the connection was not lost meanwhile.
    return !theApp.m_bConnectionLost;
}
