/*
 * Shows the members of one project's or one task's team (rows of DesignProjectTeam) in a tree, and
 * adds members, removes them and makes one the leader. The group is always rebuilt by Group() from
 * the dialog's number and name fields, so OnInitDialog and OnChooseGroup set those fields before
 * FillTree. FillTree reads the group's ProjectManage row into m_owner, which StoreMember later
 * holds while it writes. Each change is judged again under the group's lock (GroupLockName),
 * inside the transaction that writes it, against the rows as they are stored. After a refusal the
 * tree is refilled from the database. m_bWorkGroup selects a task's team instead of a project's
 * team, and m_bReadOnly withholds every change.
 */
#include "projects/ProjectTeamDlg.h"

#include "controls/UserBrowseDlg.h"
#include "core/ComError.h"
#include "core/SqlTransaction.h"
#include "core/VqDesignTaskApp.h"
#include "core/WriteGuard.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Menu.h"
#include "projects/ProjectTaskRecords.h"
#include "projects/ProjectTaskTree.h"
#include "projects/ProjectTeamIds.h"

using namespace projects::team_ids;

namespace {

// Both number boxes are read-only; the groups come from the caller or from the choose button,
// whose text OnInitDialog changes to "选择任务..." for a work group.
const vq::DialogTemplate kTeamTemplate{
    "项目组成员管理",
    {vq::Label("项目编号", vq::kNoLayoutFlags, 0, kProjectNoLabel),
     vq::EditBox(kProjectNo, vq::kBeside, ES_AUTOHSCROLL | ES_READONLY),
     vq::Label("父任务编号", vq::kBeside, 0, kTaskNoLabel),
     vq::EditBox(kTaskNo, vq::kBeside, ES_AUTOHSCROLL | ES_READONLY),
     vq::PushButton(kChooseGroup, "选择项目", vq::kBeside), vq::Tree(kTree, vq::kFill),
     vq::PushButton(kAddMembers, "增加成员..."), vq::PushButton(kDeleteMember, "删除成员...", vq::kBeside),
     vq::PushButton(kSetRights, "设定权限...", vq::kBeside),
     vq::PushButton(kRefreshFromWork, "从工作中刷新", vq::kBeside), vq::PushButton(IDCANCEL, "退出", vq::kBeside)},
    CSize(520, 440)};
const vq::TemplateListing kTeamTemplateListing(kTeamTemplate);

} // namespace

BEGIN_MESSAGE_MAP(CProjectTeamDlg, CDialog)
    ON_BN_CLICKED(kAddMembers, &CProjectTeamDlg::OnAddMembers)
    ON_BN_CLICKED(kDeleteMember, &CProjectTeamDlg::OnDeleteMember)
    ON_BN_CLICKED(kRefreshFromWork, &CProjectTeamDlg::OnRefreshFromWork)
    ON_BN_CLICKED(kChooseGroup, &CProjectTeamDlg::OnChooseGroup)
    ON_NOTIFY(TVN_SELCHANGED, kTree, &CProjectTeamDlg::OnSelChanged)
    ON_NOTIFY(NM_RCLICK, kTree, &CProjectTeamDlg::OnRightClick)
END_MESSAGE_MAP()

CProjectTeamDlg::CProjectTeamDlg(CWnd* parent) : CDialog(kTeamTemplate, parent) {}

void CProjectTeamDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kTree, m_tree);
    DDX_Text(pDX, kProjectNo, m_strProjectNo);
    DDX_Text(pDX, kTaskNo, m_strTaskNo);
}

ProjectTeamGroup CProjectTeamDlg::Group() const {
    return ProjectTeamGroup{m_strProjectNo, m_strProjectName, m_strTaskNo, m_strTaskName, m_bWorkGroup ? 1 : 0};
}

