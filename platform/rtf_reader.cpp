/*
 * Turns the bytes of an RTF file into paragraphs of formatted runs in one pass. ReadRtf() runs a
 * Reader, which keeps a stack of group states: '{' copies the top one, '}' goes back to the one
 * below, and control words change the top alone. Text bytes gather in pending_ and become a run
 * only at Flush(), which uses the format and destination then on top. A step that changes either
 * must therefore flush first, or text read earlier would take the later format.
 */
#include "platform/rtf_reader.h"

#include <algorithm>
#include <array>

#include "app/core/text/codepage936.h"

namespace platform {

namespace {

// Where the bytes of a group go. FontTable turns into FontEntry at an \f with a number, and Skip
// drops what it gets.
enum class Dest { Text, Skip, FontTable, FontEntry, ColorTable };

struct State {
  RtfFormat format;
  RtfAlign align = RtfAlign::Left;
  Dest dest = Dest::Text;
  int ucSkip = 1;  // characters after \uN that stand in for it
  int fontNumber = 0;
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Groups whose content is not document text.
constexpr std::array<std::string_view, 24> kSkippedDestinations = {
    "stylesheet", "info",      "pict",         "object",      "header",   "footer",
    "headerl",    "headerr",   "footerl",      "footerr",     "footnote", "fldinst",
    "listtable",  "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "themedata",
    "colorschememapping", "latentstyles", "datastore", "filetbl", "revtbl", "bkmkstart"};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {
    doc_.paragraphs.emplace_back();
    stack_.emplace_back();
  }

  RtfDocument Run() {
    while (pos_ < in_.size()) {
      const char c = in_[pos_++];
      if (c == '{') {
        Flush();
        ++depth_;
        // The stack holds at most 200 states, the one outside all groups included, while depth_
        // counts on. With 205 groups open, the first six '}' only lower depth_; the seventh, which
        // leaves 198 open, is the first to drop a state.
        if (static_cast<int>(stack_.size()) < kRtfMaxDepth) stack_.push_back(stack_.back());
        groupStart_ = true;
        continue;
      }
      if (c == '}') {
        Flush();
        if (depth_ == 0) continue;  // unbalanced: ignore
        // Comes before the pop, since the font's number is in the state about to go. A name
        // without its ';', as in "{\f1 Arial}", is kept this way too.
        EndFontEntry();
        --depth_;
        // Groups deeper than the kept states share the deepest one.
        while (static_cast<int>(stack_.size()) > std::min(depth_, kRtfMaxDepth - 1) + 1)
          stack_.pop_back();
        groupStart_ = false;
        continue;
      }
      if (c == '\\') {
        ControlWord();
        continue;
      }
      groupStart_ = false;
      if (c == '\r' || c == '\n') continue;
      if (skipChars_ > 0) {
        --skipChars_;
        continue;
      }
      Byte(c);
    }
    Flush();
    // A member is not moved by a plain return, so the move spares a copy of the document; the
    // Reader is spent after it.
    return std::move(doc_);
  }

 private:
  State& Top() { return stack_.back(); }

  void Byte(char c) {
    switch (Top().dest) {
      case Dest::Text:
        // Bytes wait here because a character of code page 936 may take two: \'c4\'e3 must be
        // decoded together, as C4 E3.
        pending_.push_back(c);
        break;
      case Dest::FontTable:
      case Dest::FontEntry:
        if (c == ';') {
          EndFontEntry();
        } else {
          fontBytes_.push_back(c);
        }
        break;
      case Dest::ColorTable:
        if (c == ';') {
          // A ';' ends an entry, so ";\red255\green128\blue0;" gives 0 for entry 0 and 0xFF8000
          // for entry 1.
          doc_.colors.push_back(color_);
          color_ = 0;
        }
        break;
      case Dest::Skip:
        break;
    }
  }

  void EndFontEntry() {
    // The '}' of a skipped group inside a font entry stops here and leaves the outer name waiting
    // in fontBytes_.
    if (Top().dest != Dest::FontTable && Top().dest != Dest::FontEntry) return;
    if (fontBytes_.empty()) return;
    const std::size_t start = fontBytes_.find_first_not_of(' ');
    if (start != std::string::npos && doc_.fonts.size() < 4096)
      doc_.fonts.push_back({Top().fontNumber, quillet::DecodeCp936(fontBytes_.substr(start))});
    fontBytes_.clear();
  }

