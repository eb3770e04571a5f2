/*
 * Runs one plug-in export in this process: loads the library, builds the input stack, calls the
 * function and drains what it left. The early returns leave `called` false and put the reason in
 * `error`.
 */
#include "installer/PluginHost.h"

#include "installer/PluginCall.h"
#include "platform/core/SharedLibrary.h"

namespace installer {

HostOutcome CallPluginFunction(const std::string& library, const std::string& function,
                               const std::vector<std::string>& strings, int stringSize) {
    HostOutcome outcome;
    platform::SharedLibrary plugin;
    if (!plugin.Open(library)) {
        outcome.error = plugin.GetError().Text();
        return outcome;
    }
    // The cast checks nothing: the named function must really have the PluginExport signature.
    auto* call = reinterpret_cast<PluginExport*>(plugin.Symbol(function));
    if (!call) {
        outcome.error = plugin.GetError().Text();
        return outcome;
    }
    StackItem* top = nullptr;
    for (const std::string& text : strings) {
        if (!PushItem(&top, stringSize, text)) {
            // Strings pushed before the refused one are still on the heap.
            FreeStack(&top);
            outcome.error = "the string \"" + text.substr(0, 40) + (text.size() > 40 ? "...\"" : "\"") +
                            " does not fit in " + std::to_string(stringSize) + " bytes";
            return outcome;
        }
    }
    call(nullptr, stringSize, nullptr, &top);
    outcome.called = true;
    std::string text;
    // PopItem frees each entry, so no FreeStack is needed here.
    while (PopItem(&top, stringSize, text))
        outcome.stack.push_back(text);
    return outcome;
}

}  // namespace installer
