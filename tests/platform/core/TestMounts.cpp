#include "platform/core/Mounts.h"

#include "tests/support/FuseMount.h"
#include "tests/support/TempDir.h"
#include "tests/platform/core/WorkstationFixture.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using testsupport::Workstation;

// The table as libmount reads it: optional fields, escaped blanks, and lines that are no mount passed
// over without losing the ones after them.
TEST(ReadMounts, ReadsFieldsEscapesAndPassesOverBadLines) {
    testsupport::TempDir dir;
    dir.WriteFile("proc/self/mountinfo",
                  "28 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
                  "not a mount at all\n"
                  "40 28 8:17 / /media/ana/MY\\040STICK rw,nosuid shared:50 master:3 - vfat /dev/sdb1 rw,fmask=0022\n"
                  "41 28 8:2 /home/ana/docs /srv/docs/ rw - ext4 /dev/sda2 rw\n");
    const platform::Result<std::vector<platform::MountInfo>> table = platform::ReadMounts(platform::SystemTree(dir.Path()));
    ASSERT_TRUE(table) << table.GetError().Text();
    const std::vector<platform::MountInfo>& mounts = *table;
    ASSERT_EQ(mounts.size(), 3u);
    const platform::MountInfo& m = mounts[1];
    EXPECT_EQ(m.id, 40);
    EXPECT_EQ(m.parentId, 28);
    EXPECT_EQ(m.major, 8u);
    EXPECT_EQ(m.minor, 17u);
    EXPECT_EQ(m.root, "/");
    EXPECT_EQ(m.mountPoint, "/media/ana/MY STICK");
    EXPECT_EQ(m.options, "rw,nosuid");
    EXPECT_EQ(m.fsType, "vfat");
    EXPECT_EQ(m.source, "/dev/sdb1");
    EXPECT_EQ(m.superOptions, "rw,fmask=0022");
    EXPECT_EQ(mounts[2].root, "/home/ana/docs");
    EXPECT_EQ(mounts[2].mountPoint, "/srv/docs");
}

TEST(FindMount, LongestMountPointByWholeComponents) {
    const auto tree = Workstation();
    struct Case {
        const char* path;
        const char* mountPoint;  // nullptr: none
    } cases[] = {
        {"/", "/"},
        {"/home/ana/file.txt", "/"},
        {"/media/ana/MY STICK", "/media/ana/MY STICK"},
        {"/media/ana/MY STICK/", "/media/ana/MY STICK"},
        {"/media/ana/MY STICK/backup/x.zip", "/media/ana/MY STICK"},
        {"/media/ana/MY STICKER/x", "/"},  // a prefix of the name is not the folder
        {"/mnt/nas/../nas/a", "/mnt/nas"},
        {"/data/bound/x", "/data/bound"},
        {"/data/other", "/data"},
        {"relative/path", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        auto m = platform::FindMount(c.path, tree);
        if (!c.mountPoint) {
            EXPECT_FALSE(m) << c.path;
            continue;
        }
        ASSERT_TRUE(m) << c.path;
        EXPECT_EQ(m->mountPoint, c.mountPoint) << c.path;
    }
}

// A table that cannot be read is a failure with the reason, not an empty table: a caller that
// needs the mounts (the roots' rule) must not take it for a machine without any.
TEST(FindMount, NoMountsWithoutMountinfo) {
    testsupport::TempDir empty;
    const platform::Result<std::vector<platform::MountInfo>> mounts = platform::ReadMounts(platform::SystemTree(empty.Path()));
    ASSERT_FALSE(mounts);
    EXPECT_EQ(mounts.GetError().SystemCode(), ENOENT) << mounts.GetError().Text();
    EXPECT_NE(mounts.GetError().Path().find("proc/self/mountinfo"), std::string::npos) << mounts.GetError().Text();
    EXPECT_FALSE(platform::FindMount("/", platform::SystemTree(empty.Path())));
}

TEST(FindMount, HostMountOfAPathMatchesItsDevice) {
    testsupport::TempDir dir;
    auto m = platform::FindMount(dir.Path());
    ASSERT_TRUE(m);
    struct stat st {};
    ASSERT_EQ(stat(m->mountPoint.c_str(), &st), 0);
    struct stat file {};
    ASSERT_EQ(stat(dir.Path().c_str(), &file), 0);
    EXPECT_EQ(st.st_dev, file.st_dev) << m->mountPoint;
}

TEST(FindMount, HostFollowsALinkIntoAnotherMount) {
    testsupport::TempDir dir;
    const std::string link = dir / "proc-link";
    ASSERT_EQ(symlink("/proc/self", link.c_str()), 0);
    auto m = platform::FindMount(link + "/status");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->fsType, "proc");
}

