// The one rule for project names: what a typed name may be (with the name dialog's words), what a
// project folder must be named, the name a new project is offered, and the names a new project
// cannot take in the projects folder, with the messages of both commands' languages.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "projects/project/ProjectNames.h"
#include "tests/support/TempDir.h"

namespace {

struct TypedNameCase {
    const char* label;
    std::string name;
    std::string said;  // a part of the refusal; empty: the name passes
};

class TypedProjectNameTest : public testing::TestWithParam<TypedNameCase> {};

TEST_P(TypedProjectNameTest, RefusesWhatCannotNameAProjectFolder) {
    const TypedNameCase& c = GetParam();
    const platform::Status checked = projects::CheckTypedProjectName(c.name);
    EXPECT_EQ(checked.Ok(), c.said.empty()) << checked.GetError().Text();
    if (!checked) {
        EXPECT_NE(checked.GetError().Text().find(c.said), std::string::npos) << checked.GetError().Text();
    }
}

const std::string kSymbols = "Project name can't contain next symbols : \\ /";

INSTANTIATE_TEST_SUITE_P(
    Names, TypedProjectNameTest,
    testing::Values(TypedNameCase{"words", "Mis documentos \xC3\xB1", ""},
                    TypedNameCase{"colon", "a:b", ""},  // a plain character in a folder name here
                    TypedNameCase{"empty", "", "Nombre de Proyecto"},
                    TypedNameCase{"slash", "a/b", kSymbols},
                    TypedNameCase{"backslash", "a\\b", kSymbols},
                    TypedNameCase{"dot", ".", "no debe empezar por \".\""},
                    TypedNameCase{"dot_dot", "..", "no debe empezar por \".\""},
                    TypedNameCase{"hash", "a#b", "\"#\""},
                    TypedNameCase{"tab", "a\tb", "caracteres de control"}),
    [](const testing::TestParamInfo<TypedNameCase>& info) { return std::string(info.param.label); });

TEST(ProjectNamesTest, ProjectNamesWithBlanksAtTheEndsAreRefusedAsTyped) {
    EXPECT_TRUE(projects::CheckTypedProjectName("Fotos de casa"));
    for (const char* name : {"Fotos ", " Fotos", ""}) {
        const platform::Status checked = projects::CheckTypedProjectName(name);
        EXPECT_FALSE(checked) << name;
    }
    EXPECT_NE(projects::CheckTypedProjectName("Fotos ").GetError().Text().find("\"Fotos \""), std::string::npos);
    // A project folder already named so is still read.
    EXPECT_TRUE(projects::CheckProjectFolderName("Fotos "));
}

TEST(ProjectNamesTest, TheProposalTakesTheFirstNumberNothingInTheFolderHas) {
    testsupport::TempDir dir;
    const std::string projects = dir / "Projects";
    std::filesystem::create_directories(projects + "/New project 1");
    EXPECT_EQ(projects::ProposeProjectName(projects), "New project 2");
    dir.WriteFile("Projects/New project 2", "a file takes the name too");
    dir.WriteFile("Projects/New project 4/project.cfg", "");
    EXPECT_EQ(projects::ProposeProjectName(projects), "New project 3") << "the first gap, not after the last";
}

struct FreeNameCase {
    const char* label;
    std::string name;
    projects::NameTexts texts;
    std::string message;  // empty: free
};

class FreeProjectNameTest : public testing::TestWithParam<FreeNameCase> {};

TEST_P(FreeProjectNameTest, RefusesReservedAndTakenNamesInTheCommandsWords) {
    const FreeNameCase& c = GetParam();
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "Projects/Alpha");
    dir.WriteFile("Projects/Notes", "x");
    const platform::Status free = projects::CheckProjectNameFree(dir / "Projects", c.name, c.texts);
    EXPECT_EQ(free.Ok(), c.message.empty());
    if (!free) {
        EXPECT_EQ(free.GetError().Text(), c.message);
    }
}

using projects::NameTexts;
const std::string kSpanishTemp = "El nombre    'TEMP' est\xC3\xA1 reservado. Elige otro      .";

INSTANTIATE_TEST_SUITE_P(
    Names, FreeProjectNameTest,
    testing::Values(
        FreeNameCase{"free", "Gamma", NameTexts::Spanish, ""},
        FreeNameCase{"other_case_of_a_project", "alpha", NameTexts::Spanish, ""},
        FreeNameCase{"longer_than_a_reserved_word", "TEMPS", NameTexts::English, ""},
        FreeNameCase{"temp_spanish", "temp", NameTexts::Spanish, kSpanishTemp},
        FreeNameCase{"temp_english", "Temp", NameTexts::English, "Project name 'TEMP' is reserved. Choose another name."},
        FreeNameCase{"disks_spanish", "dIsKs", NameTexts::Spanish,
                     "El nombre    'DISKS' est\xC3\xA1 reservado. Elige otro      ."},
        // Dotless i and long s are capitalised as I and S, as the windows' upper-casing does.
        FreeNameCase{"disks_in_other_letters", "d\xC4\xB1\xC5\xBFk\xC5\xBF", NameTexts::English,
                     "Project name 'DISKS' is reserved. Choose another name."},
        FreeNameCase{"taken_folder_spanish", "Alpha", NameTexts::Spanish, "El nombre ingresado ya existe"},
        FreeNameCase{"taken_by_a_file_english", "Notes", NameTexts::English, "Project name is already exists"}),
    [](const testing::TestParamInfo<FreeNameCase>& info) { return std::string(info.param.label); });

}  // namespace
