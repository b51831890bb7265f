/*
 * Steps a Box2D world in time with the engine and keeps it in agreement with the transform
 * hierarchy. Each Simulate pushes changed transform poses into bodies, steps, writes moved bodies
 * back to their transforms, and only then calls behaviours. Contact callbacks and the overlap
 * search do not call game code themselves: they queue events in pending_, whose shared references
 * keep both sides alive until Dispatch. Bodies and colliders are raw pointers in dense arrays,
 * found through the index stored in each component, so they must be removed before they die. The
 * counter step_ tells what began in this step from what was there before.
 */
#include "engine/physics/internal/PhysicsWorld.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"

namespace engine::physics_internal {

namespace {
const b2Vec2 kDefaultGravity{0.f, -9.81f};

// The smaller id goes in the high half, so the order of the arguments does not matter: ids 7 and 3
// give (3 << 32) | 7 either way round.
uint64_t PairKey(const Collider2D* a, const Collider2D* b) {
    uint32_t x = static_cast<uint32_t>(a->instanceId()), y = static_cast<uint32_t>(b->instanceId());
    if (x > y) std::swap(x, y);
    return (uint64_t(x) << 32) | y;
}

// Null also when no shared_ptr owns the object any more, as during its destruction; weak_from_this
// does not throw there as shared_from_this would.
template <class T>
std::shared_ptr<T> Lock(T* p) {
    if (!p) return nullptr;
    return std::static_pointer_cast<T>(p->weak_from_this().lock());
}

// Exact comparison is intended: the stored pose is a copy of an earlier reading, so an untouched
// transform gives back equal values.
bool SamePose(Vec2 p, float r, Vec2 q, float s) { return p.x == q.x && p.y == q.y && r == s; }

// The relative velocity of a contact's bodies and, unless it is a trigger, its manifold.
ContactData ReadContact(b2Contact* contact, bool trigger) {
    ContactData data;
    // Velocity of A less that of B, without spin. Deliver negates it for the B side.
    data.relativeVelocity = FromB2(contact->GetFixtureA()->GetBody()->GetLinearVelocity() -
                                   contact->GetFixtureB()->GetBody()->GetLinearVelocity());
    if (trigger) return data;
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    data.normal = FromB2(wm.normal);
    data.pointCount = contact->GetManifold()->pointCount;
    for (int i = 0; i < data.pointCount; ++i) {
        data.points[i] = FromB2(wm.points[i]);
        data.separations[i] = wm.separations[i];
    }
    return data;
}
}  // namespace

// Shares ownership of the collider, its object and its body, if it has one, so a queued event
// stays usable after they are removed. The result is empty when the collider is expiring or has no
// object; callers test for that and drop the event.
Hold MakeHold(Collider2D* c) {
    Hold h;
    h.collider = Lock(c);
    if (!h.collider || !c->gameObject()) return {};
    h.object = Lock(c->gameObject());
    h.body = Lock(c->attachedRigidbody());
    return h;
}

PhysicsWorld& PhysicsWorld::Get() {
    // Never destroyed: components may release their bodies at any time, exit included.
    static PhysicsWorld* w = new PhysicsWorld();
    return *w;
}

PhysicsWorld::PhysicsWorld() : world_(std::make_unique<b2World>(kDefaultGravity)) {
    // All bits set: every layer collides with every other until told otherwise.
    std::fill(std::begin(masks_), std::end(masks_), ~0u);
    // From here on Box2D calls ShouldCollide, BeginContact and EndContact on this object.
    world_->SetContactFilter(this);
    world_->SetContactListener(this);
    // Sleeping bodies miss contacts with bodies that only follow their transforms.
    world_->SetAllowSleeping(false);
    World::Get().AddFixedStepListener([this] { Simulate(Time::fixedDeltaTime()); });
}

// Keeps the matrix symmetric: switching off 3 and 5 clears bit 5 of masks_[3] and bit 3 of
// masks_[5].
void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
    // As unsigned, a negative layer becomes huge, so one comparison checks both ends of the range
    // and protects the shifts below.
    if (static_cast<unsigned>(a) >= 32 || static_cast<unsigned>(b) >= 32) {
        Log::Error("Physics2D: layer out of range 0..31: " + std::to_string(a) + ", " + std::to_string(b));
        return;
    }
    uint32_t before = masks_[a];
    if (collide) {
        masks_[a] |= 1u << b;
        masks_[b] |= 1u << a;
    } else {
        masks_[a] &= ~(1u << b);
        masks_[b] &= ~(1u << a);
    }
    // By symmetry one row is enough to detect a change. A call that changes nothing must not cost
    // a refiltering of all colliders.
    if (masks_[a] != before) matrixDirty_ = true;
}

