/*
 * Checks the snapshot object through its whole life: a set is started, volumes are added, the set
 * is taken, each snapshot is found by its id, and the release deletes it. Calls report 1 or 0, and
 * the reason for a failure is read afterwards from the object, which keeps the last one along with
 * the step it belongs to. The tests of refusals need only the object; those that take real
 * snapshots work on a loop-mounted btrfs volume and are skipped where it cannot be had.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "platform/vss/Snapshots.h"
#include "shadowcopy/CQuentoShadowCopy.h"
#include "tests/support/LoopMount.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

using testsupport::RunProgram;

namespace {

// One object made and always released by the library's own factories.
class ShadowCopyObject : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateQuentoShadowCopy(&m_object), 1); }
    // Runs after a skipped SetUp too. The object is then still null, and releasing null also
    // returns 1, so a skip does not turn into a failure.
    void TearDown() override {
        EXPECT_EQ(ReleaseQuentoShadowCopy(&m_object), 1);
        EXPECT_EQ(m_object, nullptr);
    }
    // Returns the recorded error and, when asked, the step. The error starts at -99, so a call
    // that wrote nothing would not pass for "no error", which is 0.
    int32_t LastError(int* step = nullptr) {
        int32_t error = -99;
        const int last = m_object->GetLastError(&error);
        if (step)
            *step = last;
        return error;
    }

    CQuentoShadowCopy* m_object = nullptr;
};

// A btrfs volume with two subvolumes, "data" and "more", each holding a file.
class ShadowCopyOnBtrfs : public ShadowCopyObject {
protected:
    void SetUp() override {
        // The skip leaves SetUp before the object is made or any btrfs command runs.
        if (!m_btrfs.Skip().empty())
            GTEST_SKIP() << m_btrfs.Skip();
        ShadowCopyObject::SetUp();
        for (const char* name : {"data", "more"}) {
            ASSERT_EQ(RunProgram({"btrfs", "subvolume", "create", Volume(name)}), 0);
            std::ofstream(Volume(name) + "report.txt") << "before";
        }
    }
    // Ends in a slash, so file names are appended to it directly.
    std::string Volume(const std::string& name) const { return m_btrfs.MountPoint() + "/" + name + "/"; }
    std::string Device(const ShadowCopyId& id) {
        // Zeroed, so that a failed call which writes nothing yields an empty string.
        char device[kShadowCopyPathSize] = {};
        EXPECT_EQ(m_object->GetSnapshotDeviceObject(id, device), 1);
        return device;
    }

    // The folder must stay declared before the mount: the mount is built from it, and members are
    // destroyed in reverse order, so the mount goes first. TearDown runs before both, while the
    // volume can still be reached.
    testsupport::TempDir m_dir;
    testsupport::LoopMount m_btrfs{m_dir, m_dir / "btrfs", "QB_SNAP", "btrfs"};
};

}  // namespace

TEST_F(ShadowCopyObject, CallsOutsideASetFailWithoutRecordingAnything) {
    char device[kShadowCopyPathSize];
    ShadowCopyId id;
    EXPECT_EQ(m_object->AddToSnapshotSet("/", &id), 0);
    EXPECT_EQ(m_object->DoSnapshotSet(), 0);
    EXPECT_EQ(m_object->GetSnapshotDeviceObject(id, device), 0);
    EXPECT_EQ(m_object->ReleaseSnapshotSet(), 0);
    // The odd start value shows that the step really was reported as 0, not left untouched.
    int step = -99;
    EXPECT_EQ(LastError(&step), 0);
    EXPECT_EQ(step, 0);
    EXPECT_EQ(m_object->GetLastError(nullptr), 0);

    CQuentoShadowCopy* none = nullptr;
    EXPECT_EQ(ReleaseQuentoShadowCopy(&none), 1);
}

TEST_F(ShadowCopyObject, AVolumeThatCannotBeSnapshotFailsItsStepWithTheSystemsReason) {
    ShadowCopyId set;
    ASSERT_EQ(m_object->StartSnapshotSet(&set), 1);
    EXPECT_FALSE(set.IsNull());
    const struct {
        const char* volume;
        int32_t error;
    } cases[] = {
        {"/proc/", EOPNOTSUPP},  // not btrfs
        {"relative/", EINVAL},
        {"/no/such/folder/", ENOENT},
    };
    // A refused volume leaves its id null and the set open, so the next one can be tried on the
    // same set, which is still empty when it is taken below.
    for (const auto& c : cases) {
        ShadowCopyId id;
        EXPECT_EQ(m_object->AddToSnapshotSet(c.volume, &id), 0) << c.volume;
        int step = 0;
        EXPECT_EQ(LastError(&step), c.error) << c.volume;
        EXPECT_EQ(step, shadowcopy::step::kAddToSnapshotSet) << c.volume;
        EXPECT_TRUE(id.IsNull());
    }
    // A snapshot asked for before it was taken; a null buffer records nothing.
    char device[kShadowCopyPathSize];
    // The set's own id stands for a snapshot here; it names none, hence ENOENT.
    EXPECT_EQ(m_object->GetSnapshotDeviceObject(set, device), 0);
    int step = 0;
    EXPECT_EQ(LastError(&step), ENOENT);
    EXPECT_EQ(step, shadowcopy::step::kGetSnapshotProperties);
    EXPECT_EQ(m_object->GetSnapshotDeviceObject(set, nullptr), 0);

    EXPECT_EQ(m_object->DoSnapshotSet(), 1) << "an empty set is taken at once";
    EXPECT_EQ(m_object->ReleaseSnapshotSet(), 1);
    EXPECT_EQ(m_object->ReleaseSnapshotSet(), 0) << "a second release changes nothing";
    // The ENOENT is still the one from the lookup before the set was taken: the null buffer, the
    // two successes and the release outside a set have recorded nothing over it.
    EXPECT_EQ(LastError(&step), ENOENT) << "a success never clears the last failure";
}

TEST_F(ShadowCopyOnBtrfs, AFileRewrittenAfterTheSnapshotIsReadAsItWasUntilTheSetIsReleased) {
    ShadowCopyId set, data, dataAgain;
    ASSERT_EQ(m_object->StartSnapshotSet(&set), 1);
    ASSERT_EQ(m_object->AddToSnapshotSet(Volume("data").c_str(), &data), 1);
    // Adding the volume again succeeds and hands back the first id instead of failing.
    ASSERT_EQ(m_object->AddToSnapshotSet(Volume("data").c_str(), &dataAgain), 1);
    EXPECT_EQ(data, dataAgain) << "a volume is in the set once";
    ASSERT_EQ(m_object->DoSnapshotSet(), 1);
    // Opening the stream truncates the file, so the live copy loses "before" and only the snapshot
    // can still supply it.
    std::ofstream(Volume("data") + "report.txt") << "after";

    const std::string device = Device(data);
    // A search limited to position 0 is a prefix test: the snapshot lies below the volume it was
    // taken of.
    ASSERT_EQ(device.rfind(Volume("data"), 0), 0u) << device;
    EXPECT_EQ(testsupport::ReadWholeFile(device + "/report.txt"), "before");
    EXPECT_EQ(testsupport::ReadWholeFile(Volume("data") + "report.txt"), "after");
    EXPECT_TRUE(platform::vss::IsSubvolume(device));

    ASSERT_EQ(m_object->ReleaseSnapshotSet(), 1);
    EXPECT_FALSE(platform::vss::IsSubvolume(device)) << "releasing deleted the snapshot";
    EXPECT_EQ(m_object->GetLastError(nullptr), 0);
}

// The order matters: "data" is added first, so its snapshot is already there when "more" fails,
// and there is something to take back. "more" turns read-only only after both were added, so the
// failure falls in the taking of the set.
TEST_F(ShadowCopyOnBtrfs, ASnapshotThatFailsTakesBackTheOnesTakenBefore) {
    ShadowCopyId data, more;
    ASSERT_EQ(m_object->StartSnapshotSet(nullptr), 1);
    ASSERT_EQ(m_object->AddToSnapshotSet(Volume("data").c_str(), &data), 1);
    ASSERT_EQ(m_object->AddToSnapshotSet(Volume("more").c_str(), &more), 1);
    // A read-only subvolume has no room for its own snapshot.
    ASSERT_EQ(RunProgram({"btrfs", "property", "set", "-ts", Volume("more"), "ro", "true"}), 0);
    EXPECT_EQ(m_object->DoSnapshotSet(), 0);
    int step = 0;
    // Read before the lookup below, since a failed lookup can record an error of its own.
    EXPECT_EQ(LastError(&step), EROFS);
    EXPECT_EQ(step, shadowcopy::step::kDoSnapshotSet);

    char device[kShadowCopyPathSize];
    EXPECT_EQ(m_object->GetSnapshotDeviceObject(data, device), 0) << "the first snapshot was taken back";
    std::string left;
    // With -o only the subvolumes below "data" are listed, so an empty output means that no
    // snapshot stayed behind.
    RunProgram({"btrfs", "subvolume", "list", "-o", Volume("data")}, &left);
    EXPECT_EQ(left, "");
    // The failed set is still open and has to be released like one that was taken.
    EXPECT_EQ(m_object->ReleaseSnapshotSet(), 1);
}

TEST_F(ShadowCopyOnBtrfs, ReleasingTheObjectReleasesItsSet) {
    ShadowCopyId data;
    ASSERT_EQ(m_object->StartSnapshotSet(nullptr), 1);
    ASSERT_EQ(m_object->AddToSnapshotSet(Volume("data").c_str(), &data), 1);
    ASSERT_EQ(m_object->DoSnapshotSet(), 1);
    // Copied out now, because the object that knows the path is gone when it is checked again.
    const std::string device = Device(data);
    ASSERT_TRUE(platform::vss::IsSubvolume(device));
    // No ReleaseSnapshotSet comes first: the object has to delete the snapshot by itself.
    ASSERT_EQ(ReleaseQuentoShadowCopy(&m_object), 1);
    EXPECT_FALSE(platform::vss::IsSubvolume(device));
    ASSERT_EQ(CreateQuentoShadowCopy(&m_object), 1);  // for TearDown
}
