/*
 * Two separate services: replacing a file without following a link at its path, and running the
 * web opener as a child process. Errors of the first come back as text from errno, an empty string
 * meaning success. The second returns before its outcome is known and reports it once through a
 * callback, driven by the process's signals.
 */
#include "platform/programs.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "app/core/files/file_error_reason.h"
#include "platform/forms.h"
#include "platform/test_seams.h"

namespace platform {

namespace {

QString Reason(int errorNumber) { return QString::fromStdString(quillet::FileErrorReason(errorNumber)); }

}  // namespace

QString test_seams::webOpener;

QString WriteFileNoFollow(const QString& path, std::string_view bytes) {
  const QByteArray name = QFile::encodeName(path);
  if (::unlink(name.constData()) != 0 && errno != ENOENT) return Reason(errno);
  // O_EXCL with O_CREAT refuses to follow a link planted after the unlink.
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return Reason(errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Taken before close, which may overwrite errno.
      const QString error = Reason(errno);
      ::close(fd);
      return error;
    }
    // A write may take only part: if 4096 of 10000 bytes went out, the next pass offers the
    // remaining 5904.
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return Reason(errno);
  return {};
}

QString WebOpenerProgram() {
  const QString& program = test_seams::webOpener;
  return program.isEmpty() ? InFolder(QCoreApplication::applicationDirPath(), QStringLiteral("quillet-open-url"))
                           : program;
}

void StartWebOpener(const QString& shortcutPath, std::function<void(int exitStatus)> done) {
  // Owned by the application, not by a window: the opener may outlive the
  // window that started it.
  auto* process = new QProcess(QCoreApplication::instance());
  // Shared, because each connection below holds its own copy of finish; a plain bool would be set
  // in one copy only.
  auto reported = std::make_shared<bool>(false);
  auto finish = [process, reported, done](int exitStatus) {
    if (*reported) return;
    *reported = true;
    if (done) done(exitStatus);
    // Deferred, since this runs inside a signal of the process itself.
    process->deleteLater();
  };
  QObject::connect(process, &QProcess::finished, process,
                   [finish](int exitCode, QProcess::ExitStatus status) {
                     finish(status == QProcess::NormalExit ? exitCode : -1);
                   });
  // A process that failed to start emits no finished signal, so that case is reported here; after
  // a crash finished still comes, and gives -1 above.
  QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) finish(-1);
  });
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  process->setInputChannelMode(QProcess::ForwardedInputChannel);
  process->start(WebOpenerProgram(), {shortcutPath});
}

}  // namespace platform
