/*
 * Checks how VLogic passes update, late update, fixed update and destroy calls down its drive
 * list, and how VModule registers, finds, replaces and removes logic objects by type. Probe
 * objects write a tag for each call into a shared journal, so a test compares the whole sequence
 * of calls. Drive list tests hang children under one root, while module tests use TestModule. In
 * VModule, registering an object does not put it on the drive list, so tests that need both make
 * both calls.
 */
#include <gtest/gtest.h>

#include "engine/runtime/Log.h"
#include "framework/core/VModule.h"

using namespace framework;
using engine::LogCapture;
using engine::LogLevel;

namespace {

// Records every pass it receives into a shared journal; hooks let a test act mid-pass.
struct Probe : VLogic {
    ENGINE_TYPE(Probe, VLogic)
public:
    explicit Probe(std::vector<std::string>* journal, std::string name) : journal(journal), name(std::move(name)) {}
    // Not owned: the journal must outlive each probe that writes to it.
    std::vector<std::string>* journal;
    std::string name;
    std::function<void()> onUpdate;
    void DoUpdate() override {
        // The tag is written and the hook run before the base call that drives the children, so a
        // parent appears ahead of its children in the journal.
        journal->push_back("U:" + name);
        if (onUpdate) onUpdate();
        VLogic::DoUpdate();
    }
    void DoLateUpdate() override {
        journal->push_back("L:" + name);
        VLogic::DoLateUpdate();
    }
    void DoFixedUpdate() override {
        journal->push_back("F:" + name);
        VLogic::DoFixedUpdate();
    }
    void DoDestroy() override {
        // Tested before the base call sets the mark, so a repeated destroy adds no second tag but
        // still reaches VLogic::DoDestroy, where the error is logged.
        if (!isDestroyed()) journal->push_back("D:" + name);
        VLogic::DoDestroy();
    }
};

// ProbeB and ProbeC are siblings under Probe, and ProbeBB sits below ProbeB. The lookup and
// replacement tests depend on this tree.
struct ProbeB : Probe {
    ENGINE_TYPE(ProbeB, Probe)
public:
    using Probe::Probe;
};
struct ProbeC : Probe {
    ENGINE_TYPE(ProbeC, Probe)
public:
    using Probe::Probe;
};
struct ProbeBB : ProbeB {
    ENGINE_TYPE(ProbeBB, ProbeB)
public:
    using ProbeB::ProbeB;
};

// Lifts the registration members to public so that tests can call them directly.
struct TestModule : VModule {
    ENGINE_TYPE(TestModule, VModule)
public:
    using VModule::AddLogic;
    using VModule::GetLogic;
    using VModule::logicTypeList;
    using VModule::RemoveOneLogic;
};

class DriveListTest : public ::testing::Test {
protected:
    // Declared before root, so it is destroyed after it; root keeps a raw pointer to this vector.
    std::vector<std::string> j;
    std::shared_ptr<Probe> root = std::make_shared<Probe>(&j, "root");
    // Children join the drive list in the order they are made, and the passes visit them in that
    // order.
    std::shared_ptr<Probe> Child(const std::string& n) {
        auto c = std::make_shared<Probe>(&j, n);
        root->AddToDirveList(c);
        return c;
    }
};

}  // namespace

TEST_F(DriveListTest, AddedDuringUpdateRunsInLatePassSameFrameThenNextUpdate) {
    auto a = Child("a");
    std::shared_ptr<Probe> late;
    a->onUpdate = [&] {
        // The hook runs again in the second update, so this guard keeps the child from being
        // created twice.
        if (!late) {
            late = std::make_shared<Probe>(&j, "n");
            root->AddToDirveList(late);
        }
    };
    root->DoUpdate();
    root->DoLateUpdate();
    root->DoUpdate();
    // "n" joins during the first update and is missing from it, runs in the late pass that
    // follows, and takes its place after "a" in the second update.
    EXPECT_EQ(j, (std::vector<std::string>{"U:root", "U:a", "L:root", "L:a", "L:n", "U:root", "U:a", "U:n"}));
}

TEST_F(DriveListTest, SelfRemovalSkipsRestOfPassButLaterSiblingsRun) {
    auto a = Child("a");
    auto b = Child("b");
    auto c = Child("c");
    b->onUpdate = [&] {
        // With both flags false, the listed objects are taken off and stay alive, which is what
        // allows b to be added again.
        root->RemoveFromDirveList({b}, false, false);
        root->AddToDirveList(b);  // re-added in the same pass: still skipped
        root->RemoveFromDirveList({a}, false, false);
    };
    root->DoUpdate();
    EXPECT_EQ(j, (std::vector<std::string>{"U:root", "U:a", "U:b", "U:c"}));
    j.clear();
    root->DoUpdate();
    // The list went from a, b, c to a, c, then a, c, b after the re-adding, and finally c, b. The
    // second pass therefore runs c before b.
    EXPECT_EQ(j, (std::vector<std::string>{"U:root", "U:c", "U:b"}));
}

