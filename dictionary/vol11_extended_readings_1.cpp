// Extended reading rows: the section marker 46738 and rows 51658-54000.
// Every row finds one extended character and writes its bare annotation
// group; the readings live in the shared list of extended_readings.cpp.
#include "dictionary/extended_readings.h"
#include "dictionary/fillers.h"

namespace quillet {

namespace {

// Opens the extended section; it replaces its own text and so changes nothing.
constexpr DicRow kSectionMarker = {46738, u"***传统文化繁体用字部分GBK***",
                                   u"***传统文化繁体用字部分GBK***"};

}  // namespace

// Section marker, then the head rows 51658-52000. Positions 46739-51657 stay empty.
void Dic4Part9(DictionaryTable& table) {
  table.Store(kSectionMarker.position, kSectionMarker.find, kSectionMarker.replace);
  StoreExtendedReadingRows(table, 51658, 52000);
}

void Dic5Part1(DictionaryTable& table) { StoreExtendedReadingRows(table, 52001, 53000); }

void Dic5Part2(DictionaryTable& table) { StoreExtendedReadingRows(table, 53001, 54000); }

}  // namespace quillet
