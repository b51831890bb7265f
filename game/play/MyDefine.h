#pragma once

// Constants of the play field that other layers meet: the physics layers.
struct MyDefine {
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
};
