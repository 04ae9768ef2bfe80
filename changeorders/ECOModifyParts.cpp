/*
 * Replaces a notice's ECOModifyPart rows in two steps: it deletes them, through the write guard
 * when one is given and as plain SQL otherwise, then inserts the new rows as one prepared batch.
 * Each caller row gets the notice number appended as its ECONo value.
 */
#include "changeorders/ECOModifyParts.h"

#include "core/VqDesignTaskApp.h"
#include "core/WriteGuard.h"
#include "platform/db/Command.h"
#include "platform/db/SqlText.h"

bool ReplaceModifyParts(const CString& number, const std::vector<std::vector<_variant_t>>& parts,
                        CWriteGuard* guard, long stored) {
    const CString deletion = "DELETE FROM ECOModifyPart WHERE ECONo='" + SqlQuote(number) + "'";
    if (guard ? !guard->ExecuteDeleting(deletion, stored) : !theApp.ExecuteSql(deletion))
        return false;
    // An empty list leaves the notice with no rows and skips the insert.
    if (parts.empty())
        return true;
    static const char* const kInsert =
        "INSERT INTO ECOModifyPart (PartCode, PartName, Result, Other1, Other2, "
        "Other3, ECONo) VALUES(?, ?, ?, ?, ?, ?, ?)";
    std::vector<std::vector<_variant_t>> rows;
    rows.reserve(parts.size());
    const _variant_t notice(number);
    for (const std::vector<_variant_t>& part : parts) {
        rows.push_back(part);
        // Appended last to fill ECONo, the seventh placeholder, so each part row must hold exactly
        // the other six values in column order.
        rows.back().push_back(notice);
    }
    try {
        _CommandPtr insert;
        insert.CreateInstance();
        insert->PutActiveConnection(theApp.m_pConnPDM);
        insert->PutCommandText(kInsert);
        insert->PutCommandType(adCmdText);
        insert->PutPrepared(true);
        insert->ExecuteArray(rows);
        return true;
    } catch (_com_error& e) {
        theApp.ReportSqlError(e, kInsert);
        return false;
    }
}
