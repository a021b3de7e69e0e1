/*
 * Encodes page operations as content-stream text, operands before operator: Td with 48 and 794
 * becomes "48 794 Td". encode_content feeds its list through encode_operation into one string and
 * stops at the first failure.
 */
#include "report/pdf/content.hpp"

#include "report/pdf/objects.hpp"

namespace pdf {

// On failure out keeps the operands already written, without their operator, so the caller must
// not go on appending to it.
ReportResult<bool> encode_operation(std::string& out, std::string_view op, std::span<const Operand> operands) {
  for (const auto& operand : operands) {
    // Written straight from the operand: a Value made for each would copy every name and string.
    if (auto* i = std::get_if<std::int64_t>(&operand)) {
      write_int(out, *i);
    } else if (auto* r = std::get_if<float>(&operand)) {
      if (auto written = write_real(out, *r); !written) return written;
    } else if (auto* n = std::get_if<OperandName>(&operand)) {
      write_name(out, n->value);
    } else if (auto* h = std::get_if<OperandHex>(&operand)) {
      write_hex(out, h->bytes);
    }
    out.push_back(' ');
  }
  out += op;
  out.push_back('\n');
  return true;
}

ReportResult<std::string> encode_content(const std::vector<ContentOp>& ops) {
  std::string out;
  for (const auto& op : ops)
    if (auto written = encode_operation(out, op.op, op.operands); !written) return tindral::unexpected<ReportError>(written.error());
  return out;
}

}  // namespace pdf
