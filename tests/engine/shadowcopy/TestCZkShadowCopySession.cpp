#include <gtest/gtest.h>

#include <fstream>

#include "engine/shadowcopy/CZkShadowCopySession.h"
#include "platform/vss/Snapshots.h"
#include "tests/engine/shadowcopy/ShadowCopyLibraries.h"
#include "tests/support/LoopMount.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

using testsupport::RunProgram;
using testsupport::StandInShadowCopy;

TEST(CZkShadowCopyLoader, PicksTheLibraryByTheFileSystemsItCanSnapshot) {
    // Only a folder is given here, so the file name expected in the error below is the one the
    // loader adds by itself.
    CZkShadowCopyLoader missing("/nonexistent/folder");
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(missing.CreateSession(), nullptr);
    EXPECT_FALSE(missing.CanSnapshot("btrfs"));
    EXPECT_NE(missing.GetError().Text().find("/nonexistent/folder/libQuentoShadowCopy_btrfs.so"), std::string::npos)
        << missing.GetError().Text();

    auto loader = testsupport::RealShadowCopyLoader();
    ASSERT_TRUE(loader->IsLoaded()) << loader->GetError().Text();
    EXPECT_TRUE(loader->CanSnapshot("btrfs"));
    // The empty name has to be refused like a file system the library does not handle, not taken
    // as a match for anything.
    for (const char* other : {"ext4", "xfs", "tmpfs", ""})
        EXPECT_FALSE(loader->CanSnapshot(other)) << other;
    EXPECT_NE(loader->CreateSession(), nullptr);
}

TEST(CZkShadowCopySession, WithoutALibraryObjectEveryStepFails) {
    StandInShadowCopy library;
    // Create() is not called yet, so the session has no library object to pass its steps to. It is
    // declared after the library and so destroyed before the loader it was built from.
    CZkShadowCopySession session(*library.loader);
    // These values and the -5 below are marks: if a failing call wrote to its outputs, the
    // comparisons further down would show it.
    std::string mapped = "untouched", text = "untouched";
    int32_t error = -5;
    EXPECT_FALSE(session.StartSnapshotSet());
    EXPECT_FALSE(session.AddVolume("/"));
    EXPECT_FALSE(session.DoSnapshotSet());
    EXPECT_FALSE(session.TranslatePath("/", mapped));
    EXPECT_FALSE(session.ReleaseSnapshotSet());
    // Having nothing to release counts as success here, unlike ReleaseSnapshotSet() above, which
    // needs an object.
    EXPECT_TRUE(session.Release());
    EXPECT_EQ(session.GetLastErrorText(&error, text), 0);
    EXPECT_EQ(error, -5);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(mapped, "untouched");

    library.FailAt(StandInShadowCopy::kFailCreate);
    EXPECT_FALSE(session.Create());
    EXPECT_FALSE(session.HasObject());
}

TEST(CZkShadowCopySession, AddsAVolumeOnceAndAsksForItsDeviceOnce) {
    testsupport::TempDir dir;
    dir.WriteFile("docs/a/b/file.txt", "x");
    dir.WriteFile("mail/file.txt", "x");
    StandInShadowCopy library;
    std::string volume;
    ASSERT_TRUE(CZkShadowCopySession::GetVolumePathName(dir / "docs/", volume));
    ASSERT_EQ(volume.back(), '/');
    // rfind from position 0 is a prefix test. The expected paths below cut volume.size()
    // characters off the front, which is right only if the volume really is a prefix.
    ASSERT_EQ((dir / "docs/").rfind(volume, 0), 0u) << volume;
    {
        // The inner scope ends the session while the library is still loaded, so the counters can
        // be read after its destructor has run.
        CZkShadowCopySession session(*library.loader);
        ASSERT_TRUE(session.Create());
        ASSERT_TRUE(session.StartSnapshotSet());
        EXPECT_TRUE(session.AddVolume(dir / "docs/"));
        EXPECT_TRUE(session.AddVolume(dir / "mail/"));
        EXPECT_EQ(library.Count("AddToSnapshotSet"), 1) << "both roots are on one volume";
        ASSERT_EQ(session.GetVolumes().size(), 1u);
        EXPECT_EQ(session.GetVolumes()[0].volume, volume);
        ASSERT_TRUE(session.DoSnapshotSet());

        // The volume's prefix is replaced by its device. With volume "/" and a folder
        // "/tmp/t/docs/a/b/", the rest is "tmp/t/docs/a/b/" and the result
        // "/standin/device-1/tmp/t/docs/a/b/".
        const struct {
            std::string path;
            std::string mapped;
        } cases[] = {
            {volume, "/standin/device-1/"},
            {dir / "docs/a/b/", "/standin/device-1/" + (dir / "docs/a/b/").substr(volume.size())},
            {dir / "mail/", "/standin/device-1/" + (dir / "mail/").substr(volume.size())},
        };
        for (const auto& c : cases) {
            std::string mapped;
            EXPECT_TRUE(session.TranslatePath(c.path, mapped)) << c.path;
            EXPECT_EQ(mapped, c.mapped) << c.path;
        }
        // Three paths were translated with one query, so the session has to keep the device it got
        // for a volume.
        EXPECT_EQ(library.Count("GetSnapshotDeviceObject"), 1);

        std::string mapped;
        // /proc is a mount of its own. When the added volume is "/", comparing prefixes alone
        // would accept this path, so the path's own volume has to decide.
        EXPECT_FALSE(session.TranslatePath("/proc/self/", mapped)) << "a volume that was never added";
        EXPECT_EQ(library.Count("Live"), 1);
    }
    EXPECT_EQ(library.Count("ReleaseSnapshotSet"), 1) << "deleting the session released its set";
    EXPECT_EQ(library.Count("SetsDeleted"), 1);
    EXPECT_EQ(library.Count("Live"), 0) << "and the library's object";
}

