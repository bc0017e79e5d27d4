// The globals the windows share.
#pragma once

#include <string>

namespace quillet::ui {

// The output folder from the settings file; empty: the program's folder.
inline std::u16string OutputDir;

// The product's title, shown by the main window.
inline constexpr char16_t kProductTitle[] = u"Quillet 汉字拼音注音";

}  // namespace quillet::ui
