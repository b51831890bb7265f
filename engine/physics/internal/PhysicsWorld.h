#pragma once
// Engine-internal: the Box2D world behind the 2D components. Includes Box2D; never include it
// from outside engine/physics.
#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine::physics_internal {

inline b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 FromB2(const b2Vec2& v) { return {v.x, v.y}; }
inline Collider2D* ColliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

// The pose of world pose `t` relative to world pose `body` (position in body space, rotation
// in degrees).
inline void RelativePose(const Transform::WorldPose& t, const Transform::WorldPose& body, Vec2& pos,
                         float& rot) {
    pos = Rotate(t.position.xy() - body.position.xy(), -body.rotation);
    rot = t.rotation - body.rotation;
}
inline void RelativePose(const Transform& t, const Transform& body, Vec2& pos, float& rot) {
    // Copies: reading one pose may make the other anew.
    const Transform::WorldPose b = body.worldPose(), w = t.worldPose();
    RelativePose(w, b, pos, rot);
}

// Keeps a collider, its object and its body readable until an event about it has been delivered.
struct Hold {
    std::shared_ptr<Collider2D> collider;
    std::shared_ptr<GameObject> object;
    std::shared_ptr<Rigidbody2D> body;
    explicit operator bool() const { return collider && object; }
};
Hold MakeHold(Collider2D* c);

struct ContactData {
    Vec2 relativeVelocity;  // A's velocity minus B's
    Vec2 normal;            // from A to B
    int pointCount = 0;
    Vec2 points[2];
    float separations[2] = {0, 0};
    // An enter whose exit followed in the same step (a ball's bounce): the exit is delivered
    // right after it, with this relative velocity.
    bool thenExit = false;
    Vec2 exitRelativeVelocity;
};

enum class Phase { Enter, Stay, Exit };

struct PendingEvent {
    Phase phase;
    bool trigger;
    Hold a, b;
    ContactData data;
};

class PhysicsWorld : public b2ContactFilter, public b2ContactListener {
  public:
    static PhysicsWorld& Get();
    b2World& world() { return *world_; }

    // Layer matrix: bit b of masks_[a] set when layers a and b collide.
    bool LayersCollide(int a, int b) const {
        return static_cast<unsigned>(a) < 32 && static_cast<unsigned>(b) < 32 && ((masks_[a] >> b) & 1u);
    }
    uint32_t LayerMask(int layer) const { return static_cast<unsigned>(layer) < 32 ? masks_[layer] : 0u; }
    void SetLayersCollide(int a, int b, bool collide);
    void ResetSettings();
    bool queriesHitTriggers = true;

    void Simulate(float dt);
    // The Box2D step alone (benchmarks): events of this step are dropped, contact state is kept.
    void StepBox2DOnly(float dt);

    void AddBody(Rigidbody2D* rb);
    void RemoveBody(Rigidbody2D* rb);
    void AddCollider(Collider2D* c);
    void RemoveCollider(Collider2D* c);  // before its fixture is destroyed
    // The body's type, drag or gravity scale, its colliders, or their material or layer changed:
    // what the ball step kept of it is read again.
    void BodyEdited(const Rigidbody2D* rb) {
        if (rb->worldIndex_ >= 0) bodyInfo_[rb->worldIndex_].known = false;
    }

    // Queries honour the mask and the trigger setting.
    bool Accepts(const b2Fixture* f, int layerMask) const;
    // Fixtures of balls in the ball step (outside Box2D's broad phase) whose boxes overlap `box`,
    // accepted by the mask.
    void AppendBallFixtures(const b2AABB& box, int layerMask, std::vector<b2Fixture*>& out) const;

    // Off: every body steps in Box2D (benchmarks compare the two).
    bool ballStepEnabled = true;
    // Balls taking the ball step in the last step (tests, benchmarks).
    int ballStepCount() const { return static_cast<int>(balls_.size()); }

    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 3;

  private:
    PhysicsWorld();
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;

    // The ball step (BallStep.cpp).
    struct SweepShape;
    struct BallState;
    struct BodyInfo;
    static void ReadBody(const Rigidbody2D* rb, BodyInfo& info);
    void SelectBalls();
    void EnterBallStep(Rigidbody2D* rb);
    void LeaveBallStep(Rigidbody2D* rb);
    void EndBallContacts(BallState& ball);
    void BuildSweepShapes();
    // The shapes of a layer meeting `layer` whose bounds overlap the box, in shape order.
    void GatherShapes(int layer, double x0, double y0, double x1, double y1, std::vector<int>& out);
    const Hold& BallHold(BallState& ball);
    void StepBall(BallState& ball, float dt);
    void LeaveTouching(BallState& ball, double x, double y, double radius);
    bool PushBallEvent(Phase phase, bool trigger, const Hold& ball, Collider2D* other,
                       const ContactData& data);
    void PushBallEvent(Phase phase, bool trigger, Collider2D* ball, Collider2D* other);
    void ForgetBallContacts(Collider2D* c);