TEST(CZkShadowCopySession, AFailedStepGivesTheLibrarysStepErrorNumberAndText) {
    testsupport::TempDir dir;
    StandInShadowCopy library;
    CZkShadowCopySession session(*library.loader);
    ASSERT_TRUE(session.Create());
    ASSERT_TRUE(session.StartSnapshotSet());
    library.FailAt(23, 95);
    EXPECT_FALSE(session.AddVolume(dir.Path()));
    // A volume the library refused must not stay in the list, or later steps would treat it as
    // part of the set.
    EXPECT_TRUE(session.GetVolumes().empty());
    int32_t error = 0;
    std::string text;
    EXPECT_EQ(session.GetLastErrorText(&error, text), 23);
    EXPECT_EQ(error, 95);
    EXPECT_EQ(text, "Cannot add the volume to the snapshot set");
}

TEST(GetShadowCopyErrorText, KnowsTheLibrarysStepCodes) {
    const struct {
        int step;
        const char* text;
    } cases[] = {
        {0, "No error"},
        {-1, "Unexpected failure in the shadow-copy library"},
        {-7, "Unknown shadow-copy failure"},
        {20, "Cannot open a snapshot set"},
        {24, "Cannot take the snapshots"},
        {28, "Cannot find the snapshot"},
        {45, "The writers did not finish preparing"},
        {46, "NA"},  // in the table, but no text is stored for it
        {48, "NA"},
        {-6, ""},    // not a step of the library
        {19, ""},
        {49, ""},
    };
    // The text starts as "stale", so the rows that expect an empty string prove that an unknown
    // step clears it. 19 and 49 lie just outside the steps 20 to 48.
    for (const auto& c : cases) {
        std::string text = "stale";
        GetShadowCopyErrorText(c.step, text);
        EXPECT_EQ(text, c.text) << c.step;
    }
}

// The real library on a btrfs volume: a root's file is read through its mapped path as it was when
// the set was taken, and the snapshot is gone once the session is.
TEST(CZkShadowCopySession, ARootIsReadInTheSnapshotAsItWasWhenTaken) {
    testsupport::TempDir dir;
    // Declared after the folder that holds its mount point, so it is destroyed first.
    testsupport::LoopMount btrfs(dir, dir / "btrfs", "QB_SNAP", "btrfs");
    if (!btrfs.Skip().empty())
        GTEST_SKIP() << btrfs.Skip();
    const std::string subvolume = btrfs.MountPoint() + "/home";
    // A btrfs snapshot covers one subvolume and not those nested in it, so the root gets its own.
    // The session must then name this subvolume as the volume, not the mount point above it.
    ASSERT_EQ(RunProgram({"btrfs", "subvolume", "create", subvolume}), 0);
    ASSERT_EQ(RunProgram({"mkdir", "-p", subvolume + "/ana/docs"}), 0);
    // The temporary stream closes at the end of the statement, so the text has been written out
    // before the set is taken.
    std::ofstream(subvolume + "/ana/docs/plan.txt") << "first draft";
    const std::string root = subvolume + "/ana/docs/";

    auto loader = testsupport::RealShadowCopyLoader();
    auto session = loader->CreateSession();
    ASSERT_TRUE(session->Create());
    ASSERT_TRUE(session->StartSnapshotSet());
    ASSERT_TRUE(session->AddVolume(root));
    ASSERT_EQ(session->GetVolumes().at(0).volume, subvolume + "/");
    ASSERT_TRUE(session->DoSnapshotSet());
    std::ofstream(root + "plan.txt") << "rewritten while the backup ran";

    std::string mapped;
    ASSERT_TRUE(session->TranslatePath(root, mapped));
    EXPECT_EQ(testsupport::ReadWholeFile(mapped + "plan.txt"), "first draft") << mapped;
    EXPECT_EQ(testsupport::ReadWholeFile(root + "plan.txt"), "rewritten while the backup ran");
    // Copied out, because the session that owns the volume list is destroyed before the name is
    // used again.
    const std::string snapshot = session->GetVolumes().at(0).device;
    EXPECT_TRUE(platform::vss::IsSubvolume(snapshot));

    session.reset();
    EXPECT_FALSE(platform::vss::IsSubvolume(snapshot));
    EXPECT_FALSE(std::ifstream(mapped + "plan.txt").is_open());
}