BOOL CProjectTeamDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Magenta pixels of the image list's bitmap are drawn transparent, over the window colour set
    // on the next line.
    m_images.Create(348, 16, 1, RGB(255, 0, 255));
    m_images.SetBkColor(GetSysColor(COLOR_WINDOW));
    m_tree.SetImageList(&m_images, TVSIL_NORMAL);
    // m_team works on this tree, so it is attached before FillTree fills it.
    m_team.Attach(&m_tree);
    if (m_bWorkGroup) {
        SetDlgItemText(kChooseGroup, "选择任务...");
    } else {
        GetDlgItem(kTaskNo)->ShowWindow(SW_HIDE);
        GetDlgItem(kTaskNoLabel)->ShowWindow(SW_HIDE);
    }
    // Given a project, the group is fixed and the choose button is hidden; without one, the member
    // buttons stay disabled until a group is chosen.
    if (!m_strProjectNo.IsEmpty()) {
        GetDlgItem(kChooseGroup)->ShowWindow(SW_HIDE);
    } else {
        for (int id : {kAddMembers, kDeleteMember, kSetRights})
            GetDlgItem(id)->EnableWindow(FALSE);
    }
    // On database type 2 the stored number is compared right-trimmed, so "XM-05" padded with
    // blanks still matches "XM-05".
    const char* column = theApp.m_nDatabaseType == 2 ? "rtrim(ProjectNo)" : "ProjectNo";
    CString sql;
    // Names are read only when the caller gave a number without its name; a number with no row
    // leaves whatever GetSqlString returns.
    if (!m_strProjectNo.IsEmpty() && m_strProjectName.IsEmpty()) {
        sql.Format("SELECT ProjectName FROM ProjectManage WHERE %s='%s'", column, SqlQuote(m_strProjectNo));
        m_strProjectName = theApp.GetSqlString(sql);
    }
    if (!m_strTaskNo.IsEmpty() && m_strTaskName.IsEmpty()) {
        sql.Format("SELECT ProjectName FROM ProjectManage WHERE %s='%s'", column, SqlQuote(m_strTaskNo));
        m_strTaskName = theApp.GetSqlString(sql);
    }
    // The fields go into the boxes first, because FillTree and the guards take the group from
    // these fields.
    UpdateData(FALSE);
    FillTree();
    // Applied after FillTree; kSetRights stays enabled, so a read-only group's rights can still be
    // reached.
    if (m_bReadOnly) {
        for (int id : {kAddMembers, kDeleteMember, kRefreshFromWork})
            GetDlgItem(id)->EnableWindow(FALSE);
    }
    return TRUE;
}

void CProjectTeamDlg::OnDestroy() {
    // The records behind the tree items are released before the window goes.
    m_team.FreeRecords();
    CDialog::OnDestroy();
}

// The row is found by the exact stored number, and its label names the group in messages, e.g. "任务
// Design [key]", or "项目 [key]" when the name is empty.
CGuardedRow CProjectTeamDlg::Owner(const ProjectTeamGroup& group) {
    auto visible = [](const CString& text) { return CString(vq::VisibleText(text.str())); };
    const CString& name = group.workGroup ? group.taskName : group.projectName;
    return CGuardedRow(CString(group.workGroup ? "任务 " : "项目 ") +
                           (name.IsEmpty() ? CString() : visible(name) + " ") + "[" + visible(group.Key()) +
                           "]",
                       "ProjectManage", projects::NumberIsExactly("ProjectNo", group.Key()), {});
}

void CProjectTeamDlg::FillTree() {
    // The group's project or task as the window shows it: members are added while it stays so (a
    // new project's group is set before its row is stored).
    m_owner = Owner(Group());
    // The row is read once here; the guards of later additions compare against it, so a group
    // whose row another client changed gets no new member.
    m_owner.Read();
    m_team.Fill(Group(), CString(), nullptr);
    m_tree.SelectItem(m_team.Root());
    m_tree.Expand(m_team.Root(), TVE_EXPAND);
    // The root is selected, so the delete and rights buttons are disabled until a member is
    // chosen.
    m_selected = m_team.Root();
    UpdateButtons();
}

void CProjectTeamDlg::UpdateButtons() {
    // A member is any selected item other than the root; delete also needs write access and a
    // chosen project, while rights need only the project.
    const bool member = m_selected && m_selected != m_team.Root();
    GetDlgItem(kDeleteMember)->EnableWindow(member && !m_bReadOnly && !m_strProjectNo.IsEmpty());
    GetDlgItem(kSetRights)->EnableWindow(member && !m_strProjectNo.IsEmpty());
}

void CProjectTeamDlg::OnSelChanged(NMHDR*, LRESULT* result) {
    *result = 0;
    m_selected = m_tree.GetSelectedItem();
    UpdateButtons();
}

