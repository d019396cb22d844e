/*
 * Implements a tree of JSON-like values, in which dictionaries and lists are subclasses of Value
 * whose contents live in the base class's variant. A dictionary is an array of entries kept sorted
 * by key with no key twice, so lookups are binary searches and two dictionaries compare pairwise.
 * Calls that take a path split it at the dots, walk to the dictionary holding the last component
 * and finish with the single-key calls. Container data must sit in an object of the matching
 * class, since the downcasts rely on it; Value's moves check this.
 */
#include "ostrel/base/json/values.h"

#include <algorithm>
#include <functional>
#include <type_traits>

#include "ostrel/base/logging.h"

namespace ostrel {

namespace {

bool IsContainer(Value::Type type) { return type == Value::Type::DICTIONARY || type == Value::Type::LIST; }

// The dictionary holding the last component of a dotted path, and that component; null when an
// intermediate dictionary is missing.
template <typename Dict>
Dict* FindParentDict(Dict* dict, std::string_view path, std::string_view* leaf) {
  // For "a.b.c" this steps into "a", then "b", and leaves "c" as the leaf. A path without a dot
  // stays in the starting dictionary, and an empty path gives the empty key as leaf. Testing
  // |dict| first ends the walk once a step is absent or not a dictionary.
  for (size_t dot; dict && (dot = path.find('.')) != std::string_view::npos; path.remove_prefix(dot + 1)) {
    auto* child = dict->FindKey(path.substr(0, dot));
    dict = child ? child->GetIfDict() : nullptr;
  }
  *leaf = path;
  return dict;
}

// As FindParentDict, creating the missing intermediate dictionaries in place of absent values and
// of values of other kinds.
DictionaryValue* MakeParentDict(DictionaryValue* dict, std::string_view path, std::string_view* leaf) {
  for (size_t dot; (dot = path.find('.')) != std::string_view::npos; path.remove_prefix(dot + 1)) {
    std::string_view key = path.substr(0, dot);
    DictionaryValue* child = dict->FindKey(key) ? dict->FindKey(key)->GetIfDict() : nullptr;
    // A value of another kind is destroyed here: setting "a.b" to 1 in {"a": 5} gives {"a": {"b":
    // 1}}.
    dict = child ? child : &dict->SetWithoutPathExpansion(key, std::make_unique<DictionaryValue>())->GetDict();
  }
  *leaf = path;
  return dict;
}

// Compares bytes as unsigned, the same order std::string's operator< and KeyPrefix give. The three
// must agree, or binary search would miss entries that SortAndDeduplicate has placed.
bool KeyLess(const Value::DictEntry& entry, std::string_view key) { return std::string_view(entry.first) < key; }

// The first entry whose key is not below |key|.
template <typename Storage>
auto LowerBound(Storage& storage, std::string_view key) {
  // Needs |storage| sorted by key; the result is also the place where a new entry for |key|
  // belongs.
  return std::lower_bound(storage.begin(), storage.end(), key, KeyLess);
}

// Returns end() when the key is absent. LowerBound may stop at a larger key, hence the equality
// test.
template <typename Storage>
auto Find(Storage& storage, std::string_view key) {
  auto it = LowerBound(storage, key);
  return it != storage.end() && it->first == key ? it : storage.end();
}

// The first eight bytes of a key as a big-endian number: ordering these orders most keys without
// touching the strings.
uint64_t KeyPrefix(const std::string& key) {
  // "ab" becomes 0x6162000000000000. Short keys are padded with zero bytes, so "a" and "a"
  // followed by a NUL share a prefix, as do long keys with the same first eight bytes; equal
  // prefixes therefore still need a full comparison.
  uint64_t prefix = 0;
  size_t length = std::min<size_t>(key.size(), 8);
  // The cast keeps bytes from 0x80 up from being sign-extended over the bytes already gathered.
  for (size_t i = 0; i < length; ++i) prefix = (prefix << 8) | static_cast<unsigned char>(key[i]);
  // An empty key would need a shift by 64 bits, which is undefined for a 64-bit number.
  return length == 0 ? 0 : prefix << (8 * (8 - length));
}

// Sorts by key and keeps, of entries with the same key, the last one.
void SortAndDeduplicate(Value::DictStorage* entries) {
  auto strictly_ascending = [](const Value::DictEntry& a, const Value::DictEntry& b) { return a.first < b.first; };
  // Looks for a neighbouring pair that is equal or out of order. Without one the entries are
  // already sorted and unique, so DeepCopy's output and empty input leave here with no allocation.
  if (std::adjacent_find(entries->begin(), entries->end(), std::not_fn(strictly_ascending)) == entries->end()) return;

  // Sorting small records and moving each entry once beats moving entries around while sorting.
  struct SortKey {
    uint64_t prefix;
    // Position in |entries|: it finds the full key and, between equal keys, stands for the order
    // of arrival.
    size_t index;
  };
  const size_t count = entries->size();
  std::vector<SortKey> keys(count);
  for (size_t i = 0; i < count; ++i) keys[i] = {KeyPrefix((*entries)[i].first), i};
  auto same_key = [entries](const SortKey& a, const SortKey& b) {
    return a.prefix == b.prefix && (*entries)[a.index].first == (*entries)[b.index].first;
  };
  // Equal keys keep their order of arrival, so the last of them comes last.
  std::sort(keys.begin(), keys.end(), [entries](const SortKey& a, const SortKey& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    int order = (*entries)[a.index].first.compare((*entries)[b.index].first);
    return order != 0 ? order < 0 : a.index < b.index;
  });
  Value::DictStorage sorted;
  sorted.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // Drops an entry whose successor has the same key. For "b":1, "a":2, "b":3 the sorted indexes
    // are 1, 0, 2; index 0 is skipped and "b":3 stays. Looking ahead matters: the previous entry's
    // key may already have been moved out, while the next one's is intact.
    if (i + 1 < count && same_key(keys[i], keys[i + 1])) continue;
    sorted.push_back(std::move((*entries)[keys[i].index]));
  }
  *entries = std::move(sorted);
}

// Leaves |out| untouched when nothing was found. A null |out| turns the call into a mere test for
// presence.
template <typename T>
bool StoreFound(std::optional<T> found, T* out) {
  if (!found) return false;
  if (out) *out = *found;
  return true;
}

// Stores a pointer and copies nothing, so the value still belongs to its container and must not be
// deleted by the caller.
template <typename View>
bool StoreView(View* found, View** out) {
  if (!found) return false;
  if (out) *out = found;
  return true;
}

}  // namespace

