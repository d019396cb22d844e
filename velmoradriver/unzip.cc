/*
 * Extracts ZIP data held in a string, either a whole archive or a bare local file record, into a
 * target directory. The data is first tried as an archive, through a temporary file. If that
 * fails, it's parsed into a LocalZipEntry, rebuilt in memory as a one-entry archive and sent down
 * the same extraction path. UnzipSingleFile finally requires exactly one item in the target
 * directory, so anything already there would be counted too.
 */
#include "velmoradriver/unzip.h"

#include <cstdint>
#include <string_view>

#include "ostrel/base/files/file_enumerator.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"
#include "ostrel/base/strings/string_printf.h"
#include "ostrel/zip/zip.h"

namespace {

// ZIP record signatures.
constexpr uint32_t kLocalFileHeaderSignature = 0x04034b50;
constexpr uint32_t kDataDescriptorSignature = 0x08074b50;
constexpr uint32_t kCentralDirectorySignature = 0x02014b50;
constexpr uint32_t kEndOfCentralDirectorySignature = 0x06054b50;
// General-purpose flag: sizes and CRC follow the data in a descriptor.
constexpr uint16_t kDataDescriptorFlag = 1 << 3;
// Four 32-bit fields, namely signature, CRC, compressed size and uncompressed size: 4 * 4 = 16
// bytes.
constexpr int64_t kDataDescriptorSize = 16;
constexpr uint16_t kVersionMadeBy = 20;

// One entry read from a bare local file record. The compressed size is the
// length of `compressed_data`.
struct LocalZipEntry {
  // The integer widths match the ZIP fields, so values read from the record can be written back
  // unchanged.
  uint16_t version_needed = 0;
  uint16_t flags = 0;
  uint16_t compression_method = 0;
  uint16_t last_modified_time = 0;
  uint16_t last_modified_date = 0;
  uint32_t crc = 0;
  uint32_t uncompressed_size = 0;
  std::string name;
  std::string extra_fields;
  std::string compressed_data;
};

// Reads little-endian fields from client bytes. Every read checks the bytes
// left first; sizes are 64-bit, so no length field can overflow a position.
class LittleEndianReader {
 public:
  // Keeps only a view, so the bytes must outlive the reader.
  explicit LittleEndianReader(std::string_view data) : data_(data) {}

  int64_t position() const { return position_; }
  int64_t remaining() const { return static_cast<int64_t>(data_.size()) - position_; }

  bool ReadUint16(uint16_t* value) { return ReadInteger(value); }
  bool ReadUint32(uint32_t* value) { return ReadInteger(value); }

  // On failure neither `bytes` nor the position changes. The check covers only the upper bound, so
  // `length` must not be negative.
  bool ReadBytes(int64_t length, std::string* bytes) {
    if (length > remaining()) return false;
    bytes->assign(data_.substr(position_, length));
    position_ += length;
    return true;
  }

 private:
  template <typename T>
  bool ReadInteger(T* value) {
    if (remaining() < static_cast<int64_t>(sizeof(T))) return false;
    T result = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
      // The first byte is the lowest: 50 4b 03 04 becomes 0x04034b50. Going through uint8_t keeps
      // bytes from 0x80 up from being sign-extended into the higher bits.
      result |= static_cast<T>(static_cast<uint8_t>(data_[position_ + i])) << (8 * i);
    }
    *value = result;
    position_ += sizeof(T);
    return true;
  }

  std::string_view data_;
  int64_t position_ = 0;
};

Status EntryError(const char* message) { return Status(kUnknownError, message); }

// Needs compressed_data to be filled already, and replaces the CRC and uncompressed size that came
// from the header.
Status ReadDataDescriptor(std::string_view descriptor, LocalZipEntry* entry) {
  LittleEndianReader reader(descriptor);
  uint32_t signature = 0;
  if (!reader.ReadUint32(&signature) || signature != kDataDescriptorSignature) {
    return EntryError("invalid data descriptor signature");
  }
  if (!reader.ReadUint32(&entry->crc)) return EntryError("invalid crc");
  uint32_t compressed_size = 0;
  if (!reader.ReadUint32(&compressed_size)) return EntryError("invalid compressed size");
  // The data length was worked out from the end of the record, so this comparison is what detects
  // missing or surplus bytes.
  if (compressed_size != entry->compressed_data.size()) {
    return EntryError("compressed data does not match data descriptor");
  }
  if (!reader.ReadUint32(&entry->uncompressed_size)) return EntryError("invalid compressed size");
  return Status(kOk);
}

