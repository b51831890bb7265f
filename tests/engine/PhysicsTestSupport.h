/*
 * Gives the physics tests a common fixture, ready-made bodies and a log of contact calls.
 * PhysicsTest starts with default settings and zero gravity, its static helpers create objects,
 * and Step runs the simulation at 0.02 s a step. A Recorder added to an object notes its collision
 * and trigger calls in the order they arrive, for the test to read after stepping. The helpers
 * return plain pointers that the caller does not own and must not use after TearDown resets the
 * world.
 */
#pragma once
// Shared helpers of the physics tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace physics_test {

using namespace engine;

// Records every contact call it gets.
struct Recorder : Behaviour {
    ENGINE_TYPE(Recorder, Behaviour)
  public:
    struct Entry {
        std::string what;   // "enter", "stay", "exit", "trigger-enter", ...
        Collider2D* other;  // only for comparing: it may be gone after the call
        Collision2D record;
        // Filled in by the exit call only; the other entries leave it false.
        bool otherDestroyed = false;
    };
    std::vector<Entry> entries;
    std::function<void(const Collision2D&)> onEnter;

    void OnCollisionEnter2D(const Collision2D& c) override {
        entries.push_back({"enter", c.collider, c});
        // Runs after the entry is stored, so the record is there whatever the hook does to the
        // objects.
        if (onEnter) onEnter(c);
    }
    void OnCollisionStay2D(const Collision2D& c) override { entries.push_back({"stay", c.collider, c}); }
    void OnCollisionExit2D(const Collision2D& c) override {
        // Whether the other collider is destroyed is read during the call, because the pointer may
        // not be followed later.
        entries.push_back({"exit", c.collider, c, c.collider->isDestroyed()});
    }
    void OnTriggerEnter2D(Collider2D* o) override { entries.push_back({"trigger-enter", o, {}}); }
    void OnTriggerStay2D(Collider2D* o) override { entries.push_back({"trigger-stay", o, {}}); }
    void OnTriggerExit2D(Collider2D* o) override { entries.push_back({"trigger-exit", o, {}}); }

    int Count(const std::string& what) const {
        int n = 0;
        // The match is exact: "enter" does not count "trigger-enter".
        for (auto& e : entries) n += e.what == what ? 1 : 0;
        return n;
    }
};

class PhysicsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Physics2D::ResetSettings();
        Physics2D::setGravity({0, 0});
    }
    // The order matters: the world is emptied first, then one step handles what that left behind,
    // and only then do the settings go back to defaults.
    void TearDown() override {
        World::Reset();
        Physics2D::Simulate(0.02f);  // lets events about destroyed objects drain
        Physics2D::ResetSettings();
    }
    static void Step(int n = 1) {
        for (int i = 0; i < n; ++i) Physics2D::Simulate(0.02f);
    }
    // The box gets a collider but no Rigidbody2D.
    static GameObject* Box(const char* name, Vec2 pos, Vec2 size, int layer = 0, bool trigger = false) {
        auto go = GameObject::Create(name);
        go->setLayer(layer);
        go->transform().setPosition(pos);
        auto* b = go->AddComponent<BoxCollider2D>();
        b->setSize(size);
        b->setIsTrigger(trigger);
        return go.get();
    }
    // A ball as play makes it: mass 0.01, no gravity, no drag, the bouncing material.
    static GameObject* Ball(Vec2 pos, Vec2 velocity, int layer = 0, float radius = 0.1f) {
        auto go = GameObject::Create("Ball");
        go->setLayer(layer);
        go->transform().setPosition(pos);
        auto* rb = go->AddComponent<Rigidbody2D>();
        rb->setMass(0.01f);
        rb->setGravityScale(0);
        rb->setDrag(0);
        rb->setAngularDrag(0);
        auto* c = go->AddComponent<CircleCollider2D>();
        c->setRadius(radius);
        c->setSharedMaterial(std::make_shared<PhysicsMaterial2D>(0.f, 1.f, 0.f));
        rb->setVelocity(velocity);
        return go.get();
    }
    // A ball dropped under gravity that stays where it lands (no bounce).
    static GameObject* DroppedBall(Vec2 pos, int layer) {
        GameObject* go = Ball(pos, {0, 0}, layer);
        // SetUp turns gravity off, so the test must set a gravity itself or the ball will hang
        // where it was placed.
        go->GetComponent<Rigidbody2D>()->setGravityScale(1);
        // The second argument is the bounce: 0 here against 1 in Ball.
        go->GetComponent<Collider2D>()->setSharedMaterial(std::make_shared<PhysicsMaterial2D>(0.f, 0.f));
        return go;
    }
};

}  // namespace physics_test
