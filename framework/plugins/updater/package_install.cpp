/*
 * Installs an update package that arrives as a zip archive held in memory. install_zip_package
 * opens the buffer with libzip and has read_entries check every entry's name, kind, mode and size,
 * and that the executable program is present. Only then does it hand os::install_version a
 * callback that unpacks the checked entries into the folder it is given. running_install_location
 * finds where the running program lives from /proc/self/exe, and program_to_restart picks the path
 * to start afterwards.
 */
#include "framework/plugins/updater/package_install.h"

#include "framework/os/new_file.h"

#include <memory>
#include <set>
#include <zip.h>

namespace fw::updater {
namespace {

namespace fs = std::filesystem;

// Unix file kinds and permission bits as zip archives carry them in their external attributes.
constexpr unsigned kKindMask = 0170000;
// Folder and regular-file kinds; any other kind under kKindMask, such as a link, is refused in
// read_entry.
constexpr unsigned kKindFolder = 0040000;
constexpr unsigned kKindRegular = 0100000;

std::unexpected<Error> unsafe(std::string description) {
  return std::unexpected(Error{ErrorKind::UnsafePackage, std::move(description)});
}

std::unexpected<Error> install_failed(std::string description) {
  return std::unexpected(Error{ErrorKind::InstallFailed, std::move(description)});
}

// zip_discard closes the read-only archive without writing anything back.
struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;
using ZipEntry = std::unique_ptr<zip_file_t, ZipFileCloser>;

std::expected<ZipArchive, Error> open_archive(std::string_view package) {
  zip_error_t error;
  zip_error_init(&error);
  // The buffer is not copied: the archive lives only while `package` does.
  zip_source_t* source = zip_source_buffer_create(package.data(), package.size(), 0, &error);
  if (!source) {
    zip_error_fini(&error);
    return install_failed("cannot read the package");
  }
  // ZIP_CHECKCONS asks libzip to check the archive's structure for consistency while opening it.
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) {
    // On failure the archive did not take ownership of the source, so it is freed here.
    zip_source_free(source);
    std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    return unsafe("the package is not a zip archive: " + reason);
  }
  zip_error_fini(&error);
  return ZipArchive(archive);
}

enum class EntryKind { File, Folder };

// One checked archive entry. `index` finds its data again during unpacking, and `size` is the
// uncompressed size the header claims.
struct Entry {
  zip_uint64_t index = 0;
  fs::path path; // relative, normalised
  EntryKind kind = EntryKind::File;
  unsigned mode = 0644;
  zip_uint64_t size = 0;
};

// A relative path of plain components; anything a zip could use to write elsewhere is refused.
std::expected<fs::path, Error> safe_relative_path(std::string_view name) {
  if (name.empty() || name.size() > kMaxEntryPathBytes)
    return unsafe("an entry has an empty or overlong name");
  if (name.front() == '/')
    return unsafe("an entry has an absolute path: " + std::string(name));
  if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos)
    return unsafe("an entry name holds a backslash or NUL byte");
  // One trailing slash marks a folder entry and is dropped before splitting. "lib/x/" yields
  // "lib/x", while "a//" becomes "a/", whose empty last component is refused.
  if (name.back() == '/')
    name.remove_suffix(1);
  fs::path path;
  std::size_t start = 0;
  while (start <= name.size()) {
    const auto slash = name.find('/', start);
    const auto component = name.substr(start, slash == std::string_view::npos ? std::string_view::npos
                                                                               : slash - start);
    if (component.empty() || component == "." || component == "..")
      return unsafe("an entry has an unsafe path: " + std::string(name));
    path /= std::string(component);
    if (slash == std::string_view::npos)
      break;
    start = slash + 1;
  }
  return path;
}

