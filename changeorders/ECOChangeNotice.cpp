/*
 * Reads and writes one change notice keyed by m_strECONo. Storing replaces rather than updates:
 * StoreHeader deletes the ECOChangeManage row and inserts the members, and StoreParts deletes
 * every ECOChangePart row and inserts the given ones. StoreParts can count its delete through a
 * caller's CWriteGuard. Loading maps the stored level and auditing-type texts back to the index
 * members. No transaction is opened here, so keeping the statements together is up to the caller.
 */
#include "changeorders/ECOChangeNotice.h"

#include "changeorders/ECOConfigure.h"
#include "core/ComError.h"
#include "core/VqDesignTaskApp.h"
#include "core/WriteGuard.h"
#include "platform/db/SqlText.h"

// A failed DELETE returns 0 before any insert. If the INSERT then fails, the old row is already
// deleted. The level and review mode are written as texts through ECOLevelText and
// AuditingTypeText.
int CECOChangeNotice::StoreHeader() {
    CString sql;
    sql.Format("DELETE FROM ECOChangeManage WHERE ECONo='%s'", SqlQuote(m_strECONo));
    if (!theApp.ExecuteSql(sql))
        return 0;
    sql.Format(
        "INSERT INTO ECOChangeManage (ECONo, ECOLevel, SaveUser, SaveDate, State, ProductStyle, ProductName, "
        "ProductCode, Department, Remark, AffectNo, AuditingType, AuditingModel, AuditorName) "
        "VALUES('%s','%s','%s','%s','%s','%s','%s','%s','%s','%s', '%s','%s','%s','%s')",
        SqlQuote(m_strECONo), SqlQuote(ECOLevelText(m_nLevel)), SqlQuote(m_strSaveUser),
        SqlQuote(m_strSaveDate), SqlQuote(m_strState), SqlQuote(m_strProductStyle),
        SqlQuote(m_strProductName), SqlQuote(m_strProductCode), SqlQuote(m_strDepartment),
        SqlQuote(m_strRemark), SqlQuote(m_strAffectNo), SqlQuote(AuditingTypeText(m_nReviewMode)),
        SqlQuote(m_strAuditingModel), SqlQuote(m_strAuditorName));
    return theApp.ExecuteSql(sql);
}

// With a guard, the delete goes through ExecuteDeleting with the caller's stored count; otherwise
// it is a plain ExecuteSql. Parts are inserted in vector order, and the first failure returns 0,
// keeping the rows inserted before it. An empty vector only clears the parts.
int CECOChangeNotice::StoreParts(const std::vector<ECOChangePartRow>& parts, CWriteGuard* guard, long stored) {
    CString sql;
    sql.Format("DELETE FROM ECOChangePart WHERE ECONo='%s'", SqlQuote(m_strECONo));
    if (guard ? !guard->ExecuteDeleting(sql, stored) : !theApp.ExecuteSql(sql))
        return 0;
    for (const ECOChangePartRow& part : parts) {
        sql.Format(
            "INSERT INTO ECOChangePart (ECONo, PartCode, PartName, ChangeLabel, ChangePlace, ChangeECO) "
            "VALUES('%s','%s','%s','%s','%s','%s')",
            SqlQuote(m_strECONo), SqlQuote(part.m_strPartCode), SqlQuote(part.m_strPartName),
            SqlQuote(part.m_strChangeLabel), SqlQuote(part.m_strChangePlace), SqlQuote(part.m_strChangeECO));
        if (!theApp.ExecuteSql(sql))
            return 0;
    }
    return 1;
}

// Returns true only when a row exists; with no row, the members keep their previous values. Each
// text field comes through VariantToString, and the level and auditing type are mapped back to
// indexes.
bool CECOChangeNotice::LoadHeader() {
    CString sql;
    sql.Format(
        "SELECT ECOLevel, SaveUser, SaveDate, State, ProductStyle, ProductName, ProductCode, Department, "
        "Remark, AffectNo, AuditingType, AuditingModel, AuditorName FROM ECOChangeManage WHERE ECONo='%s'",
        SqlQuote(m_strECONo));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, theApp.m_pConnPDM, adOpenForwardOnly, adLockReadOnly, adCmdText);
        const bool found = !rs->IsEOF();
        if (found) {
            auto field = [&rs](long i) { return VariantToString(rs->GetCollect(i)); };
            m_nLevel = ECOLevelIndex(field(0));
            m_strSaveUser = field(1);
            m_strSaveDate = field(2);
            m_strState = field(3);
            m_strProductStyle = field(4);
            m_strProductName = field(5);
            m_strProductCode = field(6);
            m_strDepartment = field(7);
            m_strRemark = field(8);
            m_strAffectNo = field(9);
            m_nReviewMode = ReviewModeOfAuditingType(field(10));
            m_strAuditingModel = field(11);
            m_strAuditorName = field(12);
        }
        if (theApp.m_nAdoCloseMode)
            rs->Close();
        return found;
    } catch (_com_error& e) {
        ReportComError(e);
        return false;
    }
}

// Clears parts first, so after a failure the vector holds the rows read before the error. An order
// with no parts gives an empty vector and true.
bool CECOChangeNotice::LoadParts(std::vector<ECOChangePartRow>& parts) {
    parts.clear();
    CString sql;
    sql.Format(
        "SELECT PartCode, PartName, ChangeLabel, ChangePlace, ChangeECO FROM ECOChangePart WHERE ECONo='%s'",
        SqlQuote(m_strECONo));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, theApp.m_pConnPDM, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            ECOChangePartRow part;
            part.m_strPartCode = VariantToString(rs->GetCollect(0L));
            part.m_strPartName = VariantToString(rs->GetCollect(1L));
            part.m_strChangeLabel = VariantToString(rs->GetCollect(2L));
            part.m_strChangePlace = VariantToString(rs->GetCollect(3L));
            part.m_strChangeECO = VariantToString(rs->GetCollect(4L));
            parts.push_back(part);
            rs->MoveNext();
        }
        if (theApp.m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
        return false;
    }
    return true;
}
