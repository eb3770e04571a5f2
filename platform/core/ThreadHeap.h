#pragma once
// The heap a worker thread allocates from, on huge pages where the kernel gives them on advice.
//
// A fresh 4 KiB page costs a fault the first time it is written; in a virtual machine that shadows
// the page tables such a fault costs about 12 us, and a backup's threads fill tens of megabytes of
// buffers, entries and listings that way (4,500 faults in a run over 20,000 small files, about 5 %
// of its processor time). A huge page is one fault for 512 of them. The C library's heaps are not
// advised for huge pages, and a heap grown a few pages at a time never holds a whole one, so:
//  - the first call sets how every heap of the process grows: by 32 MiB of address space at a time
//    (pages are still made only as they are written), and blocks up to 32 MiB come from the heaps
//    rather than from a mapping of their own (made, faulted in and given back each time);
//  - each call advises the calling thread's heap (the C library gives each thread one of its
//    arenas, each a reserved 64 MiB range) for huge pages.
// Only advice: where huge pages are off (transparent_hugepage "never"), or none is free, pages stay
// 4 KiB. Pages come as huge ones only from the heap's first huge-page boundary past what is
// written already, so a thread that allocates little keeps ordinary pages. Under a sanitizer,
// whose allocator is not the C library's, and for the main thread's heap, it does nothing.

namespace platform {

// Called at the start of each worker thread (Thread::Main and the helpers' own threads). True when
// the calling thread's heap is advised.
bool ThreadHeapOnHugePages();

// Gives the system back the free memory of every heap (what their growth keeps, and the buffers of
// a run that is over): for a program that stays running after a large piece of work.
void ReturnFreeHeapMemory();

}  // namespace platform
