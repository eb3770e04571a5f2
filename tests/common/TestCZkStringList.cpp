/*
 * Checks a list of text lines, each with an integer beside it, that also works as a key=value
 * store. Text comes in through Add, AddItem or a stored stream; FindKey and GetEntry look lines up
 * by key, and SetValue on an entry changes its line or appends one when the key is new. Serialize
 * writes or reads a count of four bytes, low byte first, and then one line per item, without the
 * integers.
 */
#include "common/CZkStringList.h"

#include <functional>
#include <sstream>

#include <gtest/gtest.h>

namespace {

void Fill(CZkStringList& list, std::initializer_list<const char*> texts) {
    for (const char* text : texts)
        list.Add(text);
}

std::string Stored(const CZkStringList& list) {
    std::ostringstream out;
    // An output stream picks the overload that writes; the tests that load pass an input stream to
    // the other one.
    list.Serialize(out);
    return out.str();
}

}  // namespace

TEST(CZkStringList, FindKeyNeedsTheKeyAndEqualsAfterLeadingSpace) {
    CZkStringList list;
    Fill(list, {"count=3", "Count =3", "xCount=1", "Count", "  Count=3", "\tCount=4"});
    // Item 2 has a letter in front and item 3 has no equals sign, so the first match is item 4,
    // with its leading spaces skipped. A space before the equals sign belongs to the key, so item
    // 1 answers to "Count " instead.
    EXPECT_EQ(list.FindKey("Count"), 4);
    EXPECT_EQ(list.FindKey("count"), 0);
    EXPECT_EQ(list.FindKey("Count "), 1);
    EXPECT_EQ(list.FindKey("unknown"), -1);
    // Find compares the whole text of an item: "Count" is item 3, while "count" misses because
    // item 0 is "count=3".
    EXPECT_EQ(list.Find("Count"), 3);
    EXPECT_EQ(list.Find("count"), -1);
}

// Lookups by key go through an index, made once a lookup looks past the first items: after every
// kind of change it must answer as a scan would, in short lists and in lists long enough for one.
TEST(CZkStringList, KeyLookupsFollowEveryChange) {
    // The reference answer: skip leading spaces and tabs, then take the first item that starts
    // with the key and an equals sign.
    const auto scan = [](const CZkStringList& list, const std::string& key) {
        for (int i = 0; i < list.GetCount(); ++i) {
            std::string text = list.GetItem(i).GetText();
            text.erase(0, text.find_first_not_of(" \t"));
            if (text.starts_with(key + "="))
                return i;
        }
        return -1;
    };
    // The empty key matches "=0", and "a=b" matches "a=b=c", since a searched key may itself hold
    // an equals sign. k0 and k39 are the first and last filler items.
    const std::vector<std::string> keys = {"a", "b", "", "c", "Count", "a=b", "x", "k0", "k39"};
    // The steps run in order on one list, so each starts from what the one before left. Positions
    // 2 and 3 are "a=2" and "Count" in the run without filler, but k2 and k3 when 40 filler items
    // stand in front.
    const std::vector<std::pair<const char*, std::function<void(CZkStringList&)>>> steps = {
        {"add", [](CZkStringList& l) { Fill(l, {"b=1", "  a=1", "a=2", "Count", "=0", "a=b=c"}); }},
        {"set the first of a key", [](CZkStringList& l) { l.GetEntry("a").SetValue("3"); }},
        {"set by position", [](CZkStringList& l) { l.GetEntryAt(2).SetValue("4"); }},
        {"a line without = gets one", [](CZkStringList& l) { l.GetEntryAt(3).SetValue("5"); }},
        {"append a new key", [](CZkStringList& l) { l.GetEntry("c").SetValue("6"); }},
        {"set through a key holding =", [](CZkStringList& l) { l.GetEntry("a=b").SetValue("7"); }},
        {"remove all", [](CZkStringList& l) { l.RemoveAll(); }},
        {"load stored bytes", [](CZkStringList& l) {
             // The length is given because the zero bytes of the count would otherwise end the
             // string: 4 count bytes, two lines of 5 and one of 7 make 21.
             std::istringstream in(std::string("\x03\0\0\0x=1\r\nx=2\r\n  b=3\r\n", 21));
             l.Serialize(in);
         }},
    };
    for (const int filler : {0, 40}) {
        CZkStringList list;
        for (int i = 0; i < filler; ++i) {
            // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            list.Add("k" + std::to_string(i) + "=" + std::to_string(i));
#pragma GCC diagnostic pop
        }
        for (const auto& [name, step] : steps) {
            step(list);
            // Looking up after every step means that an index made by earlier lookups is in place
            // when the next change comes, so a stale one shows up here.
            for (const std::string& key : keys)
                EXPECT_EQ(list.FindKey(key), scan(list, key)) << name << ", " << filler << " before: key \"" << key << "\"";
        }
        // Removing everything took the filler away too, so both runs end with just the three
        // loaded lines.
        EXPECT_EQ(list.GetCount(), 3);
    }
}

