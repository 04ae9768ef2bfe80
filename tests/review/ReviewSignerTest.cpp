// Electronic signing of reviewed files in both dialects: a report signed through its table file
// and stored back, a Word document signed by a registered signing server, and the refusal when no
// server is registered.
#include "core/VqDesignTaskApp.h"
#include "platform/base/File.h"
#include "platform/com/WordSignServer.h"
#include "platform/ftp/FtpConnection.h"
#include "platform/ftp/InternetSession.h"
#include "platform/maker/FileStore.h"
#include "platform/maker/TableFile.h"
#include "review/DesignReportSigner.h"
#include "review/SignedDocumentStore.h"
#include "review/WordDocSigner.h"
#include "tests/support/DbWorkspace.h"
#include "tests/support/FtpServer.h"
#include "tests/support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {
namespace review_signer_test {

namespace {

// Binary mode keeps the bytes unchanged, so stored and signed contents can be compared exactly.
std::string ReadBytes(const CString& path) {
    std::ifstream file(path.c_str(), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Marks the document: appends the bookmarks and values it was given.
class FakeSignServer : public vq::WordSignServer {
public:
    // Given a "DOC" file, the bookmark list SH and a name value, the file becomes "DOC|SH=<name>";
    // the tests match stored content against that form, which shows exactly what the signer
    // passed. Returns false when the append failed.
    bool MarkBookmarks(const CString& path, const CString& values, const CString& bookmarks) override {
        std::ofstream file(path.c_str(), std::ios::binary | std::ios::app);
        file << "|" << bookmarks.c_str() << "=" << values.c_str();
        return static_cast<bool>(file);
    }
};

// Each instance seeds one user with a display name and one work task. It also adds two result
// files of that task: R-1 as a table file and W-1 as a Word document, each with a pack row marked
// saved.
class ReviewSignerTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ws.Execute("INSERT INTO UserInformation (UserLogName, UserName) VALUES ('zhangsan', '张三')");
        ws.Execute(
            "INSERT INTO TeamWorkManage (TaskNo, WorkID, Manager, WorkName) VALUES ('XM-01', 'XM-01#001', "
            "'zhangsan', '箱体')");
        ws.Execute(
            "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, FileSize) VALUES ('R-1', 'XM-01#001', "
            "'r.tbl', '1KB'), ('W-1', 'XM-01#001', 'w.doc', '1KB')");
        ws.Execute("INSERT INTO TeamWorkResultPack (FileID, DocSaved) VALUES ('R-1', '1'), ('W-1', '1')");
        // The signers work from these application globals. The user name is left empty, so the
        // name written into every signature here must come from the login's UserInformation row.
        theApp.m_pConnPDM = ws.Connect();
        theApp.m_nDatabaseType = GetParam();
        theApp.m_nAdoCloseMode = 1;
        theApp.m_strLoginUser = "zhangsan";
        theApp.m_strUserName = "";
        // Storage mode 0 keeps documents only in the database and change tasks are off; single
        // tests switch either one on, and TearDown resets it.
        theApp.m_nDocStorageMode = 0;
        theApp.m_nUseChangeTask = 0;
    }
    // The signing hook, the registered Word server and each global a test may change are reset.
    // Pending must be 0, so each message box a test expected was actually shown.
    void TearDown() override {
        SetWhileSigningHook(nullptr);
        vq::RegisterOutsideObject(vq::kWordSignServer, {});
        theApp.m_nUseChangeTask = 0;
        theApp.m_pFtpConnection = nullptr;
        theApp.m_strFtpRootDir.Empty();
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
        EXPECT_EQ(rec.Pending(), 0);
    }
    // Writes the bytes to a local file and pushes it into the pack row's DocContent; the SELECT
    // names the row and both columns the store works on, and a push that does not return 1 stops
    // the test.
    void Store(const char* fileId, const std::string& bytes) {
        const CString local = ws.WriteFile("in/content", bytes);
        CString sql;
        sql.Format("SELECT DocSaved, DocContent FROM TeamWorkResultPack WHERE FileID='%s'", fileId);
        ASSERT_EQ(CVQSaveFileToDB().PushFileToDB(sql, local, "DocContent", "PDM"), 1);
    }
    std::string Stored(const char* fileId) {
        CString sql;
        sql.Format("SELECT DocSaved, DocContent FROM TeamWorkResultPack WHERE FileID='%s'", fileId);
        CString path = CVQSaveFileToDB().PopFileFromDB(sql, ws.TempDir() + "/back", "DocContent", "PDM");
        return path.IsEmpty() ? std::string("<none>") : ReadBytes(path);
    }

    vqtest::DbWorkspace ws{GetParam()};
    vqtest::MessageBoxRecorder rec;
};

} // namespace

TEST_P(ReviewSignerTest, AReportIsSignedThroughItsTableFileAndStoredBack) {
    CStringArray ids, values;
    ids.Add("图号");
    values.Add("P-1000");
    // The auditor-name field is present and empty, while the opinion and date fields are absent.
    // Signing must therefore fill one field and add the other two.
    ids.Add("更改单\\审核者");
    values.Add("");
    // One detail table with a single label, to check that the detail areas survive the rewrite of
    // the title.
    CArray<CAttribValueTable> tables;
    CAttribValueTable table;
    CStringArray labels;
    labels.Add("序号");
    table.SetAttribLables(labels);
    tables.Add(table);
    const CString source = ws.TempDir() + "/source.tbl";
    ASSERT_TRUE(WriteTableFile(source, ids, values, tables, CStringArray(), CStringArray()));
    Store("R-1", ReadBytes(source));

    CDesignReportSigner signer;
    signer.FileID = "R-1";
    // "审核[N]" with 0 selects the main 审核 cells under 更改单 (name, opinion and date), as checked
    // below; 1 means signed and stored.
    EXPECT_EQ(signer.SignReport("审核[N]", "同意", 0), 1);

    // The content now in the database is written out again so the reading tool parses what was
    // stored, not the signer's local copy.
    const CString back = ws.WriteFile("out/signed.tbl", Stored("R-1"));
    CVQReadTblTool tool;
    tool.SetTblFile(back);
    ASSERT_EQ(tool.GetTitleItemIDAndValue(), 1);
    // Returns the first value whose id matches; "<missing>" marks an id the signed file lacks.
    auto value = [&](const char* id) {
        for (int i = 0; i < tool.m_arrTitleItemIDs.GetSize(); ++i)
            if (tool.m_arrTitleItemIDs[i] == id)
                return tool.m_arrTitleItemValues[i];
        return CString("<missing>");
    };
    EXPECT_EQ(value("图号"), "P-1000");
    EXPECT_EQ(value("更改单\\审核者"), "张三");
    EXPECT_EQ(value("更改单\\审核意见"), "同意");
    // Only the length of ten characters is fixed, so the test does not depend on the day it runs.
    EXPECT_EQ(value("更改单\\审核日期").GetLength(), 10);
    EXPECT_EQ(tool.m_arrDetailTables.GetSize(), 1) << "the detail areas stay";
    // Still one pack row: signing replaces the content in place rather than adding a row.
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM TeamWorkResultPack WHERE FileID='R-1'"), "1");
    // The signer's local working copy, named after the file id in the work directory, is removed
    // after storing.
    EXPECT_FALSE(PathFileExists(ws.WorkDir() + "/R_R-1.tbl")) << "the local copy goes";

    // The assisting forms.
    CString name, opinion, date;
    // With 1 the assisting 协助 forms of the cells are returned; the name and date cells are checked
    // and the opinion is not.
    CDesignReportSigner::SignCells("会签[N]", 1, name, opinion, date);
    EXPECT_EQ(name, "更改单\\协助会签者");
    EXPECT_EQ(date, "更改单\\协助会签日期");
}

TEST_P(ReviewSignerTest, AReportThatIsNotATableFileIsNotStoredBack) {
    Store("R-1", "not a report");
    CDesignReportSigner signer;
    signer.FileID = "R-1";
    // The box is expected before the call. Content that is not a table file yields 0 and leaves
    // the stored bytes as they were.
    rec.Expect("不能正常存储签名后的工程文档文件...");
    EXPECT_EQ(signer.SignReport("审核", "同意", 0), 0);
    EXPECT_EQ(Stored("R-1"), "not a report");
    // An empty file id is refused with its own box before anything is fetched.
    rec.Expect("报表文件的编号不能为空，不能正常进行电子签名...");
    signer.FileID = "";
    EXPECT_EQ(signer.SignReport("审核", "同意", 0), 0);
}

TEST_P(ReviewSignerTest, AWordDocumentIsSignedByTheRegisteredServer) {
    // Key 1 maps 校对人 to JD, key 2 lacks the "|**|" separator, and keys 3 and 4 both map 审核人. Key
    // 21 lies beyond the keys that are read.
    ws.WriteSetting("Word文档反签信息设置", "Word文档反签区1", "校对人|**|JD");
    ws.WriteSetting("Word文档反签信息设置", "Word文档反签区2", "没有分隔符");
    ws.WriteSetting("Word文档反签信息设置", "Word文档反签区3", "审核人|**|SH_NAME");
    ws.WriteSetting("Word文档反签信息设置", "Word文档反签区4", "审核人|**|SECOND");
    ws.WriteSetting("Word文档反签信息设置", "Word文档反签区21", "批准人|**|PZ");
    Store("W-1", "DOC");
    vq::RegisterOutsideObject(vq::kWordSignServer, [] { return std::make_unique<FakeSignServer>(); });
    CWordDocSigner signer;
    signer.FileID = "W-1";
    // For 审核 the first key whose label matches wins, key 3's SH_NAME over key 4's SECOND. With no
    // date key only the name is marked, giving "DOC|SH_NAME=<name>".
    EXPECT_EQ(signer.SignDocument("审核"), 1);
    EXPECT_EQ(Stored("W-1"), "DOC|SH_NAME=张三") << "the first matching key wins; no date area";

    // With a 审核日期 key the second signing joins both bookmarks with "@@", and the values are the
    // name then "@@" then the date. It appends to the already signed content; only the prefix is
    // checked because the date varies.
    ws.WriteSetting("Word文档反签信息设置", "Word文档反签区5", "审核日期|**|SH_DATE");
    EXPECT_EQ(signer.SignDocument("审核"), 1);
    const std::string twice = Stored("W-1");
    EXPECT_EQ(twice.rfind("DOC|SH_NAME=张三|SH_NAME@@SH_DATE=张三@@", 0), 0u) << twice;

    // 批准 is configured only under key 21, past the 20 keys read, so no bookmark is found and
    // signing returns 0 with the box.
    rec.Expect("不能正常获取该评审环节对应的书签名称,请检查配置...");
    EXPECT_EQ(signer.SignDocument("批准"), 0) << "keys above 20 are not read";
}

// No server is registered here, since TearDown clears it after each test; signing fails with a box
// and neither the content nor FileSize changes.
TEST_P(ReviewSignerTest, WithoutASigningServerTheDocumentStaysAsItWas) {
    ws.WriteSetting("Word文档反签信息设置", "Word文档反签区1", "审核人|**|SH");
    Store("W-1", "DOC");
    CWordDocSigner signer;
    signer.FileID = "W-1";
    rec.Expect("不能正常进行Word反签...");
    EXPECT_EQ(signer.SignDocument("审核"), 0);
    EXPECT_EQ(Stored("W-1"), "DOC");
    EXPECT_EQ(ws.QueryText("SELECT FileSize FROM TeamWorkResult WHERE FileID='W-1'"), "1KB");
}

// The server is registered, so the failure comes only from the missing work task, and the stored
// content stays unsigned.
TEST_P(ReviewSignerTest, AFailedStoreLeavesTheUnsignedContent) {
    ws.WriteSetting("Word文档反签信息设置", "Word文档反签区1", "审核人|**|SH");
    Store("W-1", "DOC");
    vq::RegisterOutsideObject(vq::kWordSignServer, [] { return std::make_unique<FakeSignServer>(); });
    // The work task is gone: the document's project cannot be found.
    ws.Execute("DELETE FROM TeamWorkManage");
    rec.Expect("取项目信息失败！");
    CWordDocSigner signer;
    signer.FileID = "W-1";
    EXPECT_EQ(signer.SignDocument("审核"), 0);
    EXPECT_EQ(Stored("W-1"), "DOC");
}

// Two reviewers signing one document at the same moment: the signature stored second goes over
// the first, which stays, whether the other one changed the document's size or only its bytes; a
// document that others keep storing while this one signs is left to them, with one box.
TEST_P(ReviewSignerTest, ASignatureStoredMeanwhileByAnotherReviewerStaysUnderThisOne) {
    ws.WriteSetting("Word文档反签信息设置", "Word文档反签区1", "审核人|**|SH");
    vq::RegisterOutsideObject(vq::kWordSignServer, [] { return std::make_unique<FakeSignServer>(); });
    CWordDocSigner signer;
    signer.FileID = "W-1";
    // Each case is what another reviewer stores during this signing: a signed copy that also
    // changes FileSize, or changed bytes with FileSize rewritten to the same value.
    struct Case {
        const char* theirs;
        const char* row; // what the other reviewer's store writes to the document's row
    } cases[] = {{"DOC|ZZ=李四", "UPDATE TeamWorkResult SET FileSize='2KB' WHERE FileID='W-1'"},
                 {"DOX", "UPDATE TeamWorkResult SET FileSize=FileSize WHERE FileID='W-1'"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theirs);
        Store("W-1", "DOC");
        // Each case sets a new hook, replacing the last one. The expected result is the other
        // content with this signature appended, so the newer content is signed, not the "DOC"
        // stored at the start of the case.
        SetWhileSigningHook([&] {
            Store("W-1", c.theirs);
            ws.Execute(c.row);
        });
        EXPECT_EQ(signer.SignDocument("审核"), 1);
        EXPECT_EQ(Stored("W-1"), std::string(c.theirs) + "|SH=张三");
    }

    // Another client stores the document again at every round.
    Store("W-1", "DOC");
    int rounds = 0;
    // The hook sets itself again each time it runs, so every signing round sees a new store, and
    // rounds counts them. After the third round the signer gives up with the box, returns 0 and
    // leaves "DOC3" in place.
    std::function<void()> again = [&] {
        Store("W-1", "DOC" + std::to_string(++rounds));
        SetWhileSigningHook(again);
    };
    SetWhileSigningHook(again);
    rec.Expect("工作文档：W-1 已被其他用户更换，本次没有存储签名后的文档。");
    EXPECT_EQ(signer.SignDocument("审核"), 0);
    EXPECT_EQ(rounds, 3);
    EXPECT_EQ(Stored("W-1"), "DOC3");
    SetWhileSigningHook(nullptr);
}

// A change task's report is signed and filed with its modification notice while the notice is
// unpublished: a notice published or deleted while the report was signed keeps its attached
// documents and the report stays unsigned; one sent to review meanwhile takes it.
// With the documents kept on the file server too, the signed copy takes the copy's name only with
// the rows; a signature refused because others keep storing the document leaves the copy as it
// was. Either way no staged or kept file stays beside it and nothing stays journaled.
TEST_P(ReviewSignerTest, TheCopyOnTheFileServerIsReplacedOnlyWithTheRows) {
    ws.WriteSetting("Word文档反签信息设置", "Word文档反签区1", "审核人|**|SH");
    vq::RegisterOutsideObject(vq::kWordSignServer, [] { return std::make_unique<FakeSignServer>(); });
    vqtest::FtpServer ftp;
    ASSERT_TRUE(ftp.IsRunning());
    // A session to the local test server; the unique_ptr owns the connection, theApp only holds a
    // raw pointer to it, and TearDown sets that pointer back to null.
    CInternetSession session("vqtest");
    std::unique_ptr<CFtpConnection> connection(session.GetFtpConnection(
        ftp.Host(), ftp.User(), ftp.Password(), static_cast<INTERNET_PORT>(ftp.Port())));
    ASSERT_TRUE(connection);
    theApp.m_pFtpConnection = connection.get();
    theApp.m_strFtpRootDir = "/";
    // Storage mode 1 also keeps the document on the file server, at Vq/Working/W-1.DOC for this
    // file id.
    theApp.m_nDocStorageMode = 1;
    // Lists the names in the server's Vq/Working folder, to show that no staged or kept file
    // remains beside the copy.
    const auto working = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator((ftp.Root() + "/Vq/Working").str()))
            names.push_back(entry.path().filename().string());
        return names;
    };
    ftp.WriteFile("Vq/Working/W-1.DOC", "DOC");
    Store("W-1", "DOC");
    CWordDocSigner signer;
    signer.FileID = "W-1";
    int rounds = 0;
    std::function<void()> again = [&] {
        Store("W-1", "DOC" + std::to_string(++rounds));
        SetWhileSigningHook(again);
    };
    // The same self-renewing hook: three rounds, then the refusal. The server copy keeps its old
    // "DOC" although the row now holds "DOC3".
    SetWhileSigningHook(again);
    rec.Expect("工作文档：W-1 已被其他用户更换，本次没有存储签名后的文档。");
    EXPECT_EQ(signer.SignDocument("审核"), 0);
    SetWhileSigningHook(nullptr);
    EXPECT_EQ(ftp.ReadFile("Vq/Working/W-1.DOC"), "DOC");
    EXPECT_EQ(working(), std::vector<std::string>{"W-1.DOC"});

    // Without the hook the next signing succeeds on the latest content "DOC3". The server copy is
    // replaced along with the rows, and the journal table ends empty.
    EXPECT_EQ(signer.SignDocument("审核"), 1);
    EXPECT_EQ(ftp.ReadFile("Vq/Working/W-1.DOC"), "DOC3|SH=张三");
    EXPECT_EQ(working(), std::vector<std::string>{"W-1.DOC"});
    EXPECT_EQ(ws.QueryText("SELECT COUNT(*) FROM FileStoreJournal"), "0");
}