// Touches settings only; bodies and colliders stay registered. Existing contacts feel the new
// matrix at the next SyncBeforeStep.
void PhysicsWorld::ResetSettings() {
    std::fill(std::begin(masks_), std::end(masks_), ~0u);
    matrixDirty_ = true;
    world_->SetGravity(kDefaultGravity);
    world_->SetContinuousPhysics(true);
    queriesHitTriggers = true;
}

// bodies_, bodyChanged_ and bodyInfo_ run in parallel, all indexed by worldIndex_, and must grow
// and shrink together. The changed flag starts at 1 so that the next sync looks at the body even
// if its transform is not listed as changed.
void PhysicsWorld::AddBody(Rigidbody2D* rb) {
    rb->worldIndex_ = static_cast<int>(bodies_.size());
    bodies_.push_back(rb);
    bodyChanged_.push_back(1);
    bodyInfo_.emplace_back();
    rb->gameObject()->transform().MarkFollowed();
    // Bodies sharing an object share its transform; one left alone again stays marked shared,
    // which only costs its write-back a relisting.
    rb->sole_ = true;
    for (const auto& comp : rb->gameObject()->components())
        if (auto* other = TypeCast<Rigidbody2D>(comp.get()); other && other != rb && other->worldIndex_ >= 0)
            rb->sole_ = other->sole_ = false;
}

// Fills the gap with the last entry, so removal takes constant time but does not keep order:
// removing index 1 of 4 moves the body at 3 into slot 1. A body that is not registered only leaves
// the ball step.
void PhysicsWorld::RemoveBody(Rigidbody2D* rb) {
    LeaveBallStep(rb);
    int i = rb->worldIndex_;
    if (i < 0) return;
    bodies_[i] = bodies_.back();
    bodies_[i]->worldIndex_ = i;
    bodies_.pop_back();
    bodyChanged_[i] = bodyChanged_.back();
    bodyChanged_.pop_back();
    bodyInfo_[i] = bodyInfo_.back();
    bodyInfo_.pop_back();
    // Has to come after the move: when rb is itself the last entry, the move has just written i
    // back into it.
    rb->worldIndex_ = -1;
}

void PhysicsWorld::AddCollider(Collider2D* c) {
    c->worldIndex_ = static_cast<int>(colliders_.size());
    colliders_.push_back(c);
    colliderChanged_.push_back(1);
    c->gameObject()->transform().MarkFollowed();
}

void PhysicsWorld::RemoveCollider(Collider2D* c) {
    int i = c->worldIndex_;
    // An unregistered collider skips the array removal but still goes through the cleanup below.
    if (i >= 0) {
        colliders_[i] = colliders_.back();
        colliders_[i]->worldIndex_ = i;
        colliders_.pop_back();
        colliderChanged_[i] = colliderChanged_.back();
        colliderChanged_.pop_back();
        c->worldIndex_ = -1;
    }
    ForgetBallContacts(c);
    c->sweepIndex_ = -1;  // its swept shape goes with its fixture
    // Overlaps found by the layer itself end here; Box2D reports its own contacts when the fixture goes.
    for (auto it = staticPairs_.begin(); it != staticPairs_.end();) {
        if (it->second.a.collider.get() == c || it->second.b.collider.get() == c) {
            // Reuses the holds stored in the pair. The event waits in pending_ for the next
            // Dispatch.
            pending_.push_back({Phase::Exit, true, it->second.a, it->second.b, {}});
            it = staticPairs_.erase(it);
        } else {
            ++it;
        }
    }
}

