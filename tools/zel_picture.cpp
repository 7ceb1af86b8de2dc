// zel_picture: draws the reader's screen as an SVG picture.
//
//   zel_picture DIR             every scene of the walkthrough, as DIR/<name>.svg
//   zel_picture FILE.svg KEY... the screen after the keys: right, left, enter,
//                               esc, or any other word, typed as it is
//   zel_picture --page FILE     the first title screen into the web page FILE
//                               (web/site/index.html), in place of the one
//                               it holds
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "picture.hpp"
#include "walkthrough.hpp"

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "zel_picture: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// The web page with its first screen drawn again.
int RedrawPage(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream page;
  page << in.rdbuf();
  const zel::picture::Shot title = zel::test::VirtualConsoleAfter(std::span<const zel::test::Stroke>{});
  const std::optional<std::string> drawn =
      zel::picture::WithFirstScreen(page.str(), zel::picture::FirstScreenHtml(title));
  if (!drawn) {
    std::fprintf(stderr, "zel_picture: %s has no place for the first screen\n", path.c_str());
    return 1;
  }
  return WriteFile(path, *drawn) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zel::picture;
  using namespace zel::test;  // the walkthrough's scenes, keys, the reader run
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: zel_picture DIR\n"
                 "       zel_picture FILE.svg [right|left|enter|esc|TEXT]...\n"
                 "       zel_picture --page FILE.html\n");
    return 2;
  }
  const std::string target = argv[1];
  if (target == "--page") return argc == 3 ? RedrawPage(argv[2]) : 2;
  if (!target.ends_with(".svg")) {
    for (std::size_t i = 0; i < kScenes.size(); ++i) {
      const std::vector<Stroke> keys = KeysToScene(i);
      const std::string path = target + "/" + std::string(kScenes[i].name) + ".svg";
      if (!WriteFile(path, Svg(VirtualConsoleAfter(keys), kScenes[i].title))) return 1;
      std::printf("%s\n", path.c_str());
    }
    return 0;
  }
  std::vector<Stroke> keys;
  for (int i = 2; i < argc; ++i) keys.push_back(ParseKey(argv[i]));
  return WriteFile(target, Svg(VirtualConsoleAfter(keys), "zel")) ? 0 : 1;
}
