// Extended font-code rows 91001-92750 and the first option's tail rows.
#include <string>

#include "app/core/product_settings.h"
#include "dictionary/extended_font_codes.h"
#include "dictionary/fillers.h"

namespace quillet {

namespace {

// The pinyin-font document's frame: code page 936, the six pinyin fonts and
// 宋体 (as its code page 936 hex escapes), one fallback character per "\u"
// value, font 0 at 24 points. No delimiter follows the last control word, so
// whatever follows the begin word joins it directly.
constexpr char16_t kHeader[] =
    u"{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl"
    u"{\\f0\\fswiss\\fprq2\\fcharset0 Morwen Big_0;}"
    u"{\\f1\\fswiss\\fprq2\\fcharset0 Morwen Big_1;}"
    u"{\\f2\\fswiss\\fprq2\\fcharset0 Morwen Big_2;}"
    u"{\\f3\\fswiss\\fprq2\\fcharset0 Morwen Big_3;}"
    u"{\\f4\\fswiss\\fprq2\\fcharset0 Morwen Big_4;}"
    u"{\\f5\\fswiss\\fprq2\\fcharset0 Morwen Big_5;}"
    u"{\\f6\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"
    u"}\\viewkind4\\uc1\\pard\\f0\\fs48";
constexpr char16_t kTrailer[] = u"\\lang2052\\f1\\fs20\\par}";

// Bar removal comes first: the two pair fixes and keywords split by a bar
// only match once the bars are gone.
constexpr DicRow kTailBars[] = {
    {93340, u"|", u""},
};

constexpr int kTailMarkerPosition = 93341;

constexpr DicRow kTail[] = {
    // 踢踢: the second 踢 keeps its neutral reading, which has no row of its own.
    {93342, u"\\f3\\fs48\\u36386?^ti#踢_", u"\\f3\\fs48\\u36386?\\f0\\fs48\\u36386?"},
    {93343, u"begin", kHeader},
    {93344, u"BEGIN", kHeader},
    {93345, u"Begin", kHeader},
    {93346, u"end", kTrailer},
    {93347, u"END", kTrailer},
    {93348, u"$", u"\\par"},
    // Never matches here: the punctuation rows have taken every "|＄|" before.
    {93349, u"|＄|", u"\\par"},
    // 罗芫: the 芫 after 罗 shows the glyph of 芙.
    {93350, u"\\f3\\fs48\\u32599?\\f2\\fs48\\u33451?", u"\\f3\\fs48\\u32599?\\f2\\fs48\\u33433?"},
    {93351, u"^hòng#哄_", u"\\f4\\fs48\\u21700?"},
    {93352, u"^chu#出_", u"\\f0\\fs48\\u20986?"},
    {93353, u"^niù#拗_", u"\\f1\\fs48\\u25303?"},
};

}  // namespace

void Dic7Part19(DictionaryTable& table) { StoreExtendedFontCodes(table, 91001, 92000); }

void Dic7Part20(DictionaryTable& table) {
  StoreExtendedFontCodes(table, 92001, 92750);
  StoreRows(table, kTailBars);
  // A note that changes no text: it finds only itself.
  const std::u16string marker = std::u16string(u"***") + kWebAddress + u"***";
  table.Store(kTailMarkerPosition, marker, marker);
  StoreRows(table, kTail);
}

}  // namespace quillet
