/*
 * Builds font-code rows from the shared readings: positions are shifted down to select the
 * entries, then up again to store them.
 */
#include "dictionary/extended_font_codes.h"

#include "dictionary/extended_readings.h"

namespace quillet {

std::u16string ExtendedFontCode(char16_t character) {
  std::u16string code = u"\\f1\\fs48\\u";
  // Unsigned decimal: code points above 32767 stay positive.
  for (char c : std::to_string(static_cast<unsigned>(character))) code += static_cast<char16_t>(c);
  code += u'?';
  return code;
}

void StoreExtendedFontCodes(DictionaryTable& table, int first, int last) {
  for (const ExtendedReading& entry :
       ExtendedReadings(first - kExtendedFontCodeOffset, last - kExtendedFontCodeOffset)) {
    table.Store(entry.position + kExtendedFontCodeOffset, AnnotationGroup(entry),
                ExtendedFontCode(entry.character));
  }
}

}  // namespace quillet
