/*
 * Answers the game's feature questions from online parameter groups: a method fetches a group's
 * text through OnlineGroup, picks out its keys and turns them into a yes/no or a link. Event and
 * icon settings are kept in members once read, while the update check remembers its last version
 * in PlayerPrefs. The two icon methods share click and show counts in the game archive, so a reset
 * by one changes the other's answer. Store and festival links are built on addresses from MConfig
 * that must first pass IsWebLink.
 */
#include "bridges/MPandrelModule.h"

#include <optional>

#include "bridges/BridgeText.h"
#include "bridges/TolvicSDKUtil.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Random.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/V.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MConfig.h"

namespace {

// The optional keeps a missing or unreadable number apart from a real 0, so callers can leave
// their earlier value in place.
std::optional<int> IntOf(const std::string& group, const char* key) {
    return TolvicSDKUtil::ParseOnlineInt(group, key);
}

}  // namespace

std::string MPandrelModule::OnlineGroup(const std::string& name) const {
    return TolvicSDKUtil::TolvicGetOnlineParam(name);
}

// The comparison is case-sensitive and needs at least one character after the scheme that is not a
// slash, so a bare scheme or one followed by a third slash is refused.
bool MPandrelModule::IsWebLink(const std::string& url) {
    for (const char* scheme : {"http://", "https://"}) {
        const std::string s = scheme;
        if (url.size() > s.size() && url.compare(0, s.size(), s) == 0 && url[s.size()] != '/') return true;
    }
    return false;
}

std::string MPandrelModule::StoreDetailsLink() {
    const MConfig* config = MConfig::Get();
    return StoreDetailsLink(config ? config->store_url : std::string());
}

// Taken by value because it is trimmed here: an address ending in two slashes still gets a single
// one before the store path. The trimming cannot reach into the scheme, since IsWebLink has
// required a non-slash character after it.
std::string MPandrelModule::StoreDetailsLink(std::string store) {
    if (!IsWebLink(store)) return {};
    while (!store.empty() && store.back() == '/') store.pop_back();
    return store + "/store/apps/details?id=" + engine::Application::identifier();
}

// With nothing stored, an announced 5 is recorded and gives false; a later 6 is stored and gives
// true; 6 again, or 5, gives false. The version is saved before returning, so the answer is used
// up even if the caller shows nothing.
bool MPandrelModule::CheckAPKVerson() {
    const std::string group = OnlineGroup(VERSON_UPGRATE_TIPS);
    if (group.empty()) return false;
    const std::optional<int> version = IntOf(group, VERSON_UPGRATE_TIPS_VERSION);
    if (!version || *version <= 0) return false;
    // Must be read before SetInt below, which creates the key; afterwards the first sighting would
    // look like an update.
    const bool seen = engine::PlayerPrefs::HasKey(UPDATE_PREF_KEY);
    if (seen && engine::PlayerPrefs::GetInt(UPDATE_PREF_KEY, 0) >= *version) return false;
    engine::PlayerPrefs::SetInt(UPDATE_PREF_KEY, *version);
    engine::PlayerPrefs::Save();
    return seen;
}

std::string MPandrelModule::GetFacebookEventURL() {
    // Only a non-empty address counts as cached, so an empty result is looked up again on the next
    // call.
    if (!_facebookEvent_URL.empty()) return _facebookEvent_URL;
    const std::string group = OnlineGroup(IN_GAME_URL);
    engine::Log::Info(group);
    _facebookEvent_URL = TolvicSDKUtil::ParseUMengOnlineConfig(group, FB_EVENT_ICON_URL);
    return _facebookEvent_URL;
}

bool MPandrelModule::IsShowFacebookEvent() {
    // -1 means not read yet. A missing switch is stored as 0, so unlike the event address it is
    // not looked up again by this object.
    if (_showFBEventType != -1) return _showFBEventType > 0;
    const std::string group = OnlineGroup(IN_APP_OPTS);
    engine::Log::Info(group);
    _showFBEventType = IntOf(group, FB_EVENT_ICON_SWT).value_or(0);
    return _showFBEventType > 0;
}

bool MPandrelModule::IsNeed2ShowIcon() {
    // One unset value is enough to read the whole group again. Keys that are absent keep their
    // earlier value, and a rate or limit still at -1 ends in "no" further down.
    if (_IconVerson.empty() || _iconShowRate == -1 || _maxClickTime == -1 || _maxShowTime == -1) {
        const std::string group = OnlineGroup(IN_GAME_OPTS);
        if (group.empty()) return false;
        engine::Log::Info(group);
        if (auto v = IntOf(group, Probability)) _iconShowRate = *v;
        if (auto v = IntOf(group, ClickMax)) _maxClickTime = *v;
        if (auto v = IntOf(group, ShowMax)) _maxShowTime = *v;
        const std::string ver = TolvicSDKUtil::ParseUMengOnlineConfig(group, IconVerson);
        if (!ver.empty()) _IconVerson = ver;
    }
    auto archive = framework::V::ArchiveModule<MArchiveModule>();
    if (!archive) return false;
    // A new icon version starts both counts from 0, which gives the player the full allowance
    // again and also reopens the reward in IsNeed2GetIconReward.
    if (archive->ClickIconVerson() != _IconVerson) {
        archive->ClickIconVerson(_IconVerson);
        archive->ClickIconTrack(0);
        archive->ShowIconTrack(0);
        engine::Log::Info("IconVerson Changed");
    }
    // The limits are exclusive: with a maximum of 3, counts 0, 1 and 2 pass and 3 is refused. The
    // counts are only compared here, not raised.
    if (archive->ClickIconTrack() >= _maxClickTime) return false;
    if (archive->ShowIconTrack() >= _maxShowTime) return false;
    // Drawn from the run's seeded generator; a rate of 0 never shows, 100 always does.
    const bool show = _iconShowRate > engine::Random::Range(0, 99);
    engine::Log::Info(std::string("isNeedShow : ") + (show ? "True" : "False"));
    return show;
}

bool MPandrelModule::IsNeed2GetIconReward() {
    if (_iconReward.empty()) {
        const std::string group = OnlineGroup(IN_GAME_OPTS);
        if (!group.empty()) _iconReward = TolvicSDKUtil::ParseUMengOnlineConfig(group, FREE_COIN_SWT);
        engine::Log::Info(_iconReward + " " + group);
    }
    auto archive = framework::V::ArchiveModule<MArchiveModule>();
    // The reward is offered only while the current icon has no recorded click.
    if (!archive || archive->ClickIconTrack() != 0 || _iconReward.empty()) return false;
    int value = 0;
    return bridge_text::ParseWhole(_iconReward, value) && value > 0;
}

std::string MPandrelModule::FestivalLink(const char* key) {
    const std::string group = OnlineGroup(FESTIVAL);
    const std::string post = TolvicSDKUtil::ParseUMengOnlineConfig(group, key);
    const MConfig* config = MConfig::Get();
    const std::string page = config ? config->social_page_url : std::string();
    std::string link;
    // IsWebLink also refuses an empty page, which page.back() in the next line relies on. A post
    // "123" gives the page, one slash, then "posts/123/".
    if (!post.empty() && IsWebLink(page))
        link = page + (page.back() == '/' ? "" : "/") + "posts/" + post + "/";
    engine::Log::Info(group + " " + link);
    return link;
}

std::string MPandrelModule::GetFestivalFB01URL() { return FestivalLink(FESTIVAL_FB_01); }
std::string MPandrelModule::GetFestivalFB02URL() { return FestivalLink(FESTIVAL_FB_02); }
