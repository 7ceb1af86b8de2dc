#include "terminal/charset_probe.hpp"

#include <algorithm>

namespace zel {
namespace {

// A report's numbers have at most this many digits: bytes that go on are
// no report, and what waits for a report's rest stays short.
constexpr int kMostDigits = 4;

// How the bytes at the start of `bytes` read as a report: whole (the
// column and length), cut short by the end, or none.
ReportScan ReadAt(std::string_view bytes, bool positions) {
  std::size_t i;
  if (bytes.substr(0, 2) == "\x1b[") {
    i = 2;
  } else if (static_cast<unsigned char>(bytes[0]) == 0x9B) {
    i = 1;
  } else if (bytes == "\x1b") {
    return {0, false, 0, 0, true};
  } else {
    return {};
  }
  int numbers[2] = {0, 0};
  int digits[2] = {0, 0};
  int index = 0;
  for (; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c >= '0' && c <= '9' && digits[index] < kMostDigits) {
      numbers[index] = numbers[index] * 10 + (c - '0');
      ++digits[index];
    } else if (c == ';' && index == 0) {
      index = 1;
    } else if (c == 'R' && index == 1 && digits[1] > 0 && positions) {
      return {std::max(numbers[1], 1), false, 0, i + 1, false};
    } else if (c == 'n' && index == 0 && digits[0] == 1 && numbers[0] == 0) {
      return {0, true, 0, i + 1, false};
    } else {
      return {};
    }
  }
  return {0, false, 0, 0, true};
}

std::size_t Put(char* out, std::size_t at, std::string_view bytes) {
  std::copy(bytes.begin(), bytes.end(), out + at);
  return at + bytes.size();
}

// The probe's row blank up to the furthest column reported, and the cursor
// back as saved (DECRC), after the terminal's own set when `give_back`.
std::string_view Finish(CharsetProbe& probe, bool give_back, char* out) {
  std::size_t n = Put(out, 0, "\x1b[25H");
  // The give-back on the probe's row, where a terminal that prints its
  // last byte (urxvt) prints it on a cell blanked next.
  if (give_back) {
    n = Put(out, n, kSingleByteSet);
    n = Put(out, n, "\x1b[25H");
  }
  const int blanks = std::clamp(probe.reach - 1, 1, 80);
  for (int i = 0; i < blanks; ++i) out[n++] = ' ';
  n = Put(out, n,
          "\x1b"
          "8");
  probe.stage = ProbeStage::Done;
  return {out, n};
}

}  // namespace

ReportScan FindReport(std::string_view bytes, bool positions) {
  int continuations = 0;  // bytes still due to the UTF-8 character begun before
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (continuations > 0 && (byte & 0xC0) == 0x80) {
      --continuations;
      continue;
    }
    continuations = byte >= 0xC2 && byte <= 0xDF   ? 1
                    : byte >= 0xE0 && byte <= 0xEF ? 2
                    : byte >= 0xF0 && byte <= 0xF4 ? 3
                                                   : 0;
    if (byte != 0x1b && byte != 0x9B) continue;
    ReportScan scan = ReadAt(bytes.substr(i), positions);
    if (scan.column == 0 && !scan.status && !scan.cut) continue;
    scan.start = i;
    return scan;
  }
  return {};
}

std::string_view ProbeAnswer(CharsetProbe& probe, int column, char* out) {
  constexpr int kOneCell = 2, kNothingDrawn = 1;  // the cursor's column after the glyph, and after the switch
  probe.reach = std::max(probe.reach, std::min(column, 80));
  switch (probe.stage) {
    case ProbeStage::Asked:
      if (column == kOneCell) {
        probe.in_utf8 = true;
        if (probe.late) {
          probe.stage = ProbeStage::Done;
          return {};
        }
        return Finish(probe, false, out);
      }
      probe.switched = true;
      // Late, ESC % G went out with the modes before the first frame.
      probe.stage = probe.late ? ProbeStage::AskedAgain : ProbeStage::Switching;
      return probe.late ? kProbeAskAgain : kProbeSwitch;
    case ProbeStage::Switching:
      if (column == kNothingDrawn) {
        probe.stage = ProbeStage::AskedAgain;
        return kProbeAskAgain;
      }
      break;
    case ProbeStage::AskedAgain:
      if (column == kOneCell) {
        if (probe.late) {
          probe.stage = ProbeStage::Done;
          return {};
        }
        return Finish(probe, false, out);
      }
      break;
    case ProbeStage::Done: return {};
  }
  probe.refused = true;
  if (probe.late) {  // the caller gives the terminal back and says why
    probe.stage = ProbeStage::Done;
    return {};
  }
  return ProbeUndo(probe, out);
}

std::string_view ProbeUndo(CharsetProbe& probe, char* out) {
  const bool give_back = probe.switched;
  probe.switched = false;
  return Finish(probe, give_back, out);
}

std::string_view ProbeStopWaiting(CharsetProbe& probe, char* out) {
  const ProbeStage stage = probe.stage;
  const std::string_view bytes = Finish(probe, false, out);
  probe.stage = stage;
  probe.late = true;
  return bytes;
}

}  // namespace zel
