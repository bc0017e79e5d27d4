// A small RTF reader for the documents the rich-text box shows: paragraphs
// of runs with bold, italic, underline, size, colour and font. It reads any
// bytes without failing and does bounded work: files come from the user.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct RtfFormat {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int halfPoints = 24;  // \fs: 12 points
  int color = 0;        // \cf: index into the colour table, 0 the default
  int font = -1;        // \f: number in the font table
  bool operator==(const RtfFormat&) const = default;
};

struct RtfRun {
  std::u16string text;
  RtfFormat format;
};

enum class RtfAlign { Left, Center, Right, Justify };

struct RtfParagraph {
  RtfAlign align = RtfAlign::Left;
  std::vector<RtfRun> runs;
};

struct RtfFont {
  int number = 0;
  std::u16string name;
};

struct RtfDocument {
  std::vector<RtfParagraph> paragraphs;  // at least one
  std::vector<std::uint32_t> colors;     // 0xRRGGBB; entry 0 is the default
  std::vector<RtfFont> fonts;
  std::u16string PlainText() const;      // paragraphs joined by "\n"
};

// Limits that keep malformed input harmless.
inline constexpr int kRtfMaxDepth = 200;         // deeper groups share the last state
inline constexpr int kRtfMaxWordLength = 32;     // longer control words are unknown
inline constexpr int kRtfMaxDigits = 10;         // further digits are read and dropped

// True when the bytes begin like an RTF document ("{\rtf").
bool LooksLikeRtf(std::string_view bytes);
// Text between control words is code page 936, as are \'hh escapes.
RtfDocument ReadRtf(std::string_view bytes);

}  // namespace platform
