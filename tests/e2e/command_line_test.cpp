// zel's command line as a user meets it: each refusal names what was wrong
// and points to --help; --help and --version say what they should and
// report a write error; as the login shell of its own account zel takes no
// option at all (the account's side is in ssh_test.cpp, su among it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/harness.hpp"
#include "support/processes.hpp"
#include "support/zel_session.hpp"

namespace zel::test {
namespace {

namespace fs = std::filesystem;

using CommandLine = BuiltZel;

// Standard output and standard error of zel with `args`, apart.
struct Said {
  int status;
  std::string out, err;
};
Said RunApart(const std::string& zel, const std::vector<std::string>& args) {
  std::vector<std::string> only_out = {"sh", "-c", "exec \"$0\" \"$@\" 2>/dev/null", zel};
  std::vector<std::string> only_err = {"sh", "-c", "exec \"$0\" \"$@\" 2>&1 >/dev/null", zel};
  only_out.insert(only_out.end(), args.begin(), args.end());
  only_err.insert(only_err.end(), args.begin(), args.end());
  const Result out = test::Run(only_out), err = test::Run(only_err);
  EXPECT_EQ(out.status, err.status);
  return {out.status, out.out, err.out};
}

bool EveryLineFits(const std::string& text) {
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    if (end - start > 80) return false;
  }
  return true;
}

TEST_F(CommandLine, HelpAndVersion) {
  const Said help = RunApart(zel_path, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: zel [--text | --export DIR | --help | --version]\n", 0), 0U) << help.out;
  for (const char* said :
       {"-h, --help", "Keys: the arrows move the highlight, Enter opens an article", "Esc", "Ctrl-C", "See man zel"}) {
    EXPECT_NE(help.out.find(said), std::string::npos) << said << " in:\n" << help.out;
  }
  EXPECT_TRUE(EveryLineFits(help.out)) << help.out;
  const Said h = RunApart(zel_path, {"-h"});
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.out, help.out);

  const Said version = RunApart(zel_path, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out.rfind("zel " ZEL_VERSION "\nCopyright (c) 2026 The zel developers.\nLicense MIT", 0), 0U)
      << version.out;
  EXPECT_TRUE(EveryLineFits(version.out)) << version.out;
}

TEST_F(CommandLine, HelpAndVersionToAFullDevice) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const Result full = test::Run({"sh", "-c", "exec \"$0\" \"$1\" >/dev/full", zel_path, option});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.out, "zel: cannot write the standard output: No space left on device\n");
  }
}

TEST_F(CommandLine, EachRefusalSaysWhatWasWrong) {
  const std::string try_help = "\nTry 'zel --help' for more information.\n";
  // clang-format off
  const struct { std::vector<std::string> args; std::string reason; } cases[] = {
      {{"--hlep"},               "unknown option '--hlep'"},
      {{"-x"},                   "unknown option '-x'"},
      {{"--"},                   "unknown option '--'"},
      {{"stray"},                "unexpected argument 'stray'"},
      {{"--text", "more"},       "unexpected argument 'more'"},
      {{"--export", "a", "b"},   "unexpected argument 'b'"},
      {{"--export"},             "option '--export' needs a folder: --export DIR"},
      {{"--export", ""},         "option '--export' needs a folder: --export DIR"},
      {{"--export="},            "option '--export' needs a folder: --export DIR"},
      {{"--help", "--version"},  "'--help' and '--version' cannot be given together"},
      {{"-h", "--text"},         "'-h' and '--text' cannot be given together"},
      {{"--export", "d", "-h"},  "'--export' and '-h' cannot be given together"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Said said = RunApart(zel_path, c.args);
    EXPECT_EQ(said.status, 2);
    EXPECT_EQ(said.out, "");
    EXPECT_EQ(said.err, "zel: " + c.reason + try_help);
  }
}

// Without arguments zel is the reader, which wants a terminal; so it is as
// a login shell handed a command, whatever the command asks.
TEST_F(CommandLine, AShellsCommandIsTheReader) {
  const TempDir dir("zel-shell");
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"-c", "--export " + dir.path + "/out"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const Said reader = RunApart(zel_path, args);
    EXPECT_EQ(reader.status, 1);
    EXPECT_EQ(reader.out, "");
    EXPECT_NE(reader.err.find("terminal"), std::string::npos) << reader.err;
  }
  EXPECT_FALSE(fs::exists(dir.path + "/out"));
}

}  // namespace
}  // namespace zel::test
