#pragma once
// The heap's policy for programs that build and free whole documents.

namespace platform {

// Keeps memory the program frees (up to a bound) for its next allocations
// instead of handing it back to the system at once. A designer file or a
// command library is read and written as a whole document, again and again,
// and memory taken back from the system costs a page fault per page when it
// is used again. Called once at start-up (the programs' application object
// does).
void KeepFreedMemoryForReuse();

} // namespace platform
