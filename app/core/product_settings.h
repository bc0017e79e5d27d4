#pragma once

// Values that are this product's own: one place, so the document texts and
// the window agree.

namespace quillet {

// Shown as the link label and written as the link target of documents.
inline constexpr char16_t kWebAddress[] = u"https://quillet.example/";

}  // namespace quillet
