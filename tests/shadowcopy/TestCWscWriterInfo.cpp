/*
 * Checks how a writer's components find their containers by logical path, and which of them count
 * as included. Rows of specs become a CWscWriterInfo whose parents are resolved once its list is
 * full; parent pointers and inclusion are then read back as plain vectors and compared whole. The
 * path rule is tried by itself first, on pairs of components. The last test is about lifetime:
 * parent pointers lead into the list itself, so a copied or assigned writer must have pointers
 * into its own.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "shadowcopy/CWscWriterInfo.h"

namespace {

// Null stays a null pointer instead of becoming an empty string, so a row can tell a missing text
// from an empty one. The path table needs this: a null child path matches nothing, while an empty
// one matches a container with neither path nor name.
WscText Text(const char* text) { return text ? std::make_shared<const std::string>(text) : nullptr; }

CWscComponentInfo Component(const char* logicalPath, const char* name, bool selectable = false) {
    CWscComponentInfo component;
    component.logicalPath = Text(logicalPath);
    component.name = Text(name);
    component.selectable = selectable;
    return component;
}

struct Spec {
    const char* logicalPath;
    const char* name;
    bool selectable;
};

CWscWriterInfo Writer(const std::vector<Spec>& specs) {
    CWscWriterInfo writer;
    for (const Spec& spec : specs)
        writer.components.push_back(Component(spec.logicalPath, spec.name, spec.selectable));
    // Parents are resolved only after the last push_back: a container may be listed after its
    // child, and a growing vector can move the elements that parent pointers refer to.
    writer.ResolveParents();
    return writer;
}

// The position of each component's parent in the list, -1 for none.
std::vector<int> Parents(const CWscWriterInfo& writer) {
    std::vector<int> parents;
    for (const CWscComponentInfo& component : writer.components) {
        int found = -1, index = 0;
        for (const CWscComponentInfo& candidate : writer.components) {
            // Compared by address, not by text, so components with equal path and name are still
            // told apart. A parent outside this writer's list would read as -1, the same as none.
            if (component.GetParent() == &candidate)
                found = index;
            ++index;
        }
        parents.push_back(found);
    }
    return parents;
}

std::vector<bool> Included(const CWscWriterInfo& writer) {
    std::vector<bool> included;
    for (const CWscComponentInfo& component : writer.components)
        included.push_back(component.IsIncluded());
    return included;
}

}  // namespace

TEST(CWscComponentInfo, AChildsLogicalPathIsItsContainersPathAndName) {
    const struct {
        const char* childPath;
        const char* otherPath;
        const char* otherName;
        bool child;
    } cases[] = {
        {"Databases\\Main", "Databases", "Main", true},
        {"Main", "", "Main", true},
        {"Main", nullptr, "Main", true},                // a null path counts as empty
        {"Databases\\Main", "Databases", nullptr, false},
        {"Databases\\", "Databases", nullptr, true},    // a null name adds nothing after the backslash
        {"databases\\main", "Databases", "Main", false},  // case matters
        {"Databases/Main", "Databases", "Main", false},   // the separator is a backslash
        {"Databases\\Main\\", "Databases", "Main", false},
        {"A\\B\\C", "A\\B", "C", true},
        {nullptr, "", "", false},                        // a null logical path matches nothing
        {"", nullptr, nullptr, true},
    };
    for (const auto& c : cases) {
        const CWscComponentInfo other = Component(c.otherPath, c.otherName);
        // The child's own name is a fixed "x", since only its logical path should count. Path
        // "A\B" and name "C" give "A\B\C"; an empty container path adds no leading backslash, so
        // "" and "Main" give just "Main". Null texts are replaced in the message because streaming
        // a null char pointer is undefined.
        EXPECT_EQ(Component(c.childPath, "x").IsChildOf(other), c.child)
            << (c.childPath ? c.childPath : "(null)") << " in " << (c.otherPath ? c.otherPath : "(null)") << " / "
            << (c.otherName ? c.otherName : "(null)");
    }
}

// The rows expect a component to be included when it is selectable or has no selectable ancestor
// at any level. The parent taken is the first match other than the component itself: with two
// components of empty path and name, each gets the other, giving {1, 0}. That loop must not keep
// the search for a selectable ancestor going for good.
TEST(CWscWriterInfo, ParentsAndInclusionFollowTheLogicalPaths) {
    const struct {
        const char* what;
        std::vector<Spec> components;
        std::vector<int> parents;
        std::vector<bool> included;
    } cases[] = {
        {"a non-selectable component inside a selectable one comes along with it",
         {{"", "Main", true}, {"Main", "Logs", false}}, {-1, 0}, {true, false}},
        {"a non-selectable component with no parent is named", {{"Other", "Loose", false}}, {-1}, {true}},
        {"a selectable grandparent takes the grandchild along",
         {{"", "Top", true}, {"Top", "Mid", false}, {"Top\\Mid", "Leaf", false}}, {-1, 0, 1}, {true, false, false}},
        {"with no selectable ancestor every level is named",
         {{"", "Top", false}, {"Top", "Mid", false}, {"Top\\Mid", "Leaf", false}}, {-1, 0, 1}, {true, true, true}},
        {"a selectable component inside a selectable one is named too",
         {{"", "Main", true}, {"Main", "Inner", true}}, {-1, 0}, {true, true}},
        {"a component listed before its container still finds it",
         {{"Main", "Logs", false}, {"", "Main", true}}, {1, -1}, {false, true}},
        {"among several matching containers the first in the list wins",
         {{"", "Main", false}, {"Main", "Logs", false}, {nullptr, "Main", true}}, {-1, 0, -1}, {true, true, true}},
        {"paths that differ in case do not match", {{"", "Main", true}, {"main", "Logs", false}}, {-1, -1}, {true, true}},
        {"two components that contain each other end the walk",
         {{"", "", false}, {"", "", false}}, {1, 0}, {true, true}},
        {"a selectable one of such a pair takes the other along", {{"", "", true}, {"", "", false}}, {1, 0}, {true, false}},
        {"a writer without components", {}, {}, {}},
    };
    for (const auto& c : cases) {
        const CWscWriterInfo writer = Writer(c.components);
        EXPECT_EQ(Parents(writer), c.parents) << c.what;
        EXPECT_EQ(Included(writer), c.included) << c.what;
    }
}

TEST(CWscWriterInfo, ParentsAreSoughtInTheSameWriterAndCopiesPointToTheirOwnRecords) {
    CWscWriterInfo second = Writer({{"Main", "Logs", false}});
    EXPECT_EQ(second.components.front().GetParent(), nullptr) << "the container is another writer's";
    EXPECT_TRUE(second.components.front().IsIncluded());

    // Held in an optional so that the original can be destroyed while the copy lives on. A copy
    // that kept the old pointers would then refer to freed components.
    auto original = std::make_optional(Writer({{"", "Main", true}, {"Main", "Logs", false}}));
    original->writerName = Text("Registry Writer");
    const CWscWriterInfo copy = *original;
    original.reset();
    ASSERT_EQ(copy.components.size(), 2u);
    EXPECT_EQ(copy.components.back().GetParent(), &copy.components.front());
    EXPECT_FALSE(copy.components.back().IsIncluded());
    EXPECT_EQ(*copy.writerName, "Registry Writer");

    // Assignment is checked apart from copy construction: here the target already holds a
    // component without a parent, which has to give way to the copied list and its links.
    second = copy;
    EXPECT_EQ(second.components.back().GetParent(), &second.components.front());
}
