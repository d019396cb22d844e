#ifndef OSTREL_BASE_JSON_VALUES_H_
#define OSTREL_BASE_JSON_VALUES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ostrel {

class DictionaryValue;
class ListValue;

// A JSON value: none, boolean, 32-bit integer, double, UTF-8 string, bytes, dictionary or list.
//
// A value of kind DICTIONARY is always a DictionaryValue object and one of kind LIST always a
// ListValue object, so that the views handed out by GetAsDictionary/GetAsList are the real
// objects. Scalars move freely between Value objects; containers move only into objects of their
// own class (moving a dictionary into a plain Value ends the process). Containers own their
// elements through std::unique_ptr<Value>. Copies are explicit: Clone / DeepCopy.
//
// The unchecked accessors (GetInt, GetString, ...) end the process on a value of another kind;
// the GetIf... and GetAs... forms check.
class Value {
 public:
  enum class Type { NONE = 0, BOOLEAN, INTEGER, DOUBLE, STRING, BINARY, DICTIONARY, LIST };

  using BlobStorage = std::vector<uint8_t>;
  // Entries sorted by key in ascending byte order, keys unique; lookups are binary searches. The
  // values live on the heap, so pointers to them stay valid while other entries come and go.
  using DictEntry = std::pair<std::string, std::unique_ptr<Value>>;
  using DictStorage = std::vector<DictEntry>;
  using ListStorage = std::vector<std::unique_ptr<Value>>;

  // Explicit, so that a bool or a pointer never turns silently into a number or a string.
  Value();
  explicit Value(bool value);
  explicit Value(int value);
  explicit Value(double value);
  explicit Value(const char* value);
  explicit Value(std::string_view value);
  explicit Value(std::string&& value);
  explicit Value(BlobStorage value);

  // Guards against slicing a container into a plain Value at compile time; use a unique_ptr, or
  // the container's own class.
  Value(DictionaryValue&&) = delete;
  Value(ListValue&&) = delete;
  Value(Value&& other);
  Value& operator=(Value&& other);
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  virtual ~Value();

  static const char* GetTypeName(Type type);

  Type type() const { return static_cast<Type>(data_.index()); }
  bool is_none() const { return type() == Type::NONE; }
  bool is_bool() const { return type() == Type::BOOLEAN; }
  bool is_int() const { return type() == Type::INTEGER; }
  bool is_double() const { return type() == Type::DOUBLE; }
  bool is_string() const { return type() == Type::STRING; }
  bool is_blob() const { return type() == Type::BINARY; }
  bool is_dict() const { return type() == Type::DICTIONARY; }
  bool is_list() const { return type() == Type::LIST; }

  // Unchecked: a value of another kind ends the process. GetDouble also reads an integer.
  bool GetBool() const;
  int GetInt() const;
  double GetDouble() const;
  const std::string& GetString() const;
  std::string& GetString();
  const BlobStorage& GetBlob() const;
  const DictionaryValue& GetDict() const;
  DictionaryValue& GetDict();
  const ListValue& GetList() const;
  ListValue& GetList();

  // Checked: nullopt / null for a value of another kind. GetIfDouble also reads an integer.
  std::optional<bool> GetIfBool() const;
  std::optional<int> GetIfInt() const;
  std::optional<double> GetIfDouble() const;
  const std::string* GetIfString() const;
  std::string* GetIfString();
  const BlobStorage* GetIfBlob() const;
  const DictionaryValue* GetIfDict() const;
  DictionaryValue* GetIfDict();
  const ListValue* GetIfList() const;
  ListValue* GetIfList();

  // Checked, classic form: false for a value of another kind; |out| may be null to test only.
  bool GetAsBoolean(bool* out) const;
  bool GetAsInteger(int* out) const;
  bool GetAsDouble(double* out) const;
  bool GetAsString(std::string* out) const;
  bool GetAsDictionary(const DictionaryValue** out) const;
  bool GetAsDictionary(DictionaryValue** out);
  bool GetAsList(const ListValue** out) const;
  bool GetAsList(ListValue** out);

  // A deep copy, of the same class as this value.
  std::unique_ptr<Value> Clone() const;

  // Deep comparison; an integer never equals a double.
  friend bool operator==(const Value& lhs, const Value& rhs);

 protected:
  struct ContainerTag {};
  Value(ContainerTag, DictStorage storage);
  Value(ContainerTag, ListStorage storage);