// The reads follow the order of the fields in the record, and each one moves the position, so none
// can be dropped or reordered. On an error the entry may be partly filled.
Status ReadLocalZipEntry(std::string_view data, LocalZipEntry* entry) {
  LittleEndianReader reader(data);
  uint32_t signature = 0;
  if (!reader.ReadUint32(&signature) || signature != kLocalFileHeaderSignature) {
    return EntryError("invalid file header signature");
  }
  if (!reader.ReadUint16(&entry->version_needed)) return EntryError("invalid version");
  if (!reader.ReadUint16(&entry->flags)) return EntryError("invalid bit flag");
  if (!reader.ReadUint16(&entry->compression_method)) return EntryError("invalid compression method");
  if (!reader.ReadUint16(&entry->last_modified_time)) return EntryError("invalid file last modified time");
  if (!reader.ReadUint16(&entry->last_modified_date)) return EntryError("invalid file last modified date");
  if (!reader.ReadUint32(&entry->crc)) return EntryError("invalid crc");
  // Kept out of the entry, where the length of compressed_data stands for it. It's used only when
  // no descriptor follows the data.
  uint32_t compressed_size = 0;
  if (!reader.ReadUint32(&compressed_size)) return EntryError("invalid compressed size");
  if (!reader.ReadUint32(&entry->uncompressed_size)) return EntryError("invalid compressed size");
  uint16_t name_length = 0;
  if (!reader.ReadUint16(&name_length)) return EntryError("invalid name length");
  uint16_t extra_fields_length = 0;
  if (!reader.ReadUint16(&extra_fields_length)) return EntryError("invalid field length");
  // Both lengths precede the name and the extra fields, so they are read before either block of
  // bytes.
  if (!reader.ReadBytes(name_length, &entry->name)) return EntryError("invalid name");
  if (!reader.ReadBytes(extra_fields_length, &entry->extra_fields)) return EntryError("invalid fields");

  if (entry->flags & kDataDescriptorFlag) {
    // The header's sizes are not filled in; the descriptor after the data
    // holds them.
    if (reader.remaining() < kDataDescriptorSize) return EntryError("too small for data descriptor");
    // Everything but the last 16 bytes is data: with 116 bytes left, 100 are data. The check above
    // keeps the length from going negative, so this read can't fail and its result is ignored.
    reader.ReadBytes(reader.remaining() - kDataDescriptorSize, &entry->compressed_data);
    return ReadDataDescriptor(data.substr(reader.position()), entry);
  }
  if (!reader.ReadBytes(compressed_size, &entry->compressed_data)) return EntryError("invalid compressed data");
  // The record must end exactly where its data does.
  if (reader.remaining() != 0) return EntryError("leftover data after zip entry");
  return Status(kOk);
}

// The counterpart of LittleEndianReader: appends fields to a growing string, whose size serves as
// the current offset.
class LittleEndianWriter {
 public:
  void WriteUint16(uint16_t value) { WriteInteger(value); }
  void WriteUint32(uint32_t value) { WriteInteger(value); }
  void WriteBytes(const std::string& bytes) { data_ += bytes; }

  uint32_t size() const { return static_cast<uint32_t>(data_.size()); }
  const std::string& data() const { return data_; }

 private:
  template <typename T>
  void WriteInteger(T value) {
    // Emits the lowest byte first, so 0x04034b50 becomes 50 4b 03 04.
    for (size_t i = 0; i < sizeof(T); ++i) data_ += static_cast<char>((value >> (8 * i)) & 0xff);
  }

  std::string data_;
};

// The fields that the local header and the central directory record share,
// from the version needed to the length of the extra fields.
void WriteSharedHeaderFields(const LocalZipEntry& entry, LittleEndianWriter* writer) {
  writer->WriteUint16(entry.version_needed);
  writer->WriteUint16(entry.flags);
  writer->WriteUint16(entry.compression_method);
  writer->WriteUint16(entry.last_modified_time);
  writer->WriteUint16(entry.last_modified_date);
  writer->WriteUint32(entry.crc);
  writer->WriteUint32(static_cast<uint32_t>(entry.compressed_data.size()));
  writer->WriteUint32(entry.uncompressed_size);
  // Nothing is lost in these two casts, since both lengths were read from 16-bit fields.
  writer->WriteUint16(static_cast<uint16_t>(entry.name.size()));
  writer->WriteUint16(static_cast<uint16_t>(entry.extra_fields.size()));
}