std::expected<Entry, Error> read_entry(zip_t* archive, zip_uint64_t index) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
      !(stat.valid & ZIP_STAT_SIZE))
    return unsafe("an entry cannot be read");
  Entry entry;
  entry.index = index;
  // This size comes from the header; write_file holds the written bytes to exactly this count.
  entry.size = stat.size;
  const std::string_view name(stat.name);
  auto path = safe_relative_path(name);
  if (!path)
    return std::unexpected(path.error());
  entry.path = std::move(*path);
  // `name` is non-empty here, since safe_relative_path has refused empty names.
  const bool named_as_folder = name.back() == '/';

  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
    return unsafe("an entry's attributes cannot be read");
  // Entries made on Unix keep their mode in the upper 16 bits of the external attributes; a zero
  // there falls back to the name alone.
  if (system == ZIP_OPSYS_UNIX && (attributes >> 16) != 0) {
    const unsigned mode = attributes >> 16;
    if ((mode & kKindMask) == kKindFolder)
      entry.kind = EntryKind::Folder;
    else if ((mode & kKindMask) == kKindRegular)
      entry.kind = EntryKind::File;
    else
      return unsafe("an entry is a link or special file: " + entry.path.string());
    if (named_as_folder != (entry.kind == EntryKind::Folder))
      return unsafe("an entry's name and kind disagree: " + entry.path.string());
    // Group and other never get write access, and no set-id bits reach the disk.
    entry.mode = mode & 0755;
  } else {
    // Without Unix attributes the trailing slash alone decides the kind. Files then get 0644 with
    // no execute bit, so such an entry can never be the program read_entries requires.
    entry.kind = named_as_folder ? EntryKind::Folder : EntryKind::File;
    entry.mode = named_as_folder ? 0755 : 0644;
  }
  // Owner access is forced on after masking: a file with mode 0100444 becomes 0644, one with
  // 0100777 becomes 0755, and a folder with 040555 becomes 0755.
  if (entry.kind == EntryKind::Folder)
    entry.mode |= 0700;
  else
    entry.mode |= 0600;
  return entry;
}

std::expected<std::vector<Entry>, Error> read_entries(zip_t* archive, const fs::path& program) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0 || static_cast<zip_uint64_t>(count) > kMaxPackageEntries)
    return unsafe("the package has too many entries");
  std::vector<Entry> entries;
  std::set<fs::path> names;
  std::uint64_t total = 0;
  bool has_program = false;
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    auto entry = read_entry(archive, index);
    if (!entry)
      return std::unexpected(entry.error());
    if (!names.insert(entry->path).second)
      return unsafe("the package names an entry twice: " + entry->path.string());
    // Written as a subtraction so the sum cannot overflow; total never exceeds kMaxUnpackedBytes,
    // so the subtraction cannot wrap either.
    if (entry->size > kMaxUnpackedBytes - total)
      return unsafe("the package unpacks to more than the installer accepts");
    total += entry->size;
    // The program must be a regular file with the owner execute bit, at its path relative to the
    // version folder, such as "bin/app".
    if (entry->path == program && entry->kind == EntryKind::File && (entry->mode & 0100))
      has_program = true;
    entries.push_back(std::move(*entry));
  }
  // A path that is a file in one entry and a folder's prefix in another cannot be unpacked.
  for (const auto& entry : entries) {
    if (entry.kind != EntryKind::File)
      continue;
    // Paths sort by component, so every path under "lib" (such as "lib/x") sorts right after "lib"
    // itself; checking only the next name finds any entry inside a file.
    const auto after = names.upper_bound(entry.path);
    if (after != names.end()) {
      const auto prefix = entry.path.string() + "/";
      if (after->string().starts_with(prefix))
        return unsafe("an entry lies inside a file: " + after->string());
    }
  }
  if (!has_program)
    return unsafe("the package has no executable " + program.string());
  return entries;
}

std::expected<void, Error> make_folders(const fs::path& folder, const fs::path& relative) {
  // Everything below `folder` was made by this installer, so no component can be a link.
  std::error_code error;
  fs::create_directories(folder / relative, error);
  if (error)
    return install_failed("cannot create " + (folder / relative).string() + ": " + error.message());
  return {};
}

