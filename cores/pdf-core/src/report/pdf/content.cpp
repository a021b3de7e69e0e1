#include "report/pdf/content.hpp"

#include "report/pdf/objects.hpp"

namespace pdf {

ReportResult<std::string> encode_content(const std::vector<ContentOp>& ops) {
  std::string out;
  for (const auto& op : ops) {
    for (const auto& operand : op.operands) {
      // Written straight from the operand: a Value made for each would copy every name and string.
      if (auto* i = std::get_if<std::int64_t>(&operand)) {
        write_int(out, *i);
      } else if (auto* r = std::get_if<float>(&operand)) {
        if (auto written = write_real(out, *r); !written) return tindral::unexpected<ReportError>(written.error());
      } else if (auto* n = std::get_if<OperandName>(&operand)) {
        write_name(out, n->value);
      } else if (auto* h = std::get_if<OperandHex>(&operand)) {
        write_hex(out, h->bytes);
      }
      out.push_back(' ');
    }
    out += op.op;
    out.push_back('\n');
  }
  return out;
}

}  // namespace pdf
