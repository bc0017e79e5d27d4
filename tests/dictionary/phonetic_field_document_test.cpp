// The phonetic-field document that the second option writes: field texts,
// header and closing, the documents of small texts through all three passes,
// and a real word processor reading the readings back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/core/engine/conversion.h"
#include "app/core/files/file_error_reason.h"
#include "app/core/files/output_file.h"
#include "app/core/product_settings.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

using testing::S;
using testing::Table;
using testing::U;

const std::string kLetterRun =
    R"(\loch\af46\dbch\af46\insrsid16390558\charrsid9797124 \hich\af0\dbch\af46\loch\f46 )";
const std::string kDoubleByteRun =
    R"(\loch\af46\dbch\af46\insrsid16390558\charrsid9797124 \loch\af46\hich\af0\dbch\f46 )";
const std::string kOpener = R"({\field\flddirty{\*\fldinst {)" + kLetterRun;
const std::string kFieldCode = R"(EQ \\* jc0 \\* "Font:Morwen Plain" \\* hps18 \\o(\\s\\up 10(})";
const std::string kEmptyResult = R"({\fldrslt }})";

std::string Document(const char* text) {
  return testing::Converted(text, OutputOption::PhoneticField);
}

// The field that the document pass makes of one group, when it follows
// another group (whose "banzikong" opens it): from its opener to its result.
std::string FieldOf(const char* group, int lastRow = 167264) {
  const std::string out =
      S(testing::ApplyRange(Table(), U(std::string("^ #a_") + group), 101201, lastRow));
  const std::size_t start = out.find(kEmptyResult) + kEmptyResult.size();
  const std::size_t end = out.size() - kOpener.size();
  EXPECT_EQ(out.substr(end), kOpener);
  return out.substr(start, end - start);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Paragraph marks: "\\par" as a whole control word (not "\\pard").
std::size_t CountPar(const std::string& text) {
  std::size_t n = 0;
  for (std::size_t at = text.find("\\par"); at != std::string::npos;
       at = text.find("\\par", at + 1))
    n += (at + 4 == text.size() || !std::isalpha(static_cast<unsigned char>(text[at + 4]))) ? 1 : 0;
  return n;
}

// Depth of braces at the end, and the lowest depth on the way.
std::pair<int, int> BraceDepth(const std::string& text) {
  const std::vector<int> depths = testing::BraceDepths(text);
  int lowest = 0;
  for (int depth : depths) lowest = std::min(lowest, depth);
  return {depths.empty() ? 0 : depths.back(), lowest};
}

TEST(PhoneticFieldDocument, FieldTexts) {
  // A field with a two-letter reading and a tone letter, and a blank one.
  const std::string guo = FieldOf("|^guó#国_|");
  EXPECT_EQ(guo.size(), 725u);
  EXPECT_EQ(guo, kOpener + kFieldCode + "{\\fs16" + kLetterRun + "gu}{\\fs16" + kDoubleByteRun +
                     R"(\'a8\'ae}{\fs16)" + kLetterRun + "}{" + kLetterRun + "),}{" +
                     kDoubleByteRun + R"(\'b9\'fa})" + "{" + kLetterRun + ")}}" + kEmptyResult);
  EXPECT_EQ(FieldOf("^ #A_").size(), 531u);
  EXPECT_EQ(FieldOf("|^de#的_|").find("{\\fs16" + kLetterRun + "de}{"),
            kOpener.size() + kFieldCode.size());

  // The paragraph row finds exactly the field that the rows before it make
  // of the paragraph sign's group.
  const std::string paragraphField = S(Table().DicFrom[167262]);
  EXPECT_EQ(paragraphField.size(), 537u);
  EXPECT_EQ(FieldOf("^#＄_", 167261), paragraphField);
  EXPECT_EQ(S(Table().DicTo[167262]), "\\par");
  // With a blank reading the field holds one more blank and stays a field.
  EXPECT_EQ(FieldOf("^ #＄_").size(), 538u);
}

// Our own values stand in RTF and in a field code as they are: ASCII without
// the characters that would end a group, a quoted argument or the EQ field.
TEST(PhoneticFieldDocument, OwnValuesNeedNoEscaping) {
  for (std::u16string_view value :
       {std::u16string_view(kWebAddress), std::u16string_view(kProductWord),
        std::u16string_view(kAuthorName), std::u16string_view(kContactEmail)}) {
    ASSERT_FALSE(value.empty());
    for (char16_t c : value) {
      EXPECT_TRUE(c > u' ' && c < 0x7f) << S(value);
      EXPECT_EQ(std::u16string_view(u"\\{}\"(),;").find(c), std::u16string_view::npos) << S(value);
    }
  }
  EXPECT_EQ(std::u16string_view(kCompanyName).size(), 5u);
}

TEST(PhoneticFieldDocument, HeaderAndClosing) {
  EXPECT_EQ(Table().DicTo[167255].size(), 1261u);
  EXPECT_EQ(Table().DicTo[167258].size(), 1083u);
  EXPECT_EQ(S(Table().DicFrom[167263]), "|$|");
  EXPECT_EQ(S(Table().DicFrom[167264]), "***********拼音指南尾结束**************");

  const std::string doc = Document("BEGIN END");
  const std::size_t firstField = doc.find("EQ ");
  const std::string header = doc.substr(0, firstField);
  const std::string author = S(kAuthorName);
  const std::string company = R"(\'d3\'f0\'b1\'ca\'b9\'a4\'d7\'f7\'ca\'d2)";  // 羽笔工作室
  EXPECT_EQ(header.size(), 4390 + 2 * author.size() + company.size());
  EXPECT_EQ(header.rfind(R"({\rtf1\ansi\ansicpg936\uc2\deff0)", 0), 0u);
  EXPECT_EQ(Count(header, "\n"), 9u);
  EXPECT_EQ(Count(header, "\r"), 0u);
  EXPECT_EQ(header.substr(header.size() - kOpener.size() - 1), kOpener + " ");
  EXPECT_NE(header.find("\n{\\operator " + author + "}{\\creatim"), std::string::npos);
  EXPECT_NE(header.find("{\\author " + author + "}\n"), std::string::npos);
  EXPECT_NE(header.find("{\\*\\company " + company + "}"), std::string::npos);
  EXPECT_NE(header.find(R"(\'bf\'ac\'cc\'e5_Morwen Plain;})"), std::string::npos);

  // Four signature fields ("word" after END), the closing field, the link.
  const std::string closing = doc.substr(firstField);
  EXPECT_EQ(Count(closing, kFieldCode), 5u);
  EXPECT_EQ(closing.find("EQ"), 0u);
  EXPECT_NE(closing.find("{\\fs16" + kLetterRun + "word}"), std::string::npos);
  EXPECT_NE(
      closing.find(
          R"(\loch\f107 word quillet}{\dbch\af0\insrsid12724067 ),contact@quillet.example)}})"),
      std::string::npos);
  const std::string address = S(kWebAddress);
  EXPECT_NE(closing.find(" HYPERLINK \"" + address + "\" }"), std::string::npos);
  // The data block: 60 + 4n bytes; display name with a capital scheme.
  const std::size_t block = closing.find("{\\*\\datafield ") + 14;
  const std::string data = closing.substr(block, closing.find('}', block) - block);
  EXPECT_EQ(data.size(), 2 * (60 + 4 * address.size()));
  EXPECT_EQ(data.substr(0, 58), "00d0c9ea79f9bace118c8200aa004ba90b020000001700000019000000");
  EXPECT_EQ(data.substr(58, 10), "4800740074");  // "Htt"
  EXPECT_EQ(data.substr(data.size() - 14), "cc990000000000");
  const std::string end = address + "}}}{\\insrsid11948439\\charrsid12724067 \\par }}";
  EXPECT_EQ(closing.substr(closing.size() - end.size()), end);
  EXPECT_EQ(BraceDepth(doc), std::make_pair(0, 0));
}

TEST(PhoneticFieldDocument, SmallTextsThroughAllPasses) {
  const std::string zhong = R"(zh}{\fs16)" + kDoubleByteRun + R"(\'a8\'ad}{\fs16)" + kLetterRun +
                            "ng}{" + kLetterRun + "),}{" + kDoubleByteRun + R"(\'d6\'d0})";
  const std::string fieldEnd = "{" + kLetterRun + ")}}" + kEmptyResult;
  const std::string dollar = R"(\'a1\'e7)";
  struct Case {
    const char* text;
    std::string present;  // must stand in the document
    int pars;             // "\par" besides the closing one (-1: no closing)
  };
  const Case cases[] = {
      {"begin中end", kOpener + " " + kFieldCode + "{\\fs16" + kLetterRun + zhong, 0},
      {"begin中$国end", fieldEnd + "\\par" + kOpener + kFieldCode, 1},
      {"begin中＄国end", fieldEnd + "\\par" + kOpener + kFieldCode, 1},
      {"begin中$$国end", fieldEnd + "\\par\\par" + kOpener + kFieldCode, 2},
      {"begin$中end", kOpener + " " + kFieldCode + "{\\fs16" + kLetterRun + "}{", 0},
      {"begin中\r\n$国end", "\r\n" + kFieldCode, 0},
      {"begin中$\r\n国end", fieldEnd + "\\par" + kOpener + "\r\n" + kFieldCode, 1},
      {"begin A1中end", "{\\fs16" + kLetterRun + " }{" + kLetterRun + "),}{" + kDoubleByteRun + "A}",
       0},
      {"begin A1中end", "),}{" + kDoubleByteRun + R"(\'a3\'b1})", 0},
      // A character no row sets in a field gets one with a blank reading.
      {"begin丨中end",
       "{\\fs16" + kLetterRun + " }{" + kLetterRun + "),}{" + kDoubleByteRun + R"(\'d8\'ad})", 0},
      {"begin中\r\n国end", kOpener + "\r\n" + kFieldCode, 0},
      {"begin僜end",
       R"(d}{\fs16)" + kDoubleByteRun + R"(\'a8\'a8}{\fs16)" + kLetterRun + "ng}{" + kLetterRun +
           "),}{" + kDoubleByteRun + R"(\'83\'5c})",
       0},
      {"begin中end", "{\\fs16" + kLetterRun + "Word}", 0},
      {"begin中END", "{\\fs16" + kLetterRun + "word}", 0},
      {"begin中End", "{\\fs16" + kLetterRun + " }{" + kLetterRun + "),}{" + kDoubleByteRun + "E}",
       -1},
  };
  for (const Case& c : cases) {
    const std::string doc = Document(c.text);
    EXPECT_NE(doc.find(c.present), std::string::npos) << c.text;
    EXPECT_EQ(CountPar(doc), static_cast<std::size_t>(c.pars + 1)) << c.text;
    if (c.pars == 0 && std::string(c.text).find('$') != std::string::npos)
      EXPECT_NE(doc.find(dollar + "}"), std::string::npos) << c.text;
    EXPECT_EQ(Count(doc, "jianjianhao") + Count(doc, "jinghao") + Count(doc, "banzikong") +
                  Count(doc, "eenndd") + Count(doc, "bbeeggiin") + Count(doc, "%") +
                  Count(doc, "&") + Count(doc, "|"),
              0u)
        << c.text;
    if (std::string(c.text).find("End") == std::string::npos)
      EXPECT_EQ(BraceDepth(doc), std::make_pair(0, 0)) << c.text;
  }

  // Without a start word there is no header and the braces cannot balance;
  // without an end word the last field stays open.
  const std::string headless = Document("中end");
  EXPECT_EQ(headless.find(kFieldCode), 0u);
  EXPECT_LT(BraceDepth(headless).second, 0);
  const std::string endless = Document("begin中");
  EXPECT_EQ(endless.substr(endless.size() - kOpener.size()), kOpener);
  EXPECT_EQ(BraceDepth(endless).first, 4);
  // Every start word and every end word that stands as a word counts.
  EXPECT_EQ(Count(Document("begin\r\nbegin，BEGAN\r\n"), "{\\rtf1"), 3u);
  EXPECT_EQ(Count(Document("begin中end。END"), "HYPERLINK"), 2u);
}

// Reads the document back with a real word processor, where one is installed:
// every phonetic field must come back as a ruby pair of base and reading, in
// text order, and the readings must be those the rows gave the characters.
TEST(PhoneticFieldDocument, WordProcessorReadsEveryReading) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no word processor installed";
  const std::u16string text =
      U("begin中华人民共和国万岁，长城绿色的略僜嗯！\r\n我们去银行$A1＄乐曲end\r\n");

  // The groups as the rows leave them before the RTF expansion, wrappers of
  // the pinyin letters taken out: what each field must show.
  std::vector<std::pair<std::string, std::string>> expected;
  {
    std::u16string groups = testing::AnnotationPass(text, OutputOption::PhoneticField);
    groups = testing::ApplyRange(Table(), groups, 101201, 130269);
    for (std::size_t at = groups.find(u"jianjianhao"); at != std::u16string::npos;
         at = groups.find(u"jianjianhao", at + 1)) {
      const std::size_t hash = groups.find(u"jinghao", at), end = groups.find(u"banzikong", at);
      std::u16string reading = groups.substr(at + 11, hash - at - 11);
      std::erase_if(reading, [](char16_t c) { return c == u'%' || c == u'&'; });
      expected.emplace_back(S(groups.substr(hash + 7, end - hash - 7)), S(reading));
    }
  }
  // A paragraph sign after a field is no field; the closing field shows the
  // e-mail address under "word" and the product word.
  std::erase_if(expected,
                [](const auto& pair) { return pair.first == "＄" && pair.second.empty(); });
  expected.emplace_back(S(kContactEmail), "word " + S(kProductWord));
  ASSERT_GT(expected.size(), 30u);

  const testing::TemporaryFolder folder("quillet-field-test");
  const std::filesystem::path& dir = folder.Path();
  const std::filesystem::path rtf = dir / "pyoutput.rtf";
  ASSERT_EQ(FileErrorReason(WriteOutputFile(rtf, Convert(Table(), text, OutputOption::PhoneticField))), "");
  const std::string command = "cd '" + dir.string() +
                              "' && timeout 300 soffice -env:UserInstallation=file://" +
                              dir.string() + "/profile --headless --convert-to fodt --outdir '" +
                              dir.string() + "' pyoutput.rtf >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::filesystem::path fodt = dir / "pyoutput.fodt";
  ASSERT_TRUE(std::filesystem::is_regular_file(fodt)) << "no converted file";
  const std::string xml = testing::ReadFileBytes(fodt);

  const auto plain = [](std::string s) {
    s = std::regex_replace(s, std::regex("<[^>]*>"), "");
    s = std::regex_replace(s, std::regex("&quot;"), "\"");
    s = std::regex_replace(s, std::regex("&apos;"), "'");
    s = std::regex_replace(s, std::regex("&lt;"), "<");
    s = std::regex_replace(s, std::regex("&gt;"), ">");
    return std::regex_replace(s, std::regex("&amp;"), "&");
  };
  std::vector<std::pair<std::string, std::string>> read;
  const std::regex ruby(
      "<text:ruby-base>(.*?)</text:ruby-base><text:ruby-text[^>]*>(.*?)</text:ruby-text>");
  for (std::sregex_iterator it(xml.begin(), xml.end(), ruby), end; it != end; ++it)
    read.emplace_back(plain((*it)[1]), plain((*it)[2]));
  EXPECT_EQ(read, expected);
  EXPECT_EQ(Count(xml, "<text:p "), 3u);  // two paragraph marks in the text
  EXPECT_NE(xml.find("xlink:href=\"" + S(kWebAddress) + "\""), std::string::npos);
}

}  // namespace
}  // namespace quillet