// Value ---------------------------------------------------------------------------------------

Value::Value() = default;
Value::Value(bool value) : data_(value) {}
Value::Value(int value) : data_(value) {}
Value::Value(double value) : data_(value) {}
// Without this overload a string literal would choose the bool constructor, since pointer to bool
// is a standard conversion and beats the conversion to string_view.
Value::Value(const char* value) : data_(std::string(value)) {}
Value::Value(std::string_view value) : data_(std::string(value)) {}
Value::Value(std::string&& value) : data_(std::move(value)) {}
Value::Value(BlobStorage value) : data_(std::move(value)) {}
// The tagged constructors let DictionaryValue and ListValue put container data into their base.
Value::Value(ContainerTag, DictStorage storage) : data_(std::move(storage)) {}
Value::Value(ContainerTag, ListStorage storage) : data_(std::move(storage)) {}

Value::Value(Value&& other) : data_(std::move(other.data_)) {
  // A plain Value holding container data would report itself a dictionary or list, and GetDict or
  // GetList would then cast it to a class it does not have. Use ToHeap to move a value of unknown
  // type.
  CHECK(!IsContainer(type())) << "a " << GetTypeName(type()) << " moved into a plain Value";
}

Value& Value::operator=(Value&& other) {
  // Both sides are checked before anything moves: a container source would put its data into a
  // plain Value, and a container target would keep its class but lose its container data.
  CHECK(!IsContainer(type()) && !IsContainer(other.type()))
      << "a " << GetTypeName(other.type()) << " assigned to a " << GetTypeName(type());
  data_ = std::move(other.data_);
  return *this;
}

Value::~Value() = default;

const char* Value::GetTypeName(Type type) {
  // Indexed by the numeric value of Type, so the names must follow the order of the enumerators.
  static constexpr const char* kNames[] = {"null",   "boolean", "integer",    "double",
                                           "string", "binary",  "dictionary", "list"};
  return kNames[static_cast<size_t>(type)];
}

