/*
 * Describes one change or modification notice as a guarded row that a later write is checked
 * against. The constructor picks the table from the group, the key from the number, and the
 * watched columns: State as the state, and SaveUser and SaveDate as identity. Read or Keep fill
 * the row. Guard and AddTo copy it into a CWriteGuard together with the order's lock name.
 */
#include "core/ChangeOrderState.h"

#include "platform/db/SqlText.h"

#include <utility>

const char* const kChangeNoticeGroup = "更改单";
const char* const kModifyNoticeGroup = "修改单";

namespace {

bool IsModifyNotice(const CString& group) {
    return group == kModifyNoticeGroup;
}

} // namespace

CChangeOrderState::CChangeOrderState(CString group, CString number)
    : m_strGroup(std::move(group)), m_strNumber(std::move(number)) {
    // An empty group is named as a change notice in boxes, matching the ECOChangeManage table
    // chosen for any group other than the modification notice.
    const CString kind = m_strGroup.IsEmpty() ? CString(kChangeNoticeGroup) : m_strGroup;
    m_row = CGuardedRow(
        kind + "：" + CString(vq::VisibleText(m_strNumber.str())),
        IsModifyNotice(m_strGroup) ? "ECOModifyManage" : "ECOChangeManage",
        "ECONo='" + SqlQuote(m_strNumber) + "'",
        {{"State", GuardRole::State}, {"SaveUser", GuardRole::Identity}, {"SaveDate", GuardRole::Identity}});
}

bool CChangeOrderState::Read() {
    if (!m_row.Read())
        return false;
    m_strState = m_row.Value("State");
    return true;
}

void CChangeOrderState::Keep(bool found, const CString& state, const CString& saveUser,
                             const CString& saveDate) {
    m_row.Keep(found, {state, saveUser, saveDate});
    // An order with no row keeps an empty state.
    m_strState = found ? state : CString();
}

CString CChangeOrderState::LockName() const {
    CString name = (IsModifyNotice(m_strGroup) ? "ECOModifyManage:" : "ECOChangeManage:") + m_strNumber;
    // Upper-cased so that every window forms the same lock name for the same order whatever the
    // number's case, e.g. "ECOCHANGEMANAGE:M-1".
    name.MakeUpper();
    return name;
}

CWriteGuard CChangeOrderState::Guard(const CString& notDone, bool whileEditable) const {
    CWriteGuard guard(notDone);
    AddTo(guard, whileEditable ? std::vector<CString>{"临时", "更改"} : std::vector<CString>{});
    return guard;
}

void CChangeOrderState::AddTo(CWriteGuard& guard, std::vector<CString> acceptedStates) const {
    // An order never read (a window without one) guards nothing.
    if (m_row.What().IsEmpty())
        return;
    // A copy, so the accepted states apply to this guard only and the kept row is left unchanged.
    CGuardedRow row = m_row;
    row.AcceptStates(std::move(acceptedStates));
    guard.Lock(LockName()).Row(row);
}
