// Anchor of the platform library until its first module lands.
namespace platform { void platform_core_anchor() {} }
