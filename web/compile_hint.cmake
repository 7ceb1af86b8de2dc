# cmake -DFROM=<file.js> -DTO=<site/file.js> -P compile_hint.cmake
#
# Copies a script of the site with V8's compile hint in front of it
# ("//# allFunctionsCalledOnLoad", a comment to every other engine): the
# page calls most of xterm.js's functions while it starts, and chromium
# then compiles them all while the file downloads, on a thread of its own,
# rather than each on the page's thread when it is first called (at 4x CPU
# the reader was ready about 100 ms sooner).
file(READ ${FROM} script)
file(WRITE ${TO} "//# allFunctionsCalledOnLoad\n${script}")
