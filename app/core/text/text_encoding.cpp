/*
 * Tells UTF-8 from code page 936 by running two scans over the same bytes, then decodes by the
 * result. Until the answer is settled, Feed hands each block to both scans: one follows it as
 * UTF-8, the other as double-byte codes. What they find is kept in flags that go from false to
 * true and never back, and Verdict combines them. A character cut by a block's end is carried over
 * in pending_ or codePageLead_, so the blocks must come in file order.
 */
#include "app/core/text/text_encoding.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/core/text/codepage936.h"
#include "app/core/text/utf8.h"

namespace quillet {

namespace {

bool IsChinese(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_IDEOGRAPHIC); }

// For every double-byte code of the code page (lead 0x81-0xFE, trail
// 0x40-0xFE but 0x7F): whether it is a Chinese character.
class ChineseCodes {
 public:
  // The table has a row of 256 slots for each lead byte, so CA B2 (什) is at (0xCA - 0x81) * 256 +
  // 0xB2 = 18866.
  ChineseCodes() : chinese_(kLeads * 256, false) {
    std::string all;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F) continue;
        all.push_back(static_cast<char>(lead));
        all.push_back(static_cast<char>(trail));
      }
    }
    // Every code of the code page is one unit of the basic plane; were it
    // not, no code would count as Chinese and the exception would not apply.
    const std::u16string text = DecodeCp936(all);
    if (text.size() * 2 != all.size()) return;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto lead = static_cast<std::uint8_t>(all[2 * i]);
      const auto trail = static_cast<std::uint8_t>(all[2 * i + 1]);
      chinese_[(lead - 0x81) * 256 + trail] = IsChinese(text[i]);
    }
  }
  // Takes any two bytes: trails the constructor skips keep their false, and the range check on the
  // lead keeps the index inside the table.
  bool operator()(std::uint8_t lead, std::uint8_t trail) const {
    return lead >= 0x81 && lead <= 0xFE && chinese_[(lead - 0x81) * 256 + trail];
  }

 private:
  static constexpr int kLeads = 0xFE - 0x81 + 1;
  std::vector<bool> chinese_;
};

// Built once, at the first call, and shared by all sniffers; plain ASCII never needs it.
const ChineseCodes& IsChineseCode() {
  static const ChineseCodes codes;
  return codes;
}

}  // namespace

void TextEncodingSniffer::Feed(std::string_view block) {
  if (head_.size() < kUtf8ByteOrderMark.size()) {
    head_.append(block.substr(0, kUtf8ByteOrderMark.size() - head_.size()));
    byteOrderMark_ = head_ == kUtf8ByteOrderMark;
  }
  if (Settled()) return;
  // Must see the whole block, so it runs before the completion below takes bytes off the front.
  ScanCodePage(block);
  // Completes a sequence that the previous block cut off.
  if (!pending_.empty()) {
    const std::size_t length =
        1 + U8_COUNT_TRAIL_BYTES(static_cast<std::uint8_t>(pending_.front()));
    const std::size_t take = std::min(length - std::min(length, pending_.size()), block.size());
    pending_.append(block.substr(0, take));
    block.remove_prefix(take);
    if (pending_.size() < length) return;
    const std::string sequence = std::move(pending_);
    pending_.clear();
    // As many bytes as the lead asks for are here, so a failure now means invalid UTF-8, not a
    // cut.
    ScanUtf8(sequence, true);
  }
  if (!notUtf8_) ScanUtf8(block, false);
}

void TextEncodingSniffer::ScanUtf8(std::string_view bytes, bool last) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto n = static_cast<std::int64_t>(bytes.size());
  std::int64_t i = 0;
  while (i < n) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    const std::int64_t start = i;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c < 0) {
      // Only the block's end cut it short: the next block may complete it.
      if (!last && i == n && U8_IS_LEAD(s[start])) {
        pending_.assign(bytes.substr(static_cast<std::size_t>(start)));
      } else {
        notUtf8_ = true;
      }
      return;
    }
    multiByte_ = true;
    if (!chineseInUtf8_ && IsChinese(c)) chineseInUtf8_ = true;
  }
}

void TextEncodingSniffer::ScanCodePage(std::string_view bytes) {
  if (otherThanChineseInCodePage_) return;
  for (const char byte : bytes) {
    const auto b = static_cast<std::uint8_t>(byte);
    if (codePageLead_ >= 0) {
      if (!IsChineseCode()(static_cast<std::uint8_t>(codePageLead_), b)) {
        otherThanChineseInCodePage_ = true;
        return;
      }
      codePageLead_ = -1;
    } else if (b >= 0x80) {
      // 0x80 and 0xFF pass as leads here, but the table refuses them whatever follows.
      codePageLead_ = b;
    }
  }
}

TextEncoding TextEncodingSniffer::Verdict() const {
  if (byteOrderMark_) return TextEncoding::kUtf8;
  // A sequence still unfinished counts as invalid, and ASCII alone fails for want of a multi-byte
  // one.
  const bool utf8 = !notUtf8_ && pending_.empty() && multiByte_;
  const bool chineseOnlyInCodePage = !otherThanChineseInCodePage_ && codePageLead_ < 0;
  // 什么 in the code page is CA B2 C3 B4: valid UTF-8 without Chinese and two Chinese codes, so code
  // page 936. The euro sign, E2 82 AC, leaves AC without a trail byte, so UTF-8.
  return utf8 && (chineseInUtf8_ || !chineseOnlyInCodePage) ? TextEncoding::kUtf8
                                                            : TextEncoding::kCodePage936;
}

TextEncoding DetectTextEncoding(std::string_view bytes) {
  TextEncodingSniffer sniffer;
  sniffer.Feed(bytes);
  return sniffer.Verdict();
}

std::u16string DecodeUtf8Text(std::string_view bytes) {
  if (bytes.starts_with(kUtf8ByteOrderMark)) bytes.remove_prefix(kUtf8ByteOrderMark.size());
  return FromUtf8(bytes);
}

std::u16string DecodePlainText(std::string_view bytes) {
  return DetectTextEncoding(bytes) == TextEncoding::kUtf8 ? DecodeUtf8Text(bytes)
                                                          : DecodeCp936(bytes);
}

}  // namespace quillet