// A folder shown through an overlay is also the folder of each of its lower folders and its upper
// one, at the same place below each, as the mount table names them (its options as libmount gives
// them, the kernel's octal escapes undone: several lower folders, "\\:" for a colon inside a name),
// and a lower or upper folder is also seen where the overlay shows it; a folder of another file
// system has no such places.
TEST(PlacesOfFolder, AnOverlayShowsItsLayersFolders) {
    // Each mount on its own device: "/" (ext4), the overlay and a tmpfs beside it.
    std::vector<platform::MountInfo> mounts(3);
    const char* points[] = {"/", "/mnt/merged", "/mnt/tmp"};
    const char* types[] = {"ext4", "overlay", "tmpfs"};
    for (unsigned i = 0; i < 3; ++i) {
        mounts[i].id = static_cast<int>(28 + i);
        mounts[i].minor = 42 + i;
        mounts[i].root = "/";
        mounts[i].mountPoint = points[i];
        mounts[i].fsType = types[i];
    }
    mounts[1].superOptions = "rw,lowerdir=/data/docs:/srv/a\\:b:/srv/sp ace,upperdir=/var/up/,workdir=/var/work";
    platform::ReadOverlayLayers(mounts[1]);
    EXPECT_EQ(platform::PlacesOfFolder("/mnt/merged", mounts),
              (std::vector<std::string>{"/mnt/merged", "/data/docs", "/srv/a:b", "/srv/sp ace", "/var/up"}));
    EXPECT_EQ(platform::PlacesOfFolder("/mnt/merged/x/y", mounts),
              (std::vector<std::string>{"/mnt/merged/x/y", "/data/docs/x/y", "/srv/a:b/x/y", "/srv/sp ace/x/y",
                                        "/var/up/x/y"}));
    EXPECT_EQ(platform::PlacesOfFolder("/mnt/tmp/x", mounts), std::vector<std::string>{"/mnt/tmp/x"});
    EXPECT_EQ(platform::PlacesOfFolder("/data/docs", mounts),
              (std::vector<std::string>{"/data/docs", "/mnt/merged"}));
    EXPECT_EQ(platform::PlacesOfFolder("/var/up/x", mounts), (std::vector<std::string>{"/var/up/x", "/mnt/merged/x"}));
}

// A lower or upper folder is seen where each overlay of it shows it, and where the mounts of that
// overlay (a bind mount of a folder in it, an overlay of the overlay) show it in turn; not through
// a mount inside the layer (an overlay's layer shows its own file system, not the mounts in it), and
// the other layers of the overlay are other folders, not places of it.
TEST(PlacesOfFolder, ALayerIsSeenWhereItsOverlaysShowIt) {
    struct Mount {
        const char* point;
        const char* type;
        unsigned minor;
        const char* root;
        const char* options;
    };
    const Mount table[] = {
        {"/", "ext4", 2, "/", ""},
        {"/data/tmp", "tmpfs", 3, "/", ""},
        {"/mnt/merged", "overlay", 40, "/", "rw,lowerdir=/data:/srv/other,upperdir=/var/up,workdir=/var/work"},
        {"/srv/bound", "overlay", 40, "/docs/deep", "rw,lowerdir=/data:/srv/other,upperdir=/var/up,workdir=/var/work"},
        {"/mnt/again", "overlay", 41, "/", "rw,lowerdir=/mnt/merged/docs,upperdir=/var/up2,workdir=/var/work2"},
    };
    std::vector<platform::MountInfo> mounts;
    for (const Mount& m : table) {
        platform::MountInfo& mount = mounts.emplace_back();
        mount.mountPoint = m.point;
        mount.fsType = m.type;
        mount.minor = m.minor;
        mount.root = m.root;
        mount.superOptions = m.options;
        platform::ReadOverlayLayers(mount);
    }
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"/data/docs/deep/x", {"/data/docs/deep/x", "/mnt/merged/docs/deep/x", "/srv/bound/x", "/mnt/again/deep/x"}},
        {"/var/up/docs", {"/var/up/docs", "/mnt/merged/docs", "/mnt/again"}},
        {"/data/tmp/x", {"/data/tmp/x"}},
        {"/srv/other", {"/srv/other", "/mnt/merged"}},
    };
    for (const auto& [folder, places] : cases)
        EXPECT_EQ(platform::PlacesOfFolder(folder, mounts), places) << folder;
}

