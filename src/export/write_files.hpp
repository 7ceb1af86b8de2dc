// The export written out, on a POSIX system: the folder's files, the issue's
// text on standard output. Each ends in an exit status, with a message on
// standard error when it is not 0.
#pragma once

namespace zel {

// Makes `folder` if it is missing (not its parents) and writes every file of
// the export into it. Each file is written under a hidden temporary name
// beside its own and renamed once all of it is on the disk, so no file under
// a final name is ever half written; a file that fails is removed. 0, or 1
// once the message names the folder or the file and what went wrong.
int WriteExport(const char* folder);

// The issue's text on standard output: 0, or 1 with a message when the
// output would not take it.
int PrintIssueText();

}  // namespace zel