std::expected<void, Error> write_file(zip_t* archive, const Entry& entry, const fs::path& folder) {
  // Parent folders are made here as well, so a file may come before its folder's entry or have no
  // folder entry at all.
  if (auto made = make_folders(folder, entry.path.parent_path()); !made)
    return made;
  ZipEntry input(zip_fopen_index(archive, entry.index, 0));
  if (!input)
    return unsafe("an entry cannot be opened: " + entry.path.string());
  const auto target = folder / entry.path;
  auto output = os::NewFile::create(target);
  if (!output)
    return install_failed(output.error());
  std::vector<char> buffer(64 * 1024);
  zip_uint64_t written = 0;
  for (;;) {
    const zip_int64_t got = zip_fread(input.get(), buffer.data(), buffer.size());
    if (got < 0)
      return unsafe("an entry is damaged: " + entry.path.string());
    if (got == 0)
      break;
    // The header's size bounds what is written, whatever the compressed data holds.
    written += static_cast<zip_uint64_t>(got);
    // The count is checked before writing, so the chunk that crosses entry.size never reaches the
    // file.
    if (written > entry.size)
      return unsafe("an entry is longer than it says: " + entry.path.string());
    if (auto put = output->write(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        !put)
      return install_failed(put.error());
  }
  // A short stream fails too, so a finished file holds exactly the header's size.
  if (written != entry.size)
    return unsafe("an entry is shorter than it says: " + entry.path.string());
  if (auto done = output->finish(entry.mode); !done)
    return install_failed(done.error());
  return {};
}

std::expected<void, Error> unpack(zip_t* archive, const std::vector<Entry>& entries,
                                  const fs::path& folder) {
  for (const auto& entry : entries) {
    if (entry.kind == EntryKind::Folder) {
      if (auto made = make_folders(folder, entry.path); !made)
        return made;
      continue;
    }
    if (auto written = write_file(archive, entry, folder); !written)
      return written;
  }
  // Folder modes last, so that a read-only folder does not stop its own contents.
  for (const auto& entry : entries) {
    if (entry.kind != EntryKind::Folder)
      continue;
    std::error_code error;
    // After read_entry the mode holds only permission bits, so the cast gives a plain permission
    // set that replaces the folder's current one.
    fs::permissions(folder / entry.path, static_cast<fs::perms>(entry.mode), error);
    if (error)
      return install_failed("cannot set the mode of " + (folder / entry.path).string());
  }
  return {};
}

std::optional<fs::path> resolved_path(const fs::path& path) {
  std::error_code error;
  // canonical needs the path to exist and resolves every link, so a missing path or a broken link
  // gives nullopt.
  auto resolved = fs::canonical(path, error);
  if (error)
    return std::nullopt;
  return resolved;
}

} // namespace

std::optional<InstallLocation> running_install_location() {
  // Resolving this link gives the executable's real path inside its version folder rather than a
  // path through a link.
  const auto executable = resolved_path("/proc/self/exe");
  if (!executable)
    return std::nullopt;
  // ROOT/<version folder>/bin/<name>
  const fs::path version_folder = executable->parent_path().parent_path();
  const fs::path root = version_folder.parent_path();
  // For /opt/app/release/bin/app the root is /opt/app, the version folder is /opt/app/release and
  // the program is bin/app.
  if (executable->parent_path().filename() != "bin" || root.empty())
    return std::nullopt;
  const auto current = os::current_version_folder(root);
  // Only a run from the folder that the root's current version resolves to counts; a run from any
  // other version folder gives nullopt.
  if (!current || resolved_path(*current) != version_folder)
    return std::nullopt;
  return InstallLocation{root, executable->lexically_relative(version_folder)};
}

std::expected<InstalledProgram, Error> install_zip_package(const InstallLocation& location,
                                                           std::string_view version,
                                                           std::string_view package,
                                                           const os::SwapFaultHook& after_step) {
  auto archive = open_archive(package);
  if (!archive)
    return std::unexpected(archive.error());
  // Every entry is checked before anything is written.
  auto entries = read_entries(archive->get(), location.program);
  if (!entries)
    return std::unexpected(entries.error());
  // install_version's callback can return only a message, so the full Error, with its kind, is
  // kept here and preferred when reporting.
  std::optional<Error> unpack_error;
  auto installed = os::install_version(
      location.root, version,
      [&](const fs::path& folder) -> Result<> {
        if (auto done = unpack(archive->get(), *entries, folder); !done) {
          unpack_error = done.error();
          return fail(done.error().description);
        }
        return {};
      },
      after_step);
  if (!installed) {
    if (unpack_error)
      return std::unexpected(*unpack_error);
    return install_failed(installed.error().message);
  }
  return InstalledProgram{program_to_restart(location)};
}

fs::path program_to_restart(const InstallLocation& location) {
  const fs::path through_current = location.root / "current" / location.program;
  // PREFIX/lib/<name> is the root; the install step links PREFIX/bin/<program name>.
  const fs::path bin_link =
      location.root.parent_path().parent_path() / "bin" / location.program.filename();
  std::error_code error;
  // The bin link is chosen only when it is a symlink landing on the same real file as the path
  // through "current". Otherwise, including when either path cannot be resolved, the path through
  // "current" is returned.
  if (fs::is_symlink(fs::symlink_status(bin_link, error)) && resolved_path(bin_link) &&
      resolved_path(bin_link) == resolved_path(through_current))
    return bin_link;
  return through_current;
}

} // namespace fw::updater
