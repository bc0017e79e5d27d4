// An RTF document, as the RTF reader gives it, made into the editor's text.
#pragma once

#include "platform/rtf_reader.h"

class QTextDocument;

namespace platform {

// Puts the document's paragraphs and runs, with their formats, into an empty
// text document.
void ShowRtfIn(QTextDocument* document, const RtfDocument& doc);

}  // namespace platform
