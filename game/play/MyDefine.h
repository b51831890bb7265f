#pragma once

// Constants shared by play and the screens: the entity codes of the level grids, the physics
// layers of the field, and the effect and sound keys of play (rows of the effect and audio
// tables).
struct MyDefine {
    // Entity type codes of the level grids.
    static constexpr int SquareBlock = 1;
    static constexpr int DBSquareBlock = 2;
    static constexpr int TriangleBlockBL = 3;
    static constexpr int TriangleBlockBR = 4;
    static constexpr int TriangleBlockTR = 5;
    static constexpr int TriangleBlockTL = 6;
    static constexpr int ColumnBoomBlock = 7;
    static constexpr int DoubleBoomBlock = 8;
    static constexpr int RoundBoomBlock = 9;
    static constexpr int RowBoomBlock = 10;
    static constexpr int RaycastPropR = 18;
    static constexpr int RaycastPropC = 19;
    static constexpr int RaycastPropCR = 20;
    static constexpr int AddBallProp = 21;
    static constexpr int ScatterProp = 24;

    // Physics layers.
    static constexpr int LayerDefault = 0;
    static constexpr int LayerUI = 5;
    static constexpr int LayerWall = 8;
    static constexpr int LayerDownWall = 9;
    static constexpr int LayerFailCheck = 10;
    static constexpr int LayerBlock = 11;
    static constexpr int LayerBall = 12;
    static constexpr int LayerBallPre = 13;
    static constexpr int LayerBallProp = 14;
    static constexpr int LayerBallRebound = 15;

    // Effect-table keys.
    static constexpr int BLOCKBREAK_EFFECT = 10003;
    static constexpr int THUNDER_EFFECT = 10005;
    static constexpr int SCATTER_EFFECT = 10006;
    static constexpr int ROUNDBOOM_EFFECT = 10007;
    static constexpr int COLUMNBOOM_EFFECT = 10008;
    static constexpr int ROWBOOM_EFFECT = 10009;
    static constexpr int ADDBALL_EFFECT = 10010;
    static constexpr int CHANGEBLOCKPROP_EFFECT = 10011;

    // Audio-table keys.
    static constexpr int BUTTON_AUDIO = 10003;
    static constexpr int DELINE_AUDIO = 10004;
    static constexpr int GAMESCENE_AUDIO = 10008;
    static constexpr int BOOMBLOCK_AUDIO = 10011;
    static constexpr int BLOCKDIE_AUDIO = 10015;
    static constexpr int RECYCLE_AUDIO = 10016;
};
