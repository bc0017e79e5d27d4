#include "tests/support/test_support.h"

#include "app/core/row_application.h"

namespace quillet::testing {

const DictionaryTable& Table() { return LoadedTable(); }

std::u16string ApplyRange(const DictionaryTable& table, std::u16string_view text, int first,
                          int last) {
  std::u16string out(text);
  for (int i = first; i <= last; ++i) ApplyRowInPlace(out, table.DicFrom[i], table.DicTo[i]);
  return out;
}

}  // namespace quillet::testing