void CProjectTeamDlg::OnAddMembers() {
    if (m_strProjectNo.IsEmpty()) {
        AfxMessageBox("请先选择设计项目...");
        return;
    }
    CUserBrowseDlg picker(this);
    picker.m_bMultiSelect = 1;
    picker.m_bAllowAllUsers = 1;
    if (picker.DoModal() != IDOK)
        return;
    if (picker.m_arrLogNames.GetSize() == 0) {
        AfxMessageBox("未选择到相关的用户...");
        return;
    }
    const ProjectTeamGroup group = Group();
    const CString time = CTime::GetCurrentTime().Format("%Y-%m-%d %H:%M");
    for (int i = 0; i < picker.m_arrLogNames.GetSize(); ++i) {
        const CString& login = picker.m_arrLogNames[i];
        // A negative count (the read failed) skips that user without a box of its own.
        const int count = CountTeamMember(group, login);
        if (count < 0)
            continue;
        CString taken;
        // The same text serves a member found now and one that StoreMember's guard finds another
        // client stored meanwhile.
        taken.Format("用户：%s 已在项目：%s 中...", login, m_strProjectNo);
        if (count > 0) {
            AfxMessageBox(taken);
            continue;
        }
        // The tree gains the member only once stored; picker.m_arrUserNames is taken at the same
        // index as the login.
        if (StoreMember(group, login, time, taken))
            m_team.AddMember(login, picker.m_arrUserNames[i], false);
    }
    m_tree.Expand(m_team.Root(), TVE_EXPAND);
    m_tree.SelectItem(m_team.Root());
    // Set even when no user was stored.
    m_bChanged = 1;
}

void CProjectTeamDlg::OnRefreshFromWork() {
    if (m_strProjectNo.IsEmpty())
        return;
    const ProjectTeamGroup group = Group();
    const char* login = theApp.m_nDatabaseType == 2 ? "rtrim(UserLogName)" : "UserLogName";
    CString sql;
    // For a work group, the managers of the task's work rows; for a project, the managers of the
    // project and of each number beginning "<number>-". The LIKE text is escaped, so "XM-05"
    // reaches "XM-05-01" but not "XM-050".
    if (m_bWorkGroup)
        sql.Format("SELECT UserLogName, UserName FROM UserInformation WHERE %s IN (SELECT DISTINCT Manager FROM "
                   "TeamWorkManage WHERE TaskNo='%s')",
                   login, SqlQuote(m_strTaskNo));
    else
        sql.Format("SELECT UserLogName, UserName FROM UserInformation WHERE %s IN (SELECT DISTINCT ProjectManager "
                   "FROM ProjectManage WHERE ProjectNo LIKE '%s-%%'%s OR ProjectNo='%s')",
                   login, SqlLikeLiteral(m_strProjectNo), kSqlLikeEscape, SqlQuote(m_strProjectNo));
    CStringArray logins, names;
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, theApp.m_pConnPDM, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            logins.Add(VariantToString(rs->GetCollect(0L)));
            names.Add(VariantToString(rs->GetCollect(1L)));
            rs->MoveNext();
        }
        // The recordset is closed only when the application's close mode asks for it.
        if (theApp.m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        // After a failed read, the users read so far are still added.
        theApp.ReportSqlError(e, sql);
    }
    for (int i = 0; i < logins.GetSize(); ++i) {
        // Also skipped when the count fails (-1); nothing is said then.
        if (CountTeamMember(group, logins[i]) != 0)
            continue;
        // A member another client added meanwhile is there already: nothing to say.
        if (StoreMember(group, logins[i], CTime::GetCurrentTime().Format("%Y-%m-%d %H:%M"), CString()))
            m_team.AddMember(logins[i], names[i], false);
    }
    m_tree.Expand(m_team.Root(), TVE_EXPAND);
}

bool CProjectTeamDlg::StoreMember(const ProjectTeamGroup& group, const CString& login, const CString& time,
                                  const CString& taken) {
    // Under the group's lock, while the group's project or task is there (kept from other writers
    // until the member is stored) and the user is not in the group yet. Identifiers of the
    // dialect that numbers rows by the largest one are taken one client at a time.
    CString member;
    // The guard needs this count to be 0 before the store and 1 after it.
    member.Format(
        "SELECT count(*) FROM DesignProjectTeam WHERE TeamType='%s' AND TeamGroup='%s' AND TeamUser='%s'",
        group.TeamType(), SqlQuote(group.Key()), SqlQuote(login));
    CWriteGuard guard("增加项目成员");
    guard.Lock(GroupLockName());
    // On database type 2 this extra lock is taken as well, so that only one client at a time takes
    // identifiers for new rows.
    if (theApp.m_nDatabaseType == 2)
        guard.Lock("DESIGNPROJECTTEAM:INTERID");
    // The owner row must still be as FillTree read it, and the user must not be in the group yet;
    // otherwise the refusal is `taken`.
    guard.Row(m_owner).Count(member, 0, [&taken](int) { return taken; });
    // Judged and stored again when the database refused it as a conflict with another client's
    // write at the same moment: the count then finds the other client's member.
    return RunAgainAfterConflict([&] {
        // The order matters: the guard is checked inside the transaction, then the row is stored,
        // then exactly one such member must exist. A false result is returned without committing.
        CSqlTransaction transaction;
        return transaction.IsActive() && guard.Check() && StoreTeamMember(group, login, time) &&
               guard.CountAfter(member, 1).NothingCame(taken) && transaction.Commit();
    });
}