TEST(CZkStringList, EntryValuesAndKeys) {
    CZkStringList list;
    Fill(list, {"sPath=C:\\a=b", "Count", "  nIndent=2", "empty="});
    // The key ends at the first equals sign, so the value can hold further ones.
    EXPECT_EQ(list.GetEntry("sPath").GetValue(), "C:\\a=b");
    EXPECT_EQ(list.GetEntry("empty").GetValue(), "");
    EXPECT_EQ(list.GetEntry("missing").GetValue(), "");
    // A missing key gives an entry with index -1 instead of an exception, unlike a bad position.
    EXPECT_EQ(list.GetEntry("missing").GetIndex(), -1);

    const CZkStringListEntry noEquals = list.GetEntryAt(1);
    EXPECT_EQ(noEquals.GetKey(), "");
    EXPECT_EQ(noEquals.GetValue(), "");
    EXPECT_EQ(list.GetEntryAt(2).GetKey(), "  nIndent");  // leading white space stays in the key
    EXPECT_EQ(list.GetEntryAt(0).GetKey(), "sPath");
}

TEST(CZkStringList, SetValueAppendsThenReplaces) {
    CZkStringList list;
    list.AddItem("other=1", 42);
    CZkStringListEntry entry = list.GetEntry("x");
    entry.SetValue("1");
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetItem(1).GetText(), "x=1");
    EXPECT_EQ(list.GetValue(1), 0);

    entry.SetValue("2");  // the same entry now refers to the appended item
    list.GetEntry("x").SetValue("3");
    list.GetEntry("other").SetValue("9");
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetItem(1).GetText(), "x=3");
    EXPECT_EQ(list.GetItem(0).GetText(), "other=9");
    EXPECT_EQ(list.GetValue(0), 42);  // the integer stays
}

TEST(CZkStringList, BadPositionsThrow) {
    CZkStringList list;
    Fill(list, {"a", "b"});
    // With two items the valid positions are 0 and 1, so these are the nearest bad ones on either
    // side.
    for (int bad : {-1, 2}) {
        EXPECT_FALSE(list.IsValidIndex(bad));
        try {
            list.GetValue(bad);
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const CZkStringListError& error) {
            EXPECT_EQ(error.GetMessage(), "Index is out of range");
        }
        EXPECT_THROW(list.GetItem(bad), CZkStringListError);
        EXPECT_THROW(list.GetEntryAt(bad), CZkStringListError);
    }
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_THROW(list.GetValue(0), CZkStringListError);
}

TEST(CZkStringList, StoredBytes) {
    CZkStringList list;
    list.AddItem("a", 7);
    list.Add("b");
    // The integer 7 is not stored: 4 count bytes and 3 for each line make 10. The literal is split
    // after \x00 because the a would otherwise be read as another hex digit.
    EXPECT_EQ(Stored(list), std::string("\x02\x00\x00\x00" "a\r\nb\r\n", 10));

    CZkStringList empty;
    EXPECT_EQ(Stored(empty), std::string(4, '\0'));

    CZkStringList many;
    for (int i = 0; i < 258; ++i)
        many.Add("");
    // 258 is 0x0102, so the low byte 02 comes first and 01 second; a count below 256 would leave
    // the second byte untested.
    EXPECT_EQ(Stored(many).substr(0, 4), std::string("\x02\x01\x00\x00", 4));
}

TEST(CZkStringList, LoadsStoredBytes) {
    // A line ends at \n and loses one \r before it, so "b=\r\r\n" loads as "b=\r". A count of four
    // ff bytes loads nothing although a line follows, and so does a count cut off after two bytes.
    struct Case {
        std::string bytes;
        std::vector<std::string> items;
    } cases[] = {
        {std::string("\x02\x00\x00\x00" "a\r\nb\r\n", 10), {"a", "b"}},
        {std::string("\x02\x00\x00\x00" "a\nb=\r\r\n", 11), {"a", "b=\r"}},
        {std::string("\x03\x00\x00\x00" "a\r\nb", 8), {"a", "b"}},  // ends early: what is there
        {std::string("\x01\x00\x00\x00" "a\r\nb\r\n", 10), {"a"}},  // the count rules
        {std::string("\x00\x00\x00\x00" "a\r\n", 7), {}},
        {std::string("\xff\xff\xff\xff" "a\r\n", 7), {}},
        {std::string("\x02\x00", 2), {}},
    };
    for (const Case& c : cases) {
        CZkStringList list;
        // Loading appends to what the list holds, hence the + 1 in the expected count and
        // positions below.
        list.Add("kept");
        std::istringstream in(c.bytes);
        list.Serialize(in);
        ASSERT_EQ(list.GetCount(), static_cast<int>(c.items.size()) + 1);
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(list.GetItem(static_cast<int>(i) + 1).GetText(), c.items[i]);
            EXPECT_EQ(list.GetValue(static_cast<int>(i) + 1), 0);
        }
    }
}
