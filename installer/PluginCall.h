#pragma once
// The calling convention of every export of the installer plug-ins. An export is a plain C
// function of four arguments without a result: the caller's window (kept, not used), the string
// size (the bytes of one stack entry's text, terminator included), the caller's variables (kept,
// not used) and the caller's pointer to the top of the string stack. Inputs are popped from the
// stack, results pushed as texts; an export taking several inputs finds its first one on top.
//
// Each plug-in keeps the arguments of the most recent call (StoreCall, the first thing every export
// does) and PopString / PushString work on them. One export runs at a time, from one thread: the
// stored call is neither locked nor kept per thread.

#include <string>

#include "installer/StringStack.h"

extern "C" {

using PluginExport = void(void* parentWindow, int stringSize, char* variables, StackItem** stackTop);

}  // extern "C"

// Exports of a plug-in library; everything else it holds stays its own.
#define QB_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace installer {

void StoreCall(void* parentWindow, int stringSize, char* variables, StackItem** stackTop);
// The stored string size.
int StringSize();

// 1 when the stored stack is missing or empty (`destination` left unchanged), otherwise 0: the top
// entry's text with its terminator is in `destination`, which must hold StringSize() bytes, and the
// entry is freed.
int PopString(char* destination);
// PopString into a string; false, `text` unchanged, when there is nothing to pop.
bool PopText(std::string& text);
// 0 when `text` was pushed; 1 when there is no stack, or the text does not fit in the string size
// (it is refused whole, never cut into another text), or no memory is left.
int PushString(const char* text);

}  // namespace installer
