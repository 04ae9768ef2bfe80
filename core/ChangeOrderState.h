// The stored state of a change order (a change notice "更改单" in ECOChangeManage, a modification
// notice "修改单" in ECOModifyManage) as a window read it: whether it is there, its state, and
// who prepared it when (which tells it from a notice made again under the same number). Every
// write to the order or to what it holds (the notice itself, a label of its drawing, an attached
// document) is decided again under the order's lock, which the notice forms take when they store,
// publish or send the order for review: the order read again must be as the window read it (or,
// for what the order holds, still in its preparer's hands), else nothing is written and one box
// says what another client did.
//
//   CChangeOrderState order(group, number);
//   order.Read();                                   // when the window reads the order
//   ... the person answers Yes ...
//   CSqlTransaction transaction;
//   CWriteGuard guard = order.Guard("删除选中的更改标记项", true);
//   if (!transaction.IsActive() || !guard.Check())
//       return;                                     // one box said what changed
#pragma once

#include "core/WriteGuard.h"
#include "platform/base/String.h"

#include <vector>

extern const char* const kChangeNoticeGroup; // "更改单"
extern const char* const kModifyNoticeGroup; // "修改单"

class CChangeOrderState {
public:
    CChangeOrderState() = default;
    CChangeOrderState(CString group, CString number);

    // Reads and keeps the order as stored now (an order without a row is kept as such); false
    // after a failed read (shown).
    bool Read();
    // Keeps what the window itself stored or read of the order.
    void Keep(bool found, const CString& state, const CString& saveUser, const CString& saveDate);
    // The lock the notice forms take on the order.
    CString LockName() const;
    // The guard of a write that depends on the order as kept: its lock and its row. With
    // `whileEditable`, the order may also have been stored meanwhile in a state that leaves it in
    // its preparer's hands (the form that holds the window may have stored it itself).
    CWriteGuard Guard(const CString& notDone, bool whileEditable) const;
    // Adds the order's lock and row to a guard of a write that depends on more: the order may
    // have been stored meanwhile in one of `acceptedStates` without changing what the write means.
    void AddTo(CWriteGuard& guard, std::vector<CString> acceptedStates) const;

    const CString& State() const { return m_strState; }
    CString SaveUser() const { return m_row.Value("SaveUser"); }
    bool Found() const { return m_row.Found(); }
    // The order as a box names it ("修改单：M-1").
    const CString& What() const { return m_row.What(); }

private:
    CString m_strGroup;
    CString m_strNumber;
    CString m_strState;
    CGuardedRow m_row;
};