bool PhysicsWorld::Accepts(const b2Fixture* f, int layerMask) const {
    if (f->IsSensor() && !queriesHitTriggers) return false;
    int layer = ColliderOf(f)->gameObject()->layer();
    // A layer outside 0..31 matches no mask, and the check keeps the shift defined. A mask of 4
    // accepts layer 2 alone.
    return static_cast<unsigned>(layer) < 32 && ((static_cast<uint32_t>(layerMask) >> layer) & 1u);
}

// Box2D asks this when it creates a contact and again after a Refilter, not on every step. That is
// why a layer or matrix change has to call Refilter.
bool PhysicsWorld::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    return LayersCollide(ColliderOf(a)->gameObject()->layer(), ColliderOf(b)->gameObject()->layer());
}

void PhysicsWorld::BeginContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Collider2D* a = ColliderOf(fa);
    Collider2D* b = ColliderOf(fb);
    bool trigger = fa->IsSensor() || fb->IsSensor();
    // Recorded even if no event can be queued below, so that EndContact finds it. The step stamp
    // stops Simulate from adding a Stay in the step of the Enter.
    touching_[contact] = Touch{a, b, trigger, step_};
    PendingEvent e{Phase::Enter, trigger, MakeHold(a), MakeHold(b), {}};
    if (!e.a || !e.b) return;
    e.data = ReadContact(contact, trigger);
    pending_.push_back(std::move(e));
}

// Also called by Box2D when a touching fixture is destroyed outside a step; the Exit then waits
// for the next Dispatch.
void PhysicsWorld::EndContact(b2Contact* contact) {
    auto it = touching_.find(contact);
    if (it == touching_.end()) return;
    Touch t = it->second;
    // Erased before any early return, because Box2D may free the contact after this call and the
    // key would dangle.
    touching_.erase(it);
    // The trigger flag comes from the Enter, so the Exit is of the same kind even if the fixture
    // has changed since.
    PendingEvent e{Phase::Exit, t.trigger, MakeHold(t.a), MakeHold(t.b), {}};
    if (!e.a || !e.b) return;
    e.data.relativeVelocity = FromB2(contact->GetFixtureA()->GetBody()->GetLinearVelocity() -
                                     contact->GetFixtureB()->GetBody()->GetLinearVelocity());
    pending_.push_back(std::move(e));
}

// Flags the registered bodies and colliders on t, then descends, since moving a parent moves its
// children in the world. Branches with nothing followed below are skipped.
void PhysicsWorld::MarkChanged(const Transform& t) {
    if (t.followed())
        for (const auto& comp : t.gameObject()->components()) {
            if (const auto* rb = TypeCast<Rigidbody2D>(comp.get())) {
                if (rb->worldIndex_ >= 0) bodyChanged_[rb->worldIndex_] = 1;
            } else if (const auto* c = TypeCast<Collider2D>(comp.get())) {
                if (c->worldIndex_ >= 0) colliderChanged_[c->worldIndex_] = 1;
            }
        }
    if (t.followedBelow())
        for (const Transform* child : t.children()) MarkChanged(*child);
}

