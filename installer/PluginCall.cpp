/*
 * Keeps one call's arguments for the stack functions, so an export must store its call before
 * popping or pushing.
 */
#include "installer/PluginCall.h"

namespace installer {

namespace {

struct StoredCall {
    void* parentWindow = nullptr;
    int stringSize = 0;
    char* variables = nullptr;
    StackItem** stackTop = nullptr;
};

// Until the first StoreCall the stack pointer is null, so pops and pushes report failure.
StoredCall g_call;

}  // namespace

void StoreCall(void* parentWindow, int stringSize, char* variables, StackItem** stackTop) {
    g_call = StoredCall{parentWindow, stringSize, variables, stackTop};
}

int StringSize() { return g_call.stringSize; }

int PopString(char* destination) { return PopItem(g_call.stackTop, g_call.stringSize, destination) ? 0 : 1; }

bool PopText(std::string& text) { return PopItem(g_call.stackTop, g_call.stringSize, text); }

int PushString(const char* text) { return PushItem(g_call.stackTop, g_call.stringSize, text) ? 0 : 1; }

}  // namespace installer
