// The ball step: balls (see Physics2D.h for which bodies) leave Box2D's broad phase and move by an
// exact swept circle through the static and resting kinematic colliders, bounce by bounce, so
// they never tunnel, keep their speed and report every hit once, at any speed up to Box2D's cap.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/physics/internal/PhysicsWorld.h"

namespace engine::physics_internal {

namespace {

// Within this distance (world units) a ball touches a surface; beyond it a contact has ended.
constexpr double kTouch = 1e-6;
// Bounces one ball may take in one step; a ball wedged tighter keeps the rest of its travel for
// the next step, at most one step's worth, so a ball stuck for good cannot save up time.
constexpr int kMaxBouncesPerStep = 32;

// Signed distance from (x, y) to the shape's core (negative inside) and the unit normal from the
// core towards the point.
double CoreDistance(const auto& s, double x, double y, double& nx, double& ny) {
    if (s.circle) {
        double dx = x - s.cx, dy = y - s.cy, d = std::sqrt(dx * dx + dy * dy);
        if (d < 1e-12) {
            nx = 0, ny = 1;
        } else {
            nx = dx / d, ny = dy / d;
        }
        return d;
    }
    int best = 0;
    double sep = -1e300;
    for (int i = 0; i < s.count; ++i) {
        double si = s.nx[i] * (x - s.px[i]) + s.ny[i] * (y - s.py[i]);
        if (si > sep) sep = si, best = i;
    }
    nx = s.nx[best], ny = s.ny[best];
    if (sep <= 0) return sep;
    // Outside: the face of largest separation or one of its ends is nearest.
    int j = best + 1 < s.count ? best + 1 : 0;
    double ex = s.px[j] - s.px[best], ey = s.py[j] - s.py[best];
    double u1 = (x - s.px[best]) * ex + (y - s.py[best]) * ey;
    double u2 = (x - s.px[j]) * -ex + (y - s.py[j]) * -ey;
    int v = u1 <= 0 ? best : (u2 <= 0 ? j : -1);
    if (v < 0) return sep;
    double dx = x - s.px[v], dy = y - s.py[v], d = std::sqrt(dx * dx + dy * dy);
    nx = dx / d, ny = dy / d;
    return d;
}

// First t in [0, 1] at which the point (x, y) + t (dx, dy) comes within r of the point (cx, cy),
// moving closer; false when it does not.
bool PointToi(double cx, double cy, double r, double x, double y, double dx, double dy, double& t) {
    double ox = x - cx, oy = y - cy;
    double a = dx * dx + dy * dy, b = ox * dx + oy * dy, c = ox * ox + oy * oy - r * r;
    if (b >= 0 || a <= 0) return false;
    double disc = b * b - a * c;
    if (disc < 0) return false;
    double ti = (-b - std::sqrt(disc)) / a;
    if (ti > 1) return false;
    t = std::max(ti, 0.0);
    return true;
}

// First t in [0, 1] at which the circle of radius r centred at (x, y) + t (dx, dy), starting
// clear of the shape, touches it; the normal points from the shape to the centre.
bool SweepToi(const auto& s, double r, double x, double y, double dx, double dy, double& t, double& nx,
              double& ny) {
    double R = r + s.radius;
    bool hit = false;
    t = 2;
    auto take = [&](double ti, double ux, double uy) {
        if (ti < t) t = ti, nx = ux, ny = uy, hit = true;
    };
    if (s.circle) {
        double ti;
        if (PointToi(s.cx, s.cy, R, x, y, dx, dy, ti)) {
            double qx = x + dx * ti - s.cx, qy = y + dy * ti - s.cy, d = std::sqrt(qx * qx + qy * qy);
            take(ti, qx / d, qy / d);
        }
        return hit;
    }
    double dns[b2_maxPolygonVertices];
    for (int i = 0; i < s.count; ++i) {
        double dn = dns[i] = s.nx[i] * dx + s.ny[i] * dy;
        if (dn >= 0) continue;
        double sep = s.nx[i] * (x - s.px[i]) + s.ny[i] * (y - s.py[i]) - R;
        if (sep < 0) continue;  // behind this face's plane already: an end of it is nearer
        double ti = sep / -dn;
        if (ti > 1 || ti >= t) continue;
        int j = i + 1 < s.count ? i + 1 : 0;
        double ex = s.px[j] - s.px[i], ey = s.py[j] - s.py[i];
        double u = (x + dx * ti - s.px[i]) * ex + (y + dy * ti - s.py[i]) * ey;
        if (u >= 0 && u <= ex * ex + ey * ey) take(ti, s.nx[i], s.ny[i]);
    }
    for (int i = 0; i < s.count; ++i) {
        // A corner's normals lie between those of its two faces: moving away from both, the
        // ball cannot close in on it.
        if (dns[i] >= 0 && dns[i > 0 ? i - 1 : s.count - 1] >= 0) continue;
        double ti;
        if (!PointToi(s.px[i], s.py[i], R, x, y, dx, dy, ti) || ti >= t) continue;
        double qx = x + dx * ti - s.px[i], qy = y + dy * ti - s.py[i], d = std::sqrt(qx * qx + qy * qy);
        take(ti, qx / d, qy / d);
    }
    return hit;
}

}  // namespace

void PhysicsWorld::ReadBody(const Rigidbody2D* rb, BodyInfo& info) {
    const b2Body* b = rb->body_;
    info = {};
    info.known = true;
    info.type = b->GetType();
    info.gravityFree = b->GetGravityScale() == 0;
    if (rb->type_ != RigidbodyType2D::Dynamic || rb->colliders_.size() != 1) return;
    if (b->GetLinearDamping() != 0) return;
    const Collider2D* c = rb->colliders_.front();
    const b2Fixture* f = c->fixture_;
    if (f->IsSensor() || f->GetFriction() != 0 || f->GetType() != b2Shape::e_circle) return;
    const auto* circle = static_cast<const b2CircleShape*>(f->GetShape());
    if (circle->m_p.x != 0 || circle->m_p.y != 0) return;
    info.candidate = true;
    info.layer = c->gameObject()->layer();
    info.radius = circle->m_radius;
    info.bounce = f->GetRestitution();
    info.threshold = f->GetRestitutionThreshold();
}

void PhysicsWorld::SelectBalls() {
    // Layers holding dynamic bodies, and moving kinematic ones: a ball must meet none of them
    // but its own layer when it is alone there.
    uint32_t others = 0;
    int candidatesOn[32] = {};
    const b2Vec2 g = world_->GetGravity();
    const bool gravity = g.x != 0 || g.y != 0;
    scratchCandidates_.resize(bodies_.size());
    for (size_t i = 0; i < bodies_.size(); ++i) {
        Rigidbody2D* rb = bodies_[i];
        BodyInfo& info = bodyInfo_[i];
        if (!info.known) ReadBody(rb, info);
        const bool candidate = ballStepEnabled && info.candidate && (info.gravityFree || !gravity);
        scratchCandidates_[i] = candidate;
        bool moving = info.type == b2_dynamicBody;
        if (info.type == b2_kinematicBody) {
            const b2Body* b = rb->body_;
            moving = b->GetLinearVelocity().LengthSquared() > 0 || b->GetAngularVelocity() != 0;
        }
        if (!moving) continue;
        if (candidate) {
            int layer = info.layer;
            if (static_cast<unsigned>(layer) < 32) ++candidatesOn[layer];
            continue;
        }
        for (const Collider2D* c : rb->colliders_) {
            int layer = c->gameObject()->layer();
            if (static_cast<unsigned>(layer) < 32) others |= 1u << layer;
        }
    }
    uint32_t candidates = 0;
    for (int l = 0; l < 32; ++l)
        if (candidatesOn[l]) candidates |= 1u << l;
    uint32_t ballLayers = 0;
    for (int l = 0; l < 32; ++l) {
        if (!candidatesOn[l]) continue;
        uint32_t meets = candidatesOn[l] == 1 ? (others | (candidates & ~(1u << l))) : (others | candidates);
        if (!(masks_[l] & meets)) ballLayers |= 1u << l;
    }
    ballLayers_ = ballLayers;
    for (size_t i = 0; i < bodies_.size(); ++i) {
        Rigidbody2D* rb = bodies_[i];
        const BodyInfo& info = bodyInfo_[i];
        bool ball = false;
        if (scratchCandidates_[i]) {
            int layer = info.layer;
            ball = static_cast<unsigned>(layer) < 32 && ((ballLayers >> layer) & 1u);
        }
        if (ball && rb->fastIndex_ < 0)
            EnterBallStep(rb);
        else if (!ball && rb->fastIndex_ >= 0)
            LeaveBallStep(rb);
        if (ball) {
            BallState& s = balls_[rb->fastIndex_];
            s.layer = info.layer;
            s.radius = info.radius;
            s.bounce = info.bounce;
            s.threshold = info.threshold;
        }
    }
}

void PhysicsWorld::EnterBallStep(Rigidbody2D* rb) {
    b2Body* b = rb->body_;
    b->SetEnabled(false);  // out of the broad phase; its Box2D contacts end here
    BallState s{};
    s.rb = rb;
    s.collider = rb->colliders_.front();
    s.writtenPos = b->GetPosition();
    s.writtenVel = b->GetLinearVelocity();
    s.x = s.writtenPos.x, s.y = s.writtenPos.y;
    s.vx = s.writtenVel.x, s.vy = s.writtenVel.y;
    rb->fastIndex_ = static_cast<int>(balls_.size());
    balls_.push_back(std::move(s));
}

void PhysicsWorld::LeaveBallStep(Rigidbody2D* rb) {
    int i = rb->fastIndex_;
    if (i < 0) return;
    EndBallContacts(balls_[i]);
    if (rb->body_) rb->body_->SetEnabled(true);  // Box2D finds its touching contacts again
    if (i + 1 != static_cast<int>(balls_.size())) {
        balls_[i] = std::move(balls_.back());
        balls_[i].rb->fastIndex_ = i;
    }
    balls_.pop_back();
    rb->fastIndex_ = -1;
}

void PhysicsWorld::EndBallContacts(BallState& ball) {
    for (const BallContact& c : ball.touching) {
        --c.other->ballContacts_;
        PushBallEvent(Phase::Exit, false, ball.collider, c.other);
    }
    for (Collider2D* t : ball.triggers) {
        --t->ballContacts_;
        PushBallEvent(Phase::Exit, true, ball.collider, t);
    }
    ball.touching.clear();
    ball.triggers.clear();
}

void PhysicsWorld::ForgetBallContacts(Collider2D* c) {
    // A ball losing its collider goes back to Box2D.
    if (Rigidbody2D* rb = c->attachedBody_; rb && rb->fastIndex_ >= 0 && balls_[rb->fastIndex_].collider == c)
        LeaveBallStep(rb);
    // Mostly nothing touches it (a block rebuilt as it pulses): no walk over every ball then.
    for (size_t b = 0; b < balls_.size() && c->ballContacts_ > 0; ++b) {
        BallState& ball = balls_[b];
        for (size_t i = 0; i < ball.touching.size(); ++i)
            if (ball.touching[i].other == c) {
                --c->ballContacts_;
                PushBallEvent(Phase::Exit, false, ball.collider, c);
                ball.touching.erase(ball.touching.begin() + static_cast<long>(i));
                break;
            }
        auto it = std::find(ball.triggers.begin(), ball.triggers.end(), c);
        if (it != ball.triggers.end()) {
            --c->ballContacts_;
            PushBallEvent(Phase::Exit, true, ball.collider, c);
            ball.triggers.erase(it);
        }
    }
}

bool PhysicsWorld::PushBallEvent(Phase phase, bool trigger, const Hold& ball, Collider2D* other,
                                 const ContactData& data) {
    if (!ball) return false;
    PendingEvent e{phase, trigger, ball, MakeHold(other), data};
    if (!e.b) return false;
    if (phase != Phase::Enter && !trigger) {
        const Rigidbody2D* rb = ball.collider->attachedBody_;
        if (rb && rb->fastIndex_ >= 0) {
            const BallState& b = balls_[rb->fastIndex_];
            e.data.relativeVelocity = {static_cast<float>(b.vx), static_cast<float>(b.vy)};
        }
    }
    pending_.push_back(std::move(e));
    return true;
}

void PhysicsWorld::PushBallEvent(Phase phase, bool trigger, Collider2D* ball, Collider2D* other) {
    PushBallEvent(phase, trigger, MakeHold(ball), other, {});
}

const Hold& PhysicsWorld::BallHold(BallState& ball) {
    if (!ballHold_) ballHold_ = MakeHold(ball.collider);
    return ballHold_;
}

void PhysicsWorld::BuildSweepShapes() {
    // Most shapes stay put from one step to the next: their world geometry is taken from the
    // last build while the fixture and its body's transform are the same.
    shapes_.swap(lastShapes_);
    shapes_.clear();
    auto clearGrid = [&] {
        cellItems_.clear();
        wideShapes_.clear();
        gridW_ = gridH_ = 0;
    };
    // The grid is a function of the shapes' bounds in order: with every shape kept in its
    // place, the last one stands.
    bool sameShapes = gridW_ > 0;
    for (Collider2D* c : colliders_) {
        c->lastSweepIndex_ = c->sweepIndex_;
        c->sweepIndex_ = -1;
    }
    if (!ballLayers_) {
        clearGrid();
        return;
    }
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (Collider2D* c : colliders_) {
        const b2Fixture* f = c->fixture_;
        const b2Body* body = f->GetBody();
        // Dynamic and moving kinematic bodies never meet a ball's layer (see SelectBalls).
        if (body->GetType() == b2_dynamicBody) continue;
        int layer = c->gameObject()->layer();
        if (!(LayerMask(layer) & ballLayers_)) continue;
        const b2Transform& xf = body->GetTransform();
        const int last = c->lastSweepIndex_;
        const bool kept = last >= 0 && static_cast<size_t>(last) < lastShapes_.size() &&
                          lastShapes_[last].collider == c && lastShapes_[last].fixture == f &&
                          std::memcmp(&lastShapes_[last].xf, &xf, sizeof xf) == 0;
        sameShapes = sameShapes && kept && last == static_cast<int>(shapes_.size());
        SweepShape s = kept ? lastShapes_[last] : SweepShape{};
        s.collider = c;
        s.fixture = f;
        s.xf = xf;
        s.layer = layer;
        s.stamp = 0;
        s.trigger = f->IsSensor();
        s.bounciness = f->GetRestitution();
        s.threshold = f->GetRestitutionThreshold();
        if (!kept) {
            const b2Shape* shape = f->GetShape();
            s.radius = shape->m_radius;
            if (shape->GetType() == b2Shape::e_circle) {
                b2Vec2 p = b2Mul(xf, static_cast<const b2CircleShape*>(shape)->m_p);
                s.circle = true;
                s.cx = p.x, s.cy = p.y;
                s.minX = s.maxX = s.cx;
                s.minY = s.maxY = s.cy;
            } else if (shape->GetType() == b2Shape::e_polygon) {
                const auto* poly = static_cast<const b2PolygonShape*>(shape);
                s.count = poly->m_count;
                s.minX = s.minY = 1e300;
                s.maxX = s.maxY = -1e300;
                double cs = xf.q.c, sn = xf.q.s;
                for (int i = 0; i < s.count; ++i) {
                    const b2Vec2& v = poly->m_vertices[i];
                    const b2Vec2& n = poly->m_normals[i];
                    s.px[i] = xf.p.x + (cs * v.x - sn * v.y);
                    s.py[i] = xf.p.y + (sn * v.x + cs * v.y);
                    double nx = cs * n.x - sn * n.y, ny = sn * n.x + cs * n.y,
                           len = std::sqrt(nx * nx + ny * ny);
                    s.nx[i] = nx / len, s.ny[i] = ny / len;
                    s.minX = std::min(s.minX, s.px[i]), s.maxX = std::max(s.maxX, s.px[i]);
                    s.minY = std::min(s.minY, s.py[i]), s.maxY = std::max(s.maxY, s.py[i]);
                }
            } else {
                continue;
            }
            s.minX -= s.radius, s.minY -= s.radius, s.maxX += s.radius, s.maxY += s.radius;
        }
        minX = std::min(minX, s.minX), minY = std::min(minY, s.minY);
        maxX = std::max(maxX, s.maxX), maxY = std::max(maxY, s.maxY);
        c->sweepIndex_ = static_cast<int>(shapes_.size());
        shapes_.push_back(s);
    }

    if (sameShapes && shapes_.size() == lastShapes_.size()) return;
    clearGrid();
    // A uniform grid over the shapes.
    int n = static_cast<int>(shapes_.size());
    if (!n) return;
    constexpr int kMaxCells = 256, kWide = 64;
    double w = std::max(maxX - minX, 1e-6), h = std::max(maxY - minY, 1e-6);
    cell_ = std::max({std::sqrt(w * h / n), w / kMaxCells, h / kMaxCells});
    gridX0_ = minX, gridY0_ = minY;
    gridW_ = std::clamp(static_cast<int>(w / cell_) + 1, 1, kMaxCells);
    gridH_ = std::clamp(static_cast<int>(h / cell_) + 1, 1, kMaxCells);
    cellStart_.assign(static_cast<size_t>(gridW_ * gridH_ + 1), 0);
    auto range = [&](const SweepShape& s, int& x0, int& y0, int& x1, int& y1) {
        x0 = std::clamp(static_cast<int>((s.minX - gridX0_) / cell_), 0, gridW_ - 1);
        x1 = std::clamp(static_cast<int>((s.maxX - gridX0_) / cell_), 0, gridW_ - 1);
        y0 = std::clamp(static_cast<int>((s.minY - gridY0_) / cell_), 0, gridH_ - 1);
        y1 = std::clamp(static_cast<int>((s.maxY - gridY0_) / cell_), 0, gridH_ - 1);
        return (x1 - x0 + 1) * (y1 - y0 + 1) <= kWide;
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < n; ++i) {
            int x0, y0, x1, y1;
            if (!range(shapes_[i], x0, y0, x1, y1)) {
                if (pass == 0) wideShapes_.push_back(i);
                continue;
            }
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    int cell = y * gridW_ + x;
                    if (pass == 0)
                        ++cellStart_[cell + 1];
                    else
                        cellItems_[cellStart_[cell]++] = i;
                }
        }
        if (pass == 0) {
            for (size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
            cellItems_.resize(static_cast<size_t>(cellStart_.back()));
        } else {
            // Filling advanced every start to the next cell's; shift them back.
            for (size_t c = cellStart_.size() - 1; c > 0; --c) cellStart_[c] = cellStart_[c - 1];
            cellStart_[0] = 0;
        }
    }
}

