/*
 * Builds the engine-specific SQL pieces that name one stored row by its identity (SQLite rowid,
 * PostgreSQL ctid), a locking-read suffix, a row-counting execute on the product connection and a
 * test hook, and uses them to delete one document row. DeleteStoredDocumentRow runs the guard's
 * re-check first, then re-reads the row's identity under the locking suffix, deletes by key plus
 * that identity expecting exactly one row, and finally counts what is left under the key.
 */
#include "core/StoredRow.h"

#include "core/ComError.h"
#include "core/StoredRowEdit.h"
#include "core/VqDesignTaskApp.h"
#include "platform/db/SqlText.h"

#include <utility>

namespace {

// With no product connection open this gives Other, so the functions below fall back to their
// engine-less forms.
vq::db::Engine ProductEngine() {
    return theApp.m_pConnPDM ? theApp.m_pConnPDM->GetEngine() : vq::db::Engine::Other;
}

// One hook for the whole process, made on first use and replaced by SetAfterRecheckHook.
std::function<void()>& AfterRecheckHook() {
    static std::function<void()> hook;
    return hook;
}

// True only for a non-empty run of ASCII digits: "42" passes, "" and "4a" do not, so only digits
// are pasted unquoted into a rowid condition.
bool IsDigits(const CString& text) {
    if (text.IsEmpty())
        return false;
    for (const char c : text.str())
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

CString StoredRowIdColumn() {
    switch (ProductEngine()) {
    case vq::db::Engine::SQLite:
        return "rowid";
    case vq::db::Engine::PostgreSQL:
        return "ctid::text";
    default:
        return CString();
    }
}

CString StoredRowIs(const CString& id) {
    switch (ProductEngine()) {
    case vq::db::Engine::SQLite:
        // "42" gives "rowid = 42"; any other text matches no row.
        return IsDigits(id) ? "rowid = " + id : CString("1=0");
    case vq::db::Engine::PostgreSQL:
        // Quoted through SqlQuote and cast to tid; an empty id (no row re-read) matches no row.
        return id.IsEmpty() ? CString("1=0") : "ctid = '" + SqlQuote(id) + "'::tid";
    default:
        return "1=1";
    }
}

CString LockingReadSuffix() {
    return ProductEngine() == vq::db::Engine::PostgreSQL ? CString(" FOR UPDATE") : CString();
}

// Execute fills `affected`; both a missing connection and a reported failure give -1.
long ExecuteCountingRows(const CString& sql) {
    if (!theApp.m_pConnPDM)
        return -1;
    try {
        long affected = 0;
        theApp.m_pConnPDM->Execute(sql, &affected, adCmdText);
        return affected;
    } catch (_com_error& e) {
        theApp.ReportSqlError(e, sql);
    }
    return -1;
}

void SetAfterRecheckHook(std::function<void()> hook) {
    AfterRecheckHook() = std::move(hook);
}

void RunAfterRecheckHook() {
    // A copy runs: the hook may set another one, or none, while it runs.
    if (const std::function<void()> hook = AfterRecheckHook())
        hook();
}

bool DeleteStoredDocumentRow(CWriteGuard guard, const CString& what, const CString& table, const CString& key,
                             const CString& fileName, const CString& fileType, const CString& fileSize) {
    CGuardedRow document(what, table, key,
                         {{"FileName", GuardRole::Replaced},
                          {"FileType", GuardRole::Replaced},
                          {"FileBulk", GuardRole::Replaced}});
    document.Keep(true, {fileName, fileType, fileSize});
    guard.Row(document, "删除");
    if (!guard.Check())
        return false;
    const CString identity = StoredRowIdColumn();
    std::vector<CString> stored;
    bool found = false;
    // Skipped when the engine has no identity column: `found` stays false and StoredRowIs then
    // gives "1=1", so the key alone decides.
    if (!identity.IsEmpty() &&
        !ReadFirstRowTexts("SELECT " + identity + " FROM " + table + " WHERE " + key + LockingReadSuffix(),
                           stored, found))
        return false;
    // Only the row re-read goes; a document stored under the key meanwhile by a program that takes
    // none of our locks is seen by the last guard, and nothing is deleted.
    long deleted = 0;
    if (!guard.ExecuteDeleting("DELETE FROM " + table + " WHERE " + key + " AND " +
                                   StoredRowIs(found ? stored[0] : CString()),
                               1, &deleted))
        return false;
    const CString replaced = WriteRefusal(what, "已被其他用户更换", "删除");
    // Zero when the re-read found no row ("1=0") or the row under the key no longer has that
    // identity.
    if (deleted != 1) {
        ShowDbMessage(replaced);
        return false;
    }
    return guard.CountAfter("SELECT count(*) FROM " + table + " WHERE " + key, 0).NothingCame(replaced);
}