// An overlay's layers as its options spell them: a "\\" keeps a comma or a colon inside a name (the
// options split at the other commas, a "lowerdir=" list at the other colons), "lowerdir+=",
// "datadir+=" and "upperdir=" name one folder each, a colon included; a layer named by a relative
// path is unknown, but for an overlay at "/" (a container's root file system, whose layers were
// named outside it).
TEST(PlacesOfFolder, AnOverlaysLayersAsItsOptionsSpellThem) {
    struct Case {
        const char* name;
        const char* mountPoint;
        const char* options;
        std::vector<std::string> places;  // of "<mountPoint>/x"
        std::vector<std::string> unknown;
    } cases[] = {
        {"escaped commas", "/mnt/merged", "rw,lowerdir=/srv/a\\,b:/srv/c\\:d,upperdir=/var/u\\,p,workdir=/var/w",
         {"/mnt/merged/x", "/srv/a,b/x", "/srv/c:d/x", "/var/u,p/x"}, {}},
        {"one folder each", "/mnt/merged", "rw,lowerdir+=/srv/a:b,datadir+=/srv/d,upperdir=/var/u:v,workdir=/var/w",
         {"/mnt/merged/x", "/srv/a:b/x", "/srv/d/x", "/var/u:v/x"}, {}},
        {"relative layers", "/mnt/merged", "rw,lowerdir=l/A:/srv/b,upperdir=up,workdir=w",
         {"/mnt/merged/x", "/srv/b/x"}, {"l/A", "up"}},
        {"relative layers at /", "/", "rw,lowerdir=l/A:l/B,upperdir=/var/d/diff,workdir=/var/d/work",
         {"/x", "/var/d/diff/x"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<platform::MountInfo> mounts(2);
        mounts[0].mountPoint = "/";
        mounts[0].root = "/";
        mounts[0].fsType = "ext4";
        mounts[0].minor = 2;
        mounts[1].mountPoint = c.mountPoint;
        mounts[1].root = "/";
        mounts[1].fsType = "overlay";
        mounts[1].minor = 40;
        mounts[1].superOptions = c.options;
        platform::ReadOverlayLayers(mounts[1]);
        const std::string folder = std::string(c.mountPoint) == "/" ? "/x" : std::string(c.mountPoint) + "/x";
        const platform::SeenFolder seen = platform::SeeFolder(folder, mounts);
        EXPECT_EQ(seen.places, c.places);
        EXPECT_EQ(seen.unknownLayers, c.unknown);
    }
}

// A FUSE mount that mirrors a folder (bindfs: "fuse" or "fuse.bindfs", the folder's absolute path
// its source) shows that folder, as a bind mount of it does, while the folder at that path is the
// one its top shows; one whose source is a device, not a folder, a host's folder, a list of
// folders, a folder of a FUSE file system of another kind (an encrypted folder's data), a folder
// other than the one it shows (the one it was mounted on moved away), or whose top is seen on
// another device (another mount over it) shows no folder of this system.
TEST(PlacesOfFolder, AFuseMirrorShowsTheFolderItsSourceNames) {
    const testsupport::TempDir dir;
    ASSERT_EQ(::mkdir((dir / "src").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir / "other").c_str(), 0700), 0);
    const std::string real = std::filesystem::canonical(dir.Path()).string();
    const std::string source = real + "/src";
    const std::string mirror = real + "/mirror";
    const testsupport::FuseMount mounted(source, mirror);
    if (!mounted.Skip().empty())
        GTEST_SKIP() << mounted.Skip();
    struct stat top {};
    ASSERT_EQ(::stat(mirror.c_str(), &top), 0);
    struct Case {
        const char* type;
        std::string source;
        bool mirror;
        bool onItsDevice = true;
    } cases[] = {
        {"fuse", source, true},
        {"fuse.bindfs", source + "/", true},
        {"fuseblk", "/dev/null", false},
        {"fuse", "/dev/null", false},
        {"fuse.sshfs", "host:" + source, false},
        {"fuse.mergerfs", source + ":" + real, false},
        {"fuse", real + "/missing", false},
        {"fuse.gocryptfs", source, false},
        {"fuse", real + "/other", false},
        {"fuse", source, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " of " + c.source + (c.onItsDevice ? "" : " on another device"));
        std::vector<platform::MountInfo> mounts(2);
        mounts[0].mountPoint = "/";
        mounts[0].root = "/";
        mounts[0].fsType = "ext4";
        mounts[0].minor = 2;
        mounts[1].mountPoint = mirror;
        mounts[1].root = "/";
        mounts[1].fsType = c.type;
        mounts[1].source = c.source;
        mounts[1].major = major(top.st_dev);
        mounts[1].minor = minor(top.st_dev) + (c.onItsDevice ? 0 : 1);
        platform::ReadOverlayLayers(mounts[1]);
        using Places = std::vector<std::string>;
        const Places inMirror = c.mirror ? Places{mirror + "/x", source + "/x"} : Places{mirror + "/x"};
        const Places ofSource = c.mirror ? Places{source, mirror} : Places{source};
        EXPECT_EQ(platform::PlacesOfFolder(mirror + "/x", mounts), inMirror);
        EXPECT_EQ(platform::PlacesOfFolder(source, mounts), ofSource);
    }
}

}  // namespace
