// Prints every set row of the loaded table as a JSON array
// [position, find, replace], one per line, in position order (UTF-8).
#include <cstdio>
#include <string>

#include "app/core/dictionary_table.h"
#include "app/core/text/utf8.h"

namespace {

std::string JsonString(std::u16string_view text) {
  std::string out = "\"";
  for (char c : quillet::ToUtf8(text)) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int main() {
  quillet::DictionaryTable table;
  quillet::LoadDictionary(table);
  for (int i = 0; i <= quillet::DictionaryTable::kLastPosition; ++i) {
    if (!table.IsSet(i)) continue;
    std::printf("[%d, %s, %s]\n", i, JsonString(table.DicFrom[i]).c_str(),
                JsonString(table.DicTo[i]).c_str());
  }
  return 0;
}
