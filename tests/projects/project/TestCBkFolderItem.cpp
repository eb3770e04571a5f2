/*
 * Covers one folder entry of a project: its depth in the tree, its reading from and writing to a
 * section of an ini file, its copying, and the rules for its two lists of file types. An entry is
 * written into a CIniFile in memory, which reaches the disk only when that file is saved, so the
 * round trips go through Write, Save, a fresh CIniFile and Read. Reading is lenient by default,
 * and callers that pass an error object learn of damaged lines. The level ties in with the path,
 * since it has to equal the path's depth.
 */
#include "projects/project/CBkFolderItem.h"
#include "projects/project/CBkRootItem.h"

#include <gtest/gtest.h>

#include "common/CIniFile.h"
#include "tests/support/TempDir.h"

using testsupport::TempDir;

TEST(CBkFolderItem, PathDepthCountsTheLevelsInEitherForm) {
    // The results follow from dropping one slash at each end and counting those left, plus one.
    // "/A//B/" becomes "A//B" with two slashes, so 3, and an empty path or the root still counts
    // as 1.
    const struct {
        const char* path;
        int depth;
    } cases[] = {
        {"", 1},      {"/", 1},        {"A", 1},         {"A/", 1},    {"/A/", 1},
        {"/A/B/", 2}, {"/A/B", 2},     {"A/B/", 2},      {"A/B", 2},   {"A/B/C/", 3},
        {"//", 1},    {"/A//B/", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(projects::GetPathDepth(c.path), c.depth) << c.path;
}

TEST(CBkFolderItem, ReadsDefaultsLevelFromDepthAndShortFileTypeItems) {
    TempDir dir;
    CIniFile ini(dir.WriteFile("p.cfg",
                               "[NoLevel]\r\nRelativePath=/A/B/\r\n"
                               "[ZeroLevel]\r\nRelativePath=A/B/C/\r\nLevel=0\r\nuDetectChanges=10\r\nbRecursive=0\r\n"
                               "iIncludeMethod=2\r\nFileTypesList_Size=3\r\nFType_0=Word;*.doc;x;38\r\n"
                               "FType_1=Only\r\nFType_2=;*.txt;;55\r\nExcFileTypesList_Size=1\r\nExcFType_0=Tmp;*.tmp\r\n"
                               "[Stale]\r\nRelativePath=A/B/\r\nuDetectChanges=38\r\nbRecursive=1\r\niIncludeMethod=0\r\n"
                               "Level=7\r\nFileTypesList_Size=0\r\nExcFileTypesList_Size=0\r\n"),
                 true);
    // One item is used for all the reads, so each must replace what the one before left, including
    // the lists.
    CBkFolderItem item(nullptr);

    item.Read(ini, "NoLevel");
    EXPECT_EQ(item.RelativePath, "/A/B/");
    // The section has no Level key, so the level comes from the path.
    EXPECT_EQ(item.Level, 2);
    EXPECT_EQ(item.uDetectChanges, 38u);  // the reader's default differs from the constructor's 0x23
    EXPECT_TRUE(item.bRecursive);
    EXPECT_EQ(item.iIncludeMethod, projects::IncludeMethod::Matching);
    EXPECT_EQ(item.IncludeList.GetSize(), 0);

    item.Read(ini, "ZeroLevel");
    // A stored 0 counts as no level, and the three parts of "A/B/C/" give 3.
    EXPECT_EQ(item.Level, 3);
    EXPECT_EQ(item.uDetectChanges, 10u);
    EXPECT_FALSE(item.bRecursive);
    EXPECT_EQ(item.iIncludeMethod, projects::IncludeMethod::FolderExcluded);
    ASSERT_EQ(item.IncludeList.GetSize(), 3);
    EXPECT_EQ(item.IncludeList[0], (CBkFileType{"Word", "*.doc", "x", 38}));
    EXPECT_EQ(item.IncludeList[1], (CBkFileType{"Only", "", "", 0}));
    EXPECT_EQ(item.IncludeList[2], (CBkFileType{"", "*.txt", "", 55}));
    ASSERT_EQ(item.ExcludeList.GetSize(), 1);
    // The line has two fields. The missing extra text and flags read as empty and 0.
    EXPECT_EQ(item.ExcludeList[0], (CBkFileType{"Tmp", "*.tmp", "", 0}));
    // A project's reading takes only the lines the program writes: the short item is damage.
    platform::Error damage;
    // ExcFType_0 is short as well, but the message names FType_1, the first damaged line.
    EXPECT_FALSE(item.Read(ini, "ZeroLevel", &damage));
    EXPECT_EQ(damage.Text(), dir / "p.cfg" + ": la clave FType_1 de la sección [ZeroLevel] no se puede leer: tiene 1 "
                                             "campo y deben ser 4");

    // A stored Level that disagrees with the depth of the path is damage naming the key; the entry
    // holds its depth, by which the run finds its parent.
    platform::Error unread;
    // The third argument is null here, and the mismatch of levels is reported through the fourth.
    item.Read(ini, "Stale", nullptr, &unread);
    EXPECT_EQ(unread.Text(), dir / "p.cfg" + ": la clave Level de la sección [Stale] es 7 pero la ruta \"A/B/\" tiene "
                                             "profundidad 2");
    // The stored 7 is not kept. The list sizes of 0 also clear the three include types of the
    // previous read.
    EXPECT_EQ(item.Level, 2);
    EXPECT_EQ(item.IncludeList.GetSize(), 0);
}

TEST(CBkFolderItem, AssignmentCopiesEverySettingButTheOwner) {
    CBkFolderItem source(nullptr);
    source.RelativePath = "Docs/";
    source.uDetectChanges = 0x30A;
    source.bRecursive = false;
    source.iIncludeMethod = projects::IncludeMethod::All;
    // "Docs/" has depth 1, so a copy that worked the level out from the path would not give 4.
    source.Level = 4;
    // The first argument picks the list, false for include and true for exclude. The result holds
    // the index at which the type was placed.
    ASSERT_EQ(*source.AddFileType(false, {"Word", "*.doc", "", 38}), 0);
    ASSERT_EQ(*source.AddFileType(true, {"Tmp", "*.tmp", "", 38}), 0);

    CBkRootItem root(nullptr);
    CBkFolderItem copy(&root);
    copy = source;
    // The owner is the one given at construction: the source's null owner must not replace it.
    EXPECT_EQ(copy.GetOwner(), &root);
    EXPECT_EQ(copy.RelativePath, "Docs/");
    EXPECT_EQ(copy.uDetectChanges, 0x30Au);
    EXPECT_FALSE(copy.bRecursive);
    EXPECT_EQ(copy.iIncludeMethod, projects::IncludeMethod::All);
    EXPECT_EQ(copy.Level, 4);
    EXPECT_EQ(copy.IncludeList, source.IncludeList);
    EXPECT_EQ(copy.ExcludeList, source.ExcludeList);

    // Changing the copy's item shows that the two objects don't share their lists.
    copy.IncludeList[0].mask = "*.odt";
    EXPECT_EQ(source.IncludeList[0].mask, "*.doc");
}

// A type is stored as one line with fields parted by ";", so a semicolon would shift the fields
// and a line break would end the line early. The rows place the bad character in the description,
// the mask and the extra text in turn, and the message quotes the text at fault.
TEST(CBkFolderItem, FileTypeTextsThatWouldBreakTheStoredLineAreRefused) {
    CBkFolderItem item(nullptr);
    const struct {
        bool exclude;
        CBkFileType type;
        const char* error;
    } refused[] = {
        {false, {"Notes; old", "*.txt", "", 38}, "El texto del tipo de archivo \"Notes; old\" no debe contener \";\""},
        {true, {"Notes", "*.t;xt", "", 38}, "El texto del tipo de archivo \"*.t;xt\" no debe contener \";\""},
        {true, {"Notes", "*.txt", "a\nb", 38}, "El texto del tipo de archivo \"a\nb\" no debe contener saltos de línea"},
    };
    for (const auto& c : refused) {
        const platform::Result<int> added = item.AddFileType(c.exclude, c.type);
        EXPECT_FALSE(added) << c.error;
        EXPECT_EQ(added.GetError().Text(), c.error);
    }
    // A refused type is not added in part: both lists are still empty.
    EXPECT_EQ(item.IncludeList.GetSize() + item.ExcludeList.GetSize(), 0);

    EXPECT_EQ(*item.AddFileType(false, {"Text", "*.txt", "", 38}), 0);
    EXPECT_EQ(*item.AddFileType(false, {"Word", "*.DOC", "", 38}), 0);  // kept in mask order
}

TEST(CBkFolderItem, WritesItsKeysInTheStoredOrder) {
    TempDir dir;
    // This object only collects keys to write. The file doesn't exist until Save.
    CIniFile ini(dir / "out.cfg");
    CBkFolderItem item(nullptr);
    item.RelativePath = "Docs/Old/";
    item.Level = 2;
    // Hexadecimal 222 is 2*256 + 2*16 + 2 = 546, the decimal number expected in the file.
    item.uDetectChanges = 0x222;
    (void)item.AddFileType(false, {"Word", "*.doc", "", 38});
    (void)item.AddFileType(true, {"", "*.tmp", "", 6});
    (void)item.AddFileType(true, {"Backup", "*.bak", "", 6});
    EXPECT_TRUE(item.Write(ini, "Folder_0_0"));
    ASSERT_TRUE(ini.Save());
    // The section is compared whole, so the order of keys counts. The exclude types were added as
    // "*.tmp" then "*.bak" but are numbered in mask order, with "*.bak" as ExcFType_0.
    EXPECT_EQ(dir.ReadFile("out.cfg"),
              "[Folder_0_0]\r\nRelativePath=Docs/Old/\r\nuDetectChanges=546\r\nbRecursive=1\r\niIncludeMethod=0\r\n"
              "Level=2\r\nFileTypesList_Size=1\r\nFType_0=Word;*.doc;;38\r\nExcFileTypesList_Size=2\r\n"
              "ExcFType_0=Backup;*.bak;;6\r\nExcFType_1=;*.tmp;;6\r\n\r\n");

    CBkFolderItem back(nullptr);
    CIniFile reread(dir / "out.cfg", true);
    back.Read(reread, "Folder_0_0");
    EXPECT_EQ(back.ExcludeList, item.ExcludeList);  // an empty description stays empty
}

TEST(CBkFolderItem, EverySettingSurvivesAWriteAndARead) {
    TempDir dir;
    CBkFolderItem changed(nullptr);
    // A semicolon is allowed here, because the path has a key to itself and is not split into
    // fields. Its two levels agree with the Level set below, as a mismatch would be reported on
    // reading.
    changed.RelativePath = "Fotos/2009;viejas/";
    // As a signed 32-bit number this is -65471, and reading it back must restore the same bits.
    changed.uDetectChanges = 0xFFFF0041;  // the high bit too: stored as a signed number
    changed.bRecursive = false;
    changed.iIncludeMethod = static_cast<projects::IncludeMethod>(2);
    changed.Level = 2;
    (void)changed.AddFileType(false, {"Word", "*.doc", "x", 38});
    (void)changed.AddFileType(true, {"", "*.tmp", "", 6});
    // The second pass takes an item straight from its constructor, so the default values must also
    // survive being stored.
    const CBkFolderItem defaults(nullptr);
    for (const CBkFolderItem* item : {static_cast<const CBkFolderItem*>(&changed), &defaults}) {
        CIniFile ini(dir / "a.cfg");
        ASSERT_TRUE(item->Write(ini, "Folder_1_2"));
        ASSERT_TRUE(ini.Save());
        CBkFolderItem back(nullptr);
        // A new object reads the file again, so the values compared have passed through the text
        // on disk and not just through memory.
        CIniFile reread(dir / "a.cfg", true);
        EXPECT_TRUE(back.Read(reread, "Folder_1_2"));
        EXPECT_EQ(back.RelativePath, item->RelativePath);
        EXPECT_EQ(back.uDetectChanges, item->uDetectChanges);
        EXPECT_EQ(back.bRecursive, item->bRecursive);
        EXPECT_EQ(back.iIncludeMethod, item->iIncludeMethod);
        EXPECT_EQ(back.Level, item->Level);
        EXPECT_EQ(back.IncludeList, item->IncludeList);
        EXPECT_EQ(back.ExcludeList, item->ExcludeList);
        // Written again, the bytes stay the same.
        CIniFile again(dir / "b.cfg");
        ASSERT_TRUE(back.Write(again, "Folder_1_2"));
        ASSERT_TRUE(again.Save());
        // The byte comparison covers the changed item, while the default one is checked by its
        // fields above.
        if (item == &changed) {
            EXPECT_EQ(dir.ReadFile("b.cfg"), dir.ReadFile("a.cfg"));
        }
    }
}
