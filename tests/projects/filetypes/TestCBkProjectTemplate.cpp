/*
 * Follows a project template through its life on disk: loading, changing, saving, reading only its
 * header, and removal. The path member ties the steps together: a load with a file name sets it, a
 * load without one reads from it, and Save writes to it. Tests therefore load the shared fixture
 * and point the path into a temporary folder before they save. A failed load also leaves its mark
 * on the object, since it blocks later saves until a good load.
 */
#include "projects/filetypes/CBkProjectTemplate.h"

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/core/FileUtil.h"
#include "platform/core/HeldFolder.h"
#include "tests/support/TempDir.h"

using testsupport::TempDir;

namespace {

std::string Fixture(const std::string& name) { return testsupport::FixturesDir() + "/projects/" + name; }

// An unreadable file yields a marker text instead of stopping the test, so a comparison with the
// expected content fails and prints it.
std::string ReadBytes(const std::string& path) {
    const platform::Result<std::string> content = platform::ReadWholeFile(path);
    return content ? *content : "<unreadable>";
}

}  // namespace

TEST(CBkProjectTemplate, LoadsAndSavesTheGoldenFileByteForByte) {
    TempDir dir;
    CBkProjectTemplate tpl;
    ASSERT_TRUE(tpl.Load(Fixture("template.fsh")));
    EXPECT_EQ(tpl.Description, "Holiday photos");
    EXPECT_EQ(tpl.BkPath, "<MYDOCS>Photos");
    EXPECT_EQ(tpl.bRecursive, 1);
    EXPECT_EQ(tpl.iIncludeMethod, projects::IncludeMethod::Matching);
    // The items are read by index below, so a wrong size has to end the test here.
    ASSERT_EQ(tpl.IncludeTypes.GetSize(), 3);
    // The file's order stays: no sorting on load.
    EXPECT_EQ(tpl.IncludeTypes[1], (CBkFileType{"", "*.PNG", "extra", 6}));
    EXPECT_EQ(tpl.IncludeTypes[2].flags, 55);
    ASSERT_EQ(tpl.ExcludeTypes.GetSize(), 1);
    EXPECT_EQ(tpl.ExcludeTypes[0].mask, "thumbs.db");

    // Load left the path on the fixture. Without this line Save would write over the file that the
    // other tests read.
    tpl.path = dir / "copy.fsh";
    ASSERT_TRUE(tpl.Save());
    // Comparing bytes also covers line ends, key order and spacing, which the comparisons of
    // fields above can't see.
    EXPECT_EQ(ReadBytes(tpl.path), ReadBytes(Fixture("template.fsh")));

    CBkProjectTemplate again;
    ASSERT_TRUE(again.Load(tpl.path));
    EXPECT_EQ(again.IncludeTypes, tpl.IncludeTypes);
    EXPECT_EQ(again.ExcludeTypes, tpl.ExcludeTypes);
}

TEST(CBkProjectTemplate, MissingPartsReadAsDefaults) {
    TempDir dir;
    const std::string path =
        dir.WriteFile("t.fsh", "[Main]\r\nDescription=Only docs\r\n[ExcFileTypesList]\r\nSize=2\r\nItem_0=Tmp;*.tmp;;38\r\n");
    CBkProjectTemplate tpl;
    ASSERT_TRUE(tpl.Load(path));
    EXPECT_EQ(tpl.IncludeTypes.GetSize(), 0);
    // Size=2 decides the length although only Item_0 is in the file.
    ASSERT_EQ(tpl.ExcludeTypes.GetSize(), 2);
    EXPECT_EQ(tpl.ExcludeTypes[1], CBkFileType{});  // a missing item is an empty type
    EXPECT_EQ(tpl.bRecursive, 0);

    std::string description;
    // All bits start set, so the exact comparisons below fail if the reader only adds bits to what
    // the caller passed.
    uint16_t flags = 0xFFFF;
    ASSERT_TRUE(projects::ReadTemplateHeader(path, description, &flags));
    EXPECT_EQ(description, "Only docs");
    EXPECT_EQ(flags, CBkProjectTemplate::kHasExcludeTypes);
    ASSERT_TRUE(projects::ReadTemplateHeader(Fixture("template.fsh"), description, &flags));
    EXPECT_EQ(flags, CBkProjectTemplate::kHasIncludeTypes | CBkProjectTemplate::kHasExcludeTypes);
    EXPECT_TRUE(projects::ReadTemplateHeader(path, description));

    // A damaged count neither crashes nor allocates without bound: a list holds at most as many
    // items as its section has lines.
    dir.WriteFile("bad.fsh", "[IncFileTypesList]\nSize=-4\n[ExcFileTypesList]\nSize=2000000000\nItem0=x\n");
    // The same object is loaded again, so the two exclude types from the first file must not
    // survive into this result.
    ASSERT_TRUE(tpl.Load(dir / "bad.fsh"));
    EXPECT_EQ(tpl.IncludeTypes.GetSize(), 0);
    // The section has two lines, Size and Item0, so the count of 2000000000 is cut to 2.
    EXPECT_EQ(tpl.ExcludeTypes.GetSize(), 2);
}