TEST_F(DriveListTest, RemovedSiblingLaterInListIsNotVisited) {
    auto a = Child("a");
    auto b = Child("b");
    // The removal happens before b's turn, so the running pass has to respect changes made ahead
    // of its position.
    a->onUpdate = [&] { root->RemoveFromDirveList({b}, false, false); };
    root->DoUpdate();
    EXPECT_EQ(j, (std::vector<std::string>{"U:root", "U:a"}));
}

TEST_F(DriveListTest, DestroyedChildNeverVisitedButStaysOnDriveList) {
    auto a = Child("a");
    auto b = Child("b");
    // Destroying a child directly does not take it off its parent's list. The passes skip it by
    // its mark, so the size below is still 2.
    a->DoDestroy();
    j.clear();
    root->DoUpdate();
    root->DoLateUpdate();
    root->DoFixedUpdate();
    EXPECT_EQ(j, (std::vector<std::string>{"U:root", "U:b", "L:root", "L:b", "F:root", "F:b"}));
    EXPECT_EQ(root->dirveList().size(), 2u);
}

TEST_F(DriveListTest, DestroyDestroysChildrenInOrderFirstAndSecondDestroyLogsOnce) {
    auto a = Child("a");
    auto b = Child("b");
    auto c = Child("c");
    b->DoDestroy();
    j.clear();
    LogCapture log;
    root->DoDestroy();
    EXPECT_EQ(j, (std::vector<std::string>{"D:root", "D:a", "D:c"}));
    // b was destroyed beforehand and is still on the list. No error may be logged for it, so root
    // has to pass over children that are already destroyed.
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_TRUE(root->isDestroyed());
    EXPECT_TRUE(root->dirveList().empty());
    root->DoDestroy();
    // The capture covers both calls, so a total of 1 belongs to the second destroy alone.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "对象已经被释放过了！"));
}

TEST_F(DriveListTest, AddRefusesDuplicatesDestroyedAndNull) {
    auto a = Child("a");
    EXPECT_FALSE(root->AddToDirveList(a));
    EXPECT_FALSE(root->AddToDirveList(nullptr));
    auto d = std::make_shared<Probe>(&j, "d");
    d->DoDestroy();
    EXPECT_FALSE(root->AddToDirveList(d));
    EXPECT_EQ(root->dirveList().size(), 1u);
}

TEST_F(DriveListTest, RemoveWithExceptWarnsForStrangersAndRemovesOthers) {
    auto a = Child("a");
    auto b = Child("b");
    auto stranger = std::make_shared<Probe>(&j, "s");
    LogCapture log;
    // The first flag turns the list into the objects to keep, and the second destroys those
    // removed: a stays and b goes. The stranger brings a warning, but the call still answers true.
    EXPECT_TRUE(root->RemoveFromDirveList({a, stranger}, true, true));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "不在驱动列表的对象无法移除！"));
    EXPECT_TRUE(b->isDestroyed());
    EXPECT_FALSE(a->isDestroyed());
    ASSERT_EQ(root->dirveList().size(), 1u);
    EXPECT_EQ(root->dirveList()[0], a);
}

TEST_F(DriveListTest, RemoveNonChildWithoutExceptDestroysSilently) {
    auto stranger = std::make_shared<Probe>(&j, "s");
    LogCapture log;
    // Without the keep flag, an object that is not a child is still destroyed, with no warning. An
    // empty list has nothing to act on and answers false.
    EXPECT_TRUE(root->RemoveFromDirveList({stranger}, false, true));
    EXPECT_TRUE(stranger->isDestroyed());
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EXPECT_FALSE(root->RemoveFromDirveList({}, false, true));
}

