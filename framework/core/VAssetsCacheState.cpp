/*
 * Brings bundles into the download cache in two stages driven by DoUpdate. DoEnter queues one unit
 * per project manifest; when that queue has drained, CacheAssets queues the listed bundles the
 * cache lacks. A unit moves from the waiting list to the in-flight list and is then dropped, or
 * goes back to waiting after a failure until its attempts run out. One unit given up on, or one
 * manifest that can't be read, marks the whole set incomplete. When both lists are empty in the
 * second stage, the result is recorded and the phase becomes Complete or Break.
 */
#include "framework/core/VAssetsCacheState.h"

#include <algorithm>

#include "engine/assets/BundleCache.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/EPlayerPrefs.h"
#include "framework/core/VLoadModule.h"
#include "framework/core/VLogSwitch.h"
#include "framework/core/VMainfestPool.h"

namespace framework {

namespace {
// Characters EscapeUri is told to leave alone, so that the scheme, slashes and query of a whole
// URL keep their meaning.
constexpr const char* kUriKeep = ":/?#[]@!$&'()*+,;=";
// A server that does not answer is given up on quickly once a usable set exists.
constexpr double kServerTimeoutSeconds = 3;
// Back-off between attempts at a bundle that is tried without limit.
constexpr double kFirstRetryDelaySeconds = 1;
constexpr double kLongestRetryDelaySeconds = 30;

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::string Key(EPlayerPrefs key) { return EPlayerPrefsKey(key); }

const char* ProjectName(EProject p) {
    switch (p) {
        case EProject::Min: return "Min";
        case EProject::Resources: return "Resources";
        case EProject::Max: return "Max";
    }
    return "";
}
}  // namespace

// ---- CacheUnit

VAssetsCacheState::CacheUnit::CacheUnit(EProject project, std::string assetName, std::string bundleName,
                                        std::string url, engine::Hash128 hash128, std::string digest)
    : project(project),
      assetName(std::move(assetName)),
      bundleName(std::move(bundleName)),
      url(std::move(url)),
      hash128(hash128),
      digest(std::move(digest)) {}

VAssetsCacheState::CacheUnit::~CacheUnit() { Dispose(); }

// Starts one attempt and counts it. While a request exists the call does nothing, so a failed unit
// has to go through Dispose before it can be tried again.
void VAssetsCacheState::CacheUnit::DoCahe() {
    if (webRequest) return;
    ++cacheCount;
    webRequest = std::make_unique<VBundleRequest>(url, hash128, digest);
    // The short timeout applies only to a web address, outside update mode Request, and once a
    // complete set has been recorded. On a first run there is nothing to fall back on, so no
    // timeout is set here.
    const VConfig& config = VLoadModule::AssetConfig();
    if (Contains(url, "http") && config.assets_update_mode != EUpdateMode::Request &&
        engine::PlayerPrefs::HasKey(Key(EPlayerPrefs::Valid_full_manifest_version_code)))
        webRequest->setTimeout(kServerTimeoutSeconds);
    webRequest->Send();
}

// Takes the bundle out of the finished request on the first successful call and keeps it, so
// GetAsset can call this again. False means either still running or failed; callers tell the two
// apart with isDone() first.
bool VAssetsCacheState::CacheUnit::HasBundle() {
    if (_bundle) return true;
    if (!isDone()) return false;
    if (!webRequest->isError()) {
        _bundle = webRequest->TakeBundle();
    } else {
        engine::Log::Error(std::string("CacheUnit> 加载资源 url ") + url + " error " + webRequest->error());
    }
    return _bundle != nullptr;
}

float VAssetsCacheState::CacheUnit::progress() const {
    return webRequest ? std::clamp(webRequest->downloadProgress(), 0.f, 1.f) : 0.f;
}

// Also run by the destructor, so dropping the last reference to a unit aborts its running request.
// cacheCount, failures and retryAt are left as they are, which lets a requeued unit remember its
// earlier attempts.
void VAssetsCacheState::CacheUnit::Dispose() {
    // Only the check needed it: whatever was read from it lives on.
    if (_bundle) _bundle->Unload(false);
    _bundle = nullptr;
    if (webRequest && !webRequest->isDone()) webRequest->Abort();
    webRequest.reset();
}

// ---- VAssetsCacheState

VAssetsCacheState::VAssetsCacheState(const std::shared_ptr<VStateMachine>& machine) : VGameState(machine) {}

bool VAssetsCacheState::preFullAssetsIsRemote() {
    // -1 means the store has not been read yet; after that the static copy answers for all
    // instances.
    if (_preFullAssetsIsRemote == -1)
        _preFullAssetsIsRemote = engine::PlayerPrefs::GetInt(Key(EPlayerPrefs::Valid_full_asset_from_remote), 0);
    return _preFullAssetsIsRemote > 0;
}

std::string VAssetsCacheState::MakeUrl(const std::string& path) const {
    std::string url = _assets_root() + path;
    return Contains(url, "http") ? VTools::EscapeUri(url, kUriKeep) : url;
}

// Resets what an earlier run left behind, so the state can be entered again. Clearing the lists
// must come before CacheManifest, which fills the waiting list and sets the check state back to
// the manifest stage.
bool VAssetsCacheState::DoEnter(const VStatePtr& preState, const VStateArgsPtr& stateArgs) {
    if (!VGameState::DoEnter(preState, stateArgs)) return false;
    _preFullAssetsIsRemote = engine::PlayerPrefs::GetInt(Key(EPlayerPrefs::Valid_full_asset_from_remote), 0);
    _fixedProgress = 0;
    _isFullAsset = true;
    _waitingCacheList.clear();
    _inCachingList.clear();
    _project2MainfestDict.clear();
    CacheManifest();
    _enterStartDTime = std::chrono::system_clock::now();
    return true;
}

// Each run takes the next version code and uses it as the manifest's hash: a stored 7 becomes 8
// and the hash (8, 0, 0, 0). A manifest cached under an older code therefore doesn't match and is
// fetched anew. The code is saved before any request starts, so an interrupted run doesn't hand
// the same one out again. It becomes the valid code only at the end of DoUpdate.
void VAssetsCacheState::CacheManifest() {
    const std::string codeKey = Key(EPlayerPrefs::Pre_manifest_version_code);
    _pre_manifest_version_code = static_cast<uint32_t>(engine::PlayerPrefs::GetInt(codeKey, 0)) + 1;
    engine::PlayerPrefs::SetInt(codeKey, static_cast<int>(_pre_manifest_version_code));
    engine::PlayerPrefs::Save();
    _currentCheckTotalProgress = _currentCheckLoadedProgress = _currentCheckInLoadingProgress = 0;
    for (const auto& [project, path] : VMainfestPool::project2ManifestPathDict()) {
        _waitingCacheList.push_back(std::make_shared<CacheUnit>(project, MAINFEST_ASSET_NAME,
                                                                VTools::GetAssetPathPrefix(project), MakeUrl(path),
                                                                engine::Hash128(_pre_manifest_version_code, 0, 0, 0),
                                                                std::string()));
    }
    _currentCheckTotalProgress = static_cast<float>(_waitingCacheList.size());
    _checkState = ECheckState::CachingManifest;
}

void VAssetsCacheState::CacheAssets() {
    _currentCheckTotalProgress = _currentCheckLoadedProgress = _currentCheckInLoadingProgress = 0;
    const std::string root = _assets_root();
    for (const auto& [project, path] : VMainfestPool::project2ManifestPathDict()) {
        auto found = _project2MainfestDict.find(project);
        _tempMainfest = found == _project2MainfestDict.end() ? nullptr : found->second;
        // The set was already marked incomplete when this manifest was given up on or couldn't be
        // read, so skipping the project can't lead to a set recorded as full.
        if (!_tempMainfest) {
            engine::Log::Error(std::string(GetType()->name) + "> 缺少 " + ProjectName(project) + " 工程的" +
                               MAINFEST_ASSET_NAME + "……");
            continue;
        }
        const std::string prefix = VTools::GetAssetPathPrefix(project);
        for (const std::string& name : _tempMainfest->GetAllAssetBundles()) {
            const engine::Hash128 hash = _tempMainfest->GetAssetBundleHash(name);
            const std::string url = MakeUrl(prefix + "/" + name);
            // The lookup uses the same cache name and hash as the request, so an unchanged bundle
            // costs no download. If all are cached, the waiting list stays empty and the next
            // update finishes the state.
            if (engine::BundleCache::IsCached(VBundleRequest::CacheName(url), hash)) continue;
            _waitingCacheList.push_back(std::make_shared<CacheUnit>(project, engine::AssetBundle::MainAssetName(name),
                                                                    name, url, hash,
                                                                    _tempMainfest->GetAssetBundleDigest(name)));
        }
    }
    _tempMainfest = nullptr;
    _currentCheckTotalProgress = static_cast<float>(_waitingCacheList.size());
    _checkState = ECheckState::CachingAssets;
}

void VAssetsCacheState::DoUpdate() {
    VGameState::DoUpdate();
    if (_phase != EStatePhase::Doing || _checkState == ECheckState::Complete) return;
    const VConfig& config = VLoadModule::AssetConfig();
    const std::string typeName = GetType()->name;

    const double now = engine::Time::unscaledTime();
    // Fills the free request slots, up to www_max_num in flight. The index moves on only past
    // units that are backing off, because erasing an entry brings the next one to the same
    // position.
    for (size_t i = 0; i < _waitingCacheList.size() && static_cast<int>(_inCachingList.size()) < config.www_max_num;) {
        if (_waitingCacheList[i]->retryAt > now) {  // still backing off
            ++i;
            continue;
        }
        _tempCacheUnit = _waitingCacheList[i];
        _waitingCacheList.erase(_waitingCacheList.begin() + static_cast<std::ptrdiff_t>(i));
        // cacheCount holds the attempts already started. With a limit of 3 the unit is started at
        // counts 0, 1 and 2, and given up on when it is taken from the list at 3.
        if (_tempCacheUnit->cacheCount < _retry_max_count()) {
            const bool recache = !engine::BundleCache::IsCached(VBundleRequest::CacheName(_tempCacheUnit->url),
                                                                _tempCacheUnit->hash128);
            _tempCacheUnit->DoCahe();
            LogInfo(typeName + "> 开始缓存资源 " + _tempCacheUnit->url + " hash128 " +
                    _tempCacheUnit->hash128.ToString() + " 是否重新缓存 " + VTools::ToText(recache));
            _inCachingList.push_back(_tempCacheUnit);
        } else {
            _isFullAsset = false;
            if (config.show_log) engine::Log::Warning(typeName + " " + _tempCacheUnit->url + " 一直缓存失败,放弃……");
        }
    }
    _tempCacheUnit = nullptr;

    // Recomputed on each update from the requests still running, so partly loaded units count as
    // fractions in progress().
    _currentCheckInLoadingProgress = 0;
    for (size_t i = 0; i < _inCachingList.size();) {
        CacheUnitPtr unit = _inCachingList[i];
        if (!unit->isDone()) {
            _currentCheckInLoadingProgress += unit->progress();
            ++i;
            continue;
        }
        if (!unit->HasBundle()) {
            engine::Log::Error(typeName + "> 重新加载 " + unit->bundleName);
            ++unit->failures;
            // cacheCount already includes the attempt that has just failed, so the first failure
            // asks for the delay of one failure.
            unit->retryAt = now + _retry_delay_seconds(unit->cacheCount);
            _waitingCacheList.push_back(unit);
            // A retry counts as one more piece of work, because the failed attempt is added to the
            // loaded count below. With 4 units and one failure, the bar stands at 1 of 5 and can
            // still reach 5 of 5.
            _currentCheckTotalProgress += 1;
        } else if (_checkState == ECheckState::CachingManifest) {
            auto manifest = unit->GetAsset<engine::BundleManifest>();
            if (!manifest) {
                engine::Log::Error(typeName + "> " + ProjectName(unit->project) + " 加载不到 " + MAINFEST_ASSET_NAME +
                                   "……");
                // Without its manifest nothing can tell which bundles make the set.
                _isFullAsset = false;
            }
            _project2MainfestDict[unit->project] = manifest;
        }
        // Runs for requeued units too: it removes the finished request, without which DoCahe would
        // refuse the next attempt.
        unit->Dispose();
        _inCachingList.erase(_inCachingList.begin() + static_cast<std::ptrdiff_t>(i));
        _currentCheckLoadedProgress += 1;
    }

    if (!_waitingCacheList.empty() || !_inCachingList.empty()) return;
    if (_checkState == ECheckState::CachingManifest) {
        _fixedProgress = 0.2f;
        CacheAssets();
        return;
    }
    _fixedProgress = 1;
    const std::string root = _assets_root();
    if (_isFullAsset) {
        const bool remote = Contains(root, "http");
        // A set from the server replaces whatever is recorded, while a set from the package is
        // recorded only if no server set is. Copying the bundled files thus can't displace a
        // downloaded set.
        if (remote || !preFullAssetsIsRemote()) {
            engine::PlayerPrefs::SetInt(Key(EPlayerPrefs::Valid_full_asset_from_remote), remote ? 1 : 0);
            engine::PlayerPrefs::SetInt(Key(EPlayerPrefs::Valid_full_manifest_version_code),
                                        static_cast<int>(_pre_manifest_version_code));
            engine::PlayerPrefs::Save();
            _preFullAssetsIsRemote = remote ? 1 : 0;
            LogInfo(typeName + "> 保存游戏使用的 Manifest version code " + std::to_string(_pre_manifest_version_code));
        }
    } else {
        engine::Log::Warning(typeName + "> " + root + " 没有缓存到完整的可用资源系统……");
    }
    _checkState = ECheckState::Complete;
    // An incomplete set is a failure the caller must see.
    _phase = _isFullAsset ? EStatePhase::Complete : EStatePhase::Break;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() -
                                                                          _enterStartDTime)
                        .count();
    LogInfo(typeName + " 消耗时间:" + std::to_string(ms) + " 毫秒!");
}

