#pragma once

namespace quillet::ui {

// Registers the program's pictures; every window calls it before using them.
void EnsureResources();

}  // namespace quillet::ui
