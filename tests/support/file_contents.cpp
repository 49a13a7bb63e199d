/*
 * Reads the whole file in binary mode, so line ends and other bytes come back unchanged.
 */
#include "tests/support/file_contents.h"

#include <fstream>
#include <sstream>

namespace zanto::test {

std::string file_contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

} // namespace zanto::test
