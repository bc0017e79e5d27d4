// Opens the web page of a web-shortcut file ("[InternetShortcut]", "URL=...")
// in the default browser. It reads the file, hands the address to the
// desktop's opener in a detached process and ends, so that whoever wrote the
// file may remove it as soon as this program has ended.
//
// Exit status: 0 once xdg-open has started; 1 the file holds no web address;
// 2 wrong arguments; 3 xdg-open could not be started (kBrowserNotStarted in
// programs.h, which the program reports to the user).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quillet-open-url SHORTCUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "quillet-open-url: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string url;
  std::string line;
  int lines = 0;
  while (lines++ < 64 && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("URL=", 0) == 0) {
      url = line.substr(4);
      break;
    }
  }
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
    std::fprintf(stderr, "quillet-open-url: no web address in %s\n", argv[1]);
    return 1;
  }
  // The grandchild writes errno into the pipe when it cannot start xdg-open;
  // a successful exec closes its end (close-on-exec), so the read below then
  // meets the end of the pipe without data.
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return 3;
  const pid_t child = fork();
  if (child < 0) return 3;
  if (child == 0) {
    // A grandchild, so the browser is nobody's child here and this program
    // can end at once.
    close(pipeFds[0]);
    setsid();
    const pid_t grandchild = fork();
    if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
    execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
    const int error = errno;
    (void)!write(pipeFds[1], &error, sizeof error);
    _exit(127);
  }
  close(pipeFds[1]);
  int status = 0;
  waitpid(child, &status, 0);
  int error = 0;
  ssize_t n;
  while ((n = read(pipeFds[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(pipeFds[0]);
  const bool forked = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!forked || n != 0) {
    std::fprintf(stderr, "quillet-open-url: cannot start xdg-open: %s\n",
                 n > 0 ? std::strerror(error) : "fork failed");
    return 3;
  }
  return 0;
}
