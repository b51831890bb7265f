// Login-day attribution milestones sent by the new-day handling, on a table that also holds a
// row past the last counted day.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridges/AdjustRecord.h"
#include "game/data/MNewDayLogin.h"
#include "tests/game/TaskTestSupport.h"
#include "tests/support/ScriptedHostScope.h"

namespace {

class NewDayMilestoneTest : public gametest::DataFixture {
  protected:
    void SetUp() override {
        DataFixture::SetUp();
        LoadTable("AdjustidsSheetData",
                  "key,type,data,ids,id_ios\n10001,2,1,day1,i1\n10002,2,2,day2,i2\n10030,2,30,day30,i30\n"
                  "10031,2,31,day31,i31\n");
        platform_.host().ClearJournal();
    }
    std::vector<std::string> Tracked() {
        return platform_.FirstArgs("attribution", "trackEvent");
    }

    testsupport::ScriptedHostScope platform_{testsupport::kAttributionScript};
};

TEST_F(NewDayMilestoneTest, LoginDaysUpToTheThirtiethSendTheirRow) {
    using Tokens = std::vector<std::string>;
    struct Case {
        const char* name;
        std::optional<int> loginsBefore;  // none: nothing saved yet, so no login date either
        Tokens tracked;
    };
    const Case cases[] = {
        {"first start of a new save", std::nullopt, {"day1"}},
        {"second login day", 1, {"day2"}},
        {"a day without a row", 4, {}},
        {"thirtieth login day", 29, {"day30"}},
        {"thirty-first login day, row present", 30, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.loginsBefore) {
            archive()->MLogInTimess(*c.loginsBefore);
            archive()->DailyLoginDate(engine::WallClock::Now() - std::chrono::hours(24));
        }
        platform_.host().ClearJournal();
        MNewDayLogin::DealForNewDayLogin();
        EXPECT_EQ(archive()->MLogInTimess(), c.loginsBefore.value_or(0) + 1);
        EXPECT_EQ(Tracked(), c.tracked);

        // Another start on the same day counts no login and sends nothing.
        platform_.host().ClearJournal();
        MNewDayLogin::DealForNewDayLogin();
        EXPECT_EQ(archive()->MLogInTimess(), c.loginsBefore.value_or(0) + 1);
        EXPECT_EQ(Tracked(), Tokens{});
    }
}

TEST_F(NewDayMilestoneTest, ARefusedLoginDayIsKeptAndGoesAgainAtTheNextCheck) {
    using Tokens = std::vector<std::string>;
    // The next login day after `loginsBefore`, on the given device; the tokens it tracked.
    const auto nextDay = [&](testsupport::ScriptedHostScope& device, int loginsBefore) {
        archive()->MLogInTimess(loginsBefore);
        archive()->DailyLoginDate(engine::WallClock::Now() - std::chrono::hours(24));
        device.host().ClearJournal();
        MNewDayLogin::DealForNewDayLogin();
        return device.FirstArgs("attribution", "trackEvent");
    };
    {
        testsupport::ScriptedHostScope refusing(R"({"attribution": {"refuse": ["day2"]}})");
        EXPECT_EQ(nextDay(refusing, 1), Tokens{"day2"});
        EXPECT_EQ(AdjustRecord::Refused(), Tokens{"day2"});
    }
    // Day 3 has no row of its own: the kept token goes, once.
    testsupport::ScriptedHostScope accepting(testsupport::kAttributionScript);
    EXPECT_EQ(nextDay(accepting, 2), Tokens{"day2"});
    EXPECT_EQ(AdjustRecord::Refused(), Tokens{});
    EXPECT_EQ(nextDay(accepting, 3), Tokens{});
}

}  // namespace
