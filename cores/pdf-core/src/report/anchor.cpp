// Anchor of the report engine library until its first module lands.
namespace pdf { void report_core_anchor() {} }
