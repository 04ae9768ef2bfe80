// The assisting-review tasks a window lists, checked against their rows as stored after the
// person's answer: the work documents' and the change orders' task windows restart and delete
// only tasks still stored as they list them, and one box names what another client did to those
// it changed meanwhile (deleted, handed to another reviewer, finished, changed).
//
//   CWriteGuard guard("删除");
//   guard.Lock(...);                              // the tasks' locks
//   GuardAssistTasks(guard, list, rows, columns, compared, selectTask, "删除");
//   CSqlTransaction transaction;
//   if (!transaction.IsActive() || !guard.Check())
//       return;                                   // one box said what changed
#pragma once

#include "core/WriteGuard.h"
#include "platform/base/String.h"

#include <functional>
#include <vector>

class CListCtrl;

// The columns of a task list: the task's name, its reviewer and its state (whose changes say that
// the task was handed over or finished), and how many columns a task's statement gives.
struct AssistTaskColumns {
    int name;
    int auditor;
    int state;
    int count;
};

// Inside the caller's transaction, after the tasks' locks: reads each listed row's task again with
// `selectTask(taskName)`, a statement that gives the task's columns in the order of the list's
// columns (on a server kept from other writers until the transaction ends), and compares the
// list's texts of the columns `compared` (every column when empty) with the stored ones. Appends
// one line to `changed` for each task another client changed or deleted. False when a read failed
// (shown).
bool FindChangedAssistTasks(const CListCtrl& list, const std::vector<int>& rows, const AssistTaskColumns& columns,
                            const std::vector<int>& compared,
                            const std::function<CString(const CString& taskName)>& selectTask, CString& changed);

// Adds that check to a guard: it refuses with one box, the lines that say what changed, then that
// nothing of `what` (the operation: "删除", "重新启动") was done to the selected tasks.
void GuardAssistTasks(CWriteGuard& guard, const CListCtrl& list, std::vector<int> rows, AssistTaskColumns columns,
                      std::vector<int> compared, std::function<CString(const CString& taskName)> selectTask,
                      const char* what);
