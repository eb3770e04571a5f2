/*
 * Two function-local statics hold what is registered: a map from page kind to factory, and a
 * single folders-list opener that each registration replaces. Lookups return copies, so
 * registering again leaves a function already fetched as it was.
 */
#include "editor/window/EditorPages.h"

#include <map>

namespace editor {
namespace {

std::map<int, PageFactory>& Pages() {
    static std::map<int, PageFactory> pages;
    return pages;
}

FoldersListOpener& FoldersList() {
    static FoldersListOpener opener;
    return opener;
}

}  // namespace

void RegisterPage(int pageKind, PageFactory factory) {
    if (factory)
        Pages()[pageKind] = std::move(factory);
    else
        Pages().erase(pageKind);
}

PageFactory FindPage(int pageKind) {
    const auto found = Pages().find(pageKind);
    return found == Pages().end() ? PageFactory() : found->second;
}

void RegisterFoldersList(FoldersListOpener opener) { FoldersList() = std::move(opener); }

FoldersListOpener FindFoldersList() { return FoldersList(); }

}  // namespace editor
