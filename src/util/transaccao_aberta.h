#pragma once
// True while a save, delete or import runs its transaction on the shared connection, from its
// begin to its commit or rollback. The notices window counts no timer tick meanwhile, so its
// periodic check never starts inside this workstation's save.
inline bool TransaccaoAberta = false;
