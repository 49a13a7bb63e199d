// Build-time tool: compresses a folder of front-end files into a C++ source that defines a
// function returning the fw::AssetSet, with the CSP hashes of the named scripts.

#include "framework/assets/asset_collection.h"
#include "framework/assets/brotli_encode.h"
#include "framework/assets/content_type.h"
#include "framework/assets/embed_options.h"
#include "framework/assets/generated_source.h"
#include "framework/assets/script_hash.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>

namespace fw::embed {
namespace {

// Finds each --hash path among the collected files after stripping its leading slashes, so
// "app.js", "/app.js" and "//app.js" all match the key "/app.js". Hashes are taken from the
// uncompressed bytes and returned in argument order. It fails on the first missing script or hash
// error.
Result<std::vector<std::string>> hashes_of(const std::vector<SourceFile>& files,
                                           const std::vector<std::string>& scripts) {
  std::vector<std::string> hashes;
  for (std::string_view script : scripts) {
    while (script.starts_with('/'))
      script.remove_prefix(1);
    const std::string key = "/" + std::string(script);
    const auto file = std::ranges::find(files, key, &SourceFile::key);
    if (file == files.end())
      return fail("script to hash not found among the embedded files: " + key);
    auto hash = csp_script_hash(file->bytes);
    if (!hash)
      return std::unexpected(std::move(hash.error()));
    hashes.push_back(std::move(*hash));
  }
  return hashes;
}

// Writes beside the target and renames, so an interrupted build never leaves half a source.
Result<> write_file(const std::filesystem::path& out, std::string_view text) {
  std::filesystem::path partial = out;
  partial += ".partial";
  {
    // The inner scope closes the stream before the rename, so buffered bytes are flushed before
    // the file appears under its final name.
    std::ofstream stream(partial, std::ios::binary | std::ios::trunc);
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!stream)
      return fail("cannot write " + partial.string());
  }
  std::error_code error;
  std::filesystem::rename(partial, out, error);
  if (error)
    return fail("cannot write " + out.string() + ": " + error.message());
  return {};
}

// Collects the files, hashes the named scripts, compresses every file, and only then generates the
// source and writes it once. Any failure returns before the output is touched, so an earlier
// generated source stays as it was.
Result<> embed(const EmbedOptions& options) {
  auto files = collect_asset_files(options.dir);
  if (!files)
    return std::unexpected(std::move(files.error()));
  auto hashes = hashes_of(*files, options.hashed_scripts);
  if (!hashes)
    return std::unexpected(std::move(hashes.error()));

  std::vector<CompressedFile> compressed;
  compressed.reserve(files->size());
  for (const auto& file : *files) {
    auto bytes = brotli_compress(file.bytes);
    if (!bytes)
      return fail(bytes.error().message + ": " + file.key);
    // The content type is chosen from the key's extension. On a compression failure the key is
    // added to the message above so the failing file is named.
    compressed.push_back(CompressedFile{file.key, content_type_for(file.key), std::move(*bytes)});
  }
  return write_file(options.out, generated_source(options.function, compressed, *hashes));
}

} // namespace
} // namespace fw::embed

// argv + 1 skips the program name. Exit status is 2 for bad arguments (with the usage text), 1 for
// a failure while embedding, and 0 on success.
int main(int argc, char** argv) {
  const auto options = fw::embed::parse_embed_options(
      std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
  if (!options) {
    std::cerr << "fw_embed_assets: " << options.error().message << '\n'
              << fw::embed::kEmbedUsage << '\n';
    return 2;
  }
  if (const auto done = fw::embed::embed(*options); !done) {
    std::cerr << "fw_embed_assets: " << done.error().message << '\n';
    return 1;
  }
  return 0;
}
