/*
 * Builds small node trees and checks what Node does with them: draw order, sibling order, lookups,
 * path enumeration, refused adds, removal and user objects. Results are read from the names in the
 * child list, from the journal that JournalNode writes its draw and life-cycle calls into, and
 * from reference counts, where 1 means that only the autorelease pool still holds the node. The
 * child list is sorted late, so a test that reads the order first calls sortAllChildren or visit.
 * Enter and exit calls on children depend on a running parent, hence the explicit onEnter before
 * the removal tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/math/Mat4.h"
#include "lark/scene/Node.h"
#include "lark/scene/Scene.h"
#include "tests/scene/NodeTestSupport.h"

namespace lark {
namespace {

using test::Journal;
using test::JournalNode;
using ::testing::ElementsAre;

class NodeTreeTest : public test::NodeFixture {
protected:
    // Reads the list as it stands and does not sort it, so an order by z shows up here only after
    // sortAllChildren.
    std::vector<std::string> namesOf(Node* parent) {
        std::vector<std::string> names;
        for (Node* child : parent->getChildren()) {
            names.push_back(child->getName());
        }
        return names;
    }

    Node* named(const std::string& name) {
        Node* node = Node::create();
        node->setName(name);
        return node;
    }

    // The callback answers false so that the search goes on and each match is collected, in the
    // order in which the tree is walked.
    std::vector<std::string> enumerate(Node* root, const std::string& path) {
        std::vector<std::string> found;
        root->enumerateChildren(path, [&found](Node* node) {
            found.push_back(node->getName());
            return false;
        });
        return found;
    }
};

TEST_F(NodeTreeTest, VisitDrawsNegativeZFirstThenTheParentThenTheRestInArrivalOrder) {
    JournalNode* parent = JournalNode::create("p", &journal);
    struct Entry {
        const char* name;
        int32_t z;
    };
    // b and e share -1 and a, d and g share 0, so ties have to fall back on arrival. INT32_MIN is
    // the lowest possible z and must still land in front of -1, which a key that overflows or
    // drops the sign would get wrong.
    for (const Entry& e : {Entry{"a", 0}, Entry{"b", -1}, Entry{"c", 5}, Entry{"d", 0}, Entry{"e", -1},
                           Entry{"f", INT32_MIN}, Entry{"g", 0}}) {
        parent->addChild(JournalNode::create(e.name, &journal), e.z);
    }
    // No sortAllChildren beforehand: visit has to put the children in order itself. The parent
    // draws between the last negative z (e) and the first zero (a).
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_THAT(journal,
                ElementsAre("f.draw", "b.draw", "e.draw", "p.draw", "a.draw", "d.draw", "g.draw", "c.draw"));
}

TEST_F(NodeTreeTest, ReorderToTheSameZMovesBehindEqualSiblings) {
    Node* parent = Node::create();
    Node* a = named("a");
    parent->addChild(a);
    parent->addChild(named("b"));
    parent->addChild(named("c"));
    parent->sortAllChildren();
    EXPECT_THAT(namesOf(parent), ElementsAre("a", "b", "c"));

    // The z stays 0, but reorderChild counts as a new arrival, so a goes behind its equals b and
    // c.
    parent->reorderChild(a, 0);
    parent->sortAllChildren();
    EXPECT_THAT(namesOf(parent), ElementsAre("b", "c", "a"));

    // The current value changes nothing, not even the arrival order.
    parent->getChildByName("b")->setLocalZOrder(0);
    parent->sortAllChildren();
    EXPECT_THAT(namesOf(parent), ElementsAre("b", "c", "a"));

    // A z that does change moves c to the front, while b and a keep their order relative to each
    // other.
    parent->getChildByName("c")->setLocalZOrder(-7);
    EXPECT_EQ(parent->getChildByName("c")->getZOrder(), -7);
    parent->sortAllChildren();
    EXPECT_THAT(namesOf(parent), ElementsAre("c", "b", "a"));
}

TEST_F(NodeTreeTest, LookupsScanTheCurrentListAndMatchDefaults) {
    Node* parent = Node::create();
    Node* tagged = Node::create();
    parent->addChild(tagged, 3, 42);
    Node* plain = Node::create();
    parent->addChild(plain, 1);  // before the sort: after the tagged child
    Node* withName = Node::create();
    parent->addChild(withName, 0, std::string("x"));

    // The list is still in arrival order here: tagged (z 3), plain (z 1), withName (z 0). The
    // first match wins, so tag -1 finds plain although withName has the default tag too, and the
    // empty name finds tagged.
    EXPECT_EQ(parent->getChildByTag(42), tagged);
    EXPECT_EQ(parent->getChildByTag(-1), plain);
    EXPECT_EQ(parent->getChildByName(""), tagged);
    EXPECT_EQ(parent->getChildByName("x"), withName);
    EXPECT_EQ(withName->getTag(), -1);  // the name overload keeps the tag
    EXPECT_EQ(parent->getChildByTag(7), nullptr);
    EXPECT_EQ(parent->getChildByName("nobody"), nullptr);

    // Sorting turns the list into withName, plain, tagged. The first child with an empty name is
    // now plain, so the same lookup gives another answer than before the sort.
    parent->sortAllChildren();
    EXPECT_EQ(parent->getChildByName(""), plain);

    // The tag overload keeps the name.
    Node* keepsName = named("kept");
    parent->addChild(keepsName, 0, 9);
    EXPECT_EQ(keepsName->getName(), "kept");
    EXPECT_EQ(keepsName->getTag(), 9);
}

TEST_F(NodeTreeTest, EnumerateChildrenFollowsPathsOfPatterns) {
    // The tree holds four nodes named b: a/b, c/b, c/d1/b and odd-name/b. The children q and axb
    // are there to be passed over.
    Node* root = named("root");
    Node* a = named("a");
    Node* axb = named("axb");
    Node* c = named("c");
    root->addChild(a);
    root->addChild(axb);
    root->addChild(c);
    a->addChild(named("b"));
    a->addChild(named("q"));
    c->addChild(named("b"));
    Node* deep = named("d1");
    c->addChild(deep);
    deep->addChild(named("b"));
    Node* odd = named("odd-name");
    root->addChild(odd);
    odd->addChild(named("b"));

    struct Case {
        const char* path;
        std::vector<std::string> expected;
    };
    // Each path segment is a regular expression that has to match a whole name: "a" finds a but
    // not axb, while the dot in "a.b" stands for the x. "c/.*" goes exactly one level below c, so
    // the b under d1 is not in its result, whereas "//b" finds the b nodes at all depths.
    const Case cases[] = {
        {"a", {"a"}},
        {"a.b", {"axb"}},
        {"a/b", {"b"}},
        {"c/.*", {"b", "d1"}},
        {"//b", {"b", "b", "b", "b"}},
        {"//", {}},            // two characters: not recursive, matches the empty name only
        {"[", {}},             // an invalid pattern matches nothing
        {"//(", {}},           // also when recursive
        {"b/..", {"b", "b"}},  // b below alphanumerically named children
        {"/..", {}},           // too short to be the parent form
        {"nobody", {}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(enumerate(root, test.path), test.expected) << test.path;
    }

    // Recursive: a/b, c/b and c/d1/b; odd-name/b is left out.
    EXPECT_EQ(enumerate(root, "//b/.."), (std::vector<std::string>{"b", "b", "b"}));
}

TEST_F(NodeTreeTest, EnumerationStopsWhenTheCallbackAnswersTrue) {
    Node* root = Node::create();
    for (int i = 0; i < 3; ++i) {
        root->addChild(named("n"));
    }
    int calls = 0;
    // Three children match, and the first true ends the whole search, so the count stays at 1 in
    // the recursive form as well.
    root->enumerateChildren("//n", [&calls](Node*) {
        ++calls;
        return true;
    });
    EXPECT_EQ(calls, 1);
    root->enumerateChildren("n", std::function<bool(Node*)>());  // empty: logged, nothing happens
}

TEST_F(NodeTreeTest, AddChildRefusesNullSelfAncestorsAndAdoptedChildren) {
    Node* root = Node::create();
    Node* mid = Node::create();
    Node* leaf = Node::create();
    root->addChild(mid);
    mid->addChild(leaf);

    // Accepting leaf itself, root or mid would close a cycle, and a climb through the parents
    // would then never end. The tag and name overloads are called too, since each has to apply the
    // same checks.
    leaf->addChild(nullptr);
    leaf->addChild(leaf);
    leaf->addChild(root, 0, 3);
    leaf->addChild(mid, 0, std::string("m"));
    Node* other = Node::create();
    // leaf already belongs to mid; a node has one parent at a time and must be removed before it
    // can be added elsewhere.
    other->addChild(leaf);

    EXPECT_EQ(leaf->getChildrenCount(), 0u);
    EXPECT_EQ(other->getChildrenCount(), 0u);
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(leaf->getParent(), mid);
    // A refused add must not retain: root was offered to leaf and still has only the pool's
    // reference.
    EXPECT_EQ(root->getReferenceCount(), 1u);

    // leaf has a parent, which alone is reason to refuse it. A node without one shows that adding
    // a node to itself is refused in its own right.
    Node* lone = Node::create();
    lone->addChild(lone);
    EXPECT_EQ(lone->getChildrenCount(), 0u);
    EXPECT_EQ(lone->getParent(), nullptr);
}

TEST_F(NodeTreeTest, RemovingFromARunningParentExitsThenCleansUpOnlyWhenAsked) {
    Node* parent = Node::create();
    parent->addChild(JournalNode::create("a", &journal), 0, 1);
    parent->addChild(JournalNode::create("b", &journal), 0, 2);
    parent->addChild(JournalNode::create("c", &journal), 0, 3);
    parent->onEnter();
    // Drops what onEnter wrote, so that the journal below holds the removals alone.
    journal.clear();

    // Without cleanup the child still leaves the running state, so a.exit is written but no
    // a.cleanup. The tag 99 further down belongs to no child, and that call must leave both
    // journal and list alone.
    parent->removeChildByTag(1, false);
    parent->removeChildByName("b", true);
    parent->removeChildByTag(99);
    EXPECT_THAT(journal, ElementsAre("a.didStart", "a.exit", "b.didStart", "b.exit", "b.cleanup"));
    EXPECT_THAT(namesOf(parent), ElementsAre("c"));

    journal.clear();
    parent->removeAllChildrenWithCleanup(false);
    EXPECT_THAT(journal, ElementsAre("c.didStart", "c.exit"));
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    parent->onExit();
}

TEST_F(NodeTreeTest, CallbacksMayRemoveTheirOwnNodeAndSiblings) {
    Node* parent = Node::create();
    Node* self = Node::create();
    Node* sibling = Node::create();
    Node* late = Node::create();
    parent->addChild(self);
    parent->addChild(sibling);
    parent->onEnter();

    // Removing itself from inside its own exit callback while being removed.
    int exits = 0;
    // The inner removal runs while the outer one is still under way. It must neither start a
    // second exit nor release the node twice, which the counts of 1 below confirm.
    self->setOnExitCallback([self, &exits] {
        ++exits;
        self->removeFromParent();
    });
    // Removing a sibling during a whole-list removal.
    sibling->setOnExitCallback([parent, late] { parent->removeChild(late); });
    // late is added behind sibling, so the whole-list removal reaches sibling first, and its exit
    // callback takes away an entry that the loop has not come to yet.
    parent->addChild(late);
    parent->removeChild(self);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(self->getParent(), nullptr);
    EXPECT_EQ(self->getReferenceCount(), 1u);

    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(late->getParent(), nullptr);
    EXPECT_EQ(late->getReferenceCount(), 1u);
    EXPECT_EQ(sibling->getReferenceCount(), 1u);

    // Removing itself from inside its own enter callback while being added.
    Node* leaver = Node::create();
    leaver->setOnEnterCallback([leaver] { leaver->removeFromParent(); });
    // The parent is running, so the enter callback fires inside addChild. When the call returns,
    // the child has already left again and must not be marked as running.
    parent->addChild(leaver);
    EXPECT_EQ(leaver->getParent(), nullptr);
    EXPECT_FALSE(leaver->isRunning());
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    parent->onExit();
}

// A child that a whole-list removal has already unparented is done with: a
// later sibling's callback removing it again must not make it exit twice.
TEST_F(NodeTreeTest, ASiblingRemovedAgainDuringAWholeListRemovalExitsOnce) {
    Node* parent = Node::create();
    JournalNode* first = JournalNode::create("a", &journal);
    JournalNode* second = JournalNode::create("b", &journal);
    // The order matters: a goes first and is through with exit and cleanup by the time b's exit
    // callback asks for its removal.
    parent->addChild(first);
    parent->addChild(second);
    parent->onEnter();
    second->setOnExitCallback([parent, first] { parent->removeChild(first, true); });
    journal.clear();

    parent->removeAllChildren();
    EXPECT_THAT(journal,
                ElementsAre("a.didStart", "a.exit", "a.cleanup", "b.didStart", "b.exit", "b.cleanup"));
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(first->getParent(), nullptr);
    // The autorelease pool's reference only.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    parent->onExit();
}

TEST_F(NodeTreeTest, UserObjectIsRetainedAndDescriptionNamesTheTag) {
    Node* node = Node::create();
    Node* object = Node::create();
    node->setUserObject(object);
    EXPECT_EQ(object->getReferenceCount(), 2u);
    // Setting the same object again must leave the count at 2: one reference from the pool, one
    // from the node.
    node->setUserObject(object);
    EXPECT_EQ(object->getReferenceCount(), 2u);
    node->setUserObject(nullptr);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    node->setUserObject(object);
    node->setTag(5);
    EXPECT_EQ(node->getDescription(), "<Node | Tag = 5");
    int data = 0;
    node->setUserData(&data);
    EXPECT_EQ(node->getUserData(), &data);
}

TEST_F(NodeTreeTest, GetSceneClimbsAVeryDeepTreeWithoutRecursion) {
    Scene* scene = Scene::create();
    // Each new node becomes the child of the one before, giving a chain 10000 levels deep. A climb
    // that calls itself once per level would need as many stack frames.
    Node* tip = scene;
    for (int i = 0; i < 10000; ++i) {
        Node* child = Node::create();
        tip->addChild(child);
        tip = child;
    }
    EXPECT_EQ(tip->getScene(), scene);
    // A scene answers null for itself; only nodes below it report it.
    EXPECT_EQ(scene->getScene(), nullptr);
    int found = 0;
    // Nothing matches, so the recursive search has to walk the full depth before it gives up.
    scene->enumerateChildren("//nobody", [&found](Node*) { return ++found > 0; });
    EXPECT_EQ(found, 0);
}

}  // namespace
}  // namespace lark
