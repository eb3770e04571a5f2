#include "projects/filetypes/FileMask.h"

#include <clocale>

#include <gtest/gtest.h>

namespace {

struct MaskCase {
    const char* name;
    const char* spec;
    bool matches;
};

}  // namespace

TEST(FileMask, PathMatchSpecTable) {
    const MaskCase cases[] = {
        {"Report.DOC", "*.doc", true},
        {"report.doc", "*.DOC", true},
        {"report.docx", "*.doc", false},
        {"a.tar.gz", "*.gz", true},
        {"a.tar.gz", "*.tar.gz", true},
        {"a.gz", "*.tar.gz", false},
        {"README", "*.*", true},  // "*.*" is every name, even without a dot
        {"README", "*.", false},
        {"README", "*", true},
        {"", "*", true},
        {"", "?", false},
        {"a.c", "?.c", true},
        {"ab.c", "?.c", false},
        {"data1.bin", "data?.*", true},
        {"x.txt", "*.doc;*.txt", true},
        {"x.txt", "*.doc; *.txt", true},  // blanks before a mask are skipped
        {"x.pdf", "*.doc;*.txt", false},
        {"x.txt", "", false},
        {"x.txt", ";;*.txt", true},
        {"ÁRBOL.TXT", "árbol.txt", true},  // case folding beyond ASCII
        {"Ñandú.jpg", "ñ*.JPG", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*c", false},  // no exponential back-tracking
        {"name\xff.txt", "*.txt", true},  // a malformed byte stands for itself
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(projects::PathMatchSpec(c.name, c.spec), c.matches) << c.name << " against " << c.spec;
}

TEST(FileMask, CaseFoldingIgnoresTheProcessLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(projects::LowerText("ÉTÉ.Doc"), "été.doc");
    EXPECT_EQ(projects::CompareNoCase("*.BAK", "*.bak"), 0);
    EXPECT_LT(projects::CompareNoCase("*.avi", "*.BAK"), 0);
    EXPECT_GT(projects::CompareNoCase("*.doc", "*.BAK"), 0);
    EXPECT_LT(projects::CompareNoCase("*.do", "*.DOC"), 0);
    EXPECT_EQ(projects::LowerText("bad\xc3"), "bad\xc3");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(FileMask, LowerTextFoldsOnlyLettersAsciiOrNot) {
    struct Case {
        const char* text;
        const char* lowered;
    } cases[] = {
        {"", ""},
        {"README.TXT", "readme.txt"},
        {"@AZ[`az{09", "@az[`az{09"},  // the neighbours of A-Z and a-z stay as they are
        {"Straße.PDF", "straße.pdf"},  // ASCII beside other letters
        {"ÀB\\C", "àb\\c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(projects::LowerText(c.text), c.lowered) << c.text;
}

TEST(FileMask, InvalidUtf8NeverPassesForAnotherName) {
    // Overlong forms, surrogates and bytes that lead no sequence stand for themselves: a file name
    // made of them is neither lower-cased into nor matched as a plain name.
    for (const char* bytes : {"x.\xe0\x81\x81", "x.\xc1\x81", "x.\xf0\x80\x81\x81", "x.\xf8\x81\x81", "x.\xed\xb2\x80",
                              "x.\xf4\x90\x80\x80"}) {
        EXPECT_EQ(projects::LowerText(bytes), bytes);
        EXPECT_NE(projects::CompareNoCase(bytes, "x.a"), 0);
        EXPECT_NE(projects::CompareNoCase(bytes, "x.\x80"), 0);
        EXPECT_FALSE(projects::PathMatchSpec(bytes, "*.a"));
        EXPECT_TRUE(projects::PathMatchSpec(bytes, bytes));
    }
}

// A typed mask for a file type: the checks of the edit dialog and the chooser, and the masks that
// would take every file, alone or beside another.
TEST(FileMask, TypedMaskChecks) {
    using projects::TypeMaskCheck;
    const struct {
        const char* mask;
        TypeMaskCheck expected;
    } cases[] = {
        {"", TypeMaskCheck::Empty},
        {"doc", TypeMaskCheck::Malformed},
        {".doc", TypeMaskCheck::Malformed},
        {"*.", TypeMaskCheck::Malformed},
        {"*.*", TypeMaskCheck::Malformed},
        {"*", TypeMaskCheck::Malformed},
        {"*.d", TypeMaskCheck::Ok},
        {"*.doc", TypeMaskCheck::Ok},
        {"report.txt", TypeMaskCheck::Ok},
        {"*.tar.gz", TypeMaskCheck::Ok},
        {"*.txt;*", TypeMaskCheck::Malformed},
        {"*.txt; *.*", TypeMaskCheck::Malformed},
        {"*.txt;*?", TypeMaskCheck::Malformed},
        {"*.txt;**", TypeMaskCheck::Malformed},
        {"*.txt;*.doc", TypeMaskCheck::Ok},
        {"*.txt;??", TypeMaskCheck::Ok},
        {"*.txt;", TypeMaskCheck::Ok},
    };
    for (const auto& c : cases)
        EXPECT_EQ(projects::CheckTypeMask(c.mask), c.expected) << "'" << c.mask << "'";
}

TEST(FileMask, MatchesEveryNameAgreesWithTheMatch) {
    const char* const names[] = {"a", "report.txt", ".hidden", "no dot", "x.y.z"};
    for (const char* spec : {"*", "*.*", "*?", "?*", "**", "*.doc;*", "*.doc", "??", "*.*x", "?"}) {
        bool everyName = true;
        for (const char* name : names)
            everyName = everyName && projects::PathMatchSpec(name, spec);
        if (projects::MatchesEveryName(spec)) {
            EXPECT_TRUE(everyName) << spec;
        }
        if (std::string_view(spec) == "*" || std::string_view(spec) == "*.*" || std::string_view(spec) == "*.doc;*") {
            EXPECT_TRUE(projects::MatchesEveryName(spec)) << spec;
        }
    }
}
