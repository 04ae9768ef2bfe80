// The settings of a change-order group in both dialects (defaults, limits, exact type names, the
// later of two rows) and the level and review-type mappings.
#include "changeorders/ECOConfigure.h"
#include "core/VqDesignTaskApp.h"
#include "tests/support/DbWorkspace.h"
#include "tests/support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

namespace {
namespace eco_configure_test {

namespace {

class ECOConfigureTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        theApp.m_pConnPDM = ws.Connect();
        theApp.m_nDatabaseType = GetParam();
        theApp.m_nAdoCloseMode = 1;
    }
    void TearDown() override {
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
        theApp.m_nAdoCloseMode = 0;
    }
    // The values are pasted into the SQL text unescaped, so no argument may hold a single quote;
    // each call adds a row, so a repeated type gives several rows.
    void Set(const char* group, const char* type, const char* value) {
        ws.Execute(
            CString("INSERT INTO ECOConfigure (ConfigureGroup, ConfigureType, ConfigureValue) VALUES ('") +
            group + "', '" + type + "', '" + value + "')");
    }

    vqtest::DbWorkspace ws{GetParam()};
    vqtest::MessageBoxRecorder rec;
};

} // namespace

TEST_P(ECOConfigureTest, AGroupWithoutRowsHasTheDefaults) {
    // The only row belongs to 修改单, so loading 更改单 finds nothing and every field keeps its default,
    // while the load still returns 1.
    Set("修改单", "评审方式", "0");
    CECOConfigure configure;
    EXPECT_EQ(configure.LoadConfigure("更改单"), 1);
    EXPECT_EQ(configure.m_nReviewMode, 2);
    EXPECT_EQ(configure.m_nNoWidth, 1);
    EXPECT_EQ(configure.m_strNoSeparator, "-");
    EXPECT_EQ(configure.m_nNoMode, 0);
    EXPECT_TRUE(configure.m_strCfgAuditingModel.IsEmpty());
    EXPECT_TRUE(configure.m_strCfgAuditorName.IsEmpty());
}

TEST_P(ECOConfigureTest, ValuesAreReadWithTheirLimits) {
    // abc has no leading number and reads as review mode 0; width -3 is raised to the minimum of
    // 1, and mode -1 to 0.
    Set("更改单", "评审方式", "abc");
    Set("更改单", "编号宽度", "-3");
    Set("更改单", "编号方式", "-1");
    Set("更改单", "编号分隔", "/");
    // Text settings are kept as typed, separators such as |*| included.
    Set("更改单", "评审流程", "三级评审");
    Set("更改单", "评审人员", "a|*|b");
    CECOConfigure configure;
    EXPECT_EQ(configure.LoadConfigure("更改单"), 1);
    EXPECT_EQ(configure.m_nReviewMode, 0);
    EXPECT_EQ(configure.m_nNoWidth, 1);
    EXPECT_EQ(configure.m_nNoMode, 0);
    EXPECT_EQ(configure.m_strNoSeparator, "/");
    EXPECT_EQ(configure.m_strCfgAuditingModel, "三级评审");
    EXPECT_EQ(configure.m_strCfgAuditorName, "a|*|b");
}

TEST_P(ECOConfigureTest, NumbersAtTheStartCountAndUnknownTypesAreIgnored) {
    // Leading blanks are skipped and the number before the first non-digit is used, so " 4 digits"
    // gives width 4.
    Set("更改单", "编号宽度", " 4 digits");
    Set("更改单", "编号方式", "3");
    Set("更改单", "评审方式", "1");
    Set("更改单", "评审方式", "3"); // the later row read wins
    // The type name must match exactly, so 编号宽度x does not override the width of 4.
    Set("更改单", "编号宽度x", "9");
    CECOConfigure configure;
    EXPECT_EQ(configure.LoadConfigure("更改单"), 1);
    EXPECT_EQ(configure.m_nNoWidth, 4);
    EXPECT_EQ(configure.m_nNoMode, 3);
    EXPECT_EQ(configure.m_nReviewMode, 3);
}

TEST(ECOMappingTest, LevelsAndReviewTypes) {
    EXPECT_EQ(ECOLevelText(0), "普通");
    EXPECT_EQ(ECOLevelText(1), "中等");
    EXPECT_EQ(ECOLevelText(2), "优先");
    // -1 falls through to 优先, as 2 does; unrecognized text such as 急 maps back to index 2.
    EXPECT_EQ(ECOLevelText(-1), "优先");
    EXPECT_EQ(ECOLevelIndex("中等"), 1);
    EXPECT_EQ(ECOLevelIndex("急"), 2);
    EXPECT_EQ(AuditingTypeText(0), "按组");
    // 1 and 3 both give 按单, and 2 and 7 both give 无, so a stored 3 reads back as 1 and a stored 7
    // as 2.
    EXPECT_EQ(AuditingTypeText(1), "按单");
    EXPECT_EQ(AuditingTypeText(3), "按单");
    EXPECT_EQ(AuditingTypeText(2), "无");
    EXPECT_EQ(AuditingTypeText(7), "无");
    EXPECT_EQ(ReviewModeOfAuditingType("按组"), 0);
    EXPECT_EQ(ReviewModeOfAuditingType("按单"), 1);
    EXPECT_EQ(ReviewModeOfAuditingType("无"), 2);
    // A leading blank and a minus sign are accepted, and parsing stops at the first letter; text
    // that starts with a letter gives 0.
    EXPECT_EQ(LeadingSignedInt("  -12abc"), -12);
    EXPECT_EQ(LeadingSignedInt("x1"), 0);
}

// Runs the fixture tests once per dialect that DbWorkspace lists, named by TypeName.
INSTANTIATE_TEST_SUITE_P(Dialects, ECOConfigureTest, vqtest::DbWorkspace::Types(),
                         vqtest::DbWorkspace::TypeName);

} // namespace eco_configure_test
} // namespace
