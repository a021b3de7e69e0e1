// Anchor of the UI kit library until its first module lands.
namespace zintu { void kit_core_anchor() {} }