// The getters from here to GetList CHECK the type and name the actual one in the message; the
// GetIf and GetAs forms are for callers who don't know the type.
bool Value::GetBool() const {
  CHECK(is_bool()) << GetTypeName(type());
  return std::get<bool>(data_);
}

int Value::GetInt() const {
  CHECK(is_int()) << GetTypeName(type());
  return std::get<int>(data_);
}

double Value::GetDouble() const {
  // Goes through GetIfDouble so that integers are accepted here too.
  std::optional<double> value = GetIfDouble();
  CHECK(value) << GetTypeName(type());
  return *value;
}

const std::string& Value::GetString() const {
  CHECK(is_string()) << GetTypeName(type());
  return std::get<std::string>(data_);
}

std::string& Value::GetString() {
  CHECK(is_string()) << GetTypeName(type());
  return std::get<std::string>(data_);
}

const Value::BlobStorage& Value::GetBlob() const {
  CHECK(is_blob()) << GetTypeName(type());
  return std::get<BlobStorage>(data_);
}

const DictionaryValue& Value::GetDict() const {
  CHECK(is_dict()) << GetTypeName(type());
  // The cast holds because container data enters through the tagged constructors, and Value's own
  // moves refuse it.
  return static_cast<const DictionaryValue&>(*this);
}

DictionaryValue& Value::GetDict() {
  CHECK(is_dict()) << GetTypeName(type());
  return static_cast<DictionaryValue&>(*this);
}

const ListValue& Value::GetList() const {
  CHECK(is_list()) << GetTypeName(type());
  return static_cast<const ListValue&>(*this);
}

ListValue& Value::GetList() {
  CHECK(is_list()) << GetTypeName(type());
  return static_cast<ListValue&>(*this);
}

std::optional<bool> Value::GetIfBool() const {
  if (!is_bool()) return std::nullopt;
  return std::get<bool>(data_);
}

std::optional<int> Value::GetIfInt() const {
  if (!is_int()) return std::nullopt;
  return std::get<int>(data_);
}

std::optional<double> Value::GetIfDouble() const {
  // Integers widen to double, so Value(3) answers 3.0. The reverse does not hold: GetIfInt refuses
  // 3.0.
  if (is_int()) return std::get<int>(data_);
  if (!is_double()) return std::nullopt;
  return std::get<double>(data_);
}

// Points into this value, so the pointer must not be used after the value is assigned to or
// destroyed.
const std::string* Value::GetIfString() const { return std::get_if<std::string>(&data_); }
std::string* Value::GetIfString() { return std::get_if<std::string>(&data_); }
const Value::BlobStorage* Value::GetIfBlob() const { return std::get_if<BlobStorage>(&data_); }

const DictionaryValue* Value::GetIfDict() const {
  return is_dict() ? static_cast<const DictionaryValue*>(this) : nullptr;
}
DictionaryValue* Value::GetIfDict() { return is_dict() ? static_cast<DictionaryValue*>(this) : nullptr; }
const ListValue* Value::GetIfList() const { return is_list() ? static_cast<const ListValue*>(this) : nullptr; }
ListValue* Value::GetIfList() { return is_list() ? static_cast<ListValue*>(this) : nullptr; }

bool Value::GetAsBoolean(bool* out) const { return StoreFound(GetIfBool(), out); }
bool Value::GetAsInteger(int* out) const { return StoreFound(GetIfInt(), out); }
bool Value::GetAsDouble(double* out) const { return StoreFound(GetIfDouble(), out); }

// Copies the text, unlike the dictionary and list forms below, which hand out pointers to the
// original.
bool Value::GetAsString(std::string* out) const {
  const std::string* value = GetIfString();
  if (!value) return false;
  if (out) *out = *value;
  return true;
}

bool Value::GetAsDictionary(const DictionaryValue** out) const { return StoreView(GetIfDict(), out); }
bool Value::GetAsDictionary(DictionaryValue** out) { return StoreView(GetIfDict(), out); }
bool Value::GetAsList(const ListValue** out) const { return StoreView(GetIfList(), out); }
bool Value::GetAsList(ListValue** out) { return StoreView(GetIfList(), out); }

