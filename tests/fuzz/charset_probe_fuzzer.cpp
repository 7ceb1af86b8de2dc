// The character set probe against any terminal: its answers, in any order
// and at any time, and the keys typed around them.
// - The answers' reader: a report it finds is a whole, well-formed one
//   where it says; keys with a report put between them give that report
//   back, at that place, with its column, and the keys untouched; what it
//   holds back as the start of a report is short and starts with ESC or
//   0x9B at the end.
// - The probe: any answers end it within three questions, in UTF-8 or
//   refused, never both; each step fits its buffer and is bytes zel may
//   send (support/terminal_stream.hpp); an undoing gives the single-byte
//   set back exactly when it was switched, and ends with the cursor back.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "scripted_terminal.hpp"
#include "support/terminal_stream.hpp"
#include "terminal/charset_probe.hpp"

namespace zel::fuzz {
namespace {

bool Clean(std::string_view bytes) {
  test::TerminalStream stream(false);
  return stream.Feed(std::string(bytes));
}

void CheckScan(std::string_view bytes, bool positions) {
  const ReportScan scan = FindReport(bytes, positions);
  if (scan.column > 0 || scan.status) {
    Require(scan.start + scan.length <= bytes.size(), "a report past the bytes");
    const auto first = static_cast<unsigned char>(bytes[scan.start]);
    Require(first == 0x1B || first == 0x9B, "a report that starts with no CSI");
    const char last = bytes[scan.start + scan.length - 1];
    Require(scan.status ? last == 'n' : last == 'R' && positions, "a report with the wrong end");
    Require(!scan.cut, "a report found and cut");
  } else if (scan.cut) {
    Require(scan.start < bytes.size() && bytes.size() - scan.start <= 12, "a long start held back");
    const auto first = static_cast<unsigned char>(bytes[scan.start]);
    Require(first == 0x1B || first == 0x9B, "a start held back with no CSI");
  }
}

// Keys with no CSI in them, a report between them: found there, whole.
void CheckReportAmongKeys(FuzzedDataProvider& data) {
  auto keys = [&] {
    std::string k = data.ConsumeRandomLengthString(40);
    for (char& c : k) {
      if (c == '\x1b' || static_cast<unsigned char>(c) == 0x9B) c = 'x';
    }
    // An 8-bit report right after a UTF-8 character cut short would be read
    // as its rest: the keys end in ASCII.
    while (!k.empty() && static_cast<unsigned char>(k.back()) >= 0x80) k.pop_back();
    return k;
  };
  const std::string before = keys(), after = keys();
  const int row = data.ConsumeIntegralInRange(1, 9999), column = data.ConsumeIntegralInRange(1, 9999);
  const std::string csi = data.ConsumeBool() ? "\x1b[" : "\x9b";
  const std::string report = csi + std::to_string(row) + ";" + std::to_string(column) + "R";
  const ReportScan scan = FindReport(before + report + after);
  Require(scan.column == column && scan.start == before.size() && scan.length == report.size(),
          "a report among keys not found where it is");
}

void CheckProbe(FuzzedDataProvider& data) {
  CharsetProbe probe;
  char out[kProbeStepCapacity];
  Require(Clean(kProbeAsk) && Clean(kProbeSwitch) && Clean(kProbeAskAgain), "a question zel may not send");
  int questions = 1;
  while (probe.stage != ProbeStage::Done) {
    if (data.remaining_bytes() == 0) break;
    const int choice = data.ConsumeIntegralInRange(0, 9);
    if (choice == 0 && !probe.late) {  // the wait runs out
      const std::string_view step = ProbeStopWaiting(probe, out);
      Require(step.size() <= kProbeStepCapacity && Clean(step), "stopping the wait sends what it may not");
      Require(probe.late && probe.stage != ProbeStage::Done, "the wait's end ended the probe");
      continue;
    }
    if (choice == 1) {  // a signal ends the program
      const bool switched = probe.switched;
      const std::string_view undo = ProbeUndo(probe, out);
      Require(Clean(undo) && undo.substr(undo.size() - 2) ==
                                 "\x1b"
                                 "8",
              "an undoing without the cursor back");
      Require((undo.find("\x1b%@") != std::string_view::npos) == switched, "given back when not switched, or not");
      Require(!probe.switched, "still switched once given back");
      return;
    }
    const bool switched = probe.switched;
    const std::string_view step = ProbeAnswer(probe, data.ConsumeIntegralInRange(1, 200), out);
    Require(step.size() <= kProbeStepCapacity && Clean(step), "a step zel may not send");
    if (probe.refused && !probe.late) {
      Require((step.find("\x1b%@") != std::string_view::npos) == switched, "a refusal that gives back wrongly");
      Require(!probe.switched, "refused, still switched");
    }
    if (probe.stage != ProbeStage::Done) Require(++questions <= 3, "more than three questions");
  }
  if (probe.stage == ProbeStage::Done) {
    Require(!(probe.refused && probe.in_utf8), "refused and in UTF-8");
    const int reach = probe.reach;
    Require(reach >= 3 && reach <= 80, "blanked past the screen");
  }
}

}  // namespace
}  // namespace zel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using namespace zel;
  FuzzedDataProvider data(bytes, size);
  switch (data.ConsumeIntegralInRange(0, 2)) {
    case 0: {
      const bool positions = data.ConsumeBool();
      const std::string rest = data.ConsumeRandomLengthString(data.remaining_bytes());
      fuzz::CheckScan(rest, positions);
      break;
    }
    case 1: fuzz::CheckReportAmongKeys(data); break;
    default: fuzz::CheckProbe(data); break;
  }
  return 0;
}
