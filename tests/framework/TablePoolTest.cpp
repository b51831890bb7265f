/*
 * Follows tables through VSheetDataPool. A test asks for a path, the fake source delivers CSV text
 * for it, and the pool turns that text into a table which GetSheet then finds by type and name.
 * The order of request, delivery and unloading decides whether a table is filed at all. The
 * remaining tests cover a repeated name, language texts read from the loaded text table, and the
 * static lookup used when no table is there.
 */
#include <gtest/gtest.h>

#include "PoolTestSource.h"
#include "engine/assets/AssetTypes.h"
#include "engine/runtime/Log.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VSheetDataPool.h"

namespace {

using engine::LogCapture;
using engine::LogLevel;
using namespace framework;

const std::string kSplits = "bundle_resources/assets/tables/stagesplitsheetdata.csv";
const std::string kTexts = "bundle_resources/assets/tables/textsheetdata.csv";

std::shared_ptr<engine::TextAsset> Csv(const std::string& text) { return std::make_shared<engine::TextAsset>(text); }

class TablePoolTest : public ::testing::Test {
protected:
    // The text source is static in VTools and would outlive this fixture, so it is cleared for the
    // tests that follow.
    void TearDown() override {
        pool->DoDestroy();
        VTools::SetLanguageTextSource({});
    }
    // Asks for a table as the launch loader does and lets it arrive.
    void Arrive(const std::string& path, const std::shared_ptr<engine::Object>& asset) {
        // The request comes first, as the delivery answers it. The assertion below leaves just
        // this helper: the calling test runs on after a failed delivery.
        pool->GetAsset(path, nullptr);
        ASSERT_TRUE(scope.source->Deliver(path, asset));
    }

    // Declared before the pool, so the source is set up before the pool is made and goes away
    // after it.
    FakeSourceScope scope;
    VSheetDataPoolPtr pool = std::make_shared<VSheetDataPool>();
};

TEST_F(TablePoolTest, FilesArrivingTablesByTypeAndName) {
    EXPECT_EQ(pool->pollName(), "SheetData");
    // An empty name asks by type alone; before anything has arrived that gives null.
    EXPECT_FALSE(pool->GetSheet<StagesplitSheetData>(""));
    Arrive(kSplits, Csv("key,beginIndex,endIndex\n10001,1,20\n"));

    auto sheet = pool->GetSheet<StagesplitSheetData>("");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->GetRowData(10001)->endIndex, 20);
    // The table's name is the file name without folder and extension.
    EXPECT_EQ(pool->GetSheet<StagesplitSheetData>("stagesplitsheetdata"), sheet);
    EXPECT_EQ(pool->GetAsset(kSplits), sheet);  // the pool holds the table, not its text
    // A query for a base type finds the first loaded type derived from it.
    EXPECT_EQ(pool->GetSheet<VSheetData<StagesplitRowData>>(""), sheet);
    EXPECT_EQ(pool->GetSheet<VSheetData<StagesplitRowData>>("stagesplitsheetdata"), sheet);
    EXPECT_FALSE(pool->GetSheet<TaskSheetData>(""));

    LogCapture log;
    EXPECT_FALSE(pool->GetSheet<StagesplitSheetData>("nope"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "无法获取 StagesplitSheetData 类型的数据表 nope"));
    log.Clear();
    // With an unknown name a query for a base type also gives null, but logs no error, unlike the
    // query for the concrete type above.
    EXPECT_FALSE(pool->GetSheet<VSheetData<StagesplitRowData>>("nope"));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(TablePoolTest, UnloadForgetsTheTableButKeepsItsType) {
    Arrive(kSplits, Csv("key,beginIndex,endIndex\n10001,1,20\n"));
    pool->UnLoadAsset(kSplits);
    EXPECT_FALSE(pool->GetSheet<StagesplitSheetData>(""));
    // The pool has returned the use it took when it asked for the file.
    EXPECT_EQ(scope.source->uses[kSplits], 0);

    // The same again through the asset form.
    Arrive(kSplits, Csv("key,beginIndex,endIndex\n10002,1,20\n"));
    auto sheet = pool->GetSheet<StagesplitSheetData>("");
    ASSERT_TRUE(sheet);
    // Cast to Object to call the overload that takes the asset itself instead of its path.
    pool->UnLoadAsset(std::static_pointer_cast<engine::Object>(sheet));
    EXPECT_FALSE(pool->GetSheet<StagesplitSheetData>(""));
}

TEST_F(TablePoolTest, OnlyTablesAreFiled) {
    // An asset that names no table type stays an ordinary pooled asset.
    const std::string other = "bundle_resources/assets/tables/notes.csv";
    Arrive(other, Csv("key\n1\n"));
    EXPECT_TRUE(engine::TypeCast<engine::TextAsset>(pool->GetAsset(other).get()));
    // A delivery without an asset files nothing, and a later query simply finds no table.
    Arrive(kSplits, nullptr);
    EXPECT_FALSE(pool->GetSheet<StagesplitSheetData>(""));

    // A table that arrives after it was unloaded is not filed; its use went back.
    const std::string late = "bundle_resources/assets/tables/tasksheetdata.csv";
    pool->GetAsset(late, nullptr);
    // Unloaded between request and delivery, so the text below arrives for a path nobody holds any
    // more.
    pool->UnLoadAsset(late);
    scope.source->Deliver(late, Csv("key,describe,tasktype,reward,requirement\n1,2,1,3,4\n"));
    EXPECT_FALSE(pool->GetSheet<TaskSheetData>(""));
    EXPECT_EQ(scope.source->uses[late], 0);
}

TEST_F(TablePoolTest, SecondTableOfTheSameNameIsIgnored) {
    Arrive(kSplits, Csv("key,beginIndex,endIndex\n1,1,1\n"));
    LogCapture log;
    // Another folder but the same file name: names are compared without the folder, so the two
    // collide. The first table stays, which its key 1 proves below.
    Arrive("bundle_resources/assets/more/stagesplitsheetdata.csv", Csv("key,beginIndex,endIndex\n2,2,2\n"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "数据表重名 stagesplitsheetdata"));
    EXPECT_TRUE(pool->GetSheet<StagesplitSheetData>("")->GetRowData(1, true));
}

TEST_F(TablePoolTest, LanguageTextsComeFromTheLoadedTextTable) {
    EXPECT_EQ(VTools::GetLanguageText(100005), "");
    Arrive(kTexts, Csv("key,chinese,english\n100005,开始,Play\n"));
    EXPECT_EQ(VTools::GetLanguageText(100005, engine::SystemLanguage::Chinese), "开始");
    EXPECT_EQ(VTools::GetLanguageText(100005, engine::SystemLanguage::English), "Play");
    // Texts are gone with the table, so nothing of them is kept outside the pool.
    pool->UnLoadAsset(kTexts);
    EXPECT_EQ(VTools::GetLanguageText(100005), "");
}

TEST(TablePoolLocatorTest, SheetDataWithoutTablesGivesALiveEmptyTable) {
    LogCapture log;
    // Callers get an empty table and an error in the log instead of null, so they can query the
    // result without a check.
    auto a = VSheetDataPool::SheetData<PromotionSheetData>("");
    ASSERT_TRUE(a);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "无法获取数据表 PromotionSheetData"));
    EXPECT_TRUE(a->rows().empty());
    EXPECT_FALSE(a->GetRowData(10000, true));
    // The first table is still held by a, so the two addresses can't be equal by chance.
    EXPECT_NE(VSheetDataPool::SheetData<PromotionSheetData>(""), a);  // not kept
}

}  // namespace
