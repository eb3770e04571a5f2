/*
 * Checks how rows of zip entries are put in order and how their fields are written as text. The
 * rows stay where they are: a ZipSortState holds a key and a direction, Choose and ChooseUnsorted
 * change them, and Sort rearranges a vector of row indexes with the help of keys that MakeSortKeys
 * builds from the same rows. The state is made with false for the viewer's behaviour and with true
 * for the browser's, where sorting again by the same key reverses the list. CompareRecords is the
 * pairwise rule that Sort has to agree with. The last test covers the list's texts and the
 * splitting of a name into path and file name.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "projects/filetypes/CBkFileTypeList.h"
#include "engine/archives/ZipSort.h"

using namespace engine;

namespace {

// Fields left out are zero, so two rows differ only in what a test spells out. The index is the
// row's place in archive order and is what the Unsorted key compares, so it should match the row's
// position in its vector.
CZkBkZipFileRecord Row(const std::string& name, uint32_t index, uint64_t size = 0, int64_t modified = 0,
                       uint32_t attributes = 0, uint32_t crc = 0, uint64_t compressed = 0) {
    CZkBkZipFileRecord row;
    row.SetName(name);
    row.index = index;
    row.size = size;
    row.modified = modified;
    row.attributes = attributes;
    row.crc = crc;
    row.compressed = compressed;
    return row;
}

// Turns an order of indexes into names, so a failed check prints something readable. Rows that
// share a name look alike here, so a test with duplicates has to compare the indexes themselves.
std::vector<std::string> Names(const std::vector<CZkBkZipFileRecord>& rows, const std::vector<uint32_t>& order) {
    std::vector<std::string> names;
    for (const uint32_t i : order) names.push_back(rows[i].name);
    return names;
}

}  // namespace

TEST(ZipSort, CompareRecordsOrdersEachKeyAndTurnsRoundWhenDescending) {
    struct Case {
        const char* what;
        CZkBkZipFileRecord a, b;
        ZipSortKey key;
        // One of -1, 0 or 1. The descending result is expected to be its exact opposite, so a tie
        // stays 0 both ways.
        int sign;  // of CompareRecords(a, b) ascending
    } cases[] = {
        {"archive order", Row("z", 1), Row("a", 2), ZipSortKey::Unsorted, -1},
        {"type by extension, case ignored", Row("b.TXT", 0), Row("a.zip", 1), ZipSortKey::Type, -1},
        {"type equal, then name", Row("b.txt", 0), Row("a.TXT", 1), ZipSortKey::Type, 1},
        {"name without extension first", Row("ab.z", 0), Row("a.zz", 1), ZipSortKey::Name, 1},
        {"name case ignored", Row("Apple", 0), Row("banana", 1), ZipSortKey::Name, -1},
        {"letters far apart still by sign", Row("a", 0), Row("z", 1), ZipSortKey::Name, -1},
        {"name equal stems, then whole name", Row("a.b", 0), Row("a.c", 1), ZipSortKey::Name, -1},
        {"date later is greater", Row("x", 0, 0, 200), Row("y", 1, 0, 100), ZipSortKey::Date, 1},
        {"date equal", Row("x", 0, 0, 100), Row("y", 1, 0, 100), ZipSortKey::Date, 0},
        {"size 64-bit", Row("x", 0, 5'000'000'000ull), Row("y", 1, 4), ZipSortKey::Size, 1},
        {"compressed", Row("x", 0, 0, 0, 0, 0, 3), Row("y", 1, 0, 0, 0, 0, 9), ZipSortKey::Compressed, -1},
        {"path case ignored", Row("B/x", 0), Row("a/y", 1), ZipSortKey::Path, 1},
        {"path equal, then stem", Row("a/b.z", 0), Row("A/c.a", 1), ZipSortKey::Path, -1},
        {"crc unsigned", Row("x", 0, 0, 0, 0, 0xF0000000u), Row("y", 1, 0, 0, 0, 1), ZipSortKey::Crc, 1},
        {"attributes, then name", Row("b", 0, 0, 0, 0x20), Row("a", 1, 0, 0, 0x20), ZipSortKey::Attributes, 1},
    };
    for (const Case& c : cases) {
        const int key = static_cast<int>(c.key);
        const int up = CompareRecords(c.a, c.b, key);
        const int down = CompareRecords(c.a, c.b, key | kSortDescending);
        // CompareRecords may return any positive or negative number, so only its sign is compared:
        // a result of 25 counts as 1, and -25 as -1.
        EXPECT_EQ((up > 0) - (up < 0), c.sign) << c.what;
        EXPECT_EQ((down > 0) - (down < 0), -c.sign) << c.what;
    }
    // The names differ, yet a key value past the last real one makes the rows equal rather than
    // falling back to the name.
    EXPECT_EQ(CompareRecords(Row("a", 0), Row("b", 1), 9), 0) << "a key that is none";
}

TEST(ZipSort, ChoosingKeysFlipsOrTakesTheKeysFirstDirection) {
    // The steps build on one another: Date starts descending and a second choice flips it.
    // Changing to Name takes Name's own first direction, ascending, and the next choice flips that
    // to descending, which ChooseUnsorted then inherits.
    ZipSortState state(false);
    state.Choose(ZipSortKey::Date);
    EXPECT_FALSE(state.Ascending()) << "newest first";
    state.Choose(ZipSortKey::Date);
    EXPECT_TRUE(state.Ascending());
    state.Choose(ZipSortKey::Name);
    EXPECT_TRUE(state.Ascending());
    state.Choose(ZipSortKey::Name);
    EXPECT_FALSE(state.Ascending());
    state.ChooseUnsorted();
    EXPECT_EQ(state.Key(), ZipSortKey::Unsorted);
    EXPECT_FALSE(state.Ascending()) << "Sin Clasificar keeps the direction";
    // Parameter packs key and direction into one number. Unsorted adds no bits of its own, so only
    // the descending flag is left.
    EXPECT_EQ(state.Parameter(), kSortDescending);

    // It starts false so that column 3 has to set it, and it is still true when column 8 is asked
    // for, so that call has to clear it.
    bool known = false;
    EXPECT_EQ(ColumnSortKey(3, known), ZipSortKey::Date);
    EXPECT_TRUE(known);
    ColumnSortKey(8, known);
    EXPECT_FALSE(known) << "the browser's Archive column has no key";
}

TEST(ZipSort, ViewerSortsAfreshAndUnsortedDescendingShowsTheLastEntryFirst) {
    const std::vector<CZkBkZipFileRecord> rows = {Row("b", 0, 0, 10), Row("a", 1, 0, 30), Row("c", 2, 0, 20)};
    // The same vector goes through all three sorts, so each one starts from the order the last one
    // left and must not depend on it.
    std::vector<uint32_t> order = {0, 1, 2};
    ZipSortState state(false);
    state.Choose(ZipSortKey::Date);
    state.Sort(rows, MakeSortKeys(rows), order);
    // Date first runs newest to oldest: 30, 20, 10 belong to a, c, b.
    EXPECT_EQ(Names(rows, order), (std::vector<std::string>{"a", "c", "b"}));
    state.Choose(ZipSortKey::Name);
    state.Sort(rows, MakeSortKeys(rows), order);
    EXPECT_EQ(Names(rows, order), (std::vector<std::string>{"a", "b", "c"}));
    // This choice only flips Name to descending and nothing is sorted by it. ChooseUnsorted keeps
    // that direction, so archive order 0, 1, 2 comes out as 2, 1, 0, which is c, a, b.
    state.Choose(ZipSortKey::Name);
    state.ChooseUnsorted();
    state.Sort(rows, MakeSortKeys(rows), order);
    EXPECT_EQ(Names(rows, order), (std::vector<std::string>{"c", "a", "b"}));
}

TEST(ZipSort, BrowserReversesOnTheKeyItLastSortedBy) {
    const std::vector<CZkBkZipFileRecord> rows = {Row("b", 0), Row("a", 1), Row("c", 2)};
    std::vector<uint32_t> order = {0, 1, 2};
    ZipSortState state(true);
    state.Reset();
    state.ChooseUnsorted();
    state.Sort(rows, MakeSortKeys(rows), order);
    EXPECT_EQ(Names(rows, order), (std::vector<std::string>{"c", "a", "b"})) << "catalogue order reversed";
    // No key is chosen in between, so this is a second sort by the same key. It turns 2, 1, 0 back
    // to 0, 1, 2, which reads b, a, c.
    state.Sort(rows, MakeSortKeys(rows), order);
    EXPECT_EQ(Names(rows, order), (std::vector<std::string>{"b", "a", "c"}));
    state.Choose(ZipSortKey::Name);
    state.Sort(rows, MakeSortKeys(rows), order);
    EXPECT_EQ(Names(rows, order), (std::vector<std::string>{"a", "b", "c"}));
    state.Choose(ZipSortKey::Name);
    state.Sort(rows, MakeSortKeys(rows), order);
    EXPECT_EQ(Names(rows, order), (std::vector<std::string>{"c", "b", "a"}));
}

// The sort orders the rows exactly as a stable sort comparing two rows at a time by CompareRecords
// does, for every key and direction, on rows that tie in every way a key can: the same stem, the
// same first sixteen letters, case, dots, folders that differ only in case, equal numbers.
TEST(ZipSort, SortOrdersAsTheRowComparisonDoes) {
    std::vector<CZkBkZipFileRecord> rows;
    const char* const names[] = {
        "a.txt", "A.TXT", "b.txt", "docs/a.txt", "Docs/b.TXT", "docs/sub/a.b.c", "docs/", "docs/sub/",
        "report-2026-12-13-final.pdf", "report-2026-12-13-final.PDF", "report-2026-12-13-draft.pdf",
        "REPORT-2026-12-13-final.pdf.bak", "x", "x.", ".hidden", "z/z/z", "Z/y", "ñandú.txt", "Ñandú.txt",
        "aaaaaaaaaaaaaaaaaaaaaaaaa1", "aaaaaaaaaaaaaaaaaaaaaaaaa", "aaaaaaaab", "folder042/document-0000123.txt",
        "folder042/document-0000122.txt", "FOLDER042/document-0000121.txt",
    };
    uint32_t n = 0;
    for (int copy = 0; copy < 3; ++copy) {
        for (const char* name : names) {
            // The small moduli make numbers tie across different names: sizes take four values,
            // dates five, checksums seven. There are 25 names, so the copies of a name are 25 rows
            // apart and share a date, because 25 is a multiple of 5, while their sizes differ. The
            // checksums lie near the top of the 32-bit range, where a signed comparison of them
            // against small values would go wrong.
            rows.push_back(Row(name, n, n % 4 * 1000, 1'700'000'000 - static_cast<int64_t>(n % 5) * 7,
                               n % 3 == 0 ? 0x20 : 0x21, 0xFFFFFFF0u + n % 7, n % 6));
            ++n;
        }
    }
    for (int key = 0; key <= static_cast<int>(ZipSortKey::Attributes); ++key) {
        for (const int direction : {0, kSortDescending}) {
            // from a shuffled order, as a sort by another key leaves it
            std::vector<uint32_t> start(rows.size());
            // There are 75 rows, and 37 shares no factor with 75, so each index turns up exactly
            // once: 0, 37, 74, 36 and so on. If the names changed so that the row count became a
            // multiple of 37, indexes would repeat and some rows would be left out.
            for (uint32_t i = 0; i < start.size(); ++i) start[i] = (i * 37) % static_cast<uint32_t>(rows.size());
            std::vector<uint32_t> expected = start;
            // Tied rows keep their shuffled order here. Since the check below compares indexes,
            // Sort has to be stable as well as correct.
            std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
                return CompareRecords(rows[a], rows[b], key | direction) < 0;
            });
            ZipSortState state(false);
            state.Choose(static_cast<ZipSortKey>(key));
            // Choose begins with the key's own first direction, which for Date is descending. When
            // that is not the one wanted, choosing the same key again flips it.
            if (state.Ascending() != (direction == 0)) state.Choose(static_cast<ZipSortKey>(key));
            std::vector<uint32_t> order = start;
            state.Sort(rows, MakeSortKeys(rows), order);
            EXPECT_EQ(order, expected) << "key " << key << (direction ? " descending" : "");
        }
    }
}

// Folder entries sort by the name and folder the list shows of them ("zeta" for "zeta/"), among
// the files, not by their empty file name, which left them in archive order.
TEST(ZipSort, FolderRowsSortByTheNameTheyShow) {
    const std::vector<CZkBkZipFileRecord> rows = {Row("zeta/", 0),      Row("alpha/", 1),   Row("mid/", 2),
                                                  Row("Beta/", 3),      Row("kappa.txt", 4), Row("mid/omega/", 5),
                                                  Row("mid/a.dir/", 6), Row("mid/b.txt", 7)};
    // No two rows tie under these keys, so comparing names is enough. In "mid/a.dir/" the closing
    // slash is dropped, leaving the name "a.dir" in folder "mid/". Its ".dir" does not count as an
    // extension, so under Type it stays among the folders.
    struct Case {
        ZipSortKey key;
        std::vector<std::string> names;
    } cases[] = {
        {ZipSortKey::Name,
         {"mid/a.dir/", "alpha/", "mid/b.txt", "Beta/", "kappa.txt", "mid/", "mid/omega/", "zeta/"}},
        // a folder has no extension: folders first, by name, then the files by extension
        {ZipSortKey::Type,
         {"mid/a.dir/", "alpha/", "Beta/", "mid/", "mid/omega/", "zeta/", "mid/b.txt", "kappa.txt"}},
        // the folder a folder entry lies in, then its name
        {ZipSortKey::Path,
         {"alpha/", "Beta/", "kappa.txt", "mid/", "zeta/", "mid/a.dir/", "mid/b.txt", "mid/omega/"}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> order(rows.size());
        for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        ZipSortState state(false);
        state.Choose(c.key);
        state.Sort(rows, MakeSortKeys(rows), order);
        EXPECT_EQ(Names(rows, order), c.names) << "key " << static_cast<int>(c.key);
    }
}

TEST(ZipRecordTexts, SizesAttributesAndTypesAreWrittenAsTheListShowsThem) {
    // Digits are grouped in threes from the right, and a count whose length is a multiple of three
    // gets no leading space.
    EXPECT_EQ(GroupedCount(1234567), "1 234 567");
    EXPECT_EQ(GroupedCount(123456), "123 456");
    EXPECT_EQ(GroupedCount(12), "12");
    EXPECT_EQ(GroupedCount(0), "0");
    // The letters have a fixed order that is not the order of the bits: 0x20 is the highest bit
    // here, yet its "a" comes second.
    EXPECT_EQ(AttributeLetters(0x1 | 0x2 | 0x4 | 0x20), "rahs");
    EXPECT_EQ(AttributeLetters(0x20), "a");
    EXPECT_EQ(AttributeLetters(0x10), "");

    CBkFileTypeList types;
    types.Add(CBkFileType{"Text document", "*.txt", {}, 0});
    // A type that matches but has no name gives the same text as no match at all, built from the
    // extension. A name without an extension gives an empty text.
    types.Add(CBkFileType{"", "*.dat", {}, 0});
    EXPECT_EQ(TypeText("notes.TXT", &types), "Text document");
    EXPECT_EQ(TypeText("a.dat", &types), "File 'dat'");
    EXPECT_EQ(TypeText("a.xyz", &types), "File 'xyz'");
    EXPECT_EQ(TypeText("Makefile", &types), "");

    CZkBkZipFileRecord row;
    row.SetName("docs/sub/report.pdf");
    EXPECT_EQ(row.Path(), "docs/sub/");
    EXPECT_EQ(row.FileName(), "report.pdf");
    // The row is used again on purpose: the path "docs/sub/" from the name before must not
    // survive.
    row.SetName("top.txt");
    EXPECT_EQ(row.Path(), "");
}