// A complete one-entry archive: local header with the data, central
// directory, end record.
std::string BuildArchiveFromEntry(const LocalZipEntry& entry) {
  // With a 5-byte name, no extra fields and 3 bytes of data, the local part takes 4 + 26 + 5 + 3 =
  // 38 bytes, which is the central directory offset. The central record takes 46 + 5 = 51 bytes,
  // which is its size.
  LittleEndianWriter writer;
  writer.WriteUint32(kLocalFileHeaderSignature);
  WriteSharedHeaderFields(entry, &writer);
  writer.WriteBytes(entry.name);
  writer.WriteBytes(entry.extra_fields);
  writer.WriteBytes(entry.compressed_data);
  const uint32_t central_directory_offset = writer.size();

  writer.WriteUint32(kCentralDirectorySignature);
  writer.WriteUint16(kVersionMadeBy);
  WriteSharedHeaderFields(entry, &writer);
  writer.WriteUint16(0);  // comment length
  writer.WriteUint16(0);  // disk number
  writer.WriteUint16(0);  // internal attributes
  writer.WriteUint32(0);  // external attributes
  // Zero because the local header is the first thing in the archive.
  writer.WriteUint32(0);  // offset of the local header
  writer.WriteBytes(entry.name);
  writer.WriteBytes(entry.extra_fields);
  // Measured before the end record is started, whose bytes don't belong to the directory.
  const uint32_t central_directory_size = writer.size() - central_directory_offset;

  writer.WriteUint32(kEndOfCentralDirectorySignature);
  writer.WriteUint16(0);  // this disk
  writer.WriteUint16(0);  // disk of the central directory
  writer.WriteUint16(1);  // records on this disk
  writer.WriteUint16(1);  // records in all
  writer.WriteUint32(central_directory_size);
  writer.WriteUint32(central_directory_offset);
  writer.WriteUint16(0);  // comment length
  return writer.data();
}

Status UnzipLocalFileRecord(const ostrel::FilePath& target_dir, const std::string& data) {
  LocalZipEntry entry;
  // A record that can't be parsed is rejected here, before anything is written to disk.
  Status status = ReadLocalZipEntry(data, &entry);
  if (status.IsError()) return status;
  return UnzipArchiveToTempDir(target_dir, BuildArchiveFromEntry(entry));
}

}  // namespace

Status UnzipArchiveToTempDir(const ostrel::FilePath& target_dir, const std::string& data) {
  // Holds only the archive file, because UnzipArchive reads from a path; the entries themselves go
  // to target_dir.
  ostrel::OwnedTempDir temp_dir;
  if (!temp_dir.CreateUnique()) return Status(kUnknownError, "unable to create temp dir");
  const ostrel::FilePath archive_path = temp_dir.GetPath().AppendASCII("temp.zip");
  if (!ostrel::WriteFile(archive_path, data)) return Status(kUnknownError, "could not write file to temp dir");
  std::string unzip_error;
  if (!ostrel::UnzipArchive(archive_path, target_dir, &unzip_error))
    return Status(kUnknownError, "could not unzip archive: " + unzip_error);
  return Status(kOk);
}

// `*file` is set only on success. The count is checked after extraction, so a "multiple files"
// error leaves the extracted entries in target_dir.
Status UnzipSingleFile(const ostrel::FilePath& target_dir, const std::string& data, ostrel::FilePath* file) {
  // Clients send either a whole archive or just the local file record.
  const Status archive_status = UnzipArchiveToTempDir(target_dir, data);
  // The archive error alone isn't final. It's reported only if the second reading fails too, and
  // then both messages are given, as either may explain the problem.
  if (archive_status.IsError()) {
    const Status entry_status = UnzipLocalFileRecord(target_dir, data);
    if (entry_status.IsError()) {
      return Status(kUnknownError,
                    ostrel::StringPrintf("archive error: (%s), entry error: (%s)", archive_status.message().c_str(),
                                         entry_status.message().c_str()));
    }
  }

  // Directories count as well as files, so an archive with a file and a directory side by side is
  // rejected.
  ostrel::FileEnumerator enumerator(target_dir, false,
                                    ostrel::FileEnumerator::FILES | ostrel::FileEnumerator::DIRECTORIES);
  const ostrel::FilePath first = enumerator.Next();
  // An empty path means that the enumerator has nothing more to give: at the first call there was
  // no item, at the second exactly one.
  if (first.empty()) return Status(kUnknownError, "contained 0 files");
  if (!enumerator.Next().empty()) return Status(kUnknownError, "contained multiple files");
  *file = first;
  return Status(kOk);
}
