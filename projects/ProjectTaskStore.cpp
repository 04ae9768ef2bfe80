#include "projects/ProjectTaskStore.h"

#include "core/ComError.h"
#include "core/SqlTransaction.h"
#include "core/VqDesignTaskApp.h"
#include "core/WriteGuard.h"
#include "platform/base/MessageBox.h"
#include "projects/ProjectTaskItemDlg.h"
#include "projects/ProjectTaskRecords.h"

#include <optional>

namespace projects {

namespace {

// 1 when a row holds the number, 0 when none does, -1 after the read failed (shown).
int NumberTaken(const CString& number) {
    CString sql;
    sql.Format("SELECT count(*) FROM ProjectManage WHERE %s", TaskNumberIs("ProjectNo", number));
    const int count = QueryGuardCount(sql);
    return count < 0 ? -1 : (count > 0 ? 1 : 0);
}

} // namespace

CString NewItemTaskType(const CProjectTaskItemDlg& item) {
    return item.SimpleProject ? "S" : (item.TaskTypeIndex == 1 ? "T" : "V");
}

namespace {

CString NewItemRowStatement(const CProjectTaskItemDlg& item, const CString& path, const CString& created,
                            const CString& assigner) {
    CString sql;
    sql.Format("INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, CreatedTime, "
               "PreendedTime, WorkState, Remark, ProjectResource, AuditingModel, AuditorName, AlertTime, TaskAssigner, "
               "TaskType, Other3, Other4) VALUES('%s', '%s', '%s', '%s', '%s', '%s', '未开始', '%s', '%s', '%s', '%s', "
               "'%s', '%s', '%s', '%s', %d)",
               SqlQuote(item.ItemNo), SqlQuote(item.ItemName), SqlQuote(path), SqlQuote(item.Manager),
               SqlQuote(created), SqlQuote(item.PreendedTime), SqlQuote(item.Remark), SqlQuote(item.ProjectResource),
               SqlQuote(item.AuditingModel), SqlQuote(item.AuditorName), SqlQuote(item.AlertTime), SqlQuote(assigner),
               SqlQuote(NewItemTaskType(item)), SqlQuote(item.StartTime), item.Priority);
    return sql;
}

CString NumberTakenText(const char* kind, const CString& number) {
    CString text;
    text.Format("%s编号 %s 已被其他用户使用，%s没有保存...", kind, CString(vq::VisibleText(number.str())),
                kind);
    return text;
}

// Inserts the new item's row, and its first work task when the dialog asked for one, in one
// transaction once the guard has read again what the store depends on. A client that takes none
// of our locks and stores the number after the re-check makes the unique number refuse the row,
// which is then said as a number taken. 1 when stored, else 0 after one box.
int InsertOnce(const CWriteGuard& guard, const CProjectTaskItemDlg& item, const CString& path,
               const CString& created, const CString& assigner, const char* kind, CString* firstWork) {
    CString sql;
    std::optional<_com_error> refused;
    {
        CSqlTransaction transaction;
        if (!transaction.IsActive() || !guard.Check())
            return 0;
        // The re-check may have numbered the item again.
        sql = NewItemRowStatement(item, path, created, assigner);
        try {
            _Connection::CheckUsable(theApp.m_pConnPDM);
            theApp.m_pConnPDM->Execute(sql, nullptr, adCmdText);
        } catch (_com_error& e) {
            refused = e;
        }
        if (!refused) {
            if (firstWork && item.CreateWorkTask) {
                *firstWork = InsertFirstWorkTask(item, created, created.Left(10));
                if (firstWork->IsEmpty())
                    return 0;
            }
            return transaction.Commit() ? 1 : 0;
        }
    }
    // Said once the transaction has been rolled back.
    if (ClassifyDbError(*refused) == DbFailure::Other && NumberTaken(item.ItemNo) > 0)
        AfxMessageBox(NumberTakenText(kind, item.ItemNo));
    else
        theApp.ReportSqlError(*refused, sql);
    return 0;
}

// The same, run again from the re-check when the database refused it as a conflict with another
// client's write at the same moment: the re-check then names what the other client stored.
int InsertUnderGuard(const CWriteGuard& guard, const CProjectTaskItemDlg& item, const CString& path,
                     const CString& created, const CString& assigner, const char* kind, CString* firstWork) {
    return RunAgainAfterConflict(
               [&] { return InsertOnce(guard, item, path, created, assigner, kind, firstWork) == 1; })
               ? 1
               : 0;
}

} // namespace

int StoreNewProject(const CProjectTaskItemDlg& item, const CString& created, const CString& assigner,
                    CString* firstWork) {
    // The number is the one the person gave: a project another client stored under it meanwhile
    // is neither written over nor numbered past.
    const CString taken = NumberTakenText("项目", item.ItemNo);
    CWriteGuard guard("保存项目");
    guard.Lock(ProjectTaskLockName(item.ItemNo))
        .Count("SELECT count(*) FROM ProjectManage WHERE " + TaskNumberIs("ProjectNo", item.ItemNo), 0,
               [&taken](int) { return taken; });
    return InsertUnderGuard(guard, item, kRootPath, created, assigner, "项目", firstWork);
}

int StoreNewTask(CProjectTaskItemDlg& item, const CString& parentNo, const CString& path,
                 const CString& created, const CString& assigner, CString* firstWork) {
    // The parent as the divider read it, where it stood: one another client deleted, moved or
    // renamed meanwhile gets no task below its old place. Its row, read again, is kept from other
    // writers (a deletion of the subtree waits, and then finds the new task).
    // A top-level project's path is read as the dialog reads it, "项目管理" for an empty one.
    CGuardedRow parent("上级项目任务 " + CString(vq::VisibleText(parentNo.str())), "ProjectManage",
                       NumberIsExactly("ProjectNo", parentNo),
                       {{"coalesce(nullif(ProjectPath, ''), '" + CString(kRootPath) + "')", GuardRole::Place},
                        {"ProjectName", GuardRole::Content}});
    parent.Keep(true, {item.ProjectPath, item.ProjectName});
    // The number's lock as well, which a new item's dialog takes when it gives back what it stored
    // under the number.
    CWriteGuard guard("保存任务");
    guard.Lock(ProjectTaskLockName(parentNo)).Lock(ProjectTaskLockName(item.ItemNo)).Row(parent);
    guard.Also([&item](CString& refusal) {
        int taken = NumberTaken(item.ItemNo);
        if (taken < 0)
            return false;
        if (taken == 0)
            return true;
        const CString lost = item.ItemNo;
        const CString next = item.NumberLocked() ? CString() : item.ProposeNumber();
        taken = next.IsEmpty() ? 1 : NumberTaken(next);
        if (taken < 0)
            return false;
        if (taken > 0) {
            refusal = NumberTakenText("任务", lost);
            return true;
        }
        // The number proposed now may be longer than the one checked in the dialog.
        refusal = NumberNameLengthMessage(next + (item.CreateWorkTask ? "#001" : ""));
        if (refusal.IsEmpty())
            item.ItemNo = next;
        return true;
    });
    return InsertUnderGuard(guard, item, path, created, assigner, "任务", firstWork);
}

void WriteAssignTaskLog(const CString& itemNo, const CString& itemName, const CString& login) {
    CString sql;
    sql.Format("INSERT INTO TaskLogInformation (ProjectNo, ProjectName, UserName, SavedTime, WorkType) "
               "VALUES('%s', '%s', '%s', '%s', '分配任务')",
               SqlQuote(itemNo), SqlQuote(itemName), SqlQuote(login), SqlQuote(theApp.GetServerDateTime()));
    theApp.ExecuteSql(sql);
}

CString InsertFirstWorkTask(const CProjectTaskItemDlg& item, const CString& created, const CString& today) {
    const CString workId = NextWorkNumber(item.ItemNo);
    CString sql;
    sql.Format("INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID, Manager, WorkName, WorkPrompt, WorkRequest, "
               "WorkType, BeginTime, CheckTime, PreEndedTime, CreateTime, WorkState, PartCode, BeginNum, EndNum) "
               "VALUES('%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s', %d, %d)",
               SqlQuote(item.ItemNo), SqlQuote(item.ItemNo), SqlQuote(workId), SqlQuote(item.Manager),
               SqlQuote(item.ItemName), "", "", "W", SqlQuote(today), SqlQuote(item.AlertTime),
               SqlQuote(item.PreendedTime), SqlQuote(created), "待确认", "", 1, 9999);
    return theApp.ExecuteSql(sql) ? workId : CString();
}

} // namespace projects
