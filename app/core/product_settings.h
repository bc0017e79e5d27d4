#pragma once

// Values that are this product's own, kept in one place so that the document
// texts and the windows agree. ASCII values hold no backslash or brace, since
// they are written into RTF as they stand.

#include <string_view>

namespace quillet {

// Shown as the link label, opened by it, and written as the link target of
// the phonetic-field document.
inline constexpr char16_t kWebAddress[] = u"https://quillet.example/";

// The product word of the document's closing field.
inline constexpr char16_t kProductWord[] = u"quillet";

// Author and operator of the phonetic-field document.
inline constexpr char16_t kAuthorName[] = u"quilletdev";

// The document's company, written as code page 936 hex escapes.
inline constexpr char16_t kCompanyName[] = u"羽笔工作室";

// The base of the document's closing field.
inline constexpr char16_t kContactEmail[] = u"contact@quillet.example";

// One name group of the signature an end word becomes: a two-hanzi word and
// its reading, capitalised, tone marks as pinyin letters.
struct SignatureGroup {
  std::u16string_view base;
  std::u16string_view reading;
};

// The product's name in Chinese: its brand word, then the two words of the
// product name.
inline constexpr SignatureGroup kSignatureGroups[] = {
    {u"羽笔", u"Yǔbǐ"}, {u"注音", u"Zhùyīn"}, {u"排版", u"Páibǎn"}};

}  // namespace quillet
