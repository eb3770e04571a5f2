#pragma once
// What a folder's rules make of each of its files: the one decision that the backup run takes when
// it collects a folder and that the project editor shows beside every file of the folder, so that
// the window never promises a file the run leaves out, or the other way round.
//
// The rules of a folder are those of its effective entry (CBkRootItem::InheritFromParents, or
// ResolveFolderRules for an entry being edited): an exclude mask wins; then the include type that
// matches best; then the include method and the hidden-files option decide.

#include <string>

#include "projects/catalogue/CBkFileEntry.h"

class CBkFolderItem;
class CBkRootItem;

namespace projects {

// True for a file the system hides (a name starting with "."; the attributes say so once scanned).
bool IsHiddenEntry(const CBkFileEntry& entry);

// The masks' verdict: Excluded, NotSelected (no include type takes it, a hidden file included when
// its type does not allow hidden files), or IncludeTypeState of the type that takes it.
EntryState ClassifyByRules(const CBkFileEntry& entry, const CBkFolderItem& effective);

// Whether the run takes a file of a folder it enters, given the verdict of ClassifyByRules: a
// listed type always, any file not excluded under "all files" (a hidden one only with the
// hidden-files option), nothing of a folder left out.
bool TakenByRules(const CBkFileEntry& entry, EntryState verdict, const CBkFolderItem& effective);

// The effective rules of the folder at `relativePath` below `root` as the run would apply them, with
// `own` standing for the folder's own entry (an entry being edited, listed or not yet) or null when
// the folder has none of its own (even one the root still lists). True when the run enters the
// folder at all: a folder with its own entry always, any other only when its nearest listed
// ancestor takes its sub-folders.
bool ResolveFolderRules(CBkRootItem& root, const std::string& relativePath, const CBkFolderItem* own,
                        CBkFolderItem& effective);

}  // namespace projects
