#include "image.hpp"

#include <sstream>

namespace zel::test {
namespace {
constexpr int kLargest = 10000;  // pixels a side
}  // namespace

std::optional<Image> ReadPpm(std::string_view data, std::string& error) {
  std::istringstream in{std::string(data)};
  std::string magic;
  Image image;
  int max = 0;
  char space = 0;
  // One white space ends the header; the pixels follow it.
  if (!(in >> magic >> image.width >> image.height >> max) || magic != "P6" || max != 255 || image.width <= 0 ||
      image.height <= 0 || image.width > kLargest || image.height > kLargest || !in.get(space)) {
    error = "not an 8-bit binary PPM: \"" + std::string(data.substr(0, 40)) + "\"";
    return std::nullopt;
  }
  const auto start = static_cast<std::size_t>(in.tellg());
  const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  if (data.size() < start + 3 * count) {
    error = "a PPM cut short: " + std::to_string(data.size() - start) + " bytes of pixels";
    return std::nullopt;
  }
  const auto* rgb = reinterpret_cast<const unsigned char*>(data.data() + start);
  image.pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    image.pixels[i] = static_cast<std::uint32_t>(rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]);
  }
  return image;
}

}  // namespace zel::test