  // Turns the bytes read so far into text of the current format.
  void Flush() {
    if (pending_.empty()) return;
    Append(quillet::DecodeCp936(pending_));
    pending_.clear();
  }

  void Append(std::u16string_view text) {
    if (Top().dest != Dest::Text || text.empty()) return;
    auto& runs = doc_.paragraphs.back().runs;
    if (runs.empty() || !(runs.back().format == Top().format)) runs.push_back({{}, Top().format});
    runs.back().text.append(text);
    doc_.paragraphs.back().align = Top().align;
  }

  void Paragraph() {
    Flush();
    if (Top().dest != Dest::Text) return;
    // The alignment in force at the end of a paragraph replaces the one its text was appended
    // under.
    doc_.paragraphs.back().align = Top().align;
    doc_.paragraphs.emplace_back();
  }

  void ControlWord() {
    if (pos_ >= in_.size()) return;
    const char c = in_[pos_];
    if (!IsLetter(c)) {
      ++pos_;
      ControlSymbol(c);
      return;
    }
    std::string word;
    while (pos_ < in_.size() && IsLetter(in_[pos_])) {
      if (static_cast<int>(word.size()) <= kRtfMaxWordLength) word.push_back(in_[pos_]);
      ++pos_;
    }
    // All the letters are read but at most 33 kept, enough to tell that a word is too long.
    // Emptied, it matches no known word.
    if (static_cast<int>(word.size()) > kRtfMaxWordLength) word.clear();
    bool hasParam = false;
    bool negative = false;
    long long param = 0;
    // A '-' is a sign only before a digit; otherwise it stays to be read as text.
    if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && IsDigit(in_[pos_ + 1])) {
      negative = true;
      ++pos_;
    }
    int digits = 0;
    while (pos_ < in_.size() && IsDigit(in_[pos_])) {
      if (digits++ < kRtfMaxDigits) param = param * 10 + (in_[pos_] - '0');
      hasParam = true;
      ++pos_;
    }
    // One space after the word belongs to it; a second one is text.
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    // Ten digits fit a long long, and the symmetric range lets the int made from it be negated
    // without overflow.
    param = std::clamp(negative ? -param : param, -2147483647LL, 2147483647LL);
    const bool first = groupStart_;
    groupStart_ = false;
    Word(word, hasParam, static_cast<int>(param), first);
  }

  void ControlSymbol(char c) {
    const bool first = groupStart_;
    groupStart_ = false;
    switch (c) {
      case '\\':
      case '{':
      case '}':
        if (skipChars_ > 0) {
          --skipChars_;
        } else {
          Byte(c);
        }
        return;
      case '\'': {
        if (pos_ + 1 >= in_.size()) {
          pos_ = in_.size();
          return;
        }
        const int hi = HexValue(in_[pos_]);
        const int lo = HexValue(in_[pos_ + 1]);
        if (hi < 0 || lo < 0) return;  // not an escape: the characters are read as text
        pos_ += 2;
        if (skipChars_ > 0) {
          --skipChars_;
          return;
        }
        Byte(static_cast<char>(hi * 16 + lo));
        return;
      }
      case '*':
        if (first) {
          starred_ = true;
          groupStart_ = true;  // the destination word that follows still opens the group
        }
        return;
      case '~':
        Flush();
        Append(u"\u00a0");
        return;
      case '_':
        Flush();
        Append(u"\u2011");
        return;
      case '\r':
      case '\n':
        Paragraph();
        return;
      default:
        return;
    }
  }

