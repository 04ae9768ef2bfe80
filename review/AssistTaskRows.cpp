/*
 * Rechecks the tasks a list control shows against their stored rows. Each selected row's task is
 * read again through a statement the caller builds, extended with a locking suffix, and the shown
 * texts are compared column by column with the stored ones. FindChangedAssistTasks collects one
 * line for each task that differs or is gone, and TaskChange names the kind of change.
 * GuardAssistTasks registers that comparison as a check the write guard runs later, and turns any
 * collected lines into the guard's refusal.
 */
#include "review/AssistTaskRows.h"

#include "core/StoredRow.h"
#include "core/StoredRowEdit.h"
#include "platform/ui/ListCtrl.h"

#include <algorithm>
#include <utility>

namespace {

// What another client did to a task that the list shows otherwise: handed it over, finished it
// (or gave it another state), or changed it otherwise.
CString TaskChange(const CListCtrl& list, int row, const AssistTaskColumns& columns, const std::vector<int>& compared,
                   const std::vector<CString>& stored) {
    // A column counts only if it lies within the stored row and, when the compared list is
    // non-empty, appears in that list. A column outside either never differs.
    const auto differs = [&](int column) {
        if (column < 0 || column >= static_cast<int>(stored.size()) ||
            (!compared.empty() && std::find(compared.begin(), compared.end(), column) == compared.end()))
            return false;
        CString shown = list.GetItemText(row, column);
        return shown.Trim() != stored[static_cast<std::size_t>(column)];
    };
    // The owner is checked before the state, so a task that was both handed over and finished is
    // reported as handed over, naming the stored reviewer.
    if (differs(columns.auditor))
        return GuardChange(GuardRole::Owner, stored[static_cast<std::size_t>(columns.auditor)]);
    if (differs(columns.state))
        return GuardChange(GuardRole::State, stored[static_cast<std::size_t>(columns.state)]);
    // Neither owner nor state differs, so another compared column made the row differ.
    return GuardChange(GuardRole::Content, CString());
}

} // namespace

bool FindChangedAssistTasks(const CListCtrl& list, const std::vector<int>& rows, const AssistTaskColumns& columns,
                            const std::vector<int>& compared,
                            const std::function<CString(const CString& taskName)>& selectTask, CString& changed) {
    for (int row : rows) {
        const CString name = list.GetItemText(row, columns.name);
        std::vector<CString> stored;
        bool found = false;
        // The locking suffix holds the row against other writers until the caller's transaction
        // ends. A failed read stops the whole check with false, and lines already appended stay in
        // changed.
        if (!ReadFirstRowTexts(selectTask(name) + LockingReadSuffix(), stored, found))
            return false;
        // A missing row is never the same. The loop compares at most count columns and no more
        // than the row gave, trims the shown text but not the stored text, and stops at the first
        // difference.
        bool same = found;
        for (int c = 0; same && c < columns.count && c < static_cast<int>(stored.size()); ++c) {
            if (!compared.empty() && std::find(compared.begin(), compared.end(), c) == compared.end())
                continue;
            CString shown = list.GetItemText(row, c);
            same = shown.Trim() == stored[static_cast<std::size_t>(c)];
        }
        if (same)
            continue;
        CString line;
        // A found row that differs gets TaskChange's wording. A missing row is reported as deleted
        // by another user.
        line.Format("协助评审任务：%s %s\n", CString(vq::VisibleText(name.str())),
                    found ? TaskChange(list, row, columns, compared, stored) : CString("已被其他用户删除"));
        changed += line;
    }
    return true;
}

void GuardAssistTasks(CWriteGuard& guard, const CListCtrl& list, std::vector<int> rows, AssistTaskColumns columns,
                      std::vector<int> compared, std::function<CString(const CString& taskName)> selectTask,
                      const char* what) {
    // The list is captured by reference, so it must outlive the guard's check. Rows, compared and
    // selectTask are moved into the closure, so the caller's copies are not used afterwards.
    guard.Also([&list, rows = std::move(rows), columns, compared = std::move(compared),
                selectTask = std::move(selectTask), what](CString& refusal) {
        CString changed;
        if (!FindChangedAssistTasks(list, rows, columns, compared, selectTask, changed))
            return false;
        // Nothing changed leaves refusal untouched, so the guard proceeds. The closure returns
        // false only when a read failed.
        if (!changed.IsEmpty())
            refusal = changed + "本次没有" + what + "选中的协助评审任务。";
        return true;
    });
}