TEST(CBkProjectTemplate, EmptyPathReloadsAndFailuresAreReported) {
    TempDir dir;
    CBkProjectTemplate tpl;
    ASSERT_TRUE(tpl.Load(Fixture("template.fsh")));
    tpl.path = dir / "t.fsh";
    tpl.Description = "Changed";
    ASSERT_TRUE(tpl.Save());
    tpl.Description.clear();
    // Clear has to keep the path, because the Load without an argument that follows takes the file
    // name from it.
    tpl.Clear();
    ASSERT_TRUE(tpl.Load());
    EXPECT_EQ(tpl.Description, "Changed");
    EXPECT_EQ(tpl.IncludeTypes.GetSize(), 3);

    CBkProjectTemplate missing;
    EXPECT_FALSE(missing.Load(dir / "none.fsh"));
    // The path is taken even when the load fails, so the object still tells which file was meant.
    EXPECT_EQ(missing.path, dir / "none.fsh");
    EXPECT_TRUE(missing.Description.empty());
    std::string description = "old";
    EXPECT_FALSE(projects::ReadTemplateHeader(dir / "none.fsh", description));
    EXPECT_EQ(description, "");

    // Save doesn't create missing folders: it reports failure.
    tpl.path = dir / "no-such-folder/t.fsh";
    EXPECT_FALSE(tpl.Save());
}

// A damaged template is reported, and a save never writes the readable part over the whole file.
TEST(CBkProjectTemplate, ABadFormatIsReportedAndTheFileIsNotReplaced) {
    TempDir dir;
    const std::string content = "stray line\r\n[Main]\r\nDescription=Kept\r\n";
    const std::string path = dir.WriteFile("bad.fsh", content);
    CBkProjectTemplate tpl;
    EXPECT_FALSE(tpl.Load(path));
    EXPECT_EQ(tpl.GetError().Text(), "reading " + path + ": Bad format IniFile (line 1)");
    tpl.Description = "Overwritten";
    // Setting a field doesn't lift the block: the failed load is remembered, and Save refuses
    // before it touches the file.
    EXPECT_FALSE(tpl.Save());
    EXPECT_NE(tpl.GetError().Text().find("no se leyó entero"), std::string::npos);
    EXPECT_EQ(ReadBytes(path), content);

    // A good file loaded afterwards can be saved again.
    ASSERT_TRUE(tpl.Load(Fixture("template.fsh")));
    tpl.path = dir / "good.fsh";
    EXPECT_TRUE(tpl.Save());
}

TEST(CBkProjectTemplate, TextsWithLineBreaksAreNotSaved) {
    TempDir dir;
    const std::string path = dir / "t.fsh";
    CBkProjectTemplate tpl;
    ASSERT_TRUE(tpl.Load(Fixture("template.fsh")));
    tpl.path = path;
    ASSERT_TRUE(tpl.Save());
    const std::string saved = ReadBytes(path);
    // The three rounds try a CR LF pair, a lone LF and a lone CR, in the description, the path and
    // a mask. Written as it stands, the first text would add a section header and a Size=0 of its
    // own to the file.
    for (int i = 0; i < 3; ++i) {
        // Each round spoils a fresh copy, so one bad text can't be the reason for the next
        // refusal.
        CBkProjectTemplate spoilt = tpl;
        if (i == 0)
            spoilt.Description = "Photos\r\n[IncFileTypesList]\r\nSize=0";
        else if (i == 1)
            spoilt.BkPath = "<MYDOCS>\nPhotos";
        else
            spoilt.ExcludeTypes[0].mask = "thumbs.db\r";
        EXPECT_FALSE(spoilt.Save()) << i;
        EXPECT_EQ(ReadBytes(path), saved) << i;
        // the refusal says why, as the other failures of Save do
        EXPECT_EQ(spoilt.GetError().Path(), path) << i;
        EXPECT_NE(spoilt.GetError().Reason().find("no debe contener saltos de línea"), std::string::npos) << i;
    }
}

