// Run by hand, never by CI: how much room beyond what it uses the shown
// editor needs to take in a text and lay it out, found as the smallest
// address-space limit under which the edit ends well.
//
//   build/quillet-edit-room SHAPE UNITS [BEFORE_UNITS] ROOM_KIB
//
// SHAPE: long-x, long-han (lines of 100,000 units), short-x (lines of one
// "x"), short-han (lines of "我们是中国人"), 128-x, 128-han (lines of 128).
// The editor shows BEFORE_UNITS of "x" in lines of 100 first. With ROOM_KIB
// 0 there is no limit and it prints what the edit took (VmPeak less VmSize
// before, in KiB); else it exits 0 when the edit and the layout after it
// end, 3 when the text could not be made, and dies when they do not end
// well. The edit is the box's own without its check of room. Run it with
// MALLOC_ARENA_MAX=1, as the memory tests run: a heap of a thread's own
// reserves 64 MiB of address space.
#include <sys/resource.h>

#include <QApplication>
#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/rich_text_box.h"
#include "platform/line_pieces.h"

namespace {

std::uint64_t StatusKib(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::stoull(line.substr(std::string(key).size()));
  return 0;
}

QString Shaped(const std::string& shape, qsizetype units) {
  const bool han = shape.ends_with("han");
  const QString unit = han ? QStringLiteral("我") : QStringLiteral("x");
  qsizetype lineUnits = shape.starts_with("long") ? 100000 : shape.starts_with("128") ? 127 : 0;
  QString line = shape.starts_with("short") ? (han ? QStringLiteral("我们是中国人") : QStringLiteral("x"))
                                            : unit.repeated(lineUnits);
  line += u'\n';
  QString text;
  text.reserve(units + line.size());
  while (text.size() < units) text += line;
  text.truncate(units);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s SHAPE UNITS [BEFORE_UNITS] ROOM_KIB\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  const std::string shape = argv[1];
  const qsizetype units = std::stoll(argv[2]);
  const qsizetype beforeUnits = argc > 4 ? std::stoll(argv[3]) : 0;
  const std::uint64_t roomKib = std::stoull(argv[argc > 4 ? 4 : 3]);
  platform::RichTextBox box;
  box.resize(800, 600);
  box.setPlainText(Shaped("128-x", beforeUnits).replace(QString(127, u'x'), QString(99, u'x')));
  box.show();
  const auto settle = [&] {
    QElapsedTimer quiet;
    quiet.start();
    QSizeF size = box.document()->documentLayout()->documentSize();
    while (quiet.elapsed() < 500) {
      app.processEvents(QEventLoop::AllEvents, 50);
      const QSizeF now = box.document()->documentLayout()->documentSize();
      if (now != size) quiet.restart(), size = now;
    }
  };
  settle();
  const QString text = Shaped(shape, units);
  QTextCursor at = box.textCursor();
  at.movePosition(QTextCursor::End);
  box.setTextCursor(at);
  settle();
  const auto limitTo = [](std::uint64_t kib) {
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = kib * 1024;
    ::setrlimit(RLIMIT_AS, &limit);
  };
  std::uint64_t before = StatusKib("VmSize:");
  if (roomKib > 0) {
    // The heap's free blocks taken first, as the memory tests do: room is
    // what can be mapped beyond everything the program holds.
    limitTo(before);
    for (std::size_t size = std::size_t{64} << 20; size >= 16; size /= 2)
      while (std::malloc(size) != nullptr) {
      }
    before = StatusKib("VmSize:");
    limitTo(before + roomKib);
  }
  try {
    QTextCursor cursor = box.textCursor();
    cursor.beginEditBlock();
    platform::ReplaceSelection(cursor, text);
    cursor.endEditBlock();
    box.setTextCursor(cursor);
    box.ensureCursorVisible();
  } catch (const std::bad_alloc&) {
    return 3;
  }
  settle();
  box.repaint();
  if (roomKib == 0) std::printf("%llu\n", static_cast<unsigned long long>(StatusKib("VmPeak:") - before));
  return 0;
}
