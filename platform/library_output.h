// Libraries the program calls write diagnostics of their own to C's stderr
// (libjxl a dozen lines about one garbled file), about the very pictures
// the job then names with a reason of its own. Only the program's own
// lines are the user's business.
#pragma once

namespace quirelle {

// From now on what goes through C's stderr is dropped, while std::cerr
// still reaches standard error: it is first cut loose from C's stdio, so
// that it writes to descriptor 2 itself. The descriptor stays as it is:
// sanitizer reports, and an output named /dev/stderr, still reach it.
// Call it before anything is written (std::ios_base::sync_with_stdio).
void KeepLibrariesOffStandardError();

}  // namespace quirelle
