// CWriteGuard: what one write depends on, as the window read it, read again under the lock the
// write takes, right before the write. Every road that writes after a window has read what it
// writes over (a button that stores, deletes or replaces a row or a file) goes through it: whatever
// another client committed since the window read it, the write then does what it would do after
// that client, or writes nothing and one box says what the other client did (deleted, made again,
// replaced, moved, handed over, published, sent to review, changed, added below).
//
// What a write depends on is one or more rows (CGuardedRow: found or not, and the columns that
// matter, each with what its change means) and counts of rows that must not grow (a child stored
// below what is deleted). The rows are read again under the write's locks, and on a server kept
// from other writers until the transaction ends, so that a client that takes none of our locks
// waits for the write (one after the other). A row that comes meanwhile cannot be kept out so: a
// deletion counts what its statements deleted (ExecuteDeleting), and the last guard
// (NothingCame) rolls the write back when a row came after the re-read.
//
//   CGuardedRow order("修改单：M-1", "ECOModifyManage", "ECONo='M-1'",
//                     {{"State", GuardRole::State}, {"SaveUser", GuardRole::Identity},
//                      {"SaveDate", GuardRole::Identity}});
//   order.Read();                              // when the window reads the notice
//   ...
//   CSqlTransaction transaction;
//   CWriteGuard guard("保存");                  // what the box says was not done
//   guard.Lock("ECOMODIFYMANAGE:M-1").Row(order);
//   if (!transaction.IsActive() || !guard.Check() || !Write() || !transaction.Commit())
//       return;                                // one box said why; nothing written
#pragma once

#include "platform/base/String.h"

#include <functional>
#include <utility>
#include <vector>

// What a change of a column means when another client made it.
enum class GuardRole {
    Identity, // tells the row from one made again under the same key: deleted and made again
    Replaced, // the content stored under the row's name (a file): replaced
    Place,    // where the row stands (a task's path): moved
    Owner,    // who holds the row (a reviewer, a manager): handed over
    State,    // "正式": published, "评审": sent to review, else its new state
    Content,  // anything else: changed
};

struct GuardColumn {
    CString column; // a column of the row's table (or an expression of it)
    GuardRole role = GuardRole::Content;
};

class CGuardedRow {
public:
    CGuardedRow() = default;
    // `what` names the row in a box ("修改单：M-1", "更改标记项 a"); `table` and `condition` find
    // it (the condition's values quoted by the caller).
    CGuardedRow(CString what, CString table, CString condition, std::vector<GuardColumn> columns);

    // Reads and keeps the row as stored now; false after a failed read (shown).
    bool Read();
    // Keeps what the window read itself: whether the row was there and its columns' values in
    // the order of the columns.
    void Keep(bool found, std::vector<CString> values);
    // States the row may take meanwhile without changing what the write means (the write's own
    // window may have stored them: a notice still in its preparer's hands).
    void AcceptStates(std::vector<CString> states) { m_acceptedStates = std::move(states); }

    bool Found() const { return m_found; }
    // The kept value of a column; empty when the row was not found or has no such column.
    CString Value(const CString& column) const;
    const CString& What() const { return m_what; }

    // Reads the row again (on a server with its rows kept from other writers until the
    // transaction ends) and says in `change` what another client did to it since it was kept
    // ("已被其他用户删除", "已发布", ...); empty when nothing that matters changed. False after a
    // failed read (shown).
    bool ReadAgain(CString& change) const;

private:
    bool ReadNow(bool& found, std::vector<CString>& values, bool locking) const;
    CString Change(bool found, const std::vector<CString>& values) const;

    CString m_what;
    CString m_table;
    CString m_condition;
    std::vector<GuardColumn> m_columns;
    std::vector<CString> m_acceptedStates;
    bool m_found = false;
    std::vector<CString> m_values;
};

// What another client did when it gave a column of `role` the value `now`: "已被其他用户移到“X”", ...
CString GuardChange(GuardRole role, const CString& now);
// The box of a refused write: "<what> <change>，本次没有<notDone>。"
CString WriteRefusal(const CString& what, const CString& change, const CString& notDone);

class CWriteGuard {
public:
    // `notDone`: what the box says was not done ("保存", "删除选中的更改标记项").
    explicit CWriteGuard(CString notDone);

    // A lock the write takes (taken in the order given, before any row is read again).
    CWriteGuard& Lock(const CString& name);
    // A row the write depends on, as kept; `notDone` replaces the guard's own for a box about
    // this row.
    CWriteGuard& Row(const CGuardedRow& row, const CString& notDone = CString());
    // Rows whose number must be as the window saw it: `sql` counts them; `came` gives the box
    // when the number differs, from the number as read again.
    CWriteGuard& Count(const CString& sql, int seen, std::function<CString(int now)> came);
    // A re-read of the road's own (what a row and a count cannot say), run under the locks after
    // the rows and counts: false after a failure (shown); a non-empty `refusal` refuses the write
    // with that box.
    CWriteGuard& Also(std::function<bool(CString& refusal)> check);
    // Replaces the box of one change of a row by the caller's own text (a new notice's number
    // another client stored meanwhile: "该编号已存在...").
    CWriteGuard& SayInstead(const CString& change, const CString& text);

    // Inside the caller's transaction on the product connection: takes the locks, reads every row
    // and count again, and runs the moment after the re-check that tests use. False, nothing to be
    // written, after one box (shown once the transaction has ended) saying what another client
    // did; or after a failed lock or read (shown).
    bool Check() const;
    // The same with the box's text given back instead of shown (empty when the check passed); a
    // caller that says more in its one box (what a long deletion did before it stopped) says it.
    bool Check(CString& refusal) const;

    // A statement of the write that deletes: runs it and keeps how many rows it deleted more than
    // `expected` (rows that came after the re-read); -1 for a statement whose number is not known.
    // False after a failure (shown). `deleted`, when given, gets the number it deleted.
    bool ExecuteDeleting(const CString& sql, long expected = -1, long* deleted = nullptr);
    // A count the last guard reads after the write's statements: `sql` must count `expected`.
    CWriteGuard& CountAfter(const CString& sql, int expected);
    // The last guard, after the write's statements in the same transaction: false, after the box
    // `text` (shown once the transaction has ended, which the caller rolls back; none when empty:
    // a write that another client's made needless), when a statement
    // deleted rows that came after the re-read or a count after is not as expected; or after a
    // failed read (shown).
    bool NothingCame(const CString& text) const;
    // The same with `text` given back in `refusal` instead of shown.
    bool NothingCame(const CString& text, CString& refusal) const;

private:
    bool CheckInto(CString* refusal) const;
    bool LastGuard(const CString& text, CString* refusal) const;
    bool Refuse(const CString& text, CString* refusal) const;

    CString m_notDone;
    std::vector<CString> m_locks;
    std::vector<std::pair<CGuardedRow, CString>> m_rows;
    struct GuardedCount {
        CString sql;
        int seen;
        std::function<CString(int)> came;
    };
    std::vector<GuardedCount> m_counts;
    std::vector<std::pair<CString, int>> m_countsAfter;
    std::vector<std::function<bool(CString&)>> m_also;
    std::vector<std::pair<CString, CString>> m_instead;
    mutable long m_extraDeleted = 0;
};
