// The characters the editor's document makes a paragraph break of.
#pragma once

namespace platform {

// Whether `unit` becomes a paragraph break where Qt's text document takes
// it in as plain text (QTextCursor::insertText, which setPlainText, a paste
// and an RTF document's runs go through): LF, CR, U+2029 and the document's
// own frame marks U+FDD0 and U+FDD1, each stored as a paragraph border and
// read back as a line break. Qt 6 makes none of any other unit (every one
// was tried); U+2028 stays a line separator inside its paragraph. CR LF
// makes one break, and is counted here as two. The room of a text brought
// in (edit_room.h) counts its paragraphs by this; that of a text the
// document holds or held (undo, redo, a font, what an edit takes out)
// counts the document's own.
constexpr bool BecomesParagraphBreak(char16_t unit) {
  return unit == u'\n' || unit == u'\r' || unit == u'\u2029' || unit == u'\ufdd0' || unit == u'\ufdd1';
}

}  // namespace platform