TEST_P(ReviewSignerTest, AChangeTasksReportIsFiledOnlyWithAnUnpublishedNotice) {
    theApp.m_nUseChangeTask = 1;
    // The report is moved under the change task's work id and marked with Other4 '_ECO', which
    // ties it to notice EC-3, the notice named in the boxes below.
    ws.Execute("UPDATE TeamWorkResult SET WorkID='EC-3[M]#001', Other4='_ECO' WHERE FileID='R-1'");
    ws.Execute("INSERT INTO TeamWorkManage (TaskNo, WorkID, Manager, WorkName) VALUES ('XM-01', 'EC-3[M]#001', "
               "'zhangsan', '更改')");
    CStringArray ids, values;
    ids.Add("更改单\\审核者");
    values.Add("");
    const CString source = ws.TempDir() + "/sheet.tbl";
    ASSERT_TRUE(WriteTableFile(source, ids, values, CArray<CAttribValueTable>(), CStringArray(), CStringArray()));
    // If the notice goes to 评审 during signing, the report is filed: 1 is returned and one _VQ_ECO
    // row is added. If it is published (正式) or deleted, the signer refuses with the given box and
    // leaves the sheet unsigned.
    struct Case {
        const char* meanwhile;
        const char* box; // nullptr: filed
    } cases[] = {
        {"UPDATE ECOModifyManage SET State='评审'", nullptr},
        {"UPDATE ECOModifyManage SET State='正式'", "修改单：EC-3 已发布，本次没有存储签名后的文档。"},
        {"DELETE FROM ECOModifyManage", "修改单：EC-3 已被其他用户删除，本次没有存储签名后的文档。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        // Each case starts from one fresh notice in state 临时 and the unsigned sheet as R-1's
        // content.
        ws.Execute("DELETE FROM ECOModifyManage; DELETE FROM ECORelateFile");
        ws.Execute("INSERT INTO ECOModifyManage (ECONo, SaveUser, SaveDate, State) VALUES ('EC-3', '张三', "
                   "'2026-11-01 08:00', '临时')");
        Store("R-1", ReadBytes(source));
        SetWhileSigningHook([&] { ws.Execute(c.meanwhile); });
        if (c.box)
            rec.Expect(c.box);
        CDesignReportSigner signer;
        signer.FileID = "R-1";
        EXPECT_EQ(signer.SignReport("审核[N]", "同意", 0), c.box ? 0 : 1);
        // The stored bytes equal the source exactly when the case was refused.
        EXPECT_EQ(Stored("R-1") == ReadBytes(source), c.box != nullptr) << "signed only with its sheet";
        EXPECT_EQ(ws.QueryText("SELECT count(*) FROM ECORelateFile WHERE DocType='_VQ_ECO'"), c.box ? "0" : "1");
    }
    // A notice published before the report was fetched takes nothing either.
    ws.Execute("INSERT INTO ECOModifyManage (ECONo, SaveUser, SaveDate, State) VALUES ('EC-3', '张三', "
               "'2026-11-01 08:00', '正式')");
    rec.Expect("修改单：EC-3 已发布，本次没有存储签名后的文档。");
    CDesignReportSigner signer;
    signer.FileID = "R-1";
    EXPECT_EQ(signer.SignReport("审核[N]", "同意", 0), 0);
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM ECORelateFile"), "0");
}

INSTANTIATE_TEST_SUITE_P(Dialects, ReviewSignerTest, vqtest::DbWorkspace::Types(),
                         vqtest::DbWorkspace::TypeName);

} // namespace review_signer_test
} // namespace