  DictStorage& dict_storage() { return std::get<DictStorage>(data_); }
  const DictStorage& dict_storage() const { return std::get<DictStorage>(data_); }
  ListStorage& list_storage() { return std::get<ListStorage>(data_); }
  const ListStorage& list_storage() const { return std::get<ListStorage>(data_); }

  // Places |value| on the heap in an object of the class its kind requires.
  static std::unique_ptr<Value> ToHeap(Value&& value);

 private:
  std::variant<std::monostate, bool, int, double, std::string, BlobStorage, DictStorage, ListStorage> data_;
};

// A dictionary. Keys are plain; "paths" are dotted ("a.b" is key "b" of the dictionary under key
// "a"). Setters that take a path create the missing intermediate dictionaries, replacing values of
// other kinds on the way. The ...WithoutPathExpansion and ...Key forms take the key literally, so
// keys that contain dots stay reachable. Out-parameters of the getters may be null to test only;
// a getter that fails leaves its out-parameter untouched.
class DictionaryValue : public Value {
 public:
  // Iteration yields (key, value) in ascending byte order of the keys.
  template <typename MapIterator, typename V>
  class ItemIterator {
   public:
    using value_type = std::pair<const std::string&, V&>;
    explicit ItemIterator(MapIterator it) : it_(it) {}
    value_type operator*() const { return {it_->first, *it_->second}; }
    ItemIterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator==(const ItemIterator& other) const { return it_ == other.it_; }

   private:
    MapIterator it_;
  };
  using iterator = ItemIterator<DictStorage::iterator, Value>;
  using const_iterator = ItemIterator<DictStorage::const_iterator, const Value>;

  // The classic iteration form: for (Iterator it(dict); !it.IsAtEnd(); it.Advance()).
  class Iterator {
   public:
    explicit Iterator(const DictionaryValue& dict);
    bool IsAtEnd() const { return it_ == end_; }
    void Advance() { ++it_; }
    const std::string& key() const { return it_->first; }
    const Value& value() const { return *it_->second; }

   private:
    DictStorage::const_iterator it_;
    DictStorage::const_iterator end_;
  };

  DictionaryValue();
  // From entries in any order; of entries with the same key the last one wins.
  explicit DictionaryValue(DictStorage entries);
  DictionaryValue(DictionaryValue&& other);
  DictionaryValue& operator=(DictionaryValue&& other);
  ~DictionaryValue() override;

  // The dictionary in |value|, or null when |value| is null or not a dictionary.
  static std::unique_ptr<DictionaryValue> From(std::unique_ptr<Value> value);

  size_t size() const { return dict_storage().size(); }
  bool empty() const { return dict_storage().empty(); }
  void Clear() { dict_storage().clear(); }
  iterator begin() { return iterator(dict_storage().begin()); }
  iterator end() { return iterator(dict_storage().end()); }
  const_iterator begin() const { return const_iterator(dict_storage().begin()); }
  const_iterator end() const { return const_iterator(dict_storage().end()); }

  bool HasKey(std::string_view key) const;

  // Lookups returning the value, or null when absent (or, for ...OfType, of another kind).
  Value* FindKey(std::string_view key);
  const Value* FindKey(std::string_view key) const;
  Value* FindKeyOfType(std::string_view key, Type type);
  const Value* FindKeyOfType(std::string_view key, Type type) const;
  Value* FindPath(std::string_view path);
  const Value* FindPath(std::string_view path) const;

  // Setters. Each returns the stored value, which the dictionary owns. A new key is inserted in
  // order, which moves the entries after it (not the values they own).
  Value* Set(std::string_view path, std::unique_ptr<Value> value);
  Value* Set(std::string_view path, Value&& value);
  Value* SetBoolean(std::string_view path, bool value);
  Value* SetInteger(std::string_view path, int value);
  Value* SetDouble(std::string_view path, double value);
  Value* SetString(std::string_view path, std::string_view value);
  Value* SetKey(std::string_view key, Value&& value);
  Value* SetWithoutPathExpansion(std::string_view key, std::unique_ptr<Value> value);

  // Getters by dotted path.
  bool Get(std::string_view path, const Value** out) const;
  bool Get(std::string_view path, Value** out);
  bool GetBoolean(std::string_view path, bool* out) const;
  bool GetInteger(std::string_view path, int* out) const;
  bool GetDouble(std::string_view path, double* out) const;  // An integer reads as a double too.
  bool GetString(std::string_view path, std::string* out) const;
  bool GetDictionary(std::string_view path, const DictionaryValue** out) const;
  bool GetDictionary(std::string_view path, DictionaryValue** out);
  bool GetList(std::string_view path, const ListValue** out) const;
  bool GetList(std::string_view path, ListValue** out);

