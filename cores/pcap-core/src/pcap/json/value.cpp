// JSON parsing into the value tree: nlohmann's SAX parse (its public interface) drives a handler of ours over
// an iterator of ours. SAX events carry no position, so the iterator counts the bytes the lexer has taken and
// the handler turns the count at each event into a line and a column; the handler also counts the depth.
#include "pcap/json/value.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <iterator>
#include <optional>
#include <string>

#include "pcap/text/utf8.hpp"

namespace pcap::json {

Error error_at(Position where, std::string_view message) {
  return Error(fmt::format("{} at line {} column {}", message, where.line, where.column), ErrorKind::InvalidData);
}

double Value::number() const noexcept {
  switch (type) {
    case Type::Unsigned: return static_cast<double>(unsigned_value);
    case Type::Negative: return static_cast<double>(negative_value);
    case Type::BigInteger:
    case Type::Float: return float_value;
    default: return 0.0;
  }
}

namespace {

using Json = nlohmann::ordered_json;

// What the adapter shares with the handler: how far nlohmann has read.
struct ReadState {
  const char* data = nullptr;
  std::size_t size = 0;
  std::size_t consumed = 0;  // bytes handed to the lexer
  bool hit_end = false;      // the lexer asked beyond the last byte
};

// The text as an input iterator that notes how far the lexer has read: every step past a byte counts it as
// consumed, and comparing equal to the end (the lexer asking beyond the last byte) notes that.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(ReadState* state, std::size_t at) noexcept : state_(state), at_(at) {}
  reference operator*() const noexcept { return state_->data[at_]; }
  CountingIterator& operator++() noexcept {
    state_->consumed = ++at_;
    return *this;
  }
  CountingIterator operator++(int) noexcept {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const CountingIterator& a, const CountingIterator& b) noexcept {
    const bool end = a.at_ == b.at_;
    if (end) a.state_->hit_end = true;
    return end;
  }

 private:
  ReadState* state_;
  std::size_t at_;
};

bool is_json_white_space(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Offsets only grow during one parse, so lines are counted once, incrementally.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}
  // The position whose last read byte is text[offset - 1].
  Position at(std::size_t offset) noexcept {
    if (offset > text_.size()) offset = text_.size();
    if (offset < scanned_) {  // never expected; recount from the start rather than give a wrong line
      scanned_ = 0;
      line_ = 1;
      line_start_ = 0;
    }
    for (; scanned_ < offset; ++scanned_) {
      if (text_[scanned_] == '\n') {
        ++line_;
        line_start_ = scanned_ + 1;
      }
    }
    return Position{line_, offset - line_start_};
  }

 private:
  std::string_view text_;
  std::size_t scanned_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
};

// nlohmann's messages start with "[json.exception.parse_error.101] parse error at line 1, column 3: "; the
// position is ours, so only the description is kept, and ends of input get the family's wording.
std::string syntax_message(const std::string& what) {
  std::string_view text(what);
  if (auto close = text.find("] "); close != std::string_view::npos && text.starts_with("[json.exception.")) {
    text.remove_prefix(close + 2);
  }
  if (text.starts_with("parse error")) {
    if (auto colon = text.find(": "); colon != std::string_view::npos) text.remove_prefix(colon + 2);
  }
  if (text.find("unexpected end of input") != std::string_view::npos) {
    if (text.find("while parsing object") != std::string_view::npos) return "EOF while parsing an object";
    if (text.find("while parsing array") != std::string_view::npos) return "EOF while parsing a list";
    return "EOF while parsing a value";
  }
  // The "last read" part may hold the offending bytes; the message a user sees stays valid UTF-8.
  return text::decode_utf8_lossy(text);
}

class TreeBuilder : public nlohmann::json_sax<Json> {
 public:
  TreeBuilder(std::string_view text, ReadState* state) : state_(state), lines_(text) {}