// Both lists are searched because a failing unit alternates between them. A unit that finally
// succeeds leaves both, so the answer turns false again by itself.
bool VAssetsCacheState::hasRepeatedFailures() const {
    auto repeated = [](const CacheUnitPtr& unit) { return unit->failures >= kFailuresBeforeWaitingNotice; };
    return std::any_of(_waitingCacheList.begin(), _waitingCacheList.end(), repeated) ||
           std::any_of(_inCachingList.begin(), _inCachingList.end(), repeated);
}

// Refuses to leave while work is under way. Both outcomes set the check state to Complete, so a
// failed run can be left as well.
bool VAssetsCacheState::DoLeave(const VStatePtr& nextState) {
    if (_checkState != ECheckState::Complete) return false;
    return VGameState::DoLeave(nextState);
}

// Maps the stage onto this state's share of the bar: manifests cover 0 to 0.1, bundles 0.2 to 1.
// With start 0 and total 1, 3 of 6 bundles give 0.2 + 0.8 * 0.5 = 0.6. An empty stage, which would
// divide by zero, and the finished state use the fixed value instead.
float VAssetsCacheState::progress() const {
    const float start = progressStart();
    const float total = progressTotal();
    if (_currentCheckTotalProgress != 0) {
        const float done = (_currentCheckLoadedProgress + _currentCheckInLoadingProgress) / _currentCheckTotalProgress;
        if (_checkState == ECheckState::CachingManifest) return start + total * (0.1f * done);
        if (_checkState == ECheckState::CachingAssets) return start + total * (0.2f + 0.8f * done);
    }
    return start + total * _fixedProgress;
}

