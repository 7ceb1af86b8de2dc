// The menu bar's text row in each state: the same 80 characters but for the
// b of "CallBack", split so that the highlighted item's part is red.
#include "content/issue.hpp"
#include "shell/colours.hpp"

namespace zel {
namespace {

constexpr std::string_view kNews = "     News   ";

constexpr BarSegment kNone[] = {
    {Black, "     News        Hacking Internet        Beating Callback        Goodbye        "}};
constexpr BarSegment kItem1[] = {
    {Red, kNews},
    {Black, "     Hacking Internet        Beating CallBack        Goodbye        "}};
constexpr BarSegment kItem2[] = {
    {Black, kNews},
    {Red, "     Hacking Internet        "},
    {Black, "Beating CallBack        Goodbye        "}};
constexpr BarSegment kItem3[] = {
    {Black, "     News        Hacking Internet        "},
    {Red, "Beating CallBack        "},
    {Black, "Goodbye        "}};
constexpr BarSegment kItem4[] = {
    {Black, "     News        Hacking Internet        Beating CallBack  "},
    {Red, "      Goodbye        "}};

static_assert(FitsTextRow(kNone) && FitsTextRow(kItem1) && FitsTextRow(kItem2) &&
              FitsTextRow(kItem3) && FitsTextRow(kItem4));

}  // namespace

const std::array<std::span<const BarSegment>, kMenuStates> MenuBarSegments = {
    kNone, kItem1, kItem2, kItem3, kItem4};

}  // namespace zel