void PhysicsWorld::GatherShapes(int layer, double x0, double y0, double x1, double y1,
                                std::vector<int>& out) {
    out.clear();
    if (++stamp_ == 0) {
        for (SweepShape& s : shapes_) s.stamp = 0;
        stamp_ = 1;
    }
    auto consider = [&](int i) {
        SweepShape& s = shapes_[i];
        if (s.stamp == stamp_) return;
        s.stamp = stamp_;
        if (s.maxX < x0 || s.minX > x1 || s.maxY < y0 || s.minY > y1) return;
        if (LayersCollide(layer, s.layer)) out.push_back(i);
    };
    if (gridW_ > 0 && x1 >= gridX0_ && y1 >= gridY0_ && x0 <= gridX0_ + gridW_ * cell_ &&
        y0 <= gridY0_ + gridH_ * cell_) {
        int cx0 = std::clamp(static_cast<int>((x0 - gridX0_) / cell_), 0, gridW_ - 1);
        int cx1 = std::clamp(static_cast<int>((x1 - gridX0_) / cell_), 0, gridW_ - 1);
        int cy0 = std::clamp(static_cast<int>((y0 - gridY0_) / cell_), 0, gridH_ - 1);
        int cy1 = std::clamp(static_cast<int>((y1 - gridY0_) / cell_), 0, gridH_ - 1);
        for (int y = cy0; y <= cy1; ++y)
            for (int x = cx0; x <= cx1; ++x) {
                int cell = y * gridW_ + x;
                for (int k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) consider(cellItems_[k]);
            }
    }
    for (int i : wideShapes_) consider(i);
}

