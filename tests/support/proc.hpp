// Files, and a process's figures as /proc shows them: the one reader of
// /proc/<pid>/stat and of the "Name: value" files (status, io,
// smaps_rollup) that the tests and the benchmarks share.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace zel::test {

// The whole file; "" when it cannot be read, also when a read fails part way
// (as for a /proc file of a process that ended meanwhile).
std::string ReadFile(const std::string& path);

// Field `n` of /proc/<pid>/stat, numbered from 1 as proc(5) does (3 the
// state, 14 and 15 user and system time, 16 and 17 those of the children
// it has reaped); "" once the process has gone.
std::string StatField(pid_t pid, int n);
// The state letter: 'R', 'S', 'T', 'Z'...; '?' once the process has gone.
char ProcState(pid_t pid);
// CPU time in ms, user and system; -1 once the process has gone.
long CpuMs(pid_t pid);
// The same of the children it has ended and reaped.
long ReapedCpuMs(pid_t pid);

// The number after "name:" that starts a line of a /proc file's text
// ("VmHWM" in status, "syscw" in io, "Pss" in smaps_rollup); -1 without one.
long ProcField(const std::string& text, std::string_view name);
// The same from /proc/<pid>/status, in its units (kB for the Vm... lines).
long StatusField(pid_t pid, std::string_view name);

}  // namespace zel::test
