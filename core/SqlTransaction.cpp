#include "core/SqlTransaction.h"

#include "core/ComError.h"
#include "core/VqDesignTaskApp.h"

#include <chrono>
#include <thread>

CSqlTransaction::CSqlTransaction() : m_connection(theApp.m_pConnPDM) {
    if (!m_connection)
        return;
    try {
        m_connection->BeginTrans();
        m_active = true;
    } catch (_com_error& e) {
        // A transaction that cannot begin (on SQLite: its write lock cannot be had) stored nothing.
        ReportFailedCommit(e);
    }
}

CSqlTransaction::~CSqlTransaction() {
    if (!m_active)
        return;
    try {
        m_connection->RollbackTrans();
    } catch (_com_error&) {
        // Nothing more can be done; the connection ends the transaction when it closes.
    }
}

bool CSqlTransaction::Lock(const CString& name, bool withNextStatement) {
    if (!m_active)
        return false;
    try {
        m_connection->LockUntilTransactionEnds(name, withNextStatement);
        return true;
    } catch (_com_error& e) {
        ReportComError(e);
    }
    return false;
}

bool CSqlTransaction::Commit() {
    if (!m_active)
        return false;
    try {
        m_connection->CommitTrans();
        m_active = false;
        NoteWriteSucceeded();
        return true;
    } catch (_com_error& e) {
        ReportFailedCommit(e);
    }
    try {
        m_connection->RollbackTrans();
    } catch (_com_error&) {
    }
    m_active = false;
    return false;
}

bool CSqlTransaction::ExecuteAndCommit(const std::vector<CString>& statements) {
    for (const CString& statement : statements) {
        if (!theApp.ExecuteSql(statement))
            return false;
    }
    return Commit();
}

bool ExecuteSqlAsOneUnit(const _ConnectionPtr& connection, const std::vector<CString>& statements) {
    try {
        connection->BeginTrans();
    } catch (_com_error& e) {
        ReportFailedCommit(e);
        return false;
    }
    for (const CString& sql : statements) {
        if (!theApp.ExecuteSql(sql)) {
            try {
                connection->RollbackTrans();
            } catch (_com_error& e) {
                ReportComError(e);
            }
            return false;
        }
    }
    try {
        connection->CommitTrans();
        NoteWriteSucceeded();
        return true;
    } catch (_com_error& e) {
        ReportFailedCommit(e);
        try {
            connection->RollbackTrans();
        } catch (_com_error&) {
        }
        return false;
    }
}

namespace {

constexpr int kConflictRuns = 5;

// Runs attempt with the conflicts held back or not (`hold`); gives what it gave, whether a conflict
// was held back in the run, and (in `before`) the hold that was on before it.
bool RunHoldingConflicts(const std::function<bool()>& attempt, bool hold, ConflictHold& before, bool& held) {
    before = HoldBackConflicts({hold, false});
    bool done = false;
    try {
        done = attempt();
    } catch (...) {
        HoldBackConflicts(before);
        throw;
    }
    held = HoldBackConflicts(before).held;
    return done;
}

// The pause before a write's next run: time for the other client's transaction to end.
void PauseBeforeRun(int run) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100 << (run - 1)));
}

} // namespace

bool RunAgainAfterConflict(const std::function<bool()>& attempt) {
    for (int run = 1;; ++run) {
        ConflictHold before;
        bool held = false;
        const bool done = RunHoldingConflicts(attempt, run < kConflictRuns, before, held);
        if (!held)
            return done;
        PauseBeforeRun(run);
    }
}

bool JudgeAgainAfterConflict(const std::function<bool()>& attempt,
                             const std::function<bool(CString& refusal)>& judge) {
    for (int run = 1;; ++run) {
        ConflictHold before;
        bool held = false;
        const bool done = RunHoldingConflicts(attempt, true, before, held);
        if (!held || done)
            return done;
        // The write that runs this one again on a conflict judges it then.
        if (before.holding) {
            NoteConflictHeldBack();
            return false;
        }
        CString refusal;
        {
            // Rolled back as it ends: the judgement reads, it stores nothing.
            CSqlTransaction transaction;
            if (!transaction.IsActive() || !judge(refusal))
                return false;
        }
        if (!refusal.IsEmpty()) {
            ShowDbMessage(refusal);
            return false;
        }
        // Nothing the answer was given to changed: one after the other, the write would have
        // followed the other client's, and it runs again (its own re-check comes first).
        if (run == kConflictRuns) {
            ShowDbMessage(DbFailureText(DbFailure::Conflict) + "\n" + kNothingStoredText);
            return false;
        }
        PauseBeforeRun(run);
    }
}