void PhysicsWorld::SyncBeforeStep() {
    // Only what sits on or below a transform changed since the last sync can differ from it;
    // a new layer matrix refilters all.
    if (matrixDirty_) {
        std::fill(bodyChanged_.begin(), bodyChanged_.end(), 1);
        std::fill(colliderChanged_.begin(), colliderChanged_.end(), 1);
    } else {
        for (const Transform* t : Transform::listedChanges()) MarkChanged(*t);
    }
    // The flags now carry the information, so the list can start collecting changes for the next
    // sync.
    Transform::ClearListed();
    // Bodies follow transforms the game moved since the last step.
    for (size_t i = 0; i < bodies_.size(); ++i) {
        if (!bodyChanged_[i]) continue;
        bodyChanged_[i] = 0;
        Rigidbody2D* rb = bodies_[i];
        const Transform::WorldPose& w = rb->gameObject()->transform().worldPose();
        Vec2 p = w.position.xy();
        float r = w.rotation;
        // A flagged body whose transform still reads as last synced is left alone; setting it
        // would replace Box2D's own pose with one rounded by the hierarchy.
        if (SamePose(p, r, rb->syncedPos_, rb->syncedRot_)) continue;
        rb->syncedPos_ = p;
        rb->syncedRot_ = r;
        // Remembers exactly what Box2D is given, in radians, so that WriteBackAfterStep can tell
        // whether the step moved the body.
        rb->bodyPos_ = p;
        rb->bodyAngle_ = r * kDeg2Rad;
        rb->body_->SetTransform(ToB2(p), rb->bodyAngle_);
    }
    scratchRebuild_.clear();
    for (size_t i = 0; i < colliders_.size(); ++i) {
        if (!colliderChanged_[i]) continue;
        colliderChanged_[i] = 0;
        Collider2D* c = colliders_[i];
        const GameObject* go = c->gameObject();
        if (go->layer() != c->syncedLayer_ || matrixDirty_) {
            c->syncedLayer_ = go->layer();
            // Box2D keeps earlier filter decisions for existing contacts until asked to filter
            // again.
            c->fixture_->Refilter();
            if (c->attachedBody_) BodyEdited(c->attachedBody_);
        }
        const Transform::WorldPose w = go->transform().worldPose();
        // Moving a body cannot change the size of its shape, so a new scale needs a rebuild. The
        // continue keeps the collider from being listed twice.
        if (!(w.scale == c->syncedScale_)) {
            scratchRebuild_.push_back(c);
            continue;
        }
        // A collider with its own body moves that body. One attached to a body on another object
        // is rebuilt if its pose relative to that body changed. One on the body's own object needs
        // nothing, as the body carries it. Without ownBody_, attachedBody_ must be set.
        if (c->ownBody_) {
            Vec2 p = w.position.xy();
            float r = w.rotation;
            if (!SamePose(p, r, c->syncedPos_, c->syncedRot_)) {
                c->syncedPos_ = p;
                c->syncedRot_ = r;
                c->ownBody_->SetTransform(ToB2(p), r * kDeg2Rad);
            }
        } else if (c->attachedBody_->gameObject() != go) {
            Vec2 p;
            float r;
            RelativePose(w, c->attachedBody_->gameObject()->transform().worldPose(), p, r);
            if (!SamePose(p, r, c->syncedPos_, c->syncedRot_)) scratchRebuild_.push_back(c);
        }
    }
    // Cleared only now, because the loop above reads it for each collider.
    matrixDirty_ = false;
    for (Collider2D* c : scratchRebuild_) c->Rebuild();
}

void PhysicsWorld::WriteBackAfterStep() {
    for (Rigidbody2D* rb : bodies_) {
        rb->pendingForce_ = {};
        b2Body* b = rb->body_;
        if (b->GetType() == b2_staticBody) continue;
        const b2Vec2& bp = b->GetPosition();
        float ba = b->GetAngle();
        // A body the step did not move leaves its transform untouched, so resting objects cause no
        // sync work.
        if (bp.x == rb->bodyPos_.x && bp.y == rb->bodyPos_.y && ba == rb->bodyAngle_) continue;
        rb->bodyPos_ = FromB2(bp);
        rb->bodyAngle_ = ba;
        Transform& t = rb->gameObject()->transform();
        // The simulation is flat, so the depth set by the game is kept.
        float z = t.position().z;
        // Entries past this count are those added by the two setters below, and only those may be
        // unlisted.
        const size_t listed = Transform::listedChanges().size();
        t.setPosition({bp.x, bp.y, z});
        t.setRotation(ba * kRad2Deg);
        // What follows the transform is this body alone, and it takes the read-back below as synced.
        if (Transform::listedChanges().size() > listed && rb->sole_ && !t.followedBelow())
            Transform::UnlistFrom(listed, [](Transform*) { return true; });
        // What the transform reads back, so rounding in the hierarchy is not taken for a move.
        const Transform::WorldPose& back = t.worldPose();
        rb->syncedPos_ = back.position.xy();
        rb->syncedRot_ = back.rotation;
    }
}