TEST(VModuleTest, LookupPrefersExactThenFirstRegisteredSubclass) {
    std::vector<std::string> j;
    auto m = std::make_shared<TestModule>();
    auto c = std::make_shared<ProbeC>(&j, "c");
    auto b = std::make_shared<ProbeB>(&j, "b");
    auto b2 = std::make_shared<ProbeB>(&j, "b2");
    EXPECT_TRUE(m->AddLogic(c, false));
    EXPECT_TRUE(m->AddLogic(b, false));
    EXPECT_TRUE(m->AddLogic(b2, false));
    EXPECT_FALSE(m->AddLogic(b, false));
    // No plain Probe is registered yet, so the first registered object of a derived type answers.
    // Once p is added, the exact type wins although it came last.
    EXPECT_EQ(m->GetLogic(Probe::StaticType()), c);
    EXPECT_EQ(m->GetLogic<ProbeB>(), b);
    auto p = std::make_shared<Probe>(&j, "p");
    m->AddLogic(p, false);
    EXPECT_EQ(m->GetLogic<Probe>(), p);
    // Lookup goes from a base type to derived objects and not the other way: a ProbeB does not
    // answer for ProbeBB.
    EXPECT_EQ(m->GetLogic<ProbeBB>(), nullptr);
    EXPECT_EQ(m->allLogicList().size(), 4u);
}

TEST(VModuleTest, ReplaceParentDestroysBaseObjectsAndAppendsNewType) {
    std::vector<std::string> j;
    auto m = std::make_shared<TestModule>();
    auto b1 = std::make_shared<ProbeB>(&j, "b1");
    auto b2 = std::make_shared<ProbeB>(&j, "b2");
    auto c = std::make_shared<ProbeC>(&j, "c");
    m->AddLogic(b1, false);
    m->AddLogic(c, false);
    m->AddLogic(b2, false);
    m->AddToDirveList(b1);
    LogCapture log;
    auto bb = std::make_shared<ProbeBB>(&j, "bb");
    // The flag replaces objects whose type is a base of the new one. Both ProbeB objects are
    // destroyed, while c, of a sibling type, is left alone.
    EXPECT_TRUE(m->AddLogic(bb, true));
    EXPECT_TRUE(b1->isDestroyed());
    EXPECT_TRUE(b2->isDestroyed());
    EXPECT_FALSE(c->isDestroyed());
    EXPECT_TRUE(log.Contains("ProbeB 被 ProbeBB 替换!"));
    // ProbeB was registered first, but its replacement does not inherit that position: ProbeBB is
    // appended after ProbeC.
    EXPECT_EQ(m->logicTypeList(), (std::vector<VModule::Type>{ProbeC::StaticType(), ProbeBB::StaticType()}));
    EXPECT_EQ(m->GetLogic<ProbeB>(), bb);
    // b1 left the drive list together with its registration, and bb was only registered, so
    // nothing is driven.
    EXPECT_TRUE(m->dirveList().empty());
}

TEST(VModuleTest, RemoveTypeTakesObjectsOffDriveListEvenWithoutDestroy) {
    std::vector<std::string> j;
    auto m = std::make_shared<TestModule>();
    auto b = std::make_shared<ProbeB>(&j, "b");
    auto c = std::make_shared<ProbeC>(&j, "c");
    m->AddLogic(b, false);
    m->AddLogic(c, false);
    m->AddToDirveList(b);
    m->AddToDirveList(c);
    // Without the destroy flag the object leaves both the registry and the drive list but stays
    // alive.
    m->RemoveOneLogic(ProbeB::StaticType(), false);
    m->RemoveOneLogic(Probe::StaticType(), true);  // exact identity only: nothing happens
    m->DoUpdate();
    EXPECT_EQ(j, (std::vector<std::string>{"U:c"}));
    EXPECT_FALSE(b->isDestroyed());
    EXPECT_EQ(m->GetLogic<ProbeB>(), nullptr);
    m->RemoveOneLogic(c, true);
    EXPECT_TRUE(c->isDestroyed());
    EXPECT_TRUE(m->allLogicList().empty());
    // Removing the last object of a type also removes the type's own entry.
    EXPECT_TRUE(m->logicTypeList().empty());
}

TEST(VModuleTest, DestroyDestroysRegisteredInRegistrationOrder) {
    std::vector<std::string> j;
    auto m = std::make_shared<TestModule>();
    auto x = std::make_shared<ProbeC>(&j, "x");
    auto y = std::make_shared<ProbeB>(&j, "y");
    auto driven = std::make_shared<Probe>(&j, "driven");
    m->AddLogic(x, false);
    m->AddLogic(y, false);
    m->AddToDirveList(driven);
    m->DoDestroy();
    // Registered objects are destroyed first, in registration order, and then the object that is
    // only on the drive list.
    EXPECT_EQ(j, (std::vector<std::string>{"D:x", "D:y", "D:driven"}));
    EXPECT_TRUE(m->isDestroyed());
}
