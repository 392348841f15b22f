#pragma once

#include <QString>

namespace win {

inline constexpr int CSIDL_PROGRAMS = 2;
inline constexpr int CSIDL_PERSONAL = 5;
inline constexpr int CSIDL_APPDATA = 26;
inline constexpr int CSIDL_COMMON_PROGRAMS = 23;
inline constexpr int CSIDL_LOCAL_APPDATA = 28;

// The desktop's folder for a special-folder number, without a trailing separator; "" when there is none.
// Local application data is the XDG data home, documents the XDG documents folder, programs the applications menu;
// the all-users programs folder is the applications folder of the first XDG data folder ($XDG_DATA_DIRS, by
// default /usr/local/share), whether or not this user may write there.
QString SHGetSpecialFolderPath(int csidl);

} // namespace win