  // Getters by literal key.
  bool GetWithoutPathExpansion(std::string_view key, const Value** out) const;
  bool GetWithoutPathExpansion(std::string_view key, Value** out);
  bool GetBooleanWithoutPathExpansion(std::string_view key, bool* out) const;
  bool GetIntegerWithoutPathExpansion(std::string_view key, int* out) const;
  bool GetDoubleWithoutPathExpansion(std::string_view key, double* out) const;
  bool GetStringWithoutPathExpansion(std::string_view key, std::string* out) const;
  bool GetDictionaryWithoutPathExpansion(std::string_view key, const DictionaryValue** out) const;
  bool GetDictionaryWithoutPathExpansion(std::string_view key, DictionaryValue** out);
  bool GetListWithoutPathExpansion(std::string_view key, const ListValue** out) const;
  bool GetListWithoutPathExpansion(std::string_view key, ListValue** out);

  // Removal; the removed value goes to |out| when given. False when nothing was there. Removing
  // by path leaves the intermediate dictionaries in place, even when they become empty.
  bool RemoveKey(std::string_view key, std::unique_ptr<Value>* out = nullptr);
  bool RemovePath(std::string_view path, std::unique_ptr<Value>* out = nullptr);

  // Copies every entry of |other| into this dictionary; where both hold a dictionary under the
  // same key the two are merged recursively, otherwise |other|'s entry replaces this one's.
  void MergeDictionary(const DictionaryValue* other);

  std::unique_ptr<DictionaryValue> DeepCopy() const;
};

// A list of values.
class ListValue : public Value {
 public:
  template <typename VectorIterator, typename V>
  class ItemIterator {
   public:
    using value_type = V;
    explicit ItemIterator(VectorIterator it) : it_(it) {}
    V& operator*() const { return **it_; }
    V* operator->() const { return it_->get(); }
    ItemIterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator==(const ItemIterator& other) const { return it_ == other.it_; }

   private:
    VectorIterator it_;
  };
  using iterator = ItemIterator<ListStorage::iterator, Value>;
  using const_iterator = ItemIterator<ListStorage::const_iterator, const Value>;

  ListValue();
  // |items| must not hold null pointers.
  explicit ListValue(ListStorage items);
  ListValue(ListValue&& other);
  ListValue& operator=(ListValue&& other);
  ~ListValue() override;

  // The list in |value|, or null when |value| is null or not a list.
  static std::unique_ptr<ListValue> From(std::unique_ptr<Value> value);

  size_t GetSize() const { return list_storage().size(); }
  size_t size() const { return list_storage().size(); }
  bool empty() const { return list_storage().empty(); }
  void Clear() { list_storage().clear(); }
  void Reserve(size_t n) { list_storage().reserve(n); }
  iterator begin() { return iterator(list_storage().begin()); }
  iterator end() { return iterator(list_storage().end()); }
  const_iterator begin() const { return const_iterator(list_storage().begin()); }
  const_iterator end() const { return const_iterator(list_storage().end()); }
  // Unchecked: an index out of range ends the process.
  const Value& operator[](size_t index) const;
  Value& operator[](size_t index);

  // Each returns the stored value, which the list owns.
  Value* Append(std::unique_ptr<Value> value);
  Value* Append(Value&& value);
  Value* AppendBoolean(bool value);
  Value* AppendInteger(int value);
  Value* AppendDouble(double value);
  Value* AppendString(std::string_view value);
  // Inserts before |index|; an index past the end returns null and stores nothing.
  Value* Insert(size_t index, std::unique_ptr<Value> value);

  // Getters by index: false when the index is out of range or the item is of another kind.
  bool Get(size_t index, const Value** out) const;
  bool Get(size_t index, Value** out);
  bool GetBoolean(size_t index, bool* out) const;
  bool GetInteger(size_t index, int* out) const;
  bool GetDouble(size_t index, double* out) const;  // An integer reads as a double too.
  bool GetString(size_t index, std::string* out) const;
  bool GetDictionary(size_t index, const DictionaryValue** out) const;
  bool GetDictionary(size_t index, DictionaryValue** out);
  bool GetList(size_t index, const ListValue** out) const;
  bool GetList(size_t index, ListValue** out);

  // Removes the item at |index|, handing it to |out| when given; false when out of range.
  bool Remove(size_t index, std::unique_ptr<Value>* out = nullptr);

  std::unique_ptr<ListValue> DeepCopy() const;
};

}  // namespace ostrel

#endif  // OSTREL_BASE_JSON_VALUES_H_
