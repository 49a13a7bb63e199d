#pragma once

#include "framework/core/error.h"

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace fw::embed {

struct EmbedOptions {
  std::filesystem::path dir;
  std::filesystem::path out;
  // Qualified C++ name of the generated function, e.g. "app::context::embedded_assets".
  std::string function;
  // Scripts whose CSP hashes go into the set, relative to `dir`, in this order.
  std::vector<std::string> hashed_scripts;
};

// Reads "--dir D --out F --function NAME [--hash PATH]...".
[[nodiscard]] Result<EmbedOptions> parse_embed_options(std::span<char* const> arguments);

inline constexpr std::string_view kEmbedUsage =
    "usage: fw_embed_assets --dir <folder> --out <generated.cpp> --function <qualified name> "
    "[--hash <script path relative to folder>]...";

} // namespace fw::embed
