#pragma once
// Long reports build their pages from millions of small allocations. Where the kernel gives huge
// pages only to memory that asks for them, the C library's allocator asks when its tunable is
// set at start-up: filling the heap then takes a page fault every 2 MB instead of every 4 kB,
// which on a virtual machine is most of a long report's time. The tunable is read only when a
// program starts: the command users start sets it (pacote/zelvani.in); a program started
// otherwise starts itself again with it, before anything else runs. The programs it starts
// later do not inherit it.

namespace PaginasGrandes {

// Returns when the allocator asks for huge pages, the kernel has none to give, the user set the
// tunables himself, or the program could not be started again. Takes away the setting it or the
// command gave, so that nothing the program starts inherits it.
void pedeAoAlocador(char **argv);

} // namespace PaginasGrandes