void PhysicsWorld::UpdateStaticTriggers() {
    // Box2D makes no contact unless one body is dynamic; triggers on kinematic or static bodies
    // still have to see the static colliders they overlap (the fail line and the blocks).
    scratchTriggers_.clear();
    for (Collider2D* c : colliders_)
        if (c->isTrigger_ && c->fixture_->GetBody()->GetType() != b2_dynamicBody)
            scratchTriggers_.push_back(c);
    for (Collider2D* trig : scratchTriggers_) {
        b2Fixture* ft = trig->fixture_;
        const b2Body* bt = ft->GetBody();
        int layerT = trig->gameObject()->layer();
        struct Query : b2QueryCallback {
            std::vector<b2Fixture*> found;
            bool ReportFixture(b2Fixture* f) override {
                found.push_back(f);
                return true;
            }
        } q;
        // The stored box may be larger than the shape, so this yields candidates only;
        // b2TestOverlap decides further down.
        world_->QueryAABB(&q, ft->GetAABB(0));
        for (b2Fixture* fo : q.found) {
            const b2Body* bo = fo->GetBody();
            // Skips the trigger itself and others on its body. Dynamic bodies already get contacts
            // from Box2D and would be reported twice.
            if (bo == bt || bo->GetType() == b2_dynamicBody) continue;
            Collider2D* other = ColliderOf(fo);
            // Two triggers find each other, so the one at the lower address handles the pair.
            // Otherwise the second visit would add a Stay to the Enter of the same step.
            if (fo->IsSensor() && other < trig) continue;  // the pair is seen from the other trigger
            if (!LayersCollide(layerT, other->gameObject()->layer())) continue;
            if (!b2TestOverlap(ft->GetShape(), 0, fo->GetShape(), 0, bt->GetTransform(), bo->GetTransform()))
                continue;
            uint64_t key = PairKey(trig, other);
            auto it = staticPairs_.find(key);
            if (it != staticPairs_.end()) {
                it->second.seenStep = step_;
                pending_.push_back({Phase::Stay, true, it->second.a, it->second.b, {}});
                continue;
            }
            StaticPair sp{MakeHold(trig), MakeHold(other), step_};
            // A pair that cannot be held is not stored, so it is tried again next step.
            if (!sp.a || !sp.b) continue;
            pending_.push_back({Phase::Enter, true, sp.a, sp.b, {}});
            staticPairs_.emplace(key, std::move(sp));
        }
    }
    for (auto it = staticPairs_.begin(); it != staticPairs_.end();) {
        // Pairs not stamped in this step no longer overlap or no longer qualify: in step 12, a
        // pair last seen in step 11 gets its Exit.
        if (it->second.seenStep != step_) {
            pending_.push_back({Phase::Exit, true, it->second.a, it->second.b, {}});
            it = staticPairs_.erase(it);
        } else {
            ++it;
        }
    }
}

void PhysicsWorld::Simulate(float dt) {
    if (simulating_) {
        Log::Error("Physics2D.Simulate called from inside a physics callback; ignored");
        return;
    }
    // Written this way round, the test rejects NaN as well as zero and negative times.
    if (!(dt > 0)) return;
    // Stays set through Dispatch, so a behaviour that calls Simulate from its callback is refused.
    simulating_ = true;
    // Must precede the step, because BeginContact stamps new contacts with it.
    ++step_;
    SyncBeforeStep();
    SelectBalls();
    world_->Step(dt, kVelocityIterations, kPositionIterations);
    if (!balls_.empty()) {
        BuildSweepShapes();
        for (BallState& ball : balls_) StepBall(ball, dt);
    }
    // After both the Box2D step and the balls, so transforms receive the final poses, and before
    // Dispatch, so behaviours see them.
    WriteBackAfterStep();
    // Stays of Box2D contacts touching before this step and still touching.
    for (auto& [contact, t] : touching_) {
        if (t.enteredStep == step_) continue;
        PendingEvent e{Phase::Stay, t.trigger, MakeHold(t.a), MakeHold(t.b), {}};
        if (!e.a || !e.b) continue;
        e.data = ReadContact(contact, t.trigger);
        pending_.push_back(std::move(e));
    }
    UpdateStaticTriggers();
    Dispatch();
    simulating_ = false;
}

