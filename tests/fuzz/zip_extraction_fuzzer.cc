// Any bytes as a ZIP archive: extracting it writes nothing outside the
// directory it is extracted into, whatever names its entries carry, and a
// failed extraction leaves nothing inside it either.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ostrel/base/files/file_enumerator.h"
#include "ostrel/base/files/file_path.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"
#include "ostrel/base/logging.h"
#include "ostrel/zip/zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ostrel::OwnedTempDir root;
  CHECK(root.CreateUnique());
  const ostrel::FilePath archive = root.GetPath().Append("archive.zip");
  // Deep enough that names climbing a few levels still land inside `root`,
  // where they are seen.
  const std::vector<ostrel::FilePath> levels = {root.GetPath().Append("a"), root.GetPath().Append("a/b"),
                                                root.GetPath().Append("a/b/c")};
  const ostrel::FilePath out = levels.back().Append("out");
  CHECK(ostrel::WriteFile(archive, std::string_view(reinterpret_cast<const char*>(data), size)));
  CHECK(ostrel::CreateDirectory(out));
  if (!ostrel::UnzipArchive(archive, out)) {
    ostrel::FileEnumerator left(out, /*recursive=*/false,
                                ostrel::FileEnumerator::FILES | ostrel::FileEnumerator::DIRECTORIES);
    CHECK(left.Next().empty()) << "a failed extraction left entries behind";
  }

  ostrel::FileEnumerator all(root.GetPath(), /*recursive=*/true,
                             ostrel::FileEnumerator::FILES | ostrel::FileEnumerator::DIRECTORIES);
  for (ostrel::FilePath path = all.Next(); !path.empty(); path = all.Next()) {
    const bool inside = path == archive || std::find(levels.begin(), levels.end(), path) != levels.end() ||
                        path == out || path.value().starts_with(out.value() + "/");
    CHECK(inside) << "extracted outside its directory: " << path.value();
  }
  return 0;
}
