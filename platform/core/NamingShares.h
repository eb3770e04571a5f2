#pragma once
// How a batch of files waiting for their names is named (NamingBatches): grouped by the folder each
// is named in, and the groups split into shares named side by side. Pure: each file's folder is
// told by the caller.
//
// A folder is told by its device and inode where it is held open and can be looked at, so that one
// folder reached by two spellings of its path ('d/x', 'd//x', 'd/./x') is one folder; by the
// descriptor held where it cannot be looked at; by the folder part of the file's path where it is
// not held. The files of one folder stay in one group and one share, in the order they came, so
// that a name given twice in a batch keeps the later file; so do those of folders a name is given
// in twice, unless they are known to be other folders.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// The folder a file of a batch is named in, as far as it can be told.
struct NamedFolder {
    enum class Told { byIdentity, byDescriptor, byPath };
    Told told = Told::byPath;
    uint64_t device = 0;              // byIdentity
    uint64_t inode = 0;               // byIdentity
    const void* descriptor = nullptr; // byDescriptor: the descriptor held, by its address
    std::string_view path;            // byPath: the path up to its last '/' (empty: none)

    static NamedFolder ByIdentity(uint64_t device, uint64_t inode) { return {Told::byIdentity, device, inode, nullptr, {}}; }
    static NamedFolder ByDescriptor(const void* held) { return {Told::byDescriptor, 0, 0, held, {}}; }
    // From the file's path: the folder part, its last '/' kept.
    static NamedFolder ByPathOf(std::string_view file);
    auto operator<=>(const NamedFolder&) const = default;
};

// The places of the files (indexes into `folders`, one a file) grouped by their folder: the groups
// in the order of their first file, each group's files in their order. With each file's name
// (`names`, the last part of its path, one a file): the groups a name is given in are one group,
// their files in the batch's order, unless their folders are known to be others (told by their
// identities on one device). One folder may be reached at a place with its own device (a FUSE
// mirror of it): a name given twice keeps the later file there too.
std::vector<std::vector<size_t>> GroupByFolder(const std::vector<NamedFolder>& folders,
                                               const std::vector<std::string_view>& names = {});

// How many shares a batch of `files` files in `folders` folders is named in: one unless the last
// batch's names mostly took old files' places (`replacing`) and the batch holds kFilesToShare files
// or more; then `namingShares`, at most one a folder.
inline constexpr size_t kFilesToShare = 512;
size_t SharesFor(bool replacing, size_t files, size_t folders, size_t namingShares);

// The groups split into `shares` shares (at least one) of about as many files each, whole groups
// in their order: a share takes the next group until it holds its part of the `files` files.
std::vector<std::vector<size_t>> SplitIntoShares(const std::vector<std::vector<size_t>>& byFolder, size_t files,
                                                 size_t shares);

}  // namespace platform
