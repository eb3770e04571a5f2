/*
 * Checks how file names are matched against mask lists and how text is folded and compared without
 * regard to case. A table drives the matcher through wildcards, lists, empty input and malformed
 * bytes. A second test runs the folding helpers under the "C" locale, which is process-wide and so
 * has to be put back.
 */
#include "projects/FileMask.h"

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
        EXPECT_EQ(PathMatchSpec(c.name, c.spec), c.matches) << c.name << " against " << c.spec;
}

TEST(FileMask, CaseFoldingIgnoresTheProcessLocale) {
    // The copy is needed because a later setlocale call may overwrite the string returned here.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(LowerText("ÉTÉ.Doc"), "été.doc");
    EXPECT_EQ(CompareNoCase("*.BAK", "*.bak"), 0);
    // By byte value 'a' (0x61) would follow 'B' (0x42); folded, "avi" precedes "bak".
    EXPECT_LT(CompareNoCase("*.avi", "*.BAK"), 0);
    EXPECT_GT(CompareNoCase("*.doc", "*.BAK"), 0);
    // A text that is a prefix of the other sorts first.
    EXPECT_LT(CompareNoCase("*.do", "*.DOC"), 0);
    EXPECT_EQ(LowerText("bad\xc3"), "bad\xc3");
    std::setlocale(LC_ALL, saved.c_str());
}