    void SyncBeforeStep();
    // Marks the bodies and colliders following `t` or a transform below it for the next sync.
    void MarkChanged(const Transform& t);
    void WriteBackAfterStep();
    void UpdateStaticTriggers();
    void Dispatch();
    static void CollectReceivers(const Hold& self, std::vector<std::shared_ptr<Component>>& out);
    void Deliver(const PendingEvent& e, bool toA, Phase phase,
                 const std::vector<std::shared_ptr<Component>>& receivers);

    struct Touch {
        Collider2D* a;
        Collider2D* b;
        bool trigger;
        uint64_t enteredStep;
    };
    struct StaticPair {
        Hold a, b;
        uint64_t seenStep;
    };

    std::unique_ptr<b2World> world_;
    uint32_t masks_[32];
    bool matrixDirty_ = false;
    bool simulating_ = false;
    uint64_t step_ = 0;
    std::vector<Rigidbody2D*> bodies_;
    std::vector<Collider2D*> colliders_;
    // Set for those whose transforms changed since the last sync, by index in the two lists.
    std::vector<uint8_t> bodyChanged_, colliderChanged_;
    // What the ball step reads of each body, by index in bodies_, kept until BodyEdited.
    struct BodyInfo {
        bool known = false;
        bool candidate = false;  // a ball unless the world's settings say otherwise
        bool gravityFree = false;
        b2BodyType type = b2_staticBody;
        // A candidate's collider: its layer, radius and material.
        int layer = 0;
        float radius = 0, bounce = 0, threshold = 0;
    };
    std::vector<BodyInfo> bodyInfo_;
    std::unordered_map<b2Contact*, Touch> touching_;
    // Trigger overlaps Box2D does not report (both bodies kinematic or static), keyed by the ids.
    std::unordered_map<uint64_t, StaticPair> staticPairs_;
    std::vector<PendingEvent> pending_, dispatching_;
    std::vector<Collider2D*> scratchTriggers_;
    std::vector<Collider2D*> scratchRebuild_;
    std::vector<uint8_t> scratchCandidates_;
    std::vector<std::shared_ptr<Component>> receiversA_, receiversB_;

    // Ball step state.
    struct BallContact {
        Collider2D* other;
        uint64_t enteredStep;
        size_t enterEvent;  // its enter in pending_ while enteredStep is this step
    };
    struct BallState {
        Rigidbody2D* rb;
        Collider2D* collider;
        int layer;  // copied from BodyInfo by SelectBalls
        float radius, bounce, threshold;
        // Kept in double between steps so that bounces do not wear the speed down; the body holds
        // the float values written last, and a difference means the game set them.
        double x, y, vx, vy;
        double carry;  // seconds of travel the bounce cap left over from the last step
        b2Vec2 writtenPos, writtenVel;
        std::vector<BallContact> touching;  // solid contacts not left yet
        std::vector<Collider2D*> triggers;  // trigger overlaps at the end of the last step
    };
    struct SweepShape {
        // What the broad tests read first, in one cache line.
        double minX, minY, maxX, maxY;  // bounds, radius included
        Collider2D* collider;
        int layer;
        uint32_t stamp;
        int count;
        bool trigger;
        bool circle;
        float bounciness, threshold;
        double radius;                                                // a circle's radius, a polygon's skin
        double cx, cy;                                                // a circle's centre
        double px[b2_maxPolygonVertices], py[b2_maxPolygonVertices];  // world vertices
        double nx[b2_maxPolygonVertices], ny[b2_maxPolygonVertices];  // outward edge normals
        // What the geometry was made from.
        const b2Fixture* fixture;
        b2Transform xf;
    };
    std::vector<BallState> balls_;
    std::vector<SweepShape> shapes_, lastShapes_;
    uint32_t ballLayers_ = 0;  // the layers of the balls in the ball step, set by SelectBalls
    std::vector<int> cellStart_, cellItems_, wideShapes_;
    double gridX0_ = 0, gridY0_ = 0, cell_ = 1;
    int gridW_ = 0, gridH_ = 0;
    uint32_t stamp_ = 0;
    std::vector<int> scratchShapes_, scratchNear_;
    Hold ballHold_;  // the stepping ball's, made at its first event
    std::vector<Collider2D*> scratchTouched_;
};

}  // namespace engine::physics_internal
