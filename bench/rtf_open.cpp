// Run by hand, never by CI: how long the shown editor takes to open the
// program's own results, per character of their text, beside the same text
// opened as plain text. The results are made by quillet-convert (beside this
// program) from the first characters of the novel, in both options; those
// over the editor's load limit are left out.
//
//   QT_QPA_PLATFORM=offscreen build/quillet-rtf-open [--corpus DIR] [CHARACTERS...]
//
// CHARACTERS: the lengths taken from the novel (10000 40000 160000 1000000
// when none are given; the whole novel is 997,927). Each open is timed from
// the call of LoadFile to the end of the first paint after it; the median of
// three opens (one for documents of over 5 MB).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/rich_text_box.h"

namespace {

struct Open {
  double seconds = 0;        // LoadFile and the first paint
  qsizetype characters = 0;  // of the editor's text
  QString error;
};

Open OpenIn(platform::RichTextBox& box, const QString& path, int times) {
  std::vector<double> seconds;
  Open open;
  for (int i = 0; i < times; ++i) {
    box.setPlainText(QString());
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    open.error = box.LoadFile(path);
    box.repaint();
    seconds.push_back(timer.nsecsElapsed() / 1e9);
    if (!open.error.isEmpty()) break;
  }
  std::sort(seconds.begin(), seconds.end());
  open.seconds = seconds[seconds.size() / 2];
  open.characters = static_cast<qsizetype>(box.Text().size());
  return open;
}

// The time per character of the novel's text taken: the second option's
// fields show no text in the editor.
void Print(const char* what, const QString& path, const Open& open, qsizetype characters) {
  const double mb = QFileInfo(path).size() / 1e6;
  if (!open.error.isEmpty()) {
    std::printf("  %-14s %7.1f MB  %s\n", what, mb, open.error.toUtf8().constData());
    return;
  }
  std::printf("  %-14s %7.1f MB  %9.3f s  %7.2f us a character  (%lld characters in the editor)\n", what, mb,
              open.seconds, open.seconds * 1e6 / std::max<qsizetype>(1, characters),
              static_cast<long long>(open.characters));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QString corpus = QDir(QStringLiteral(QUILLET_SOURCE_DIR "/../shared/corpus")).absolutePath();
  std::vector<qsizetype> lengths;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--corpus") == 0 && i + 1 < argc) corpus = QString::fromLocal8Bit(argv[++i]);
    else lengths.push_back(std::atoll(argv[i]));
  }
  if (lengths.empty()) lengths = {10000, 40000, 160000, 1000000};
  QFile source(corpus + QStringLiteral("/novel-1m.utf8.txt"));
  if (!source.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "corpus not found in %s\n", corpus.toLocal8Bit().constData());
    return 1;
  }
  const QString novel = QString::fromUtf8(source.readAll());
  const QString convert = QCoreApplication::applicationDirPath() + QStringLiteral("/quillet-convert");
  QTemporaryDir dir;
  platform::RichTextBox box;
  box.resize(800, 600);
  box.show();
  for (const qsizetype length : lengths) {
    const QString text = novel.left(length);
    std::printf("[%lld characters of the novel]\n", static_cast<long long>(text.size()));
    const QString input = dir.filePath(QStringLiteral("in-%1.txt").arg(length));
    {
      QFile file(input);
      if (!file.open(QIODevice::WriteOnly)) return 1;
      file.write((QStringLiteral("begin\n") + text + QStringLiteral("\nend\n")).toUtf8());
    }
    for (const int option : {1, 2}) {
      const QString output = dir.filePath(QStringLiteral("out-%1-%2.rtf").arg(length).arg(option));
      const int status = QProcess::execute(
          convert, {QStringLiteral("--option"), QString::number(option), QStringLiteral("--utf8"), input, output});
      const QString what = QStringLiteral("option %1").arg(option);
      if (status != 0) {
        std::printf("  %s: quillet-convert failed (%d)\n", what.toUtf8().constData(), status);
        continue;
      }
      const qint64 bytes = QFileInfo(output).size();
      if (bytes > platform::kMaxLoadBytes) {
        std::printf("  %-14s %7.1f MB  over the load limit, not opened\n", what.toUtf8().constData(), bytes / 1e6);
        QFile::remove(output);
        continue;
      }
      Print(what.toUtf8().constData(), output, OpenIn(box, output, bytes > 5'000'000 ? 1 : 3), text.size());
      QFile::remove(output);
    }
    Print("as plain text", input, OpenIn(box, input, 3), text.size());
  }
  return 0;
}
