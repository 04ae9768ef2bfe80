// CFileStoreTransaction: a file put in a folder of the FTP server together with rows of the product
// database, so that whatever ends the process (a signal at any command, SIGKILL, a server that
// restarts) the files and the rows agree after the next run, and no file another window or round
// stored is lost.
//
//   CFileStoreTransaction file(ftp, "\\Vq\\Auditing\\PT-9\\", "校对.rtf");
//   if (!file.Stage(localPath))          // the new content under a name of its own
//       return;                          // said by the caller (StoreFailureText)
//   CSqlTransaction transaction;         // lock, read again what the write depends on ...
//   if (!file.Place())                   // under the lock: the earlier file kept aside
//       return;                          // the destructor takes back what was sent
//   ... rows ...
//   if (!transaction.Commit())
//       return;
//   file.Complete();                     // the earlier file removed
//
// Nothing stands under the final name before Place, which the caller runs after its re-check under
// the lock; the earlier file is kept under a name of its own until Complete. Only names this
// transaction made are removed: its staged and kept names carry a token no other transaction picks,
// and the final name only when the staged file was renamed to it.
//
// Each transaction is journaled in FileStoreJournal before the server is asked anything: the
// folder, the final, staged and kept names, the staged file's size and the step reached. Place
// marks the row "placed" inside the caller's database transaction, so the row says "placed" exactly
// when the rows committed. A run that ends before its transaction finished leaves its row; the next
// entry call of any client that can tell that run ended (CompletePendingFileStores) completes a
// placed one (the kept file removed) and undoes any other (the staged file removed, the kept file
// given its name back). A removal that fails keeps its row and is tried again at the next run. A
// database made by an earlier version, without the journal's table, stores without it.
//
// A run of this machine is known to have ended by its process; on PostgreSQL, a run of any machine
// also by its session, which holds a lock of each entry of the run's until the run has finished
// the entry or given it up (left it to the journal). A run whose session ended (the server
// restarted, the connection was lost) takes back nothing more on the server: that is then the
// next run's.
#pragma once

#include "platform/base/String.h"

class CFtpConnection;

class CFileStoreTransaction {
public:
    // The file `finalName` in `folder` (a server path, "\" or "/" separated, from the session's root).
    CFileStoreTransaction(CFtpConnection* ftp, const CString& folder, const CString& finalName);
    // Takes back what was not completed: the staged file, the final name's file when this
    // transaction placed it, and the kept file's name. What cannot be taken back stays journaled.
    ~CFileStoreTransaction();
    CFileStoreTransaction(const CFileStoreTransaction&) = delete;
    CFileStoreTransaction& operator=(const CFileStoreTransaction&) = delete;

    // Uploads the local file under the staged name; false after a failure, which the connection's
    // last error describes (nothing is said here but a journal that cannot be written).
    bool Stage(const CString& localFile);
    // Moves a file standing under the final name aside and renames the staged file to it, then
    // marks the journal's row placed in the caller's transaction. Refused when the program is asked
    // to end, when a folder stands under the final name, and when a rename fails (the connection's
    // last error then says why); a move-aside that failed puts nothing in place. Running it again
    // after it succeeded only marks the row again.
    bool Place();
    // After the rows committed: removes the kept file and the journal's row. A removal the server
    // refuses is said in one box, and the row stays for the next run to try again.
    void Complete();
    // The staged name, while one was uploaded (for a caller that names it in a box).
    const CString& StagedName() const { return m_staged; }
    bool Placed() const { return m_placed; }

private:
    CString PathOf(const CString& name) const;
    bool Journal(const char* step);
    void ForgetJournal();
    void TakeBack();
    void TakeBackAfterUnsureMoveAside();
    bool MayHaveBeenCarriedOut() const;
    bool OwnsEntry() const;

    CFtpConnection* m_ftp;
    CString m_folder; // absolute, "/" separated, without a trailing "/"
    CString m_final;
    CString m_staged;
    CString m_kept;
    CString m_key;
    CString m_bytes;
    bool m_journaled = false;   // the journal's row was written
    bool m_locked = false;      // this run's session holds the entry's lock
    bool m_started = false;     // the upload was begun
    bool m_uploaded = false;    // the staged file is on the server
    bool m_unsureUpload = false; // the upload ended without an answer: the server may still make it
    bool m_keptAside = false;   // the earlier file stands under the kept name
    bool m_placed = false;      // the staged file stands under the final name
    bool m_unsureAside = false; // the move-aside ended without an answer: left to the journal
    bool m_unsurePlace = false; // the rename to the final name ended without an answer
    bool m_done = false;
};

