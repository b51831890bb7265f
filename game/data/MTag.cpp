/*
 * Translates between tag values and their names through one table indexed by the tag's number.
 * MTagName reads the table by position and MTagFromName searches it, so both directions agree as
 * long as the table keeps the order of the enum. An entry added, removed or moved on one side
 * alone would shift the names of the tags after it. A table that is too long does not compile, but
 * one that is too short does, and leaves empty names at its end.
 */
#include "game/data/MTag.h"

#include <array>

namespace {

// In member order; the position is the value.
constexpr std::array<std::string_view, MTagCount> kNames = {
    "Kestrune",
    "PresentBallKey",
    "UnLockedBallsList",
    "StageBallsMessage",
    "StageBlocksMessage",
    "StageAllMessageJson",
    "TransformDataSuccessToJson",
    "RemoveAD",
    "CoinsNumber",
    "ScoreRecord",
    "ReliveNum",
    "IsShowRateBoard",
    "IsRateFinish",
    "IsFirstOpen",
    "IsColloctNewPlayerGift",
    "IsFirstFinish",
    "IsClickIcon",
    "ClickIconTrack",
    "ClickIconVerson",
    "ShowIconTrack",
    "IsClickFacebook",
    "PlayChallengeTrack",
    "WatchADTimeUTC",
    "WatchADTimesDaily",
    "DayPlayTime",
    "LastLoginTime",
    "ContiniousDay",
    "IsAdaptADjust",
    "AdjustEventRecord",
    "UnlockStageCount",
    "DailyLoginDate",
    "DailyLoginTrack",
    "DailyGiftTrack",
    "DailyShareTrack",
    "DailyGiftAdTrack",
    "RepeatCheckRecord",
    "FacebookEventURL",
    "GamePropInventory",
    "IsShowPropTipsPanel",
    "MTaskProgress",
    "BindFbUserName",
    "MPromotionTrack",
    "MLimitPromoTrack",
    "MNewPlayerGiftTrack",
    "MLimitPromoTime",
    "MNewPlayerGiftTime",
    "MHadShowPromoTrack",
    "MLimitWaitingList",
    "MBallMgrController",
    "MSuperAim",
    "MSuperAimTryEnd",
    "MSuperAimTryCount",
    "MSubscriptionState",
    "MBuySubscriptValue",
    "MSubscriptRemainTimes",
    "MSubscriptEndTime",
    "MSubscriptionDailyGift",
    "MSubscriptionPopCount",
    "MSubscriptionPopState",
    "MSubscriptionLastPopTrack",
    "MADGameOver",
    "MADGameOverNext",
    "MADInGameLeave",
    "MADInGameReplay",
    "MADStartLevel",
    "MADVideoCount",
    "MADVideoMaxCountDown",
    "MADVideoTop4Reawrd",
    "MADDailyPropKey",
    "MPlayGameTime",
    "MDailyFirstPurchase",
    "MFirstOpenGameTime",
    "MLogInTimess",
    "MUnLockLevel",
    "MPlaytimeTimes",
    "WatchInitializeAdTimes",
    "MFirstEntryLevel_01",
    "MFirstShootBall",
    "MPopupNewGiftTimeTimes",
    "IsBuyNewPlayerGift",
    "MPopupNewGiftTime",
    "MADInGamePause",
    "MEnterGiftPackTime",
    "MGA_superAimBuy",
    "MPlayPurchaseTime",
    "MPlayUseChangeblocksTimes",
    "MPlayUseAddballsTimes",
    "MPlayUseColumnTimes",
    "MPlayUseBackstepTimes",
    "MDailyFalidTimes",
    "MDailyWinTimes",
    "MDailyOpenShopTimes",
    "MDailyReplayTimes",
    "MPlayBuyPack_499",
    "PFBPZV3CoinNumber",
    "PFBPZV3UnlockStageCount",
};

}  // namespace

// The view points at a string literal, so it stays valid for the whole run.
std::string_view MTagName(MTag tag) {
    const int i = static_cast<int>(tag);
    // A number cast to MTag from outside may lie out of range; it gets an empty name instead of a
    // read past the table.
    if (i < 0 || i >= MTagCount) return {};
    return kNames[static_cast<size_t>(i)];
}

// The match is exact, including case and odd spellings: "MADVideoTop4Reawrd" is found only when
// written that way. "Kestrune" gives value 0 and "PresentBallKey" value 1.
std::optional<MTag> MTagFromName(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<MTag>(i);
    // An unknown name gives an empty optional, which cannot be confused with the tag whose value
    // is 0.
    return std::nullopt;
}
