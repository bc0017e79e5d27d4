// The editor's opening of a file: read whole, decoded, and shown only where
// the room of its text is there.
#include "platform/rich_text_box.h"

#include <QFile>
#include <QTextDocument>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/files/file_error_reason.h"
#include "app/core/files/input_file.h"
#include "app/core/text/text_encoding.h"
#include "platform/edit_room.h"
#include "platform/line_pieces.h"
#include "platform/paragraph_breaks.h"
#include "platform/rtf_reader.h"
#include "platform/rtf_shown.h"

namespace platform {

namespace {

// Reads at most `limit` bytes of a file the user named, opened as every
// input is (OpenInputFile). Returns why it could not, in the user's words,
// or nothing. The file is opened without waiting (a FIFO without a writer
// would keep the opening from returning) and refused unless it is regular:
// a FIFO, a device or a socket could wait for a writer, or never end.
QString ReadFileUpTo(const QString& path, qint64 limit, QByteArray& bytes) {
  const QString notARegularFile = QStringLiteral("这不是普通文件，不能打开。");
  const quillet::InputFile input = quillet::OpenInputFile(QFile::encodeName(path).toStdString(), O_NONBLOCK);
  using Kind = quillet::FileError::Kind;
  if (input.error.kind == Kind::kSocketInput) return notARegularFile;
  if (input.error.kind == Kind::kInputChanged) return QStringLiteral("文件在打开时被换掉了，请再打开一次。");
  if (input.error) return QString::fromStdString(quillet::FileErrorReason(input.error));
  if (!S_ISREG(input.opened.st_mode)) return notARegularFile;
  char chunk[65536];
  while (bytes.size() < limit) {
    const auto wanted = static_cast<std::size_t>(std::min<qint64>(sizeof chunk, limit - bytes.size()));
    const ssize_t n = ::read(input.fd.Get(), chunk, wanted);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return QString::fromStdString(quillet::FileErrorReason(errno));
    if (n == 0) break;
    bytes.append(chunk, n);
  }
  return {};
}

// A new document of the box's font, owned by the caller until the box
// shows it; what builds it is no step to undo.
std::unique_ptr<QTextDocument> NewDocument(const QTextEdit* box) {
  auto document = std::make_unique<QTextDocument>();
  document->setDefaultFont(box->font());
  document->setUndoRedoEnabled(false);
  return document;
}

// The room an RTF document's text needs in the editor, as a paste of it:
// its paragraphs, and those that the breaks inside its runs (\u10, \u13,
// \u8233, \u-560, \u-559) become.
std::size_t RoomToTakeIn(const RtfDocument& doc) {
  std::size_t units = 0;
  std::size_t lines = doc.paragraphs.size();
  for (const RtfParagraph& paragraph : doc.paragraphs) {
    ++units;
    for (const RtfRun& run : paragraph.runs) {
      units += run.text.size();
      lines += static_cast<std::size_t>(std::count_if(run.text.begin(), run.text.end(), BecomesParagraphBreak));
    }
  }
  return platform::RoomToTakeIn(units, lines);
}

}  // namespace

QString RichTextBox::LoadFile(const QString& path) {
  QByteArray bytes;
  if (const QString error = ReadFileUpTo(path, kMaxLoadBytes + 1, bytes); !error.isEmpty()) return error;
  if (bytes.size() > kMaxLoadBytes)
    return QStringLiteral("文件太大（超过 %1 MB），未能载入。").arg(kMaxLoadBytes / (1024 * 1024));
  const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  // The text is read whole first, and its document made only where the room
  // the editor needs for it is there: memory running out inside the
  // document crashes it. Held until shown, memory running out on the way
  // frees it.
  const auto show = [this](std::unique_ptr<QTextDocument> document) {
    CutLongParagraphs(document.get());
    document->setParent(this);
    ShowDocument(document.release());
  };
  bool shown = false;
  if (LooksLikeRtf(view)) {
    const RtfDocument rtf = ReadRtf(view);
    shown = ChangeText(RoomToTakeIn(rtf), Change::kNewDocument, [&] {
      std::unique_ptr<QTextDocument> document = NewDocument(this);
      ShowRtfIn(document.get(), rtf);
      show(std::move(document));
    });
  } else {
    const QString text = QString::fromStdU16String(quillet::DecodePlainText(view));
    shown = ChangeText(RoomToTakeIn(text), Change::kNewDocument, [&] {
      std::unique_ptr<QTextDocument> document = NewDocument(this);
      document->setPlainText(text);
      show(std::move(document));
    });
  }
  return shown ? QString() : QStringLiteral("内存不足。");
}

}  // namespace platform
