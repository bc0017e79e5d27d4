// Opens the web page of a web-shortcut file ("[InternetShortcut]", "URL=...")
// in the default browser. It reads the file, hands the address to the
// desktop's opener in a detached process and ends, so that whoever wrote the
// file may remove it as soon as this program has ended.
#include <cstdio>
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
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    // A grandchild, so the browser is nobody's child here and this program
    // can end at once.
    setsid();
    if (fork() != 0) _exit(0);
    execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
    std::fprintf(stderr, "quillet-open-url: cannot start xdg-open\n");
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return 0;
}
