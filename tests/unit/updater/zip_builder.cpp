/*
 * Builds zip archives for updater tests with libzip. make_zip writes each ZipItem in order to a
 * new file in the given folder, sets Unix or DOS attributes per item, and returns the file's
 * bytes. program_package supplies a ready item list for one program version.
 */
#include "tests/unit/updater/zip_builder.h"

#include "tests/support/file_contents.h"

#include <sys/stat.h>
#include <zip.h>

namespace fw::updater::testing {

std::expected<std::string, std::string> make_zip(const std::filesystem::path& folder,
                                                 const std::vector<ZipItem>& items) {
  // Numbers the archives within one process so each call writes its own file. The files stay in
  // folder.
  static int counter = 0;
  const auto path = folder / ("built-" + std::to_string(++counter) + ".zip");
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive)
    return std::unexpected("zip_open failed");
  for (const auto& item : items) {
    zip_int64_t index = -1;
    if (item.kind == ZipItem::Kind::Folder) {
      index = zip_dir_add(archive, item.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // With 0 as the last argument, libzip neither copies nor frees the buffer; it reads
      // item.content at zip_close, which happens while items is still alive.
      zip_source_t* source = zip_source_buffer(archive, item.content.data(), item.content.size(), 0);
      index = zip_file_add(archive, item.name.c_str(), source, ZIP_FL_ENC_UTF_8);
      // A source the archive did not take is still owned here, so it is freed.
      if (index < 0)
        zip_source_free(source);
    }
    // Abandons the whole archive without writing it.
    if (index < 0) {
      zip_discard(archive);
      return std::unexpected("cannot add " + item.name);
    }
    unsigned type = S_IFREG;
    if (item.kind == ZipItem::Kind::Folder)
      type = S_IFDIR;
    else if (item.kind == ZipItem::Kind::Link)
      type = S_IFLNK;
    else if (item.kind == ZipItem::Kind::Fifo)
      type = S_IFIFO;
    const zip_uint8_t system = item.unix_attributes ? ZIP_OPSYS_UNIX : ZIP_OPSYS_DOS;
    // The Unix mode sits in the high 16 bits. For example, a file with 0644 stores (S_IFREG |
    // 0644) << 16. Items without Unix attributes get DOS as host system and 0.
    const zip_uint32_t attributes = item.unix_attributes ? ((type | item.mode) << 16) : 0;
    zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, system,
                                     attributes);
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    return std::unexpected("zip_close failed");
  }
  return zanto::test::file_contents(path);
}

std::vector<ZipItem> program_package(const std::string& program, const std::string& data) {
  return {
      {.name = "bin/", .kind = ZipItem::Kind::Folder, .mode = 0755},
      {.name = "bin/zanto-desktop", .content = program, .mode = 0755},
      {.name = "lib/data.txt", .content = data},
  };
}

} // namespace fw::updater::testing
