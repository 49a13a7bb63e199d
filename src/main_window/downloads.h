#pragma once

// Where a download of window "main" is saved.
// Thread contract: free functions, safe from any thread; unique_download_path touches the file
// system (it creates the chosen file).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zanto {

// `name` when it names exactly one plain file inside a folder: not empty, valid UTF-8, not "."
// or "..", and without a separator, a NUL or a drive ("C:"). Anything else could land outside the
// folder or nowhere, so callers treat it as no name at all.
[[nodiscard]] std::optional<std::string> plain_file_name(std::string_view name);

// Picks the path in `folder` for a download: the last component of `proposed_destination` (after
// its last "/" or "\"), else the last segment of `download_url`'s path (not percent-decoded),
// else "download"; each only when plain_file_name accepts it. A taken name gets " (n)" before its
// extension, n = 1, 2, ... The chosen file is created empty and exclusively, so two downloads at
// the same moment never get the same path; the web view then writes into it.
[[nodiscard]] std::filesystem::path unique_download_path(std::string_view proposed_destination,
                                                         std::string_view download_url,
                                                         const std::filesystem::path& folder);

} // namespace zanto
