/*
 * Turns a TReportLine into one flat JSON object and back, and appends such lines to a report file.
 * One table of fields, each pairing a JSON name with a writer and a reader built from a member
 * pointer, drives both ReportJson and ParseReportJson, so the written keys and the accepted keys
 * stay the same. Reading goes through TFlatReader, which collects every key as raw text into a map
 * before the table converts the known ones; TReportFile appends one line per Write.
 */
#include "Report.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

namespace cli {

namespace {

void PutString(std::string& out, const std::string& text) {
  out += '"';
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void PutNumber(std::string& out, double value) {
  char buffer[32];
  // Three decimals, e.g. 12.3456 gives 12.346; a NaN or an infinity is written as 0.000 because
  // JSON has no spelling for it.
  std::snprintf(buffer, sizeof buffer, "%.3f", std::isfinite(value) ? value : 0.0);
  out += buffer;
}

// A reader of one flat JSON object: string and number values (true, false
// and null are read as text and ignored).
class TFlatReader {
 public:
  explicit TFlatReader(const std::string& text) : text_(text) {}

  // Each pair is stored under its key, so a repeated key keeps its last value; "{}" succeeds with
  // an empty map.
  bool Read(std::map<std::string, std::string>& fields, std::string& error) {
    Blank();
    if (!Take('{')) return Fail("no '{' at the start", error);
    Blank();
    if (Take('}')) return End(error);
    for (;;) {
      std::string key, value;
      Blank();
      if (!String(key)) return Fail("a field name is no string", error);
      Blank();
      if (!Take(':')) return Fail("no ':' after \"" + key + "\"", error);
      Blank();
      if (!Value(value)) return Fail("the value of \"" + key + "\" cannot be read", error);
      fields[key] = value;
      Blank();
      if (Take('}')) return End(error);
      if (!Take(',')) return Fail("no ',' or '}' after \"" + key + "\"", error);
    }
  }

 private:
  bool End(std::string& error) {
    Blank();
    // Only blanks may follow the closing brace; anything else fails the whole line.
    return at_ == text_.size() || Fail("text after the object", error);
  }
  static bool Fail(const std::string& why, std::string& error) {
    error = why;
    return false;
  }
  void Blank() {
    while (at_ < text_.size() && std::strchr(" \t\r\n", text_[at_])) ++at_;
  }
  bool Take(char c) {
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool Value(std::string& value) {
    // A value that is not a string is the longest run of characters found in numbers, true, false
    // and null, kept as raw text; its form is checked only later by Number, for number fields.
    if (at_ < text_.size() && text_[at_] == '"') return String(value);
    const size_t start = at_;
    while (at_ < text_.size() && std::strchr("+-.0123456789eEtruefalsn", text_[at_])) ++at_;
    value = text_.substr(start, at_ - start);
    return !value.empty();
  }
  bool String(std::string& out) {
    if (!Take('"')) return false;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
      } else if (!Escape(out)) {
        return false;
      }
    }
    // Reaching the end of the text before a closing quote means the string was never closed.
    return false;
  }
  bool Escape(std::string& out) {
    if (at_ >= text_.size()) return false;
    const char c = text_[at_++];
    static const std::map<char, char> kSimple = {{'"', '"'},  {'\\', '\\'}, {'/', '/'},
                                                 {'b', '\b'}, {'f', '\f'},  {'n', '\n'},
                                                 {'r', '\r'}, {'t', '\t'}};
    if (const auto simple = kSimple.find(c); simple != kSimple.end()) {
      out += simple->second;
      return true;
    }
    unsigned code = 0;
    if (c != 'u' || !Hex(code)) return false;
    if (code >= 0xD800 && code < 0xDC00) {
      unsigned low = 0;
      if (!Take('\\') || !Take('u') || !Hex(low) || low < 0xDC00 || low >= 0xE000) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    Utf8(code, out);
    return true;
  }
  bool Hex(unsigned& code) {
    // Exactly four hex digits: from_chars must consume all four, so "12g4" fails.
    if (at_ + 4 > text_.size()) return false;
    const auto [stop, failure] = std::from_chars(&text_[at_], &text_[at_] + 4, code, 16);
    if (failure != std::errc() || stop != &text_[at_] + 4) return false;
    at_ += 4;
    return true;
  }
  // One to four bytes by the code point's range, e.g. 0xE9 (below 0x800) becomes C3 A9.
  static void Utf8(unsigned code, std::string& out) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // Holds a reference to the caller's string, so a reader must not outlive the text it was built
  // from; ParseReportJson uses one for a single call.
  const std::string& text_;
  size_t at_ = 0;
};

template <typename T>
bool Number(const std::string& text, T& value) {
  // null leaves the member as it was, which ParseReportJson has just reset to zero; any text
  // from_chars does not consume entirely, such as "12abc" or "true", fails.
  if (text == "null") return true;
  const auto [stop, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  return failure == std::errc() && stop == text.data() + text.size();
}

// The fields of a line: name, writer, reader.
struct TField {
  const char* Name;
  std::function<void(std::string&, const TReportLine&)> Put;
  std::function<bool(const std::string&, TReportLine&)> Get;
};

// Each builder binds the member pointer into both lambdas; a text field's reader takes the value
// as given and never fails.
TField Text(const char* name, std::string TReportLine::*member) {
  return {name, [member](std::string& out, const TReportLine& l) { PutString(out, l.*member); },
          [member](const std::string& v, TReportLine& l) {
            l.*member = v;
            return true;
          }};
}

TField Seconds(const char* name, double TReportLine::*member) {
  return {name, [member](std::string& out, const TReportLine& l) { PutNumber(out, l.*member); },
          [member](const std::string& v, TReportLine& l) { return Number(v, l.*member); }};
}

TField Count(const char* name, int64_t TReportLine::*member) {
  return {name,
          [member](std::string& out, const TReportLine& l) { out += std::to_string(l.*member); },
          [member](const std::string& v, TReportLine& l) { return Number(v, l.*member); }};
}

// Built once on first use; this order is the key order of every written line, and keys not in the
// table are read and dropped.
const std::vector<TField>& Fields() {
  static const std::vector<TField> kFields = {
      Text("source", &TReportLine::Source),
      Text("output", &TReportLine::Output),
      Text("status", &TReportLine::Status),
      Text("message", &TReportLine::Message),
      Seconds("source_duration", &TReportLine::SourceDuration),
      Seconds("output_duration", &TReportLine::OutputDuration),
      Count("source_size", &TReportLine::SourceSize),
      Count("output_size", &TReportLine::OutputSize),
      Seconds("seconds", &TReportLine::Seconds),
      Count("frames", &TReportLine::Frames),
      Text("host", &TReportLine::Host),
  };
  return kFields;
}

}  // namespace

std::string ReportJson(const TReportLine& line) {
  std::string out = "{";
  for (const TField& field : Fields()) {
    // out holds only "{" until the first pair is added, so every pair but the first gets a leading
    // comma.
    if (out.size() > 1) out += ',';
    PutString(out, field.Name);
    out += ':';
    field.Put(out, line);
  }
  return out + "}";
}

bool ParseReportJson(const std::string& text, TReportLine& line, std::string& error) {
  std::map<std::string, std::string> values;
  if (!TFlatReader(text).Read(values, error)) return false;
  // Reset first, so a field absent from the text reads as empty or zero instead of keeping the
  // caller's earlier value.
  line = TReportLine{};
  for (const TField& field : Fields()) {
    const auto value = values.find(field.Name);
    if (value == values.end()) continue;
    // Only the number readers can fail here, so the message names the field as no number.
    if (!field.Get(value->second, line)) {
      error = std::string("\"") + field.Name + "\" is not a number";
      return false;
    }
  }
  // source and status are the only required fields, e.g. {"status":"done"} fails.
  if (line.Source.empty() || line.Status.empty()) {
    error = "no \"source\" or no \"status\"";
    return false;
  }
  return true;
}

bool TReportFile::Open(const std::string& path, std::string& error) {
  // Append mode keeps earlier runs' lines; reset closes any file this object held before.
  file_.reset(std::fopen(path.c_str(), "a"));
  if (file_) return true;
  error = "cannot write the report " + path + ": " + std::strerror(errno);
  return false;
}

void TReportFile::Write(const TReportLine& line) {
  // Writes nothing when Open was never called or failed.
  if (!file_) return;
  std::fputs((ReportJson(line) + "\n").c_str(), file_.get());
  std::fflush(file_.get());
}

std::string HostName() {
  char buffer[256] = {};
  // One byte is kept back and the buffer starts zeroed, so the name ends in a null even if
  // gethostname truncates it; a failure gives an empty host.
  if (gethostname(buffer, sizeof buffer - 1) != 0) return "";
  return buffer;
}

}  // namespace cli
