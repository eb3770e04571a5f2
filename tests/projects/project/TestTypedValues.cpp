// The checks of typed values that the editor, the wizard and the settings share: each kind of
// value is refused with a message naming it, and what the stored forms can hold passes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "projects/project/CBkRootItem.h"
#include "projects/stored/TypedValues.h"
#include "tests/support/EnglishWords.h"
#include "tests/support/TempDir.h"

namespace {

// One row of the table for TypedTextTest. The name becomes the end of the generated test's name,
// so it must be unique and hold just letters, digits and underscores.
struct TextCase {
    const char* name;
    std::string text;
    // Chooses which of the two checks gets the text: with true it is CheckFileTypeText, which
    // refuses a semicolon, with false CheckTypedText, which lets "a;b" pass.
    bool fileType;     // checked as a file type's text
    bool passes;
    // Read only where passes is false; the rows that pass leave it empty.
    const char* said;  // a part of the message when refused
};

class TypedTextTest : public testing::TestWithParam<TextCase> {};

// Runs once for each row. A refusal has to hold two things: the label given by the caller, so the
// user knows which field to correct, and the words for the reason.
TEST_P(TypedTextTest, RefusesWhatOneStoredFieldCannotHold) {
    const TextCase& c = GetParam();
    const platform::Status checked = c.fileType ? projects::CheckFileTypeText(c.text, "La descripción")
                                                : projects::CheckTypedText(c.text, "La descripción");
    EXPECT_EQ(checked.Ok(), c.passes) << checked.GetError().Text();
    if (!c.passes) {
        EXPECT_NE(checked.GetError().Text().find("La descripción"), std::string::npos) << checked.GetError().Text();
        EXPECT_NE(checked.GetError().Text().find(c.said), std::string::npos) << checked.GetError().Text();
    }
}

// The rows pair what looks alike: a semicolon passes as plain text and is refused in a file type,
// and the two bytes of a UTF-8 letter pass although a tab or an escape does not. The literal with
// the escape character is split in two because a hex escape would otherwise take the "d" of "dos"
// as one more digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, TypedTextTest,
    testing::Values(TextCase{"plain", "Fotos de la familia", false, true, ""},
                    TextCase{"accents", "Copias diarias \xC3\xB1", false, true, ""},
                    TextCase{"semicolon_in_plain_text", "a;b", false, true, ""},
                    TextCase{"line_feed", "uno\ndos", false, false, "saltos de línea"},
                    TextCase{"carriage_return", "uno\rdos", false, false, "saltos de línea"},
                    TextCase{"tab", "uno\tdos", false, false, "caracteres de control"},
                    TextCase{"escape", "uno\x1b" "dos", false, false, "caracteres de control"},
                    TextCase{"type_semicolon", "Temporales; no copiar", true, false, "\";\""},
                    TextCase{"type_line_break", "Temporales\n", true, false, "saltos de línea"},
                    TextCase{"type_plain", "Temporales", true, true, ""}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// A root is stored in one spelling, whatever way it was typed.
TEST(TypedValuesTest, ARootIsStoredInOneSpelling) {
    // Doubled slashes and "." parts go, and one slash ends the path: "//srv/./datos/." becomes
    // "/srv/datos/". The root folder "/" is both start and end, so it must stay a single slash.
    for (const auto& [typed, stored] : std::vector<std::pair<std::string, std::string>>{
             {"/srv//datos", "/srv/datos/"}, {"/srv/datos//", "/srv/datos/"}, {"//srv/./datos/.", "/srv/datos/"},
             {"/srv/datos/", "/srv/datos/"}, {"/", "/"}}) {
        // A new item for each spelling, so that no path set before can make a later row pass.
        CBkRootItem root(nullptr);
        ASSERT_TRUE(root.SetRootPath(typed));
        EXPECT_EQ(root.GetRootPath(), stored) << typed;
    }
}

// A folder's entry is one line of project.cfg; a name that holds a line break cannot be one.
TEST(TypedValuesTest, FolderEntriesAreOneLine) {
    // Blanks and inner slashes are ordinary parts of an entry.
    EXPECT_TRUE(projects::CheckFolderEntryPath("Fotos/2024 verano/"));
    // A line feed inside the name and a carriage return just before the closing slash: either
    // character is refused, wherever it stands.
    for (const char* path : {"Fo\ntos/", "Fotos\r/"}) {
        const platform::Status checked = projects::CheckFolderEntryPath(path);
        ASSERT_FALSE(checked) << path;
        EXPECT_NE(checked.GetError().Text().find("saltos de línea"), std::string::npos) << checked.GetError().Text();
    }
}

// Other ZIP programs refuse a strong-encryption password over 99 bytes: a warning says the
// archives would open only here. ZipCrypto and shorter passwords raise none.
TEST(TypedValuesTest, LongAesPasswordsWarn) {
    // The two lengths stand on either side of the limit: 99 bytes still pass, 100 are the first to
    // warn.
    const std::string longest(99, 'x');
    const std::string longer(100, 'x');
    EXPECT_TRUE(projects::WarnArchivePassword(longest, true));
    // The flag is true for strong encryption; with false even the 100 bytes raise nothing.
    EXPECT_TRUE(projects::WarnArchivePassword(longer, false));
    // A warning comes back as a failed Status, its text giving the password's real length.
    const platform::Status warned = projects::WarnArchivePassword(longer, true);
    ASSERT_FALSE(warned);
    EXPECT_NE(warned.GetError().Text().find("solo QuentoBackup"), std::string::npos) << warned.GetError().Text();
    EXPECT_NE(warned.GetError().Text().find("100 bytes"), std::string::npos) << warned.GetError().Text();
}

TEST(TypedValuesTest, RootsThatCannotBeReadOnlyWarn) {
    testsupport::TempDir dir;
    // The file gives the root a folder that exists and can be read; "gone/" is never made.
    dir.WriteFile("data/x", "x");
    EXPECT_TRUE(projects::WarnRootFolderUnreadable(dir / "data/"));
    const platform::Status missing = projects::WarnRootFolderUnreadable(dir / "gone/");
    EXPECT_NE(missing.GetError().Text().find("no existe"), std::string::npos) << missing.GetError().Text();
}

// A folder passes if it can be written or could be made, even several levels deep, and the check
// itself must leave the disk as it was.
TEST(TypedValuesTest, WritableFolderSettingsAreMadeOrWrittenOrRefused) {
    testsupport::TempDir dir;
    struct Case {
        std::string path;
        bool passes;
        const char* said;
    } cases[] = {
        {dir.Path(), true, ""},
        {dir / "new/deeper/", true, ""},
        {"relbackup", false, "ruta completa"},
        {"", false, "no se ha indicado"},
        {"/proc/destino/", false, "no se puede crear en \"/proc/\""},
        {dir / std::string(300, 'n') + "/", false, "de más de 255"},
        {dir / "file/below/", false, "no es una carpeta"},
    };
    // This plain file stands in the way of "file/below/", and it is the one entry the count
    // further down expects.
    dir.WriteFile("file", "x");
    for (const Case& c : cases) {
        const platform::Status checked = projects::CheckWritableFolderSetting(c.path, "La carpeta de destino");
        EXPECT_EQ(checked.Ok(), c.passes) << c.path << ": " << checked.GetError().Text();
        if (!c.passes) {
            EXPECT_NE(checked.GetError().Text().find("La carpeta de destino"), std::string::npos);
            EXPECT_NE(checked.GetError().Text().find(c.said), std::string::npos) << checked.GetError().Text();
        }
    }
    // the system's reason for a folder that cannot be made there reads in Spanish too
    const platform::Status proc = projects::CheckWritableFolderSetting("/proc/destino/", "La carpeta de destino");
    // An empty result means no English word was found in the message, the system's part included.
    EXPECT_TRUE(testsupport::EnglishWordsIn(proc.GetError().Text()).empty()) << proc.GetError().Text();
    // The test leaves nothing behind and makes nothing it was asked about.
    EXPECT_FALSE(std::filesystem::exists(dir / "new"));
    // Counts what lies in the test's folder: just "file". This must come before "locked" is made,
    // which would be a second entry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    // Root may write whatever the permission bits say, so this case would fail for it.
    if (geteuid() != 0) {
        std::filesystem::create_directories(dir / "locked");
        // Without the write bit the folder can still be listed and entered, but nothing can be
        // created in it.
        std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        // EXPECT rather than ASSERT, so a failure here still reaches the line that gives the
        // permissions back.
        EXPECT_FALSE(projects::CheckWritableFolderSetting(dir / "locked/", "La carpeta temporal"));
        std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_all);
    }
}

// Stricter than the writable check above, which accepts a missing folder that could be made: here
// a missing one is refused.
TEST(TypedValuesTest, AFolderTheProgramNeverMakesMustExist) {
    testsupport::TempDir dir;
    EXPECT_TRUE(projects::CheckExistingFolderSetting(dir.Path() + "/", "La carpeta temporal"));
    const platform::Status missing = projects::CheckExistingFolderSetting(dir / "gone/", "La carpeta temporal");
    EXPECT_NE(missing.GetError().Text().find("no existe"), std::string::npos) << missing.GetError().Text();
}

TEST(TypedValuesTest, FullPathSettingsAreRefusedWhenRelative) {
    EXPECT_TRUE(projects::CheckFullPathSetting("/home/ana/imagenes/", "La carpeta de imágenes de disco"));
    const platform::Status relative = projects::CheckFullPathSetting("imagenes/", "La carpeta de imágenes de disco");
    // The message quotes the path just as it was typed, after the setting's label.
    EXPECT_NE(relative.GetError().Text().find("La carpeta de imágenes de disco \"imagenes/\""), std::string::npos);
}

TEST(TypedValuesTest, DatesOfYearlyAndOneTimeRunsMustCome) {
    // There is no year to judge by, so 29 February passes because leap years have it; 30 February
    // is in no year and is refused.
    EXPECT_TRUE(projects::CheckYearlyDay(2, 29));
    EXPECT_TRUE(projects::CheckYearlyDay(12, 31));
    EXPECT_NE(projects::CheckYearlyDay(2, 30).GetError().Text().find("30 de febrero"), std::string::npos);
    EXPECT_NE(projects::CheckYearlyDay(4, 31).GetError().Text().find("31 de abril"), std::string::npos);
    EXPECT_FALSE(projects::CheckYearlyDay(13, 1));
    // A fixed moment in place of the clock, so the runs 60 before and after it give the same
    // result on any day.
    const platform::Time now(1'800'000'000);
    EXPECT_TRUE(projects::CheckOneTimeRun(now + 60, now));
    EXPECT_NE(projects::CheckOneTimeRun(now - 60, now).GetError().Text().find("ya ha pasado"), std::string::npos);
}

TEST(TypedValuesTest, MailAddressesAreOneAddressEach) {
    for (const char* good : {"ana@example.com", "a.b+c@mail.example.org"})
        EXPECT_TRUE(projects::CheckMailAddress(good, "The address")) << good;
    // Covers an empty text, a missing or doubled "@", a missing side, a blank, two addresses in
    // one text, a display name with angle brackets, empty parts between the domain's dots, and a
    // line break at the end.
    for (const char* bad : {"", "ana", "@example.com", "ana@", "ana@@x.com", "ana @x.com", "a@x.com, b@y.com",
                            "Ana <ana@x.com>", "ana@.com", "ana@x..com", "ana@x.com\n"}) {
        const platform::Status checked = projects::CheckMailAddress(bad, "The address");
        EXPECT_FALSE(checked) << bad;
        // The label must be in the message for every bad text, the empty one too.
        EXPECT_NE(checked.GetError().Text().find("The address"), std::string::npos);
    }
}

}  // namespace