// Whether the root contains "http" decides more than the source: it also controls URL escaping,
// the timeout and whether the set is recorded as remote.
std::string VPackAssetsCacheState::_assets_root() const { return VLoadModule::AssetConfig().pack_asset_root_path(); }

std::string VCDNAssetsCacheState::_assets_root() const { return VLoadModule::AssetConfig().server_asset_root_path(); }

int VCDNAssetsCacheState::_retry_max_count() const {
    return VLoadModule::AssetConfig().assets_update_mode == EUpdateMode::Request ? 999999999 : 3;
}

bool VCDNAssetsCacheState::waitingForNetwork() const {
    return VLoadModule::AssetConfig().assets_update_mode == EUpdateMode::Request && hasRepeatedFailures();
}

double VCDNAssetsCacheState::_retry_delay_seconds(int failures) const {
    // Tried without limit, a server that is down must not be asked every few frames.
    if (VLoadModule::AssetConfig().assets_update_mode != EUpdateMode::Request) return 0;
    double delay = kFirstRetryDelaySeconds;
    // Gives 1, 2, 4, 8 and 16 seconds for one to five failures; the sixth reaches 32 and is cut to
    // 30. Stopping at the limit keeps the loop short however many failures there are.
    for (int i = 1; i < failures && delay < kLongestRetryDelaySeconds; ++i) delay *= 2;
    return std::min(delay, kLongestRetryDelaySeconds);
}

}  // namespace framework