// Copies the whole subtree: containers go to their DeepCopy, which calls Clone again for the
// children. That also gives the copy the right class, which a plain Value around copied container
// data would lack.
std::unique_ptr<Value> Value::Clone() const {
  return std::visit(
      [this](const auto& data) -> std::unique_ptr<Value> {
        using Data = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<Data, DictStorage>) {
          return GetDict().DeepCopy();
        } else if constexpr (std::is_same_v<Data, ListStorage>) {
          return GetList().DeepCopy();
        } else {
          auto copy = std::make_unique<Value>();
          copy->data_ = data;
          return copy;
        }
      },
      data_);
}

bool operator==(const Value& lhs, const Value& rhs) {
  // No widening here: the integer 1 and the double 1.0 differ, although GetDouble returns the same
  // for both.
  if (lhs.type() != rhs.type()) return false;
  switch (lhs.type()) {
    case Value::Type::DICTIONARY: {
      const Value::DictStorage& a = lhs.dict_storage();
      const Value::DictStorage& b = rhs.dict_storage();
      // Children are compared through their pointers, as comparing the storage itself would
      // compare addresses. Sorted unique keys make one pass in step enough, so the order in which
      // keys were set has no effect.
      return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                        [](const auto& x, const auto& y) { return x.first == y.first && *x.second == *y.second; });
    }
    case Value::Type::LIST: {
      const Value::ListStorage& a = lhs.list_storage();
      const Value::ListStorage& b = rhs.list_storage();
      return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) { return *x == *y; });
    }
    default:
      // Doubles compare as usual, so a NaN differs from itself and from its own clone.
      return lhs.data_ == rhs.data_;
  }
}

// Picks the heap object's class by the value's type, because Value's move constructor refuses
// containers. The setters and Append that take a Value&& pass through here.
std::unique_ptr<Value> Value::ToHeap(Value&& value) {
  switch (value.type()) {
    case Type::DICTIONARY:
      return std::make_unique<DictionaryValue>(std::move(value.GetDict()));
    case Type::LIST:
      return std::make_unique<ListValue>(std::move(value.GetList()));
    default:
      return std::make_unique<Value>(std::move(value));
  }
}

// DictionaryValue -----------------------------------------------------------------------------

DictionaryValue::Iterator::Iterator(const DictionaryValue& dict)
    : it_(dict.dict_storage().begin()), end_(dict.dict_storage().end()) {}

DictionaryValue::DictionaryValue() : Value(ContainerTag{}, DictStorage()) {}
DictionaryValue::DictionaryValue(DictStorage entries) : Value(ContainerTag{}, std::move(entries)) {
  // Callers may pass entries in any order and with repeated keys; this establishes the order that
  // lookups depend on. Sorting once here also spares the shifting that setting many keys one at a
  // time causes.
  SortAndDeduplicate(&dict_storage());
}
// Builds the base from the storage alone, since Value's move constructor would refuse a
// dictionary. |other| remains a dictionary.
DictionaryValue::DictionaryValue(DictionaryValue&& other) : Value(ContainerTag{}, std::move(other.dict_storage())) {}

DictionaryValue& DictionaryValue::operator=(DictionaryValue&& other) {
  // Bypasses Value::operator=, which refuses containers. Both sides are known to be dictionaries.
  dict_storage() = std::move(other.dict_storage());
  return *this;
}

DictionaryValue::~DictionaryValue() = default;

std::unique_ptr<DictionaryValue> DictionaryValue::From(std::unique_ptr<Value> value) {
  // On a mismatch the result is null and |value| is destroyed with the parameter. Ownership is
  // released only after the check has passed.
  if (!value || !value->is_dict()) return nullptr;
  return std::unique_ptr<DictionaryValue>(&value.release()->GetDict());
}

bool DictionaryValue::HasKey(std::string_view key) const { return FindKey(key) != nullptr; }

// The result stays valid while other keys are added or removed, because entries hold their values
// by pointer. Replacing or removing this key ends it.
Value* DictionaryValue::FindKey(std::string_view key) {
  auto it = Find(dict_storage(), key);
  return it == dict_storage().end() ? nullptr : it->second.get();
}

const Value* DictionaryValue::FindKey(std::string_view key) const {
  auto it = Find(dict_storage(), key);
  return it == dict_storage().end() ? nullptr : it->second.get();
}

// The match is exact: asking for DOUBLE does not find an integer, whereas GetDouble would read it.
Value* DictionaryValue::FindKeyOfType(std::string_view key, Type type) {
  Value* value = FindKey(key);
  return value && value->type() == type ? value : nullptr;
}

