#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/core/VAsyncGameObject.h"
#include "framework/core/VTimer.h"
#include "framework/ui_data/TableRowData.h"

namespace framework {

// Plays one effect-table row: the model is requested at the first update, shown once the
// delay has run on the game clock, and ended after its lifetime.
class VEffect : public VAsyncGameObject {
    ENGINE_TYPE(VEffect, VAsyncGameObject)
public:
    using RowLookup = std::function<std::shared_ptr<const EffectRowData>(int key)>;

    // pool_ null: the effect pool.
    VEffect(int key_, bool autoDestroy_, std::shared_ptr<VMultInstancePool> pool_ = nullptr,
            engine::GameObject* specifyParentGameObject_ = nullptr);

    // The effect table's row lookup (not in try mode: the table logs a missing key itself).
    static void SetRowLookup(RowLookup lookup);

    const std::shared_ptr<const EffectRowData>& rowData() const { return _rowData; }
    float playingTime() const { return _playingTime; }

    void Play();
    void Stop();

    void DoUpdate() override;
    void DoDestroy() override;

protected:
    void Init() override;
    void InitGameObject() override;

private:
    int _key;
    std::shared_ptr<const EffectRowData> _rowData;
    std::optional<VTimer> _delayTimer;
    float _playingTime = 0;
    bool _needPlay = true;
    bool _autoDestroy;
};

}  // namespace framework