void PhysicsWorld::LeaveTouching(BallState& ball, double x, double y, double radius) {
    const int layer = ball.layer;
    for (size_t i = 0; i < ball.touching.size();) {
        Collider2D* other = ball.touching[i].other;
        int si = other->sweepIndex_;
        bool still = false;
        if (si >= 0 && LayersCollide(layer, shapes_[si].layer)) {
            double nx, ny;
            still = CoreDistance(shapes_[si], x, y, nx, ny) - shapes_[si].radius - radius <= kTouch;
        }
        if (still) {
            ++i;
            continue;
        }
        const BallContact& c = ball.touching[i];
        if (c.enteredStep == step_ && c.enterEvent < pending_.size()) {
            // Bounced off within this step: one event carries the enter and the exit.
            PendingEvent& e = pending_[c.enterEvent];
            e.data.thenExit = true;
            e.data.exitRelativeVelocity = {static_cast<float>(ball.vx), static_cast<float>(ball.vy)};
        } else {
            PushBallEvent(Phase::Exit, false, BallHold(ball), other, {});
        }
        --other->ballContacts_;
        ball.touching.erase(ball.touching.begin() + static_cast<long>(i));
    }
}

void PhysicsWorld::StepBall(BallState& ball, float dt) {
    Rigidbody2D* rb = ball.rb;
    b2Body* body = rb->body_;
    // The game set the position or the velocity since the last step.
    b2Vec2 p = body->GetPosition(), v = body->GetLinearVelocity();
    if (p.x != ball.writtenPos.x || p.y != ball.writtenPos.y) {
        ball.x = p.x, ball.y = p.y;
        ball.carry = 0;  // placed anew: what it had left to travel went with the old place
    }
    if (v.x != ball.writtenVel.x || v.y != ball.writtenVel.y) ball.vx = v.x, ball.vy = v.y;

    // Integration as Box2D does it: forces, then the translation cap.
    double h = dt;
    const double carried = ball.carry;
    ball.carry = 0;
    if (rb->pendingForce_.x != 0 || rb->pendingForce_.y != 0) {
        double invMass = body->GetMass() > 0 ? 1.0 / body->GetMass() : 0;
        ball.vx += h * invMass * rb->pendingForce_.x;
        ball.vy += h * invMass * rb->pendingForce_.y;
    }
    double travel2 = (ball.vx * ball.vx + ball.vy * ball.vy) * h * h;
    if (travel2 > double(b2_maxTranslationSquared)) {
        double k = b2_maxTranslation / std::sqrt(travel2);
        ball.vx *= k, ball.vy *= k;
    }
    h += carried;
    float w = body->GetAngularVelocity() * (1.f / (1.f + dt * body->GetAngularDamping()));
    float angle = body->GetAngle() + dt * w;

    const double r = ball.radius;
    const float ballBounce = ball.bounce, ballThreshold = ball.threshold;
    const int layer = ball.layer;
    scratchTouched_.clear();
    ballHold_ = {};
    double x = ball.x, y = ball.y, rest = 1;  // rest: the part of the step still to move
    // Everything the ball can reach from (gx, gy) within the rest of the step, bounces included;
    // gathered again should a bounce speed it up beyond that.
    double gx = 0, gy = 0, gReach = -1;
    for (int bounce = 0;; ++bounce) {
        double reachNow = std::sqrt(ball.vx * ball.vx + ball.vy * ball.vy) * h * rest + r;
        if (x - reachNow < gx - gReach || x + reachNow > gx + gReach || y - reachNow < gy - gReach ||
            y + reachNow > gy + gReach) {
            gx = x, gy = y, gReach = reachNow;
            GatherShapes(layer, x - reachNow, y - reachNow, x + reachNow, y + reachNow, scratchNear_);
        }
        double dx = ball.vx * h * rest, dy = ball.vy * h * rest;
        double x1 = x + dx, y1 = y + dy;
        double bx0 = std::min(x, x1) - r, by0 = std::min(y, y1) - r, bx1 = std::max(x, x1) + r,
               by1 = std::max(y, y1) + r;
        scratchShapes_.clear();
        bool triggers = false;
        for (int i : scratchNear_) {
            const SweepShape& s = shapes_[i];
            if (s.maxX >= bx0 && s.minX <= bx1 && s.maxY >= by0 && s.minY <= by1) {
                scratchShapes_.push_back(i);
                triggers = triggers || s.trigger;
            }
        }
        double best = 2, bnx = 0, bny = 0;
        int hit = -1;
        for (int i : scratchShapes_) {
            const SweepShape& s = shapes_[i];
            if (s.trigger) continue;
            double nx, ny, t;
            // Only a centre within the shape's bounds grown by the radius can touch it.
            bool near = x >= s.minX - r && x <= s.maxX + r && y >= s.minY - r && y <= s.maxY + r;
            if (near && CoreDistance(s, x, y, nx, ny) - s.radius - r <= kTouch * 1e-3) {
                // Touching already: a hit now when moving in, nothing while leaving (the
                // distance to a convex shape cannot shrink again along a straight path).
                if (dx * nx + dy * ny >= 0) continue;
                t = 0;
            } else if (!SweepToi(s, r, x, y, dx, dy, t, nx, ny)) {
                continue;
            }
            if (t < best) best = t, bnx = nx, bny = ny, hit = i;
        }
        double reach = std::min(best, 1.0);
        // Triggers swept over on the way to the hit (or to the end of the step).
        for (int i : scratchShapes_) {
            const SweepShape& s = shapes_[i];
            if (!triggers) break;
            if (!s.trigger) continue;
            if (std::find(scratchTouched_.begin(), scratchTouched_.end(), s.collider) !=
                scratchTouched_.end())
                continue;
            double nx, ny, t;
            bool near = x >= s.minX - r && x <= s.maxX + r && y >= s.minY - r && y <= s.maxY + r;
            bool touched = (near && CoreDistance(s, x, y, nx, ny) - s.radius - r <= 0) ||
                           (SweepToi(s, r, x, y, dx, dy, t, nx, ny) && t <= reach);
            if (!touched) continue;
            scratchTouched_.push_back(s.collider);
            if (std::find(ball.triggers.begin(), ball.triggers.end(), s.collider) == ball.triggers.end())
                PushBallEvent(Phase::Enter, true, BallHold(ball), s.collider, {});
        }
        if (hit < 0) {
            x = x1, y = y1;
            break;
        }
        if (bounce == kMaxBouncesPerStep) {
            ball.carry = std::min(h * rest, double(dt));
            break;
        }
        x += dx * best, y += dy * best;
        rest *= 1 - best;
        LeaveTouching(ball, x, y, r);

        const SweepShape& s = shapes_[hit];
        double vn = ball.vx * bnx + ball.vy * bny;
        bool known = false;
        for (const BallContact& c : ball.touching) known = known || c.other == s.collider;
        if (!known) {
            ContactData data;
            data.relativeVelocity = {static_cast<float>(ball.vx), static_cast<float>(ball.vy)};
            data.normal = {static_cast<float>(-bnx), static_cast<float>(-bny)};
            data.pointCount = 1;
            data.points[0] = {static_cast<float>(x - bnx * r), static_cast<float>(y - bny * r)};
            size_t at = pending_.size();
            if (!PushBallEvent(Phase::Enter, false, BallHold(ball), s.collider, data)) at = SIZE_MAX;
            ball.touching.push_back({s.collider, step_, at});
            ++s.collider->ballContacts_;
        }
        // Friction is zero for balls; restitution mixes as Box2D mixes it.
        float e = std::max(ballBounce, s.bounciness);
        float threshold = std::min(ballThreshold, s.threshold);
        double k = -vn > threshold ? 1 + e : 1;
        ball.vx -= k * vn * bnx, ball.vy -= k * vn * bny;
    }
    LeaveTouching(ball, x, y, r);
    for (const BallContact& c : ball.touching)
        if (c.enteredStep != step_) PushBallEvent(Phase::Stay, false, BallHold(ball), c.other, {});

    // Triggers: a pass-through enters and exits in the same step.
    for (size_t i = 0; i < ball.triggers.size();) {
        Collider2D* t = ball.triggers[i];
        if (std::find(scratchTouched_.begin(), scratchTouched_.end(), t) == scratchTouched_.end()) {
            PushBallEvent(Phase::Exit, true, BallHold(ball), t, {});
            --t->ballContacts_;
            ball.triggers.erase(ball.triggers.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    for (Collider2D* t : scratchTouched_) {
        const SweepShape& s = shapes_[t->sweepIndex_];
        double nx, ny;
        bool inside = CoreDistance(s, x, y, nx, ny) - s.radius - r <= 0;
        auto it = std::find(ball.triggers.begin(), ball.triggers.end(), t);
        bool known = it != ball.triggers.end();
        if (inside && known) {
            PushBallEvent(Phase::Stay, true, BallHold(ball), t, {});
        } else if (inside) {
            ball.triggers.push_back(t);
            ++t->ballContacts_;
        } else {
            PushBallEvent(Phase::Exit, true, BallHold(ball), t, {});
            if (known) {
                --t->ballContacts_;
                ball.triggers.erase(it);
            }
        }
    }

    ball.x = x, ball.y = y;
    ball.writtenPos = {static_cast<float>(x), static_cast<float>(y)};
    ball.writtenVel = {static_cast<float>(ball.vx), static_cast<float>(ball.vy)};
    body->SetTransform(ball.writtenPos, angle);
    body->SetLinearVelocity(ball.writtenVel);
    body->SetAngularVelocity(w);
    ballHold_ = {};
}

void PhysicsWorld::AppendBallFixtures(const b2AABB& box, int layerMask, std::vector<b2Fixture*>& out) const {
    for (const BallState& b : balls_) {
        b2Fixture* f = b.collider->fixture_;
        b2Vec2 p = f->GetBody()->GetPosition();
        float r = f->GetShape()->m_radius;
        if (p.x + r < box.lowerBound.x || p.x - r > box.upperBound.x || p.y + r < box.lowerBound.y ||
            p.y - r > box.upperBound.y)
            continue;
        if (Accepts(f, layerMask)) out.push_back(f);
    }
}

}  // namespace engine::physics_internal
