// The export for the site, made at the web build's time: the same
// WriteExport as `zel --export DIR`, compiled to run under node, whose file
// system its POSIX calls reach.
#include "export/write_files.hpp"

int main(int argc, char** argv) { return argc == 2 ? zel::WriteExport(argv[1]) : 2; }
