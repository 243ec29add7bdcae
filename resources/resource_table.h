#pragma once

#include <cstddef>
#include <string_view>

// The images and fonts compiled into the binary, looked up by file name.
namespace res {

struct Blob {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

// Finds an embedded file by name, ignoring ASCII case ("Cream.PNG" finds "cream.png").
// Returns a blob of size 0 when there is no such file. Any thread.
[[nodiscard]] Blob FindResource(std::string_view fileName);

} // namespace res
