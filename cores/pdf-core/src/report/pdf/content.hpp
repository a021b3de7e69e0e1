// Content-stream operations: what the layout produces for a page and how they become its stream bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "report/document.hpp"

namespace pdf {

struct OperandName { std::string value; };   // written /value
struct OperandHex { std::string bytes; };    // written <…>
using Operand = std::variant<std::int64_t, float, OperandName, OperandHex>;

struct ContentOp {
  std::string op;
  std::vector<Operand> operands;
  friend bool operator==(const ContentOp&, const ContentOp&) = default;
};
inline bool operator==(const OperandName& a, const OperandName& b) { return a.value == b.value; }
inline bool operator==(const OperandHex& a, const OperandHex& b) { return a.bytes == b.bytes; }

// The stream bytes of a page: each operation's operands, then its operator, one operation per line.
// Fails with Backend for an operand the writer cannot encode (a real that is not finite).
ReportResult<std::string> encode_content(const std::vector<ContentOp>& ops);
// Appends the line of one operation, given by its operator and operands; fails as encode_content does.
ReportResult<bool> encode_operation(std::string& out, std::string_view op, std::span<const Operand> operands);

}  // namespace pdf