const Value* DictionaryValue::FindKeyOfType(std::string_view key, Type type) const {
  const Value* value = FindKey(key);
  return value && value->type() == type ? value : nullptr;
}

Value* DictionaryValue::FindPath(std::string_view path) {
  std::string_view leaf;
  DictionaryValue* parent = FindParentDict(this, path, &leaf);
  return parent ? parent->FindKey(leaf) : nullptr;
}

const Value* DictionaryValue::FindPath(std::string_view path) const {
  std::string_view leaf;
  const DictionaryValue* parent = FindParentDict(this, path, &leaf);
  return parent ? parent->FindKey(leaf) : nullptr;
}

// Missing parents are created on the way, and the returned pointer refers to the stored value, now
// owned by its parent dictionary.
Value* DictionaryValue::Set(std::string_view path, std::unique_ptr<Value> value) {
  std::string_view leaf;
  return MakeParentDict(this, path, &leaf)->SetWithoutPathExpansion(leaf, std::move(value));
}

Value* DictionaryValue::Set(std::string_view path, Value&& value) { return Set(path, ToHeap(std::move(value))); }
Value* DictionaryValue::SetBoolean(std::string_view path, bool value) { return Set(path, Value(value)); }
Value* DictionaryValue::SetInteger(std::string_view path, int value) { return Set(path, Value(value)); }
Value* DictionaryValue::SetDouble(std::string_view path, double value) { return Set(path, Value(value)); }
Value* DictionaryValue::SetString(std::string_view path, std::string_view value) { return Set(path, Value(value)); }

// Takes dots literally: SetKey("a.b", ...) stores one entry named "a.b", which FindKey finds and
// FindPath does not.
Value* DictionaryValue::SetKey(std::string_view key, Value&& value) {
  return SetWithoutPathExpansion(key, ToHeap(std::move(value)));
}

Value* DictionaryValue::SetWithoutPathExpansion(std::string_view key, std::unique_ptr<Value> value) {
  // Lookups, comparison and DeepCopy dereference stored pointers without testing them, so null
  // must not get in.
  CHECK(value);
  DictStorage& storage = dict_storage();
  // One search serves both cases. With keys "a" and "c", looking for "b" stops at "c", and
  // inserting before it keeps the order.
  auto it = LowerBound(storage, key);
  if (it != storage.end() && it->first == key) {
    it->second = std::move(value);
  } else {
    // Inserting may move the storage, which is why |it| is taken anew from the result.
    it = storage.emplace(it, std::string(key), std::move(value));
  }
  return it->second.get();
}

bool DictionaryValue::Get(std::string_view path, const Value** out) const { return StoreView(FindPath(path), out); }
bool DictionaryValue::Get(std::string_view path, Value** out) { return StoreView(FindPath(path), out); }

// False means either that the path leads nowhere or that the value has another type; |out| is
// unchanged in both cases. The typed getters below follow the same pattern, and GetDouble also
// accepts integers.
bool DictionaryValue::GetBoolean(std::string_view path, bool* out) const {
  const Value* value = FindPath(path);
  return value && value->GetAsBoolean(out);
}

bool DictionaryValue::GetInteger(std::string_view path, int* out) const {
  const Value* value = FindPath(path);
  return value && value->GetAsInteger(out);
}

bool DictionaryValue::GetDouble(std::string_view path, double* out) const {
  const Value* value = FindPath(path);
  return value && value->GetAsDouble(out);
}

bool DictionaryValue::GetString(std::string_view path, std::string* out) const {
  const Value* value = FindPath(path);
  return value && value->GetAsString(out);
}

bool DictionaryValue::GetDictionary(std::string_view path, const DictionaryValue** out) const {
  const Value* value = FindPath(path);
  return value && value->GetAsDictionary(out);
}

bool DictionaryValue::GetDictionary(std::string_view path, DictionaryValue** out) {
  Value* value = FindPath(path);
  return value && value->GetAsDictionary(out);
}

bool DictionaryValue::GetList(std::string_view path, const ListValue** out) const {
  const Value* value = FindPath(path);
  return value && value->GetAsList(out);
}

bool DictionaryValue::GetList(std::string_view path, ListValue** out) {
  Value* value = FindPath(path);
  return value && value->GetAsList(out);
}

