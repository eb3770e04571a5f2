#pragma once
// The string stack that the installer plug-ins and their host share: a linked list of fixed-size
// entries, each holding one zero-terminated text of at most string size bytes (terminator
// included). The string size travels with every call; the entries carry native pointers.
//
// Entries are taken from the C heap (calloc) and given back with free by whoever pops them, so a
// plug-in and the host that loaded it can each free what the other pushed.

#include <cstddef>
#include <string>
#include <string_view>

extern "C" {

// One entry. Its text block is string size bytes long, however long `text` is declared.
struct StackItem {
    StackItem* next;  // the entry below; null in the bottom entry
    char text[1];
};

}  // extern "C"

namespace installer {

// Pushes `text` as a new top entry. False, and nothing pushed, when `top` is null, when the text
// with its terminator does not fit in `stringSize` bytes or holds a zero byte (never cut into
// another text), or when no memory is left.
bool PushItem(StackItem** top, int stringSize, std::string_view text);

// Takes the top entry's text into `destination` (which must hold `stringSize` bytes) and frees the
// entry. False, with `destination` left as it was, when `top` is null or the stack is empty.
bool PopItem(StackItem** top, int stringSize, char* destination);

// The top entry's text as a string, the entry freed; nothing when the stack is empty.
bool PopItem(StackItem** top, int stringSize, std::string& text);

// Frees every entry; the stack is empty afterwards.
void FreeStack(StackItem** top);

}  // namespace installer
