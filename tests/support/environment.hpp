// The environment a test gives the programs it starts: ours with changes,
// and the changes that make a terminal of a pseudo-terminal.
#pragma once

#include <string>
#include <vector>

namespace zel::test {

// A pty's terminal: the emulator the tests read it with is an xterm, and
// the pty's size is the truth, not COLUMNS and LINES inherited from us.
inline const std::vector<std::string> kPtyTerminal = {"TERM=xterm-256color", "COLUMNS", "LINES"};
// A locale that reads and writes UTF-8, which every machine has.
inline const std::vector<std::string> kUtf8Locale = {"LC_ALL=C.UTF-8"};

// Our environment with `changes` applied in order: "NAME=value" sets NAME
// (in place of any earlier value), a bare "NAME" unsets it.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes);

// Both lists, one after the other.
std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& then);

// Pointers to each string's characters, then a null: argv or envp for exec.
std::vector<char*> PointersTo(std::vector<std::string>& strings);

}  // namespace zel::test
