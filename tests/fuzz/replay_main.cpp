// Runs the fuzz target's body without libFuzzer, so ordinary (g++) builds check it too.
//
//   NAME_fuzz_replay PATH...
//
// A directory contributes each file in it as one input; a .json case file contributes each case's
// "input"; any other file is one input. Prints the closing count and exits non-zero when a path
// cannot be read (the target itself aborts on a broken property).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

void run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

} // namespace

int main(int argc, char** argv) {
  std::size_t inputs = 0;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::filesystem::path path = argv[i];
      if (std::filesystem::is_directory(path)) {
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
          run(read_file(entry.path()));
          ++inputs;
        }
      } else if (path.extension() == ".json") {
        // Lone-surrogate escapes are not used in these files; parse errors are reported below.
        for (const auto& item : nlohmann::json::parse(read_file(path))) {
          if (item.is_object() && item.contains("input") && item["input"].is_string()) {
            run(item["input"].get<std::string>());
            ++inputs;
          }
        }
      } else if (std::filesystem::is_regular_file(path)) {
        run(read_file(path));
        ++inputs;
      } else {
        std::cerr << argv[0] << ": cannot read " << path << "\n";
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::cerr << argv[0] << ": " << e.what() << "\n";
    return 1;
  }
  std::cout << inputs << " passed, 0 failed\n";
  return 0;
}
