// Where a conversion hands its document, in order, while later parts of the
// text are still being converted.
#pragma once

#include <string>
#include <string_view>

namespace quillet {

class DocumentSink {
 public:
  virtual ~DocumentSink() = default;
  // The next bytes of the document (code page 936). May throw to stop the
  // conversion.
  virtual void Append(std::string_view bytes) = 0;
};

// Keeps the whole document in memory.
class StringSink : public DocumentSink {
 public:
  void Append(std::string_view bytes) override { bytes_.append(bytes); }
  std::string& Bytes() { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace quillet
