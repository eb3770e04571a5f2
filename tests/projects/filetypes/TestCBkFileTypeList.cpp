/*
 * Checks an ordered list of file types: keeping it sorted by mask, finding and matching names, the
 * one-line text form of an item, and plain array edits. Each test builds a short list from
 * literals and compares either a returned index or the whole list flattened to a string, so a
 * wrong position shows as well as a wrong item. Positions matter throughout, because a lookup
 * answers with an index and equal candidates are told apart by their order.
 */
#include "projects/filetypes/CBkFileTypeList.h"

#include <gtest/gtest.h>

namespace {

CBkFileType Type(const std::string& mask, const std::string& description = "", int flags = 0) {
    return CBkFileType{description, mask, "", flags};
}

// Items are added in the order written, without sorting, so a test can start from an unsorted list
// or one with duplicates.
CBkFileTypeList List(std::initializer_list<const char*> masks) {
    CBkFileTypeList list;
    for (const char* mask : masks)
        list.Add(Type(mask));
    return list;
}

// Writes a list as "mask" or "mask=description", parted by blanks. Flags and the extra text are
// left out, so tests that depend on them compare items directly.
std::string Masks(const CBkFileTypeList& list) {
    std::string text;
    for (const CBkFileType& item : list)
        text += (text.empty() ? "" : " ") + item.mask + (item.description.empty() ? "" : "=" + item.description);
    return text;
}

}  // namespace

TEST(CBkFileTypeList, InsertSortedKeepsMaskOrderIgnoringCase) {
    CBkFileTypeList list;
    EXPECT_EQ(list.InsertSorted(Type("*.doc")), 0);
    EXPECT_EQ(list.InsertSorted(Type("*.BAK")), 0);
    // Byte order would put "*.BAK" before "*.avi", since 'B' (66) is less than 'a' (97), and this
    // would return 1. Folding the case gives 0.
    EXPECT_EQ(list.InsertSorted(Type("*.avi")), 0);
    EXPECT_EQ(Masks(list), "*.avi *.BAK *.doc");

    // The item before the first greater mask has the same mask: it is replaced.
    CBkFileTypeList replaced = List({"*.doc", "*.txt"});
    // "*.txt" at 1 is the first greater mask, so the item at 0 is the one compared. The new item's
    // spelling and description both take over.
    EXPECT_EQ(replaced.InsertSorted(Type("*.DOC", "new")), 0);
    EXPECT_EQ(Masks(replaced), "*.DOC=new *.txt");
    // No greater mask exists: appended, even though the last mask is the same.
    CBkFileTypeList appended = List({"*.doc", "*.txt"});
    EXPECT_EQ(appended.InsertSorted(Type("*.txt")), 2);
    EXPECT_EQ(Masks(appended), "*.doc *.txt *.txt");
}

TEST(CBkFileTypeList, ReplaceSortedMovesTheItemToItsPlace) {
    CBkFileTypeList list = List({"*.avi", "*.doc", "*.txt"});
    EXPECT_EQ(list.ReplaceSorted(1, Type("*.DOC", "same")), 1);
    EXPECT_EQ(Masks(list), "*.avi *.DOC=same *.txt");
    // The index returned is the place after the old item has gone: without "*.avi" two items
    // remain, and "*.zip" lands behind them at 2.
    EXPECT_EQ(list.ReplaceSorted(0, Type("*.zip")), 2);
    EXPECT_EQ(Masks(list), "*.DOC=same *.txt *.zip");
    EXPECT_EQ(list.ReplaceSorted(2, Type("*.a")), 0);
    EXPECT_EQ(Masks(list), "*.a *.DOC=same *.txt");
}

TEST(CBkFileTypeList, FindIgnoresCase) {
    const CBkFileTypeList list = List({"*.doc", "*.TXT", "*.txt"});
    EXPECT_EQ(list.Find("*.DOC"), 0);
    // "*.TXT" at 1 already equals the mask without case, so the exact spelling at 2 is not
    // reached: the first equal item wins.
    EXPECT_EQ(list.Find("*.txt"), 1);
    EXPECT_EQ(list.Find("*.pdf"), -1);
    EXPECT_EQ(CBkFileTypeList().Find("*.doc"), -1);
    // Names of files compare with their case.
    const CBkFileTypeList names = List({"nota.txt"});
    EXPECT_EQ(names.Find("Nota.txt"), -1);
    EXPECT_EQ(names.Find("nota.txt"), 0);
}

TEST(CBkFileTypeList, MatchTable) {
    struct Case {
        std::initializer_list<const char*> masks;
        const char* name;
        // True takes the first item that matches. False looks through the list for the most
        // specific one: for "a.tar.gz" all three masks match, and "*.tar.gz" wins wherever it
        // stands.
        bool firstMatch;
        int expected;
    };
    const Case cases[] = {
        {{"*.doc"}, "Report.DOC", false, 0},
        // A file's own name is that name alone, with its case: two names that differ in case are
        // two files.
        {{"report.doc"}, "Report.DOC", false, -1},
        {{"Report.DOC"}, "Report.DOC", false, 0},
        {{"Nota.txt"}, "nota.txt", true, -1},
        {{"nota.txt", "Nota.txt"}, "Nota.txt", true, 1},
        {{"*.*", "*.gz", "*.tar.gz"}, "a.tar.gz", false, 2},
        {{"*.*", "*.gz", "*.tar.gz"}, "a.tar.gz", true, 0},
        {{"*.tar.gz", "*.gz", "*.*"}, "a.tar.gz", false, 0},
        {{"*.gz", "*.?z"}, "a.gz", false, 0},  // equal counts: the earlier item stays
        {{"*.*", "A.GZ"}, "A.GZ", false, 1},   // an exact name returns at once
        {{"*.*", "a.gz"}, "A.GZ", false, 0},
        {{"*.*"}, "Makefile", false, 0},
        {{"*.txt", "*.doc"}, "a.pdf", false, -1},
        {{"*.doc;*.txt"}, "notes.TXT", false, 0},
        {{}, "a.txt", false, -1},
        {{"*.jpg", "ñ*.jpg"}, "Ñandú.JPG", false, 1},
    };
    for (const Case& c : cases) {
        const CBkFileTypeList list = List(c.masks);
        EXPECT_EQ(list.Match(c.name, c.firstMatch), c.expected) << c.name << " first=" << c.firstMatch;
    }
}

