#include "installer/StringStack.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace installer {

namespace {

size_t EntryBytes(int stringSize) { return offsetof(StackItem, text) + static_cast<size_t>(stringSize); }

}  // namespace

bool PushItem(StackItem** top, int stringSize, std::string_view text) {
    if (!top || stringSize < 1 || text.size() >= static_cast<size_t>(stringSize) ||
        text.find('\0') != std::string_view::npos)
        return false;
    auto* item = static_cast<StackItem*>(std::calloc(1, EntryBytes(stringSize)));
    if (!item)
        return false;
    std::memcpy(item->text, text.data(), text.size());
    item->next = *top;
    *top = item;
    return true;
}

bool PopItem(StackItem** top, int stringSize, char* destination) {
    if (!top || !*top || stringSize < 1)
        return false;
    StackItem* item = *top;
    // Every entry's text ends with a zero within the entry, but an entry pushed under a smaller
    // string size is shorter than this one: copy up to the terminator, never the whole size.
    const size_t length = ::strnlen(item->text, static_cast<size_t>(stringSize) - 1);
    std::memcpy(destination, item->text, length);
    destination[length] = '\0';
    *top = item->next;
    std::free(item);
    return true;
}

bool PopItem(StackItem** top, int stringSize, std::string& text) {
    if (stringSize < 1)
        return false;
    std::vector<char> buffer(static_cast<size_t>(stringSize), '\0');
    if (!PopItem(top, stringSize, buffer.data()))
        return false;
    text.assign(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
    return true;
}

void FreeStack(StackItem** top) {
    if (!top)
        return;
    while (StackItem* item = *top) {
        *top = item->next;
        std::free(item);
    }
}

}  // namespace installer