// A removal on the server journaled with the rows that name what it removes: the journal's entry,
// and the lock that says the run that made it is still running. A removal not done by the end of
// the object is left to the next run.
class CJournaledRemoval {
public:
    CJournaledRemoval(CJournaledRemoval&& other) noexcept;
    ~CJournaledRemoval();
    CJournaledRemoval& operator=(CJournaledRemoval&&) = delete;
    // The removal is done: its row goes.
    void Removed() const;

protected:
    // `journaled`: whether what is removed may be journaled at all; it is not when the database has
    // no journal (one made by an earlier version) or no folder is known.
    CJournaledRemoval(CFtpConnection* ftp, const CString& folder, bool journaled);
    // The statement that journals the removal, for the caller's transaction; empty when it is not
    // journaled. What it removes is named by up to three texts of its own.
    CString JournalStatementOf(const CString& name, const CString& id, const CString& other,
                               const char* step) const;

private:
    CString m_folder;
    CString m_key;
    bool m_journal = false;
    bool m_locked = false;
};

// A deleted task's row as stored: its number, name and path.
struct DeletedTask {
    CString number, name, path;
};

// A folder of the server removed together with the rows that name it (a deleted task's): the
// removal is journaled in the transaction that deletes the rows, so that it is committed with
// them, and the folder goes after the commit. A removal that fails, or that the end of the run
// stops, stays journaled: the next run removes the folder, unless a task stored since names it
// (the deleted task itself, whose own row goes last, only with documents or review steps again).
//
//   CFolderRemoval removal(ftp, "/Vq/Working/PT-9", {"PT-9", "泵体设计", "项目管理"});
//   ... in the rows' transaction: theApp.ExecuteSql(removal.JournalStatement()) when not empty ...
//   after the commit: if (RemoveTheFolder()) removal.Removed();
class CFolderRemoval : public CJournaledRemoval {
public:
    CFolderRemoval(CFtpConnection* ftp, const CString& folder, const DeletedTask& task);
    // The statement that journals the removal, for the caller's transaction; empty when the
    // database has no journal (one made by an earlier version).
    CString JournalStatement() const;

private:
    DeletedTask m_task;
};

// A work document's copy on the server removed together with its document's rows: journaled in
// the transaction that deletes the rows, removed after the commit. A removal that fails, or that
// the end of the run stops, stays journaled: the next run removes the copy from the folders below
// "Vq" that hold copies ("Working", "Auditing", "Proven"), unless a document stored since has its
// FileID.
//
//   CCopyRemoval removal(ftp, "/Vq", fileId, storedName);
//   ... in the rows' transaction: theApp.ExecuteSql(removal.JournalStatement()) when not empty ...
//   after the commit: if (the copy is gone) removal.Removed();
class CCopyRemoval : public CJournaledRemoval {
public:
    CCopyRemoval(CFtpConnection* ftp, const CString& vqFolder, const CString& fileId,
                 const CString& storedName);
    // The statement that journals the removal, for the caller's transaction; empty when the
    // database has no journal (one made by an earlier version).
    CString JournalStatement() const;

private:
    CString m_fileId;
    CString m_stored;
};

// A step that a window marks as held (its row's Working 'T') for as long as it is open, journaled:
// the next run of a client gives back the mark of a run that ended without giving it back (one
// killed), unless a window of a run that may still be running holds the step too. The tables are
// TaskAuditManage (ProjectNo, AuditName), TeamWorkAudit and TeamWorkNextAudit (FileID, AuditTask).
class CStepHoldJournal {
public:
    CStepHoldJournal() = default;
    // A hold not released by then is left to the next run.
    ~CStepHoldJournal();
    CStepHoldJournal(const CStepHoldJournal&) = delete;
    CStepHoldJournal& operator=(const CStepHoldJournal&) = delete;

    // Journals the hold of the step (once); quiet, and nothing on a database without the journal.
    void Hold(const char* table, const CString& key1, const CString& key2);
    // The mark was given back (or is another window's now): the row goes.
    void Release();

private:
    CString m_key;
    bool m_locked = false;
};

// Completes or undoes the journaled file-store transactions of runs that have ended for certain
// (of this machine), on the given connection, and gives back the steps they held; quiet, but for a
// line on standard error per row it could not finish, which stays for the next run.
void CompletePendingFileStores(CFtpConnection* ftp);
