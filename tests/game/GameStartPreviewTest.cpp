// The level-start preview's shapes: runs of squares and boom blocks merged into one quad,
// triangles with the right angle in their corner, and the ray and scatter props as icons.
#include <gtest/gtest.h>

#include <vector>

#include "game/screens/MGameStartPanel.h"

namespace {

using engine::Vec2;
using Shape = std::vector<Vec2>;
using Grid = std::vector<std::vector<int>>;

// Turns the map into a list in key order. A gap in the keys is reported and skipped: with keys 0
// and 2 the size is 2, key 1 is reported and only shape 0 is returned.
std::vector<Shape> Shapes(const engine::ShapeMeshEffect::ShapeMap& map) {
    std::vector<Shape> out;
    for (int i = 0; i < static_cast<int>(map.size()); ++i) {
        EXPECT_TRUE(map.count(i)) << "keys run 0, 1, 2 ...";
        if (map.count(i)) out.push_back(map.at(i));
    }
    return out;
}
// The corners run bottom left, top left, top right, bottom right. Shapes are compared as lists, so
// the same rectangle started from another corner would not match.
Shape Quad(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}; }

struct PreviewCase {
    const char* what;
    Grid grid;
    std::vector<Shape> blocks;
};

// In the first case columns 0 to 2 give x -270 to -90, the empty column 3 ends the run, and
// columns 4 and 5 give -30 to 90. Cell values 3, 4, 5 and 6 put the right angle at bottom left,
// bottom right, top right and top left.
TEST(GameStartPreviewTest, BlocksMergeIntoRunsAndTrianglesSplitThem) {
    // The lowest grid row spans y -120 to -60; column j spans x (j - 4.5) * 60 to (j - 3.5) * 60.
    const std::vector<PreviewCase> cases = {
        {"1,1,1,0,2,2: two quads",
         {{1, 1, 1, 0, 2, 2}},
         {Quad(-270, -120, -90, -60), Quad(-30, -120, 90, -60)}},
        {"nine squares: one quad", {{1, 1, 1, 1, 1, 1, 1, 1, 1}}, {Quad(-270, -120, 270, -60)}},
        {"boom blocks join the run", {{7, 8, 9, 10, 0, 0, 0, 0, 0}}, {Quad(-270, -120, -30, -60)}},
        {"a triangle splits the run",
         {{1, 1, 3, 1, 0, 0, 0, 0, 0}},
         {Quad(-270, -120, -150, -60), {{-150, -120}, {-150, -60}, {-90, -120}}, Quad(-90, -120, -30, -60)}},
        {"the four triangles",
         {{3, 4, 5, 6, 0, 0, 0, 0, 0}},
         {{{-270, -120}, {-270, -60}, {-210, -120}},
          {{-210, -120}, {-150, -60}, {-150, -120}},
          {{-150, -60}, {-90, -60}, {-90, -120}},
          {{-90, -120}, {-90, -60}, {-30, -60}}}},
        {"rows from the lowest up: the last grid row first",
         {{0, 0, 0, 0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
         {Quad(-270, -120, -210, -60), Quad(210, -60, 270, 0)}},
        {"props and empty cells draw no block", {{18, 19, 20, 21, 24, 0, 0, 0, 0}}, {}},
    };
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected lists are in key order, so the order in which blocks are numbered is
        // checked along with their corners.
        EXPECT_EQ(Shapes(MGameStartPanel::CaculateVertForImageEffect(c.grid).blocks), c.blocks);
    }
}

TEST(GameStartPreviewTest, RayAndScatterPropsAreIconsCentredInTheirCells) {
    const Grid grid = {{0, 24, 0, 0, 0, 0, 0, 0, 0}, {18, 19, 20, 21, 1, 0, 0, 0, 18}};
    MGameStartPreview preview = MGameStartPanel::CaculateVertForImageEffect(grid);
    // A square of 32 units inside a cell of 60, with its corners in the same order as Quad. The
    // centre of column j is at x (j - 4) * 60, so columns 0 and 8 give -240 and 240.
    auto icon = [](Vec2 c) {
        return Shape{{c.x - 16, c.y - 16}, {c.x - 16, c.y + 16}, {c.x + 16, c.y + 16}, {c.x + 16, c.y - 16}};
    };
    // Two props of one kind share a list, numbered from the left.
    EXPECT_EQ(Shapes(preview.props[18]), (std::vector<Shape>{icon({-240, -90}), icon({240, -90})}));
    EXPECT_EQ(Shapes(preview.props[19]), std::vector<Shape>{icon({-180, -90})});
    EXPECT_EQ(Shapes(preview.props[20]), std::vector<Shape>{icon({-120, -90})});
    // This prop is in the upper of the two rows, which spans y -60 to 0, hence the centre at -30.
    EXPECT_EQ(Shapes(preview.props[24]), std::vector<Shape>{icon({-180, -30})});
    // The extra-ball prop is not previewed; the square after it is.
    EXPECT_EQ(Shapes(preview.blocks), std::vector<Shape>{Quad(-30, -120, 30, -60)});
}

struct RowKeyCase {
    int level, key;
};

// The levels sit on both sides of a change: 24 and 25, then 49 and 50. By level 75 the key is
// 10004, and it stays there at 130.
TEST(GameStartPreviewTest, AddBallRowByLevel) {
    for (const RowKeyCase& c : std::vector<RowKeyCase>{{1, 10001},
                                                       {24, 10001},
                                                       {25, 10002},
                                                       {49, 10002},
                                                       {50, 10003},
                                                       {75, 10004},
                                                       {99, 10004},
                                                       {130, 10004}})
        EXPECT_EQ(MGameStartPanel::AddBallRowKey(c.level), c.key) << c.level;
}

}  // namespace
