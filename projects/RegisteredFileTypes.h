#pragma once
// The file types known to the desktop (the freedesktop MIME database), program-wide: one list of
// types with one registered icon each, filled at every configuration load and read by every view
// that shows file types.

#include <mutex>
#include <vector>

#include "projects/CBkFileTypeList.h"
#include "projects/CBkIconCache.h"

// One item per file-name extension that starts with a letter, in extension order: the type's
// comment as description, "*." + the extension in lower case as mask, flags
// CBkFileType::kRegisteredTypeFlags.
extern CBkFileTypeList RegisteredFileTypes;
// For item i of RegisteredFileTypes, the index of its icon in RegisteredIconCache; -1 without one.
extern std::vector<int> RegisteredTypeIcons;
// The icon names of the registered types; it only grows.
extern CBkIconCache RegisteredIconCache;
// Held while the three above are read, filled or used to take icons.
extern std::mutex FileIconLock;

// Rebuilds RegisteredFileTypes and RegisteredTypeIcons from the MIME database.
void LoadRegisteredFileTypes();
