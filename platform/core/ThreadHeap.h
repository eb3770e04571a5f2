#pragma once
// How the heaps worker threads allocate from grow.
//
// The C library gives each thread one of its arenas, a reserved 64 MiB range grown a little at a
// time, and maps a block of 128 KiB or more on its own (made, faulted in and given back each time
// it is freed). A backup's workers take and free such blocks by the thousand (deflate blocks, read
// buffers), and every fresh page costs a fault (dearer still in a virtual machine whose host takes
// freed memory back and makes each page again when it is next written). So the first call sets how
// every heap of the process grows: by 32 MiB of address space at a time (pages are still made only
// as they are written), and blocks up to 32 MiB come from the heaps, where a freed block's pages
// serve the next one.
//
// The heaps are not advised for huge pages: a huge page is taken from the blocks of free memory
// such a virtual machine has given back, and its first write makes 512 pages on the host at once
// (2-3.5 ms a megabyte here, against about 0.4 ms for ordinary pages; a backup over 20,006 files
// spent 0.1 s of processor time zeroing them, and a restore 0.2 s), where ordinary pages mostly
// come from memory the guest freed lately. Under a sanitizer, whose allocator is not the C
// library's, it does nothing.

namespace platform {

// Called at the start of each worker thread (Thread::Main and the helpers' own threads). True when
// the heaps are the C library's, set as above.
bool SetWorkerHeapGrowth();

// Gives the system back the free memory of every heap (what their growth keeps, and the buffers of
// a run that is over): for a program that stays running after a large piece of work.
void ReturnFreeHeapMemory();

}  // namespace platform
