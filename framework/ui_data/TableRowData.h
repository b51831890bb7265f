/*
 * Plain records for the data tables, one struct per kind of row, bound to table classes by their
 * name prefix. A struct only holds values; the matching VisitFields overload hands its fields to a
 * visitor as writable references with quoted names, so one list serves both code that reads a row
 * and code that fills it. Overload resolution picks the list from the row type. The macro near the
 * end derives a sheet class and a shared pointer alias from each prefix. A field added or moved in
 * a struct must be changed in its list too, because nothing links the two automatically.
 */
#pragma once
// The eighteen row types in their stored field order, each with its table type, and the field
// lists through which the importer and the checks reach the fields by name.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "framework/ui_data/VRowData.h"
#include "framework/ui_data/VSheetData.h"

namespace framework {

// The three lists are independent vectors. The type does not keep their lengths equal, so code
// that pairs entries by position has to compare the sizes itself.
struct AddBallRowData : VRowData {
    std::vector<int32_t> SortIndex;
    std::vector<int32_t> AddBall;
    std::vector<float> Probability;
};

// The numbers start at 0 and the strings and lists start empty, so a row that has not been filled
// can be read without touching indeterminate values.
struct AdjustidsRowData : VRowData {
    int32_t type = 0;
    std::vector<int32_t> data;
    std::string ids;
    std::string id_ios;
};

// The probability fields are lists of BaseIntList, a nested shape. A visitor for this row
// therefore needs to accept std::vector<BaseIntList> as well as plain int32_t.
struct AdvideoRowData : VRowData {
    int32_t Top4All = 0;
    int32_t Top4Max = 0;
    std::vector<BaseIntList> Top4MaxProbList;
    std::vector<BaseIntList> After5ProbList;
    int32_t After5Max = 0;
    std::vector<BaseIntList> SpecialMaxProbList;
};

struct AudioRowData : VRowData {
    // Held in one unsigned byte, so it ranges from 0 to 255; a larger number converted into it
    // wraps, for example 256 becomes 0. Being uint8_t, it also cannot bind to a visitor parameter
    // of type int32_t&.
    uint8_t soundType = 0;
    std::vector<std::string> typeParams;
    float delayTime = 0;
    float fadeInTime = 0;
    float fadeOutTime = 0;
    float volume = 0;
    int32_t loopCount = 0;
    float interval = 0;
    int32_t random = 0;
    std::string path;
};

// The colour fields and the resource path are kept as text and are not parsed here; the effect and
// sound fields are plain integers, with 0 as their starting value.
struct BallRowData : VRowData {
    std::string resPath;
    std::string newCol;
    std::string ReboundCol;
    std::string copyCol;
    int32_t specialIndex = 0;
    int32_t shopIndex = 0;
    int32_t rewardType = 0;
    float standSize = 0;
    int32_t price = 0;
    int32_t speed = 0;
    int32_t hiteffect = 0;
    int32_t shootsound = 0;
    int32_t buysound = 0;
};

struct BlockRowData : VRowData {
    std::string resPath;
    int32_t hiteffect = 0;
    int32_t hitaudio = 0;
    int32_t deadLine = 0;
};

struct ColorRowData : VRowData {
    int32_t range = 0;
    // Carries no initializer here, unlike the integer above it, so its starting value is whatever
    // Color32's own default construction gives.
    Color32 color;
};

struct EffectRowData : VRowData {
    std::string resPath;
    float delayTime = 0;
    float lastTime = 0;
    float originTime = 0;
};

// Both config fields stay as raw strings in the row. Whoever uses them does the parsing, so
// malformed text is not noticed when the row is filled.
struct LevelInfoRowData : VRowData {
    int32_t sortIndex = 0;
    int32_t maxRows = 0;
    int32_t blockCount = 0;
    int32_t ballCount = 0;
    std::string typeConfig;
    std::string numberConfig;
    int32_t bestScore = 0;
};

struct LoginFreeGiftRowData : VRowData {
    int32_t model = 0;
    int32_t reward = 0;
};

// What the delivery of a product grants, by publisher product id (the key), in the order the
// kinds are granted: flags, subscription, coins, props; then the pop-ups in their listed order.
struct DeliveryRowData : VRowData {
    int32_t valueGift = 0;     // 1: the value-gift flag
    int32_t superAim = 0;      // 1: super aim owned
    std::string subscription;  // the subscription's length from now ("1M", "1Y", "10D"); "": none
    int32_t giftDays = 0;      // subscription gift days it starts with
    int32_t giftDaysUsed = 0;  // of those, given with the purchase
    int32_t trial = 0;         // 1: the trial subscription
    int32_t coins = 0;
    std::vector<BaseIntList> props;   // prop key, count
    std::vector<std::string> popups;  // "superaim_tip", "coin_tips", "show_gift"
};

// The two _ios token strings come before the two without the suffix. All four have the same type,
// so swapping a pair would still compile and would silently exchange their values for anything
// that works by position.
struct ProductRowData : VRowData {
    int32_t nameInShop = 0;
    std::string adjustClickToken_ios;
    std::string adjusttoken_ios;
    std::string adjustClickToken;
    std::string adjusttoken;
    int32_t productGameType = 0;
    int32_t productSort = 0;
    int32_t productNMoney = 0;
    int32_t productCount = 0;
    int32_t productTag = 0;
    int32_t productSale = 0;
    int32_t productType = 0;
    std::string googleplay;
    std::string appleappstore;
    std::string dravik;
};

// Goods and goodsnum are separate vectors whose sizes the type does not tie together. Both prices
// are strings rather than numbers, so they cannot be compared or added without conversion.
struct PromotionRowData : VRowData {
    int32_t title = 0;
    int32_t priceType = 0;
    int32_t showChance = 0;
    std::vector<int32_t> showCParams;
    int32_t showType = 0;
    int32_t sortIndex = 0;
    int32_t pruductID = 0;
    std::vector<int32_t> goods;
    std::vector<int32_t> goodsnum;
    int32_t mainGood = 0;
    std::string normalPrice;
    std::string payPrice;
    int32_t saleStr = 0;
};

struct PropbtnRowData : VRowData {
    engine::Vec2 anrposition;
    int32_t price = 0;
    int32_t property = 0;
    std::string picname;
    int32_t picdecr = 0;
    int32_t probability = 0;
};

// Mixes integers, a float, a string and an engine::Vec2 for blockSize, so a visitor has to handle
// the vector as one field and not as two separate numbers.
struct SceneRowData : VRowData {
    int32_t levelSort = 0;
    int32_t gameType = 0;
    float sideGap = 0;
    engine::Vec2 blockSize;
    int32_t maxContentRow = 0;
    int32_t maxContentColumn = 0;
    std::string scenePath;
    int32_t music = 0;
};

// The struct stores only the two bounds. It neither orders them nor says whether endIndex belongs
// to the range, so that rule rests with the code that reads them.
struct StagesplitRowData : VRowData {
    int32_t beginIndex = 0;
    int32_t endIndex = 0;
};

struct TaskRowData : VRowData {
    int32_t describe = 0;
    std::string tasktype;
    int32_t reward = 0;
    int32_t requirement = 0;
};

// Both languages sit in the same row, so one key serves either and choosing a language means
// choosing a field.
struct TextRowData : VRowData {
    std::string chinese;
    std::string english;
};

// Field lists: v(name, field) for every field in stored order, the key first.
template <class V>
void VisitFields(V&& v, AddBallRowData& r) {
    // The calls are joined by the comma operator, which runs them strictly left to right; as
    // arguments of a single call their order would not be guaranteed. The visitor is used as an
    // lvalue throughout, so state it gathers on the key is still there for later fields.
    v("key", r.key), v("SortIndex", r.SortIndex), v("AddBall", r.AddBall), v("Probability", r.Probability);
}
template <class V>
void VisitFields(V&& v, AdjustidsRowData& r) {
    v("key", r.key), v("type", r.type), v("data", r.data), v("ids", r.ids), v("id_ios", r.id_ios);
}
template <class V>
void VisitFields(V&& v, AdvideoRowData& r) {
    // After5ProbList comes before After5Max here because the struct declares them that way;
    // sorting the names into neater groups would break the stored order.
    v("key", r.key), v("Top4All", r.Top4All), v("Top4Max", r.Top4Max), v("Top4MaxProbList", r.Top4MaxProbList),
        v("After5ProbList", r.After5ProbList), v("After5Max", r.After5Max),
        v("SpecialMaxProbList", r.SpecialMaxProbList);
}
template <class V>
void VisitFields(V&& v, AudioRowData& r) {
    // Passes soundType as uint8_t&, so the visitor needs an overload or a template that accepts
    // that type, besides floats, strings and string lists.
    v("key", r.key), v("soundType", r.soundType), v("typeParams", r.typeParams), v("delayTime", r.delayTime),
        v("fadeInTime", r.fadeInTime), v("fadeOutTime", r.fadeOutTime), v("volume", r.volume),
        v("loopCount", r.loopCount), v("interval", r.interval), v("random", r.random), v("path", r.path);
}
template <class V>
void VisitFields(V&& v, BallRowData& r) {
    v("key", r.key), v("resPath", r.resPath), v("newCol", r.newCol), v("ReboundCol", r.ReboundCol),
        v("copyCol", r.copyCol), v("specialIndex", r.specialIndex), v("shopIndex", r.shopIndex),
        v("rewardType", r.rewardType), v("standSize", r.standSize), v("price", r.price), v("speed", r.speed),
        v("hiteffect", r.hiteffect), v("shootsound", r.shootsound), v("buysound", r.buysound);
}
template <class V>
void VisitFields(V&& v, BlockRowData& r) {
    v("key", r.key), v("resPath", r.resPath), v("hiteffect", r.hiteffect), v("hitaudio", r.hitaudio),
        v("deadLine", r.deadLine);
}
template <class V>
void VisitFields(V&& v, ColorRowData& r) {
    // The row parameter is a non-const reference, so color arrives as a modifiable Color32& and a
    // const row cannot be passed to this overload.
    v("key", r.key), v("range", r.range), v("color", r.color);
}
template <class V>
void VisitFields(V&& v, EffectRowData& r) {
    v("key", r.key), v("resPath", r.resPath), v("delayTime", r.delayTime), v("lastTime", r.lastTime),
        v("originTime", r.originTime);
}
template <class V>
void VisitFields(V&& v, LevelInfoRowData& r) {
    v("key", r.key), v("sortIndex", r.sortIndex), v("maxRows", r.maxRows), v("blockCount", r.blockCount),
        v("ballCount", r.ballCount), v("typeConfig", r.typeConfig), v("numberConfig", r.numberConfig),
        v("bestScore", r.bestScore);
}
template <class V>
void VisitFields(V&& v, LoginFreeGiftRowData& r) {
    v("key", r.key), v("model", r.model), v("reward", r.reward);
}
template <class V>
void VisitFields(V&& v, DeliveryRowData& r) {
    // Gives the visitor four kinds of value besides the key: integers, a string, a list of
    // BaseIntList and a list of strings. A visitor lacking one of them fails to compile when used
    // with this row.
    v("key", r.key), v("valueGift", r.valueGift), v("superAim", r.superAim),
        v("subscription", r.subscription), v("giftDays", r.giftDays), v("giftDaysUsed", r.giftDaysUsed),
        v("trial", r.trial), v("coins", r.coins), v("props", r.props), v("popups", r.popups);
}
template <class V>
void VisitFields(V&& v, ProductRowData& r) {
    // The quoted names match the members letter for letter, including their mixed capitals.
    // Renaming a member alone leaves code that looks fields up by name working with the old
    // string.
    v("key", r.key), v("nameInShop", r.nameInShop), v("adjustClickToken_ios", r.adjustClickToken_ios),
        v("adjusttoken_ios", r.adjusttoken_ios), v("adjustClickToken", r.adjustClickToken),
        v("adjusttoken", r.adjusttoken), v("productGameType", r.productGameType), v("productSort", r.productSort),
        v("productNMoney", r.productNMoney), v("productCount", r.productCount), v("productTag", r.productTag),
        v("productSale", r.productSale), v("productType", r.productType), v("googleplay", r.googleplay),
        v("appleappstore", r.appleappstore), v("dravik", r.dravik);
}
template <class V>
void VisitFields(V&& v, PromotionRowData& r) {
    // Keep unusual spellings such as pruductID the same in the string and the member; a change to
    // the string changes the name that lookups have to use.
    v("key", r.key), v("title", r.title), v("priceType", r.priceType), v("showChance", r.showChance),
        v("showCParams", r.showCParams), v("showType", r.showType), v("sortIndex", r.sortIndex),
        v("pruductID", r.pruductID), v("goods", r.goods), v("goodsnum", r.goodsnum), v("mainGood", r.mainGood),
        v("normalPrice", r.normalPrice), v("payPrice", r.payPrice), v("saleStr", r.saleStr);
}
template <class V>
void VisitFields(V&& v, PropbtnRowData& r) {
    v("key", r.key), v("anrposition", r.anrposition), v("price", r.price), v("property", r.property),
        v("picname", r.picname), v("picdecr", r.picdecr), v("probability", r.probability);
}
template <class V>
void VisitFields(V&& v, SceneRowData& r) {
    v("key", r.key), v("levelSort", r.levelSort), v("gameType", r.gameType), v("sideGap", r.sideGap),
        v("blockSize", r.blockSize), v("maxContentRow", r.maxContentRow), v("maxContentColumn", r.maxContentColumn),
        v("scenePath", r.scenePath), v("music", r.music);
}
template <class V>
void VisitFields(V&& v, StagesplitRowData& r) {
    v("key", r.key), v("beginIndex", r.beginIndex), v("endIndex", r.endIndex);
}
template <class V>
void VisitFields(V&& v, TaskRowData& r) {
    v("key", r.key), v("describe", r.describe), v("tasktype", r.tasktype), v("reward", r.reward),
        v("requirement", r.requirement);
}
template <class V>
void VisitFields(V&& v, TextRowData& r) {
    v("key", r.key), v("chinese", r.chinese), v("english", r.english);
}

// Builds both type names by token pasting, so the argument must be the exact prefix of an existing
// RowData struct. The class adds only its engine type information and a public default constructor
// to VSheetData; storage and lookup come from that base.
#define FRAMEWORK_SHEET_TYPE(Name)                                        \
    class Name##SheetData : public VSheetData<Name##RowData> {            \
        ENGINE_TYPE(Name##SheetData, VSheetData<Name##RowData>)           \
    public:                                                               \
        Name##SheetData() = default;                                      \
    };                                                                    \
    using Name##SheetDataPtr = std::shared_ptr<Name##SheetData>;

// With AddBall this yields AddBallSheetData, derived from VSheetData<AddBallRowData>, and the
// alias AddBallSheetDataPtr. A new table needs its struct, its field list and a line here; the
// macro is undefined afterwards, so it cannot be used from other headers.
FRAMEWORK_SHEET_TYPE(AddBall)
FRAMEWORK_SHEET_TYPE(Adjustids)
FRAMEWORK_SHEET_TYPE(Advideo)
FRAMEWORK_SHEET_TYPE(Audio)
FRAMEWORK_SHEET_TYPE(Ball)
FRAMEWORK_SHEET_TYPE(Block)
FRAMEWORK_SHEET_TYPE(Color)
FRAMEWORK_SHEET_TYPE(Delivery)
FRAMEWORK_SHEET_TYPE(Effect)
FRAMEWORK_SHEET_TYPE(LevelInfo)
FRAMEWORK_SHEET_TYPE(LoginFreeGift)
FRAMEWORK_SHEET_TYPE(Product)
FRAMEWORK_SHEET_TYPE(Promotion)
FRAMEWORK_SHEET_TYPE(Propbtn)
FRAMEWORK_SHEET_TYPE(Scene)
FRAMEWORK_SHEET_TYPE(Stagesplit)
FRAMEWORK_SHEET_TYPE(Task)
FRAMEWORK_SHEET_TYPE(Text)

#undef FRAMEWORK_SHEET_TYPE

}  // namespace framework