// From here on the key is matched whole, dots included, so entries made by SetKey can be read.
bool DictionaryValue::GetWithoutPathExpansion(std::string_view key, const Value** out) const {
  return StoreView(FindKey(key), out);
}

bool DictionaryValue::GetWithoutPathExpansion(std::string_view key, Value** out) {
  return StoreView(FindKey(key), out);
}

bool DictionaryValue::GetBooleanWithoutPathExpansion(std::string_view key, bool* out) const {
  const Value* value = FindKey(key);
  return value && value->GetAsBoolean(out);
}

bool DictionaryValue::GetIntegerWithoutPathExpansion(std::string_view key, int* out) const {
  const Value* value = FindKey(key);
  return value && value->GetAsInteger(out);
}

bool DictionaryValue::GetDoubleWithoutPathExpansion(std::string_view key, double* out) const {
  const Value* value = FindKey(key);
  return value && value->GetAsDouble(out);
}

bool DictionaryValue::GetStringWithoutPathExpansion(std::string_view key, std::string* out) const {
  const Value* value = FindKey(key);
  return value && value->GetAsString(out);
}

bool DictionaryValue::GetDictionaryWithoutPathExpansion(std::string_view key, const DictionaryValue** out) const {
  const Value* value = FindKey(key);
  return value && value->GetAsDictionary(out);
}

bool DictionaryValue::GetDictionaryWithoutPathExpansion(std::string_view key, DictionaryValue** out) {
  Value* value = FindKey(key);
  return value && value->GetAsDictionary(out);
}

bool DictionaryValue::GetListWithoutPathExpansion(std::string_view key, const ListValue** out) const {
  const Value* value = FindKey(key);
  return value && value->GetAsList(out);
}

bool DictionaryValue::GetListWithoutPathExpansion(std::string_view key, ListValue** out) {
  Value* value = FindKey(key);
  return value && value->GetAsList(out);
}

bool DictionaryValue::RemoveKey(std::string_view key, std::unique_ptr<Value>* out) {
  DictStorage& storage = dict_storage();
  auto it = Find(storage, key);
  if (it == storage.end()) return false;
  // Must come before the erase, which destroys whatever the entry still holds. With a null |out|
  // the value dies there.
  if (out) *out = std::move(it->second);
  storage.erase(it);
  return true;
}

bool DictionaryValue::RemovePath(std::string_view path, std::unique_ptr<Value>* out) {
  std::string_view leaf;
  DictionaryValue* parent = FindParentDict(this, path, &leaf);
  // Parents that become empty stay: removing "a.b" from {"a": {"b": 1}} leaves {"a": {}}.
  return parent && parent->RemoveKey(leaf, out);
}

// Values from |other| win, except that two dictionaries under the same key are merged in turn.
// Merging {"a": {"y": 3}, "b": 4} into {"a": {"x": 1}, "b": 2} gives {"a": {"x": 1, "y": 3}, "b":
// 4}. Lists are replaced, not joined.
void DictionaryValue::MergeDictionary(const DictionaryValue* other) {
  for (const auto& [key, value] : *other) {
    Value* mine = FindKey(key);
    if (mine && mine->is_dict() && value.is_dict()) {
      mine->GetDict().MergeDictionary(&value.GetDict());
    } else {
      // Cloned so that |other| keeps its own values and later changes to either side don't show in
      // the other.
      SetWithoutPathExpansion(key, value.Clone());
    }
  }
}

std::unique_ptr<DictionaryValue> DictionaryValue::DeepCopy() const {
  DictStorage copy;
  copy.reserve(size());
  // Copying in stored order keeps the keys sorted, so the constructor's check finds nothing to do.
  for (const auto& [key, value] : dict_storage()) copy.emplace_back(key, value->Clone());
  return std::make_unique<DictionaryValue>(std::move(copy));
}

// ListValue -----------------------------------------------------------------------------------

ListValue::ListValue() : Value(ContainerTag{}, ListStorage()) {}
// The items are taken as they are and must not be null, since indexing and DeepCopy dereference
// them.
ListValue::ListValue(ListStorage items) : Value(ContainerTag{}, std::move(items)) {}
ListValue::ListValue(ListValue&& other) : Value(ContainerTag{}, std::move(other.list_storage())) {}