  bool null() override {
    add(Type::Null, token_end());
    return true;
  }
  bool boolean(bool b) override {
    add(Type::Boolean, token_end()).boolean = b;
    return true;
  }
  bool number_integer(number_integer_t n) override {
    Value& v = add(n < 0 ? Type::Negative : Type::Unsigned, number_end());
    if (n < 0) {
      v.negative_value = n;
    } else {
      v.unsigned_value = static_cast<std::uint64_t>(n);
    }
    return true;
  }
  bool number_unsigned(number_unsigned_t n) override {
    add(Type::Unsigned, number_end()).unsigned_value = n;
    return true;
  }
  bool number_float(number_float_t d, const string_t& written) override {
    // nlohmann turns integers beyond 64 bits into doubles; they stay integers here, so that an integer field
    // reports them as out of range rather than as floats.
    const bool integer = written.find_first_of(".eE") == std::string::npos;
    Value& v = add(integer ? Type::BigInteger : Type::Float, number_end());
    v.float_value = d;
    if (integer) v.text = written;
    return true;
  }
  bool string(string_t& s) override {
    add(Type::String, token_end()).text = std::move(s);
    return true;
  }
  bool binary(binary_t&) override { return false; }  // JSON text has no binary values
  bool start_object(std::size_t) override { return open(Type::Object); }
  bool key(string_t& k) override {
    pending_key_ = std::move(k);
    pending_key_position_ = token_end();
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Type::Array); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t position, const std::string&, const Json::exception& ex) override {
    // nlohmann counts the end of input as one more character read.
    if (!error_) error_ = error_at(lines_.at(position), syntax_message(ex.what()));
    return false;
  }

  std::optional<Error> take_error() { return std::move(error_); }
  Value take_root() { return std::move(root_); }
  std::size_t root_end() const noexcept { return last_end_; }

 private:
  // Offset just past the token the lexer has read last. After a number the lexer has read one byte more
  // (unless the text ended), which it then holds back.
  std::size_t token_end_offset() const noexcept { return state_->consumed; }
  Position token_end() {
    last_end_ = token_end_offset();
    return lines_.at(last_end_);
  }
  Position number_end() {
    last_end_ = state_->hit_end ? state_->consumed : state_->consumed - 1;
    return lines_.at(last_end_);
  }

  Value& add(Type type, Position where) {
    Value* v = nullptr;
    if (stack_.empty()) {
      v = &root_;
    } else if (Value* parent = stack_.back(); parent->type == Type::Array) {
      v = &parent->items.emplace_back();
    } else {
      // Children are added only to the innermost open container, so the pointers on the stack stay valid.
      parent->members.push_back(Member{std::move(pending_key_), pending_key_position_, Value{}});
      v = &parent->members.back().value;
    }
    v->type = type;
    v->position = where;
    return *v;
  }

  bool open(Type type) {
    const Position where = token_end();
    if (stack_.size() >= kMaxDepth) {
      error_ = error_at(where, "recursion limit exceeded");
      return false;
    }
    stack_.push_back(&add(type, where));
    return true;
  }

  bool close() {
    stack_.back()->close_position = token_end();
    stack_.pop_back();
    return true;
  }

  ReadState* state_;
  LineCounter lines_;
  Value root_;
  std::vector<Value*> stack_;
  std::string pending_key_;
  Position pending_key_position_;
  std::size_t last_end_ = 0;
  std::optional<Error> error_;
};

}  // namespace

Result<Value> parse_document(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) {
    // nlohmann skips a byte-order mark silently; our documents must not have one.
    return fail(error_at(Position{1, 1}, "expected value"));
  }
  ReadState state{text.data(), text.size()};
  TreeBuilder builder(text, &state);
  bool ok = false;
  try {
    // Not strict: trailing text is ours to report, with our position.
    ok = Json::sax_parse(CountingIterator(&state, 0), CountingIterator(&state, text.size()), &builder,
                         Json::input_format_t::json, false);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& ex) {  // not expected: errors come to the handler; keep the barrier anyway
    return fail(Error(text::decode_utf8_lossy(ex.what()), ErrorKind::InvalidData));
  }
  if (auto error = builder.take_error()) return fail(std::move(*error));
  if (!ok) return fail(Error("EOF while parsing a value", ErrorKind::InvalidData));
  for (std::size_t i = builder.root_end(); i < text.size(); ++i) {
    if (is_json_white_space(text[i])) continue;
    LineCounter lines(text);
    return fail(error_at(lines.at(i + 1), "trailing characters"));
  }
  return builder.take_root();
}

}  // namespace pcap::json
