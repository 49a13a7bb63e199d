#include "src/main_window/downloads.h"

#include "framework/os/exclusive_file.h"
#include "framework/url/url.h"
#include "framework/url/utf8.h"

namespace zanto {

namespace {

bool is_drive_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Either separator ends a folder name: the web view may write the destination in its platform's
// form.
std::optional<std::string> name_from_destination(std::string_view destination) {
  const auto last_separator = destination.find_last_of("/\\");
  const auto name = last_separator == std::string_view::npos
                        ? destination
                        : destination.substr(last_separator + 1);
  return plain_file_name(name);
}

std::optional<std::string> name_from_url(std::string_view download_url) {
  auto url = fw::url::parse(download_url);
  if (!url || url->has_opaque_path() || url->path_segments().empty())
    return std::nullopt;
  return plain_file_name(url->path_segments().back());
}

struct SplitName {
  std::string stem;
  std::optional<std::string> extension;
};

// A full stop in first position starts a hidden name, not an extension: ".profile" is all stem.
SplitName split_at_last_full_stop(const std::string& name) {
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0)
    return {name, std::nullopt};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string numbered(const SplitName& split, unsigned long long n) {
  std::string name = split.stem + " (" + std::to_string(n) + ")";
  if (split.extension)
    name += "." + *split.extension;
  return name;
}

enum class Claim { Taken, Reserved, Unreservable };

// Creating the file exclusively is the test and the reservation in one step, so no other
// download can take the same name in between.
Claim claim(const std::filesystem::path& candidate) {
  auto created = fw::os::create_file_exclusively(candidate);
  // The folder refuses new files (missing, read-only, ...). Then nothing can be reserved, and a
  // path with nothing at it is the best answer: the web view reports its own failure to write.
  if (!created)
    return Claim::Unreservable;
  return *created == fw::os::ExclusiveCreation::Created ? Claim::Reserved : Claim::Taken;
}

} // namespace

std::optional<std::string> plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || !fw::url::utf8::is_valid(name))
    return std::nullopt;
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
    return std::nullopt;
  if (name.size() >= 2 && is_drive_letter(name[0]) && name[1] == ':')
    return std::nullopt;
  return std::string(name);
}

std::filesystem::path unique_download_path(std::string_view proposed_destination,
                                           std::string_view download_url,
                                           const std::filesystem::path& folder) {
  std::string name = name_from_destination(proposed_destination)
                         .or_else([&] { return name_from_url(download_url); })
                         .value_or("download");

  std::filesystem::path candidate = folder / name;
  if (claim(candidate) != Claim::Taken)
    return candidate;

  const SplitName split = split_at_last_full_stop(name);
  for (unsigned long long n = 1;; ++n) {
    candidate = folder / numbered(split, n);
    if (claim(candidate) != Claim::Taken)
      return candidate;
  }
}

} // namespace zanto
