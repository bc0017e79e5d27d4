// The pictures compiled into the program. A static library's resources must
// be registered by name, or the linker drops them.
#include <QtCore/qglobal.h>

#include "app/ui/resources.h"

static void InitQuilletResources() { Q_INIT_RESOURCE(resources); }

namespace quillet::ui {

void EnsureResources() {
  static const bool done = (InitQuilletResources(), true);
  (void)done;
}

}  // namespace quillet::ui
