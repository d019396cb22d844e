/*
 * Turns a Value tree into JSON text appended to the caller's string. Writer walks the tree
 * recursively, passing the nesting depth and the indentation down as arguments, and uses the
 * helpers above it for strings and doubles. A value that JSON cannot express, or nesting beyond
 * the limit shared with the reader, makes each level return false at once. WriteWithOptions then
 * clears the partial output, so callers see either a complete text or an empty string.
 */
#include "ostrel/base/json/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/json_string_scan.h"
#include "ostrel/base/strings/utf8.h"

namespace ostrel {

namespace {

using json_internal::FindSpecialJsonByte;

constexpr std::string_view kIndent = "   ";

// Appends the escape of a byte below 0x20, or of '"' or '\\'.
void AppendEscapedAsciiByte(unsigned char c, std::string* out) {
  switch (c) {
    case '"':
      out->append("\\\"");
      return;
    case '\\':
      out->append("\\\\");
      return;
    case '\b':
      out->append("\\b");
      return;
    case '\f':
      out->append("\\f");
      return;
    case '\n':
      out->append("\\n");
      return;
    case '\r':
      out->append("\\r");
      return;
    case '\t':
      out->append("\\t");
      return;
    default: {
      static constexpr char kHex[] = "0123456789abcdef";
      const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out->append(escape, sizeof(escape));
    }
  }
}

void AppendQuotedString(std::string_view text, std::string* out) {
  out->push_back('"');
  const char* run = text.data();
  const char* pos = run;
  const char* end = text.data() + text.size();
  for (;;) {
    const char* p = FindSpecialJsonByte(pos, end);
    // Copies the plain bytes before |p| first, so that the output keeps the order of the input.
    out->append(run, p);
    if (p == end) break;
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      AppendEscapedAsciiByte(c, out);
      pos = p + 1;
    } else {
      const Utf8Sequence sequence = DecodeUtf8(p, end);
      if (!sequence.valid) {
        // Invalid UTF-8 does not make the write fail; it is replaced, whatever the options are.
        AppendUtf8(kUnicodeReplacementCharacter, out);
      } else if (sequence.code_point == 0x2028 || sequence.code_point == 0x2029) {
        // JSON allows both characters unescaped, but JavaScript treats them as line terminators.
        // The reader decodes the escapes to the same characters.
        out->append(sequence.code_point == 0x2028 ? "\\u2028" : "\\u2029");
      } else {
        out->append(p, static_cast<size_t>(sequence.length));
      }
      pos = p + sequence.length;
    }
    run = pos;
  }
  out->push_back('"');
}

// The 64-bit integer range as doubles: [-2^63, 2^63). The upper bound itself does not fit.
constexpr double kInt64Lower = -9223372036854775808.0;
constexpr double kInt64UpperExclusive = 9223372036854775808.0;

bool AppendDouble(double value, bool omit_type_preservation, std::string* out) {
  // JSON has no notation for infinity or NaN, so one such number makes the whole write fail.
  if (!std::isfinite(value)) return false;
  char buffer[32];
  // The range test must come before the cast, which is undefined for values that do not fit in
  // int64_t. Larger whole numbers and fractions take the path below. With the option 150.0 is
  // written as 150, and -0.0 as 0.
  if (omit_type_preservation && value >= kInt64Lower && value < kInt64UpperExclusive && std::trunc(value) == value) {
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<int64_t>(value));
    out->append(buffer, result.ptr);
    return true;
  }
  // The shortest form that reads back to the same double takes at most 24 characters, so the
  // buffer is large enough. 150.0 comes out as 150 and gets .0 added below, while 1e+30 already
  // has an e.
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  out->append(text);
  // Keeps the value a double when read back.
  if (text.find_first_of(".e") == std::string_view::npos) out->append(".0");
  return true;
}

class Writer {
 public:
  Writer(int options, std::string* out)
      : omit_double_type_preservation_(options & JsonWriter::OPTIONS_OMIT_DOUBLE_TYPE_PRESERVATION),
        pretty_print_(options & JsonWriter::OPTIONS_PRETTY_PRINT),
        out_(out) {}