  void Word(const std::string& w, bool hasParam, int param, bool first) {
    State& s = Top();
    const bool starred = starred_;
    starred_ = false;
    // Only a word that opens its group can change what the group is for. Groups inside copy the
    // destination, so what lies in a skipped group is skipped at every depth, until its '}' brings
    // back the state before.
    if (first && s.dest != Dest::Skip) {
      if (w == "fonttbl") {
        Flush();
        s.dest = Dest::FontTable;
        return;
      }
      if (w == "colortbl") {
        Flush();
        s.dest = Dest::ColorTable;
        return;
      }
      if (starred || std::find(kSkippedDestinations.begin(), kSkippedDestinations.end(), w) !=
                         kSkippedDestinations.end()) {
        Flush();
        s.dest = Dest::Skip;
        return;
      }
    }
    if (s.dest == Dest::Skip) {
      // The raw bytes may hold braces, which would upset the count of groups, so they are jumped
      // in skipped groups too.
      if (w == "bin" && hasParam && param > 0) SkipBinary(param);
      return;
    }
    if (s.dest == Dest::ColorTable) {
      const int v = std::clamp(param, 0, 255);
      if (w == "red") color_ = (color_ & 0x00ffff) | (v << 16);
      if (w == "green") color_ = (color_ & 0xff00ff) | (v << 8);
      if (w == "blue") color_ = (color_ & 0xffff00) | v;
      return;
    }
    if (s.dest == Dest::FontTable || s.dest == Dest::FontEntry) {
      if (w == "f" && hasParam) {
        EndFontEntry();
        s.fontNumber = param;
        s.dest = Dest::FontEntry;
      }
      return;
    }
    if (w == "par" || w == "line" || w == "sect" || w == "page") {
      Paragraph();
      return;
    }
    if (w == "bin") {
      if (hasParam && param > 0) SkipBinary(param);
      return;
    }
    if (w == "u" && hasParam) {
      Flush();
      // Values above 32767 may come as negative ones: -10179 + 65536 gives 55357, the unit D83D.
      const char16_t unit = static_cast<char16_t>(param < 0 ? param + 65536 : param);
      Append(std::u16string_view(&unit, 1));
      skipChars_ = s.ucSkip;
      return;
    }
    if (skipChars_ > 0) {  // a control word counts as one skipped character
      --skipChars_;
      return;
    }
    std::u16string_view literal;
    if (w == "tab") literal = u"\t";
    if (w == "emdash") literal = u"\u2014";
    if (w == "endash") literal = u"\u2013";
    if (w == "bullet") literal = u"\u2022";
    if (w == "lquote") literal = u"\u2018";
    if (w == "rquote") literal = u"\u2019";
    if (w == "ldblquote") literal = u"\u201c";
    if (w == "rdblquote") literal = u"\u201d";
    if (!literal.empty()) {
      Flush();
      Append(literal);
      return;
    }
    // Ends the text read so far before the format below changes.
    Flush();
    const bool on = !hasParam || param != 0;
    if (w == "uc") s.ucSkip = std::clamp(param, 0, 16);
    else if (w == "b") s.format.bold = on;
    else if (w == "i") s.format.italic = on;
    else if (w == "ul") s.format.underline = on;
    else if (w == "ulnone") s.format.underline = false;
    else if (w == "fs" && hasParam) s.format.halfPoints = std::clamp(param, 2, 288);
    else if (w == "cf" && hasParam) s.format.color = std::max(param, 0);
    else if (w == "f" && hasParam) s.format.font = param;
    else if (w == "plain") s.format = RtfFormat{};
    else if (w == "pard") s.align = RtfAlign::Left;
    else if (w == "ql") s.align = RtfAlign::Left;
    else if (w == "qc") s.align = RtfAlign::Center;
    else if (w == "qr") s.align = RtfAlign::Right;
    else if (w == "qj") s.align = RtfAlign::Justify;
  }

  void SkipBinary(int count) {
    Flush();
    const std::size_t left = in_.size() - pos_;
    pos_ += std::min(left, static_cast<std::size_t>(count));
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  int depth_ = 0;  // groups open, also beyond the kept states
  std::vector<State> stack_;
  RtfDocument doc_;
  std::string pending_;
  std::string fontBytes_;
  std::uint32_t color_ = 0;
  int skipChars_ = 0;
  bool groupStart_ = false;
  bool starred_ = false;
};

}  // namespace

bool LooksLikeRtf(std::string_view bytes) { return bytes.substr(0, 5) == "{\\rtf"; }

// Does not ask LooksLikeRtf() first: bytes without any markup are read as text, and empty input
// gives one empty paragraph.
RtfDocument ReadRtf(std::string_view bytes) { return Reader(bytes).Run(); }

std::u16string RtfDocument::PlainText() const {
  std::u16string out;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    if (i > 0) out.push_back(u'\n');
    for (const RtfRun& run : paragraphs[i].runs) out.append(run.text);
  }
  return out;
}

}  // namespace platform
