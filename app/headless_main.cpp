// Until the windows are in: build the table, report it, and exit.
#include <cstdio>

#include "app/core/dictionary_table.h"

int main() {
  quillet::DictionaryTable table;
  quillet::LoadDictionary(table);
  int set = 0;
  for (int i = 0; i <= quillet::DictionaryTable::kLastPosition; ++i) set += table.IsSet(i);
  std::printf("Quillet: dictionary table loaded, %d rows set.\n", set);
  return 0;
}
