// The program started under an address-space limit (as `prlimit --as`), from
// too little to plenty: each start ends with its main window shown and
// painted, or with "内存不足，程序未能启动。" and status 1; never a signal, never
// a wait with no window. Threads the program starts (its painting threads,
// Qt's) aborted it or left it waiting, and memory running out in Qt ended it
// by std::bad_alloc, at limits between windows shown.
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "app/ui/start_up.h"

namespace quillet::testing {
namespace {

constexpr int kStartMilliseconds = 30000;  // a start that takes longer hangs
constexpr int kAtOnce = 4;

// Below 90 MiB the program's libraries cannot even be loaded. Closer below
// 200, where the room to start runs out: without the check of it, starts
// there ended by SIGSEGV or SIGABRT, a few MiB apart.
std::vector<int> Limits() {
  std::vector<int> mib;
  for (int limit = 90; limit < 200; limit += 5) mib.push_back(limit);
  for (int limit = 200; limit <= 420; limit += 10) mib.push_back(limit);
  return mib;
}

struct Start {
  int mib;
  std::unique_ptr<QProcess> child;
};

void Begin(Start& start) {
  start.child = std::make_unique<QProcess>();
  const rlim_t bytes = static_cast<rlim_t>(start.mib) << 20;
  start.child->setChildProcessModifier([bytes] {
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_AS, &limit);
  });
  start.child->start(QStringLiteral(QUILLET_START_CHILD), {});
}

TEST(StartUnderALimit, EndsWithTheWindowOrTheMessage) {
  std::vector<Start> starts;
  for (const int mib : Limits()) starts.push_back({mib, nullptr});
  QElapsedTimer took;
  took.start();
  for (std::size_t first = 0; first < starts.size(); first += kAtOnce) {
    const std::size_t end = std::min(starts.size(), first + kAtOnce);
    for (std::size_t i = first; i < end; ++i) Begin(starts[i]);
    for (std::size_t i = first; i < end; ++i) starts[i].child->waitForFinished(kStartMilliseconds);
  }
  const QString message = QStringLiteral("quillet: 内存不足，程序未能启动。");
  int firstShown = 0;
  for (Start& start : starts) {
    QProcess& child = *start.child;
    const QString said = QString::fromUtf8(child.readAllStandardError());
    const bool ended = child.state() == QProcess::NotRunning;
    if (!ended) child.kill(), child.waitForFinished();
    SCOPED_TRACE(::testing::Message() << start.mib << " MiB: " << said.toStdString());
    ASSERT_TRUE(ended) << "no window and no end";
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << "ended by a signal";
    if (child.exitCode() == 0) {
      if (firstShown == 0) firstShown = start.mib;
      continue;
    }
    EXPECT_EQ(child.exitCode(), ui::kCouldNotStart);
    EXPECT_TRUE(said.contains(message));
    // A message box, where the program showed one, says the same.
    for (const QString& line : said.split(u'\n'))
      if (line.startsWith(QStringLiteral("box: "))) EXPECT_EQ(line, QStringLiteral("box: 内存不足，程序未能启动。"));
    // Where it had room to start at a smaller limit, it starts.
    EXPECT_EQ(firstShown, 0) << "the window showed at " << firstShown << " MiB";
  }
  EXPECT_EQ(starts.front().child->exitCode(), ui::kCouldNotStart);
  EXPECT_EQ(starts.back().child->exitCode(), 0);
  std::printf("%zu starts in %.1f s\n", starts.size(), took.elapsed() / 1000.0);
}

}  // namespace
}  // namespace quillet::testing