CString CProjectTeamDlg::GroupLockName() const {
    const ProjectTeamGroup group = Group();
    // Upper-cased, so the keys "xm-05" and "XM-05" of the same type take one lock, as the dialogs
    // that make a member leader do.
    CString lock = CString("DesignProjectTeam:") + group.TeamType() + ":" + group.Key();
    lock.MakeUpper();
    return lock;
}

void CProjectTeamDlg::OnDeleteMember() {
    if (m_strProjectNo.IsEmpty()) {
        AfxMessageBox("请先选择工艺设计项目...");
        return;
    }
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!item || item == m_team.Root()) {
        AfxMessageBox("请选择指定的项目成员...");
        return;
    }
    const TreeItemData* record = m_team.Record(item);
    if (!record) {
        AfxMessageBox("不能正常读取项目组成员信息...");
        return;
    }
    if (MessageBox("真的要删除选定的项目成员吗?", "操作提示", MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    const ProjectTeamGroup group = Group();
    CString condition;
    // The condition picks the selected member's rows; it serves the guard's counts and both
    // deletions.
    condition.Format("TeamType='%s' AND TeamGroup='%s' AND TeamUser='%s'", group.TeamType(),
                     SqlQuote(group.Key()), SqlQuote(record->code));
    // Decided on the member as stored after the answer, under the group's lock (the one making a
    // member leader takes), in the transaction that deletes: a member another client removed or
    // made leader (or no longer leader) meanwhile stays, so that a group never loses the leader
    // it was given while the question was open. The member and the member's rights go together,
    // or neither goes.
    const bool shownLeader = m_team.IsLeader(item);
    CString refusal;
    {
        CWaitCursor wait;
        CWriteGuard guard("删除项目成员");
        guard.Lock(GroupLockName()).Also([&condition, shownLeader](CString& said) {
            const int members =
                projects::QueryGuardCount("SELECT count(*) FROM DesignProjectTeam WHERE " + condition);
            if (members < 0)
                return false;
            // Leaders are counted only when the member is still stored.
            const int leaders = members == 0
                                    ? 0
                                    : projects::QueryGuardCount("SELECT count(*) FROM DesignProjectTeam "
                                                                "WHERE " +
                                                                condition + " AND IsLeader='Y'");
            if (leaders < 0)
                return false;
            if (members == 0)
                said = "选定的项目成员已被其他用户删除...";
            else if ((leaders > 0) != shownLeader)
                said = leaders > 0 ? "选定的项目成员已被其他用户设为组长，本次没有删除。"
                                   : "选定的项目成员已不再是组长，本次没有删除。";
            // True even with a refusal, so the check succeeds and the refusal reaches `refusal`
            // instead of the deletion.
            return true;
        });
        CSqlTransaction transaction;
        // A failure with an empty refusal has been shown already; a refusal leaves the block
        // without writing, so its box comes after the lock is released.
        if (!transaction.IsActive() || !guard.Check(refusal)) {
            if (refusal.IsEmpty())
                return;
        } else if (!theApp.ExecuteSql("DELETE FROM DesignProjectTeam WHERE " + condition) ||
                   !theApp.ExecuteSql("DELETE FROM DesignProjectTeamRight WHERE " + condition) ||
                   !transaction.Commit()) {
            return;
        }
    }
    // The other client's change is said, and the members are read again, so the tree shows them as
    // stored.
    if (!refusal.IsEmpty()) {
        AfxMessageBox(refusal);
        m_team.RefillMembers(group);
        m_tree.SelectItem(m_team.Root());
        m_tree.Expand(m_team.Root(), TVE_EXPAND);
        return;
    }
    // The tree loses the item only after the commit.
    m_tree.DeleteItem(item);
    m_selected = m_tree.GetSelectedItem();
    UpdateButtons();
}

void CProjectTeamDlg::MakeLeader(HTREEITEM item) {
    const TreeItemData* record = m_team.Record(item);
    if (!record) {
        AfxMessageBox("不能正常读取项目组成员信息...");
        return;
    }
    if (MessageBox("是否设置选中组员为组长?", "操作提示", MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    const ProjectTeamGroup group = Group();
    CString member, clear, set;
    member.Format(
        "SELECT count(*) FROM DesignProjectTeam WHERE TeamType='%s' AND TeamGroup='%s' AND TeamUser='%s'",
        group.TeamType(), SqlQuote(group.Key()), SqlQuote(record->code));
    // First every leader of the group is cleared, then the chosen member is set; both run in one
    // transaction, so a failure of the second leaves the old leader.
    clear.Format("UPDATE DesignProjectTeam SET IsLeader='N' WHERE TeamType='%s' AND TeamGroup='%s' AND IsLeader='Y'",
                 group.TeamType(), SqlQuote(group.Key()));
    set.Format("UPDATE DesignProjectTeam SET IsLeader='Y' WHERE TeamType='%s' AND TeamGroup='%s' AND TeamUser='%s'",
               group.TeamType(), SqlQuote(group.Key()), SqlQuote(record->code));
    // A group never stays without its leader: not because the second statement failed, nor because
    // another client removed the chosen member while the question was open (judged on the stored
    // rows, under the group's lock, in the transaction that writes).
    bool gone = false;
    {
        CWriteGuard guard("设置组长");
        // The check passes even when the member is gone, so that gone skips the writes instead of
        // a failed check.
        guard.Lock(GroupLockName()).Also([&member, &gone](CString&) {
            const int members = projects::QueryGuardCount(member);
            gone = members == 0;
            return members >= 0;
        });
        CSqlTransaction transaction;
        if (!transaction.IsActive() || !guard.Check())
            return;
        // A member gone is said below, once the lock is given back.
        if (!gone && (!theApp.ExecuteSql(clear) || !theApp.ExecuteSql(set) || !transaction.Commit()))
            return;
    }
    // Said after the guard's scope, once the lock is released; the tree is refilled to drop the
    // member.
    if (gone) {
        AfxMessageBox("选中的组员已不在项目组中，没有设置组长...");
        m_team.RefillMembers(group);
        return;
    }
    m_team.RefillMembers(group);
    m_tree.SelectItem(m_team.Root());
    m_tree.Expand(m_team.Root(), TVE_EXPAND);
}

void CProjectTeamDlg::OnRightClick(NMHDR*, LRESULT* result) {
    *result = 1;
    CPoint point;
    GetCursorPos(&point);
    // The screen point is kept for the menu; the client point serves the hit test.
    const CPoint screen = point;
    m_tree.ScreenToClient(&point);
    HTREEITEM node = m_tree.HitTest(point);
    if (!node)
        return;
    m_tree.SelectItem(node);
    CMenu menu;
    menu.CreatePopupMenu();
    if (node == m_team.Root()) {
        menu.AppendMenu(MF_STRING, kExpandCommand, "展开(&P)");
        // TPM_RETURNCMD returns the chosen command instead of posting it, so it is compared here.
        if (menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, this) ==
            static_cast<BOOL>(kExpandCommand)) {
            projects::ExpandSubtree(m_tree, node);
            m_tree.EnsureVisible(node);
        }
        return;
    }
    // A read-only group offers no entry that changes it.
    if (m_bReadOnly)
        return;
    // Grayed for a member who is the leader already.
    menu.AppendMenu(MF_STRING | (m_team.IsLeader(node) ? MF_GRAYED : 0), kLeaderCommand, "设为组长(&S)...");
    if (menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, this) ==
        static_cast<BOOL>(kLeaderCommand))
        MakeLeader(node);
}

void CProjectTeamDlg::OnChooseGroup() {
    ProjectTeamGroup group = Group();
    // A cancelled choice keeps the current group and tree.
    if (!ChooseTeamGroup(this, group, true))
        return;
    m_strProjectNo = group.projectNo;
    m_strProjectName = group.projectName;
    m_strTaskNo = group.taskNo;
    m_strTaskName = group.taskName;
    UpdateData(FALSE);
    const bool chosen = !m_strProjectNo.IsEmpty();
    // Only adding is enabled here; delete and rights follow the selection in UpdateButtons through
    // FillTree.
    GetDlgItem(kAddMembers)->EnableWindow(chosen && !m_bReadOnly);
    FillTree();
}