// Saved and removed through the Plugin folder held: the file goes where the folder went, and
// nothing at its path; a Plugin folder that could not be opened fails the save and the removal
// with its own failure, without writing anything by the path.
TEST(CBkProjectTemplate, SavedAndRemovedThroughTheFolderHeld) {
    namespace fs = std::filesystem;
    TempDir dir;
    fs::create_directory(dir / "Plugin");
    // The folder must be opened before the rename: the handle stays with the folder itself, while
    // the name "Plugin" passes to the new, empty one.
    platform::Result<platform::HeldFolder> held = platform::HeldFolder::Open(dir / "Plugin");
    ASSERT_TRUE(held);
    fs::rename(dir / "Plugin", dir / "moved");
    fs::create_directory(dir / "Plugin");
    CBkProjectTemplate templ;
    templ.path = dir / "Plugin/Fotos.fsh";
    templ.Description = "Fotos";
    // From here Save uses the folder held, and the path supplies the file's name and the text for
    // errors.
    templ.SaveIn(held);
    ASSERT_TRUE(templ.Save()) << templ.GetError().Text();
    std::string description;
    EXPECT_TRUE(projects::ReadTemplateHeader(dir / "moved/Fotos.fsh", description));
    EXPECT_EQ(description, "Fotos");
    EXPECT_TRUE(fs::is_empty(dir / "Plugin"));
    // A file of the same name at the path shows which one the removal takes: the one in "moved"
    // goes and this one stays.
    dir.WriteFile("Plugin/Fotos.fsh", "otro");
    EXPECT_TRUE(projects::RemoveTemplate(templ.path, held));
    EXPECT_TRUE(fs::is_empty(dir / "moved"));
    EXPECT_EQ(dir.ReadFile("Plugin/Fotos.fsh"), "otro");

    // An error converts to a failed result, so it stands in for a folder that didn't open. Its
    // ENOENT must come back unchanged from both calls.
    const platform::Error unopened("opening", dir / "Plugin", ENOENT);
    templ.SaveIn(unopened);
    EXPECT_FALSE(templ.Save());
    EXPECT_EQ(templ.GetError().SystemCode(), ENOENT);
    EXPECT_EQ(projects::RemoveTemplate(templ.path, unopened).GetError().SystemCode(), ENOENT);
    EXPECT_EQ(dir.ReadFile("Plugin/Fotos.fsh"), "otro");
}

TEST(CBkProjectTemplate, CopyTakesEverything) {
    CBkProjectTemplate tpl;
    ASSERT_TRUE(tpl.Load(Fixture("template.fsh")));
    CBkProjectTemplate copy;
    // The target starts with an item of its own, so the comparison of lists shows that assignment
    // replaces and doesn't append.
    copy.IncludeTypes.Add(CBkFileType{"x", "*.x", "", 1});
    copy = tpl;
    EXPECT_EQ(copy.path, tpl.path);
    EXPECT_EQ(copy.BkPath, tpl.BkPath);
    EXPECT_EQ(copy.IncludeTypes, tpl.IncludeTypes);
    EXPECT_EQ(copy.ExcludeTypes, tpl.ExcludeTypes);
}

// Every template we ship reads back and writes the same bytes, with its lists in mask order.
TEST(CBkProjectTemplate, ShippedTemplatesAreWellFormed) {
    const std::filesystem::path folder = std::filesystem::path(testsupport::FixturesDir()) / "../../resources/templates";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".fsh")
            continue;
        ++count;
        TempDir dir;
        CBkProjectTemplate tpl;
        ASSERT_TRUE(tpl.Load(entry.path().string())) << entry.path();
        EXPECT_FALSE(tpl.Description.empty()) << entry.path();
        for (const CBkFileTypeList* list : {&tpl.IncludeTypes, &tpl.ExcludeTypes}) {
            CBkFileTypeList sorted;
            for (const CBkFileType& type : *list) {
                EXPECT_FALSE(type.description.empty()) << type.mask;
                // Masks already in order are each appended at the end, so the rebuilt list equals
                // the shipped one. A mask out of order would land earlier and make the two differ.
                sorted.InsertSorted(type);
            }
            EXPECT_EQ(sorted, *list) << entry.path();
        }
        tpl.path = dir / "copy.fsh";
        ASSERT_TRUE(tpl.Save());
        EXPECT_EQ(ReadBytes(tpl.path), ReadBytes(entry.path().string())) << entry.path();
    }
    // The checks sit inside the loop, so a folder without templates would pass unnoticed if
    // nothing were counted.
    EXPECT_GE(count, 4);
}