TEST(CBkFileTypeList, FindByExtensionNamesTheExtension) {
    CBkFileTypeList list;
    list.Add(Type("*.pdf", "PDF document"));
    list.Add(Type("*.odt", ""));
    // The starting text shows that the description is assigned on a miss too, never left from an
    // earlier call.
    std::string description = "old";
    EXPECT_EQ(list.FindByExtension("/home/a/Report.PDF", description), 0);
    EXPECT_EQ(description, "PDF document");
    EXPECT_EQ(list.FindByExtension("/x/notes.xyz", description), -1);
    EXPECT_EQ(description, "File 'xyz'");
    // The type is found, but its description is empty, so the text is made from the extension as
    // for an unknown type.
    EXPECT_EQ(list.FindByExtension("letter.odt", description), 1);
    EXPECT_EQ(description, "File 'odt'");
    EXPECT_EQ(list.FindByExtension("/x/Makefile", description), -1);
    EXPECT_EQ(description, "");
    // A leading dot starts a hidden name, not an extension, so there is nothing to name.
    EXPECT_EQ(list.FindByExtension("/x/.bashrc", description), -1);
    EXPECT_EQ(description, "");
}

TEST(CBkFileTypeList, ItemTextRoundTrip) {
    struct Case {
        const char* text;
        CBkFileType item;
        const char* written;
    };
    // The lenient reader fills missing fields with empty text or 0, reads a number up to its first
    // other character ("12x" gives 12) and drops what follows the fourth field.
    const Case cases[] = {
        {"Documents;*.doc;;38", {"Documents", "*.doc", "", 38}, "Documents;*.doc;;38"},
        {";*.doc;;55", {"", "*.doc", "", 55}, ";*.doc;;55"},  // an empty description stays empty
        {"Pictures;*.jpg;extra;6", {"Pictures", "*.jpg", "extra", 6}, "Pictures;*.jpg;extra;6"},
        {"Only", {"Only", "", "", 0}, "Only;;;0"},
        {"", {"", "", "", 0}, ";;;0"},
        {"A;*.a;;12x", {"A", "*.a", "", 12}, "A;*.a;;12"},
        {"A;*.a;;38;more", {"A", "*.a", "", 38}, "A;*.a;;38"},
        {"A;*.a;;-5", {"A", "*.a", "", -5}, "A;*.a;;-5"},
    };
    for (const Case& c : cases) {
        const CBkFileType item = CBkFileType::FromText(c.text);
        EXPECT_EQ(item, c.item) << c.text;
        EXPECT_EQ(item.ToText(), c.written) << c.text;
        // What ToText writes is a stable form: even an item read from a short line such as "Only"
        // comes back equal.
        EXPECT_EQ(CBkFileType::FromText(item.ToText()), item) << c.text;
        // A project's lists hold only what ToText writes: anything else is a damaged line.
        CBkFileType stored;
        EXPECT_EQ(CBkFileType::FromStoredText(c.text, stored).Ok(), c.text == std::string(c.written)) << c.text;
    }
    CBkFileType stored;
    EXPECT_EQ(CBkFileType::FromStoredText("Word;*.doc;;3x", stored).GetError().Reason(),
              "no se puede leer: el campo 4 (\"3x\") no es un número");
    EXPECT_EQ(CBkFileType::FromStoredText("Word;*.doc;38", stored).GetError().Reason(),
              "no se puede leer: tiene 3 campos y deben ser 4");
}

TEST(CBkFileTypeList, ArrayOperations) {
    CBkFileTypeList list = List({"*.a", "*.b"});
    list.SetSize(3);
    EXPECT_EQ(list.GetAt(2), CBkFileType{});
    list.SetAt(2, Type("*.c"));
    list.InsertAt(0, Type("*.z"));
    // Index 1 is "*.a" by now, because the insertion at 0 moved it: z a b c becomes z b c.
    list.RemoveAt(1);
    EXPECT_EQ(Masks(list), "*.z *.b *.c");
    EXPECT_THROW(list.RemoveAt(3), std::out_of_range);
    EXPECT_THROW(list.InsertAt(5, Type("*.q")), std::out_of_range);
    CBkFileTypeList copy;
    copy.Copy(list);
    EXPECT_EQ(copy, list);
    list.RemoveAll();
    EXPECT_EQ(list.GetSize(), 0);
    // The copy owns its items, so emptying the source leaves its three in place.
    EXPECT_EQ(copy.GetSize(), 3);
}