ListValue& ListValue::operator=(ListValue&& other) {
  list_storage() = std::move(other.list_storage());
  return *this;
}

ListValue::~ListValue() = default;

std::unique_ptr<ListValue> ListValue::From(std::unique_ptr<Value> value) {
  if (!value || !value->is_list()) return nullptr;
  return std::unique_ptr<ListValue>(&value.release()->GetList());
}

const Value& ListValue::operator[](size_t index) const {
  // An index out of range is a caller's error here; the Get forms below report it by returning
  // false.
  CHECK_LT(index, size());
  return *list_storage()[index];
}

Value& ListValue::operator[](size_t index) {
  CHECK_LT(index, size());
  return *list_storage()[index];
}

Value* ListValue::Append(std::unique_ptr<Value> value) {
  CHECK(value);
  // The returned pointer survives later growth of the list, as growing moves the owning pointers
  // and not the values.
  return list_storage().emplace_back(std::move(value)).get();
}

Value* ListValue::Append(Value&& value) { return Append(ToHeap(std::move(value))); }
Value* ListValue::AppendBoolean(bool value) { return Append(Value(value)); }
Value* ListValue::AppendInteger(int value) { return Append(Value(value)); }
Value* ListValue::AppendDouble(double value) { return Append(Value(value)); }
Value* ListValue::AppendString(std::string_view value) { return Append(Value(value)); }

Value* ListValue::Insert(size_t index, std::unique_ptr<Value> value) {
  CHECK(value);
  ListStorage& storage = list_storage();
  // An index equal to the size appends. Beyond that nothing is inserted, the result is null and
  // |value| is destroyed.
  if (index > storage.size()) return nullptr;
  return storage.insert(storage.begin() + static_cast<std::ptrdiff_t>(index), std::move(value))->get();
}

bool ListValue::Get(size_t index, const Value** out) const {
  // The template argument is spelled out because get() gives a Value* while |out| is a const
  // Value**, and deduction would fail on the conflict. An index out of range becomes null and so
  // false.
  return StoreView<const Value>(index < size() ? list_storage()[index].get() : nullptr, out);
}

bool ListValue::Get(size_t index, Value** out) {
  return StoreView(index < size() ? list_storage()[index].get() : nullptr, out);
}

bool ListValue::GetBoolean(size_t index, bool* out) const {
  // Left uninitialized because Get fills it before returning true, and && keeps it from being read
  // otherwise. The getters below rely on the same order.
  const Value* value;
  return Get(index, &value) && value->GetAsBoolean(out);
}

bool ListValue::GetInteger(size_t index, int* out) const {
  const Value* value;
  return Get(index, &value) && value->GetAsInteger(out);
}

bool ListValue::GetDouble(size_t index, double* out) const {
  const Value* value;
  return Get(index, &value) && value->GetAsDouble(out);
}

bool ListValue::GetString(size_t index, std::string* out) const {
  const Value* value;
  return Get(index, &value) && value->GetAsString(out);
}

bool ListValue::GetDictionary(size_t index, const DictionaryValue** out) const {
  const Value* value;
  return Get(index, &value) && value->GetAsDictionary(out);
}

bool ListValue::GetDictionary(size_t index, DictionaryValue** out) {
  Value* value;
  return Get(index, &value) && value->GetAsDictionary(out);
}

bool ListValue::GetList(size_t index, const ListValue** out) const {
  const Value* value;
  return Get(index, &value) && value->GetAsList(out);
}

bool ListValue::GetList(size_t index, ListValue** out) {
  Value* value;
  return Get(index, &value) && value->GetAsList(out);
}

bool ListValue::Remove(size_t index, std::unique_ptr<Value>* out) {
  ListStorage& storage = list_storage();
  if (index >= storage.size()) return false;
  auto it = storage.begin() + static_cast<std::ptrdiff_t>(index);
  if (out) *out = std::move(*it);
  // Later items move down by one, so a loop that removes while walking forward must look at the
  // same index again.
  storage.erase(it);
  return true;
}

std::unique_ptr<ListValue> ListValue::DeepCopy() const {
  ListStorage copy;
  copy.reserve(size());
  // Clone gives each item its own subtree, so the copy shares nothing with this list.
  for (const auto& item : list_storage()) copy.push_back(item->Clone());
  return std::make_unique<ListValue>(std::move(copy));
}

}  // namespace ostrel
