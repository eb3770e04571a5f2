#pragma once
// The program's ordered list of text items, each with an integer beside its text. INI files keep their
// sections' lines in it (texts of the form key=value), and the catalogue reader walks one section
// through the key lookup and the entry accessor below. Lookups by key go through an index of the
// first item of each key, so a section of many keys loads and saves in time linear in its lines.
// The index is made by the first lookup that does not find its key among the first items, and kept
// by every change from then on: a catalogue section of a hundred thousand lines, whose few keys
// looked up by name stand at its top, is read without one.

#include <atomic>
#include <cstdint>
#include <exception>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// A bad position in a list. Callers check positions first; nothing is meant to catch it.
class CZkStringListError : public std::exception {
public:
    explicit CZkStringListError(std::string message) : m_strMessage(std::move(message)) {}
    const char* what() const noexcept override { return m_strMessage.c_str(); }
    const std::string& GetMessage() const { return m_strMessage; }

private:
    std::string m_strMessage;
};

class CZkStringList;

// One item by position.
class CZkStringListItemRef {
public:
    CZkStringListItemRef(const CZkStringList& list, int index) : m_list(&list), m_index(index) {}
    std::string GetText() const;

private:
    const CZkStringList* m_list;
    int m_index;
};

// One key=value item, by key (index -1 when the key is absent) or by position.
class CZkStringListEntry {
public:
    CZkStringListEntry(CZkStringList& list, int index, std::string key)
        : m_list(&list), m_index(index), m_key(std::move(key)) {}

    int GetIndex() const { return m_index; }
    const std::string& GetKey() const { return m_key; }
    // The text after the item's first "="; empty when the key is absent or the item holds no "=".
    std::string GetValue() const;
    // Replaces the item's text by key=value (its integer stays), or appends key=value when the key
    // was absent; the entry then refers to the appended item.
    void SetValue(std::string_view value);

private:
    CZkStringList* m_list;
    int m_index;
    std::string m_key;
};

class CZkStringList {
public:
    CZkStringList() = default;
    // Lists are never copied; their owners hand out pointers.
    CZkStringList(const CZkStringList&) = delete;
    CZkStringList& operator=(const CZkStringList&) = delete;

    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsValidIndex(int i) const { return i >= 0 && i < GetCount(); }

    void Add(std::string text) { AddItem(std::move(text), 0); }
    void AddItem(std::string text, intptr_t value);

    // Both throw CZkStringListError("Index is out of range") for a bad position.
    intptr_t GetValue(int i) const;
    CZkStringListItemRef GetItem(int i) const;

    // The first item whose text equals `text` byte for byte; -1 when none.
    int Find(std::string_view text) const;
    // The first item whose text, without its leading white space, starts with key + "="
    // (case-sensitive, no white space allowed before the "="); -1 when none.
    int FindKey(std::string_view key) const;

    CZkStringListEntry GetEntry(std::string_view key);
    // The entry of item i; its key is the text before the first "=" (leading white space included),
    // empty when the text holds no "=". Throws CZkStringListError for a bad position.
    CZkStringListEntry GetEntryAt(int i);

    void RemoveAll();

    // Stored form: the item count as 4 bytes little-endian, then each text followed by CR LF.
    // The integers are not stored.
    void Serialize(std::ostream& out) const;
    // Appends the stored items, each with integer 0. A line ends at LF (a CR before it is dropped);
    // a stream that ends early adds what it holds.
    void Serialize(std::istream& in);

private:
    friend class CZkStringListItemRef;
    friend class CZkStringListEntry;

    struct Item {
        std::string text;
        intptr_t value;
    };

    // The index holds item positions; hashing and comparing go through the items' keys, so a key is
    // not stored twice. Heterogeneous: a key's text finds its position.
    struct KeyHash {
        using is_transparent = void;
        const CZkStringList* list;
        size_t operator()(int i) const;
        size_t operator()(std::string_view key) const;
    };
    struct KeyEqual {
        using is_transparent = void;
        const CZkStringList* list;
        bool operator()(int a, int b) const;
        bool operator()(std::string_view key, int i) const;
        bool operator()(int i, std::string_view key) const;
    };

    const Item& At(int i) const;
    // The only way an item's text changes, so that the index follows.
    void SetText(int i, std::string text);
    // The key of item i: its text without leading white space, up to the first "="; false without "=".
    bool KeyOf(int i, std::string_view& key) const;
    void IndexAdded(int i) const;
    int FindKeyByScan(std::string_view key, int from) const;
    // Makes the index of every item, once; readers may call it together.
    void BuildIndex() const;

    // How many items a lookup looks through before it makes the index.
    static constexpr int kScanBeforeIndex = 32;

    std::vector<Item> m_items;
    // Made by BuildIndex (const: a lookup makes it), then kept by the changes.
    mutable std::unordered_set<int, KeyHash, KeyEqual> m_keyIndex{0, KeyHash{this}, KeyEqual{this}};
    mutable std::atomic<bool> m_indexed{false};
    mutable std::mutex m_indexMutex;
};
