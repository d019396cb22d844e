/*
 * Listens to the DevTools events of a page and writes them to a Log as lines of place, position
 * and text. OnConnected enables the domains that send the events, and OnEvent picks a handler by
 * method name. A handler reads its fields first and adds its one entry last, so an event with a
 * missing required field returns an error and logs nothing. Some optional fields start from a
 * default text, such as "-" for the line, which is overwritten when the field is there.
 */
#include "velmoradriver/halvex/console_logger.h"

#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/strings/string_printf.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/logging.h"

namespace {

// The level words of "Log.entryAdded" and of "Runtime.consoleAPICalled"; a
// word without a level is not logged.
bool ConsoleLevelFromWord(const std::string& word, LogLevel* level) {
  struct LevelWord {
    const char* word;
    LogLevel level;
  };
  // One table serves both events, since no word needs a different level in either.
  static constexpr LevelWord kLevelWords[] = {
      {"verbose", LogLevel::kDebug}, {"debug", LogLevel::kDebug},   {"timeEnd", LogLevel::kDebug},
      {"log", LogLevel::kInfo},      {"info", LogLevel::kInfo},     {"warning", LogLevel::kWarning},
      {"error", LogLevel::kSevere},  {"assert", LogLevel::kSevere},
  };
  for (const LevelWord& level_word : kLevelWords) {
    if (word == level_word.word) {
      *level = level_word.level;
      return true;
    }
  }
  // `level` is not written here, so a caller must not read it after false.
  return false;
}

// A console.log("hello") without a stack trace becomes: console-api - "hello".
std::string FormatMessage(const std::string& where, const std::string& line, const std::string& text) {
  return where + " " + line + " " + text;
}

// The text one console argument is shown as.
Status ConsoleArgumentToText(const ostrel::DictionaryValue& argument, std::string* text) {
  std::string type;
  // An undefined argument carries no value, so it must be caught before the value is required
  // below.
  if (argument.GetString("type", &type) && type == "undefined") {
    *text = "undefined";
    return Status(kOk);
  }
  // Numbers, functions and objects usually bring a description. A plain string does not, so it is
  // written as JSON below and keeps its quotes.
  if (argument.GetString("description", text)) {
    return Status(kOk);
  }
  const ostrel::Value* value = argument.FindKey("value");
  if (!value) {
    return Status(kUnknownError, "missing or invalid arg value");
  }
  if (!ostrel::JsonWriter::Write(*value, text)) {
    return Status(kUnknownError, "failed to convert value to text");
  }
  return Status(kOk);
}

}  // namespace

ConsoleLogger::ConsoleLogger(Log* log) : log_(log) {}

ConsoleLogger::~ConsoleLogger() = default;

Status ConsoleLogger::OnConnected(DevToolsClient* client) {
  ostrel::DictionaryValue params;
  Status status = client->SendCommand("Log.enable", params);
  if (status.IsError()) {
    return status;
  }
  return client->SendCommand("Runtime.enable", params);
}

Status ConsoleLogger::OnEvent(DevToolsClient* /*client*/, const std::string& method,
                              const ostrel::DictionaryValue& params) {
  if (method == "Log.entryAdded") {
    return OnLogEntryAdded(params);
  }
  if (method == "Runtime.consoleAPICalled") {
    return OnRuntimeConsoleApiCalled(params);
  }
  if (method == "Runtime.exceptionThrown") {
    return OnRuntimeExceptionThrown(params);
  }
  return Status(kOk);
}

Status ConsoleLogger::OnLogEntryAdded(const ostrel::DictionaryValue& params) {
  const ostrel::DictionaryValue* entry = nullptr;
  if (!params.GetDictionary("entry", &entry)) {
    return Status(kUnknownError, "missing or invalid 'entry'");
  }
  std::string level_word;
  LogLevel level;
  // Unlike a console call, a log entry with an unknown level word is an error.
  if (!entry->GetString("level", &level_word) || !ConsoleLevelFromWord(level_word, &level)) {
    return Status(kUnknownError, "missing or invalid 'entry.level'");
  }
  std::string source;
  if (!entry->GetString("source", &source)) {
    return Status(kUnknownError, "missing or invalid 'entry.source'");
  }
  std::string where = source;
  // The source is the place shown unless the entry has a URL; the source passed to the log below
  // stays the same either way.
  entry->GetString("url", &where);
  std::string line = "-";
  int line_number;
  if (entry->GetInteger("lineNumber", &line_number)) {
    line = ostrel::StringPrintf("%d", line_number);
  }
  std::string text;
  if (!entry->GetString("text", &text)) {
    return Status(kUnknownError, "missing or invalid 'entry.text'");
  }
  log_->AddEntry(level, source, FormatMessage(where, line, text));
  return Status(kOk);
}

