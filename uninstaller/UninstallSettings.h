#pragma once

// The maker's web addresses shown at the foot of the uninstaller's window.
namespace uninstall_settings {

inline constexpr const char* kWebAddress = "http://www.brindlewaxcart.io/";
inline constexpr const char* kSupportAddress = "http://www.brindlewaxcart.io/support/";

} // namespace uninstall_settings