  // The final newline is added once, after the whole tree, and only when pretty-printing.
  bool WriteRoot(const Value& node) {
    if (!Write(node, 0, 0)) return false;
    if (pretty_print_) out_->push_back('\n');
    return true;
  }

 private:
  // |depth| is the number of containers around |node|, |indent| the number of dictionaries (lists
  // stay on one line, so they add no indentation).
  bool Write(const Value& node, int depth, int indent) {
    switch (node.type()) {
      case Value::Type::NONE:
        out_->append("null");
        return true;
      case Value::Type::BOOLEAN:
        out_->append(node.GetBool() ? "true" : "false");
        return true;
      case Value::Type::INTEGER: {
        // The longest int, -2147483648, takes 11 characters.
        char buffer[16];
        auto result = std::to_chars(buffer, buffer + sizeof(buffer), node.GetInt());
        out_->append(buffer, result.ptr);
        return true;
      }
      case Value::Type::DOUBLE:
        return AppendDouble(node.GetDouble(), omit_double_type_preservation_, out_);
      case Value::Type::STRING:
        AppendQuotedString(node.GetString(), out_);
        return true;
      // JSON has no type for raw bytes, so a binary value anywhere in the tree makes the write
      // fail.
      case Value::Type::BINARY:
        return false;
      case Value::Type::DICTIONARY:
        // |depth| is at most 199 here, so 200 nested containers are written and the 201st is
        // refused, even if empty. The reader has the same limit and can read back whatever nesting
        // is written.
        return depth < kJsonMaxNestingDepth && WriteDictionary(node.GetDict(), depth + 1, indent);
      case Value::Type::LIST:
        return depth < kJsonMaxNestingDepth && WriteList(node.GetList(), depth + 1, indent);
    }
    return false;
  }

  // |depth| counts |dict| itself; |indent| does not.
  bool WriteDictionary(const DictionaryValue& dict, int depth, int indent) {
    if (dict.empty()) {
      out_->append("{}");
      return true;
    }
    out_->push_back('{');
    bool first = true;
    for (const auto& [key, value] : dict) {
      if (!first) out_->push_back(',');
      first = false;
      if (pretty_print_) {
        out_->push_back('\n');
        Indent(indent + 1);
      }
      AppendQuotedString(key, out_);
      out_->push_back(':');
      if (pretty_print_) out_->push_back(' ');
      // The value gets the deeper indentation, so a dictionary inside it places its own keys one
      // level further in.
      if (!Write(value, depth, indent + 1)) return false;
    }
    if (pretty_print_) {
      out_->push_back('\n');
      // The closing brace lines up with the line that opened the dictionary, one level less than
      // its keys.
      Indent(indent);
    }
    out_->push_back('}');
    return true;
  }

  bool WriteList(const ListValue& list, int depth, int indent) {
    if (list.empty()) {
      out_->append("[]");
      return true;
    }
    // Pretty-printed lists look like [ 1, 2 ]; an empty one stays [].
    out_->append(pretty_print_ ? "[ " : "[");
    bool first = true;
    for (const Value& item : list) {
      if (!first) out_->append(pretty_print_ ? ", " : ",");
      first = false;
      // |indent| is passed on unchanged, so a dictionary in a top-level list indents its keys by
      // one level, not two.
      if (!Write(item, depth, indent)) return false;
    }
    out_->append(pretty_print_ ? " ]" : "]");
    return true;
  }

  void Indent(int levels) {
    for (int i = 0; i < levels; ++i) out_->append(kIndent);
  }

  const bool omit_double_type_preservation_;
  const bool pretty_print_;
  // Borrowed from the caller and only appended to here.
  std::string* const out_;
};

}  // namespace

bool JsonWriter::Write(const Value& node, std::string* json) { return WriteWithOptions(node, 0, json); }

bool JsonWriter::WriteWithOptions(const Value& node, int options, std::string* json) {
  // |json| must not be null. Earlier content is dropped, not appended to.
  json->clear();
  if (Writer(options, json).WriteRoot(node)) return true;
  // By now the string may hold the start of a text, such as an open brace and some members.
  json->clear();
  return false;
}

}  // namespace ostrel