// Neither reads nor writes transforms and calls no behaviour. Events queued before the call are
// dropped along with those of this step.
void PhysicsWorld::StepBox2DOnly(float dt) {
    world_->Step(dt, kVelocityIterations, kPositionIterations);
    pending_.clear();
}

void PhysicsWorld::Dispatch() {
    // Calls may destroy, move or add colliders; what they cause is reported after the next step.
    dispatching_.swap(pending_);
    for (const PendingEvent& e : dispatching_) {
        // Gathered just before delivery, so each event sees the components as the previous calls
        // left them.
        CollectReceivers(e.a, receiversA_);
        Deliver(e, true, e.phase, receiversA_);
        CollectReceivers(e.b, receiversB_);
        Deliver(e, false, e.phase, receiversB_);
        // One event can carry both ends of a contact: the same receivers get its own phase first
        // and the Exit right after.
        if (e.data.thenExit) {
            Deliver(e, true, Phase::Exit, receiversA_);
            Deliver(e, false, Phase::Exit, receiversB_);
        }
    }
    receiversA_.clear();
    receiversB_.clear();
    dispatching_.clear();
}

// Lists the behaviours of the collider's object, then those of its body's object if that is a
// different one. Destroyed objects contribute none.
void PhysicsWorld::CollectReceivers(const Hold& self, std::vector<std::shared_ptr<Component>>& out) {
    out.clear();
    // Held: a call may remove components of the object.
    auto add = [&](GameObject* go) {
        if (!go || go->isDestroyed()) return;
        for (Behaviour* b : go->behaviours())
            out.push_back(std::static_pointer_cast<Component>(b->shared_from_this()));
    };
    add(self.object.get());
    if (self.body && self.body->gameObject() != self.object.get()) add(self.body->gameObject());
}

void PhysicsWorld::Deliver(const PendingEvent& e, bool toA, Phase phase,
                           const std::vector<std::shared_ptr<Component>>& receivers) {
    if (receivers.empty()) return;
    const Hold& self = toA ? e.a : e.b;
    const Hold& other = toA ? e.b : e.a;
    Collision2D rec;
    if (!e.trigger) {
        // Seen from the receiver: collider is the one it met, otherCollider its own.
        rec.collider = other.collider.get();
        rec.otherCollider = self.collider.get();
        rec.rigidbody = other.body.get();
        rec.otherRigidbody = self.body.get();
        rec.gameObject = other.object.get();
        rec.transform = &other.object->transform();
        // The phases differ only for the Exit that follows a thenExit event, which has its own
        // velocity and no contact points.
        Vec2 rv = phase == e.phase ? e.data.relativeVelocity : e.data.exitRelativeVelocity;
        // With A moving at (3, 0) and B at (1, 0), A is told (2, 0) and B (-2, 0).
        rec.relativeVelocity = toA ? rv : rv * -1.f;
        rec.contactCount = phase == e.phase ? e.data.pointCount : 0;
        // Box2D's normal points from A to B. With B above A it is (0, 1): B gets that, A gets (0,
        // -1).
        Vec2 n = toA ? e.data.normal * -1.f : e.data.normal;  // towards the receiver
        for (int i = 0; i < rec.contactCount; ++i)
            rec.contacts[i] = ContactPoint2D{e.data.points[i], n, e.data.separations[i]};
    }
    for (const auto& comp : receivers) {
        Behaviour* b = static_cast<Behaviour*>(comp.get());
        // Asked before each call, since an earlier receiver may have disabled this one.
        if (!b->isActiveAndEnabled()) continue;
        if (e.trigger) {
            Collider2D* oc = other.collider.get();
            switch (phase) {
                case Phase::Enter:
                    b->OnTriggerEnter2D(oc);
                    break;
                case Phase::Stay:
                    b->OnTriggerStay2D(oc);
                    break;
                case Phase::Exit:
                    b->OnTriggerExit2D(oc);
                    break;
            }
        } else {
            switch (phase) {
                case Phase::Enter:
                    b->OnCollisionEnter2D(rec);
                    break;
                case Phase::Stay:
                    b->OnCollisionStay2D(rec);
                    break;
                case Phase::Exit:
                    b->OnCollisionExit2D(rec);
                    break;
            }
        }
    }
}

}  // namespace engine::physics_internal