Status ConsoleLogger::OnRuntimeConsoleApiCalled(const ostrel::DictionaryValue& params) {
  std::string type;
  if (!params.GetString("type", &type)) {
    return Status(kUnknownError, "missing or invalid type");
  }
  LogLevel level;
  if (!ConsoleLevelFromWord(type, &level)) {
    // Types without a level, such as "table", are skipped without an error.
    return Status(kOk);
  }

  std::string where = "console-api";
  std::string line = "-";
  const ostrel::DictionaryValue* stack_trace = nullptr;
  // The stack trace may be missing, but one that is present must have its frame list. An empty
  // list keeps "console-api" and "-".
  if (params.GetDictionary("stackTrace", &stack_trace)) {
    const ostrel::ListValue* call_frames = nullptr;
    if (!stack_trace->GetList("callFrames", &call_frames)) {
      return Status(kUnknownError, "missing or invalid callFrames");
    }
    const ostrel::DictionaryValue* top_frame = nullptr;
    if (call_frames->GetDictionary(0, &top_frame)) {
      std::string url;
      if (!top_frame->GetString("url", &url)) {
        return Status(kUnknownError, "missing or invalid url");
      }
      // Code without a URL, such as evaluated script, keeps "console-api" but still gets its
      // position.
      if (!url.empty()) {
        where = url;
      }
      int line_number;
      if (!top_frame->GetInteger("lineNumber", &line_number)) {
        return Status(kUnknownError, "missing or invalid lineNumber");
      }
      int column_number;
      if (!top_frame->GetInteger("columnNumber", &column_number)) {
        return Status(kUnknownError, "missing or invalid columnNumber");
      }
      line = ostrel::StringPrintf("%d:%d", line_number, column_number);
    }
  }

  // A page may call console.log() without arguments; that logs an empty text.
  const ostrel::ListValue* args = nullptr;
  if (!params.GetList("args", &args)) {
    return Status(kUnknownError, "missing or invalid args");
  }
  std::string text;
  for (size_t i = 0; i < args->size(); ++i) {
    const ostrel::DictionaryValue* argument = nullptr;
    if (!args->GetDictionary(i, &argument)) {
      return Status(kUnknownError, ostrel::StringPrintf("Argument %zu is missing or invalid", i));
    }
    std::string argument_text;
    Status status = ConsoleArgumentToText(*argument, &argument_text);
    // One unreadable argument gives up the whole message rather than logging part of it.
    if (status.IsError()) {
      return status;
    }
    // The space goes between arguments only: console.log(1, 2) gives "1 2".
    if (i > 0) {
      text += " ";
    }
    text += argument_text;
  }
  log_->AddEntry(level, "console-api", FormatMessage(where, line, text));
  return Status(kOk);
}

Status ConsoleLogger::OnRuntimeExceptionThrown(const ostrel::DictionaryValue& params) {
  const ostrel::DictionaryValue* details = nullptr;
  if (!params.GetDictionary("exceptionDetails", &details)) {
    return Status(kUnknownError, "missing or invalid exception details");
  }
  std::string where = "javascript";
  // The URL is optional, whereas the line and column below are required.
  details->GetString("url", &where);
  int line_number;
  if (!details->GetInteger("lineNumber", &line_number)) {
    return Status(kUnknownError, "missing or invalid lineNumber");
  }
  int column_number;
  if (!details->GetInteger("columnNumber", &column_number)) {
    return Status(kUnknownError, "missing or invalid columnNumber");
  }
  std::string line = ostrel::StringPrintf("%d:%d", line_number, column_number);

  std::string text;
  const ostrel::DictionaryValue* exception = nullptr;
  const ostrel::DictionaryValue* preview = nullptr;
  const ostrel::ListValue* properties = nullptr;
  // The message is looked for in the preview's properties first; the general text is read only
  // when some step of that path is missing.
  if (details->GetDictionary("exception", &exception) && exception->GetDictionary("preview", &preview) &&
      preview->GetList("properties", &properties)) {
    for (const ostrel::Value& item : *properties) {
      const ostrel::DictionaryValue* property = item.GetIfDict();
      std::string name;
      std::string value;
      // An item that is not a dictionary gives null, so `property` is tested before it is used.
      if (!property || !property->GetString("name", &name) || name != "message" ||
          !property->GetString("value", &value)) {
        continue;
      }
      std::string class_name;
      // Class "TypeError" with the message "x is null" gives "Uncaught TypeError: x is null";
      // without a class name the message stands alone.
      text = exception->GetString("className", &class_name) ? "Uncaught " + class_name + ": " + value : value;
      break;
    }
  } else if (!details->GetString("text", &text)) {
    return Status(kUnknownError, "missing or invalid exception message text");
  }
  log_->AddEntry(LogLevel::kSevere, "javascript", FormatMessage(where, line, text));
  return Status(kOk);
}
