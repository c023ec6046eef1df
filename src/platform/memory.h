// How the process's heap treats memory that the program frees.
#pragma once

namespace Platform {

// Keeps freed memory in the process for reuse instead of handing it back to
// the system. A run frees and allocates blocks of similar sizes for every
// mesh; handing them back makes each new block fault its pages in afresh,
// which costs more than filling them. Peak memory is unchanged: it is set by
// the largest mesh either way. Call once, before the first allocation that matters.
void KeepFreedMemory();

}  // namespace Platform
