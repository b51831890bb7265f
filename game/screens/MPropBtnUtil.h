#pragma once
#include <memory>

#include "engine/render/Texture.h"

// The six prop keys, the icon of a prop and a random prop key, for the screens that show props.
class MPropBtnUtil {
  public:
    static constexpr int KEYOnChangeBlocks = 10001;
    static constexpr int KEYOnCrashLowest = 10002;
    static constexpr int KEYOnCrashColumn = 10003;
    static constexpr int KEYOnClickHitBlocks = 10004;
    static constexpr int KEYOnClickAddTempBalls = 10005;
    static constexpr int KEYOnClickBackStep = 10006;

    // The prop's icon from the game atlas; null for any other key or without the atlas pool.
    static std::shared_ptr<engine::Sprite> GetSpriteBySheetKey(int key);
    // A key of the prop-button table drawn uniformly over its key index; 10001 without a table.
    static int GetAnRandomPropKey();
};
