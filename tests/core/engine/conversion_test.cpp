/*
 * Sends texts through the conversion and into the output file, checking the results against fixed
 * strings, a second conversion or a count of braces. ConvertLiteral supplies the progress values
 * and a reference that Convert must equal. Convert also feeds a sink inside WriteOutputFile, where
 * the file's bytes must be the CP936 form of the whole result plus one CR LF. Failures are
 * provoked by a throwing sink, a missing folder and a forked child short of memory.
 */
#include "app/core/engine/conversion.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/core/engine/rtf_escapes.h"
#include "app/core/files/converted_document.h"
#include "app/core/files/file_error_reason.h"
#include "app/core/files/output_file.h"
#include "app/core/text/codepage936.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

using testing::S;
using testing::U;

struct ProgressTrace {
  std::vector<int> values;
  int increments = 0;
  std::vector<int> jumps;  // values set other than by one more
  void operator()(int v) {
    // The first value has no predecessor and so counts as a jump, which is why 1 heads the
    // expected jumps.
    if (!values.empty() && v == values.back() + 1) {
      ++increments;
    } else {
      jumps.push_back(v);
    }
    values.push_back(v);
  }
};

TEST(Conversion, ProgressFollowsEveryVisitedPosition) {
  // The first value of a run is a jump, not an increment. For PinyinFont the runs 1 to 352, 10002
  // to 62751 and 70000 to 93354 give 351 + 52749 + 23354 = 76454.
  const struct {
    OutputOption option;
    int visited;
    std::vector<int> jumps;
    int last;
  } cases[] = {
      {OutputOption::PinyinFont, 76454, {1, 10002, 70000}, 93354},
      {OutputOption::PhoneticField, 119087, {1, 10002, 101201}, 167265},
  };
  for (const auto& c : cases) {
    ProgressTrace trace;
    // Even an empty text walks through all these values, so they depend on the option alone.
    // std::ref keeps the counts in this trace if the callback is copied on the way.
    ConvertLiteral(testing::Table(), u"", c.option, std::ref(trace));
    EXPECT_EQ(trace.increments, c.visited);
    EXPECT_EQ(trace.jumps, c.jumps);
    EXPECT_EQ(trace.values.back(), c.last);
    EXPECT_LE(*std::max_element(trace.values.begin(), trace.values.end()), kProgressMaximum);
  }
}

TEST(Conversion, PinyinFontOptionEscapesTheUsersRtfCharacters) {
  EXPECT_EQ(EscapeRtfSpecials(u"a\\b{c}d"), u"a\\\\b\\{c\\}d");
  const std::u16string text = u"}{\\par x";
  const std::u16string out = ConvertLiteral(testing::Table(), text, OutputOption::PinyinFont);
  // Every brace and backslash the user typed comes out escaped, never bare.
  EXPECT_NE(out.find(u"\\}\\{\\\\par"), std::u16string::npos) << S(out);
}

TEST(Conversion, EachConversionStartsFromTheGivenText) {
  const std::u16string text = U("“你好”，world 2024\r\n再见");
  for (OutputOption option : {OutputOption::PinyinFont, OutputOption::PhoneticField}) {
    const std::u16string first = Convert(testing::Table(), text, option);
    // Repeating the call shows that nothing left over from the first run gets into the second.
    EXPECT_EQ(Convert(testing::Table(), text, option), first);
    EXPECT_EQ(ConvertLiteral(testing::Table(), text, option), first);
    EXPECT_NE(first.find(u"\r\n"), std::u16string::npos);  // line breaks pass through
  }
}

TEST(OutputFile, PathJoinsTheFolderWithExactlyOneSeparator) {
  // An empty folder falls back to the second argument. The separator is added even after a
  // trailing slash, hence the double one below, and a single space counts as a folder name.
  EXPECT_EQ(OutputPath(u"", "/opt/quillet"), u"/opt/quillet/pyoutput.rtf");
  EXPECT_EQ(OutputPath(u"/srv/out", "/opt/quillet"), u"/srv/out/pyoutput.rtf");
  EXPECT_EQ(OutputPath(u"/srv/out/", "/opt/quillet"), u"/srv/out//pyoutput.rtf");
  EXPECT_EQ(OutputPath(u" ", "/opt/quillet"), u" /pyoutput.rtf");
}

TEST(OutputFile, WritesTheTextAndALineEndReplacingAnEarlierFile) {
  const testing::TemporaryFolder folder("quillet-output-test");
  const std::filesystem::path& dir = folder.Path();
  const auto path = dir / "pyoutput.rtf";
  // The temporary stream closes at the end of this statement, so the 1000 bytes are on disk before
  // the shorter text replaces them.
  std::ofstream(path) << std::string(1000, 'x');
  ASSERT_EQ(FileErrorReason(WriteOutputFile(path, U("啊a\r\nb"))), "");
  // The literal is split because the hex escape \xA1 would otherwise take the following a as
  // another digit.
  EXPECT_EQ(testing::ReadFileBytes(path), "\xB0\xA1" "a\r\nb\r\n");

  ASSERT_EQ(FileErrorReason(WriteOutputFile(path, u"")), "");
  EXPECT_EQ(std::filesystem::file_size(path), 2u);

  EXPECT_NE(FileErrorReason(WriteOutputFile(dir / "missing" / "pyoutput.rtf", u"x")), "");
}

// The document streamed into pyoutput.rtf is the result given whole, and the
// finished file is kept to be read back.
TEST(OutputFile, StreamedDocumentEqualsTheWholeResult) {
  const testing::TemporaryFolder folder("quillet-stream-test");
  const std::filesystem::path& dir = folder.Path();
  std::u16string text = U("begin\r\n");
  for (int i = 0; i < 300; ++i) text += U("我们是中国人。$银行在前面，“好”！倉誠😀 friend 12\r\n");
  std::u16string oneLine = text;
  std::erase_if(oneLine, [](char16_t c) { return c == u'\r' || c == u'\n'; });
  // The same content comes once as hundreds of short lines and once as a single long line followed
  // by a short one.
  for (const std::u16string& input : {text + u"end", oneLine + u"\r\nend"}) {
    for (OutputOption option : {OutputOption::PinyinFont, OutputOption::PhoneticField}) {
      const std::u16string whole = Convert(testing::Table(), input, option);
      ConvertedDocument kept;
      ASSERT_EQ(FileErrorReason(WriteOutputFile(dir / "pyoutput.rtf",
                                [&](DocumentSink& sink) { Convert(testing::Table(), input, option, sink); },
                                &kept)),
                "");
      // Only the file gets the closing CR LF; the kept document must equal the result without it.
      // Comparing inside EXPECT_TRUE avoids printing both huge strings on a mismatch.
      EXPECT_TRUE(testing::ReadFileBytes(dir / "pyoutput.rtf") == EncodeCp936(whole) + "\r\n");
      EXPECT_TRUE(kept.Text() == whole);
    }
  }
}

// A failure anywhere in a conversion, in a converting thread or in writing,
// reaches the caller as an exception it can catch.
TEST(Conversion, FailuresReachTheCaller) {
  struct FailingSink : DocumentSink {
    void Append(std::string_view) override { throw std::bad_alloc(); }
  } failing;
  const std::u16string text(200000, u'中');
  EXPECT_THROW(Convert(testing::Table(), text, OutputOption::PhoneticField, failing), std::bad_alloc);
  // Memory runs out in a child whose address space is held close to what it
  // uses (so close that no converting thread starts, and with room for them):
  // it must end by catching bad_alloc, not by being aborted.
  testing::Table();
  // Table() is called before the fork so that its memory is already part of the child's VmSize and
  // does not use up the room.
  for (const unsigned long room : {40000ul, 200000ul}) {  // KiB
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::ifstream status("/proc/self/status");
      for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) != 0) continue;
        // substr(7) drops the label "VmSize:", and stoul skips the blanks and stops at the unit. A
        // size of 100000 with room 40000 gives 140000 * 1024 = 143360000 bytes.
        const rlim_t bytes = (std::stoul(line.substr(7)) + room) * 1024;
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &limit);
      }
      // The child reports by exit code: 0 for a caught bad_alloc, 1 for a conversion that finished
      // despite the limit. _exit keeps it from running the parent's exit handlers or going on with
      // the remaining tests.
      try {
        StringSink sink;  // the whole document: far more than the room
        Convert(testing::Table(), std::u16string(2000000, u'中'), OutputOption::PhoneticField, sink);
        ::_exit(1);
      } catch (const std::bad_alloc&) {
        ::_exit(0);
      }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // An abort, as from an exception escaping a thread, ends the child by a signal, so WIFEXITED
    // is false.
    EXPECT_TRUE(WIFEXITED(status)) << room << " KiB: killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << room << " KiB";
  }
}

TEST(OutputFile, EditorLineBreaksBecomeCrLf) {
  // A CR LF pair counts as one break, so "\r\n\n" becomes two breaks, not three.
  EXPECT_EQ(WithCrLfLineBreaks(u"a\nb\r\nc\rd\r\n\n"), u"a\r\nb\r\nc\r\nd\r\n\r\n");
  EXPECT_EQ(WithCrLfLineBreaks(u""), u"");
}

}  // namespace
}  // namespace quillet

namespace quillet {
namespace {

using testing::BraceDepths;

TEST(Conversion, BracesAndBackslashesOfTheTextCannotBreakThePinyinFontDocument) {
  const std::u16string out = Convert(testing::Table(), U("begin\r\n}}}中{\\par}\\rtf1 x\r\nend"),
                                     OutputOption::PinyinFont);
  ASSERT_EQ(out.rfind(u"{\\rtf1", 0), 0u) << S(out);
  const std::vector<int> depths = BraceDepths(out);
  ASSERT_FALSE(depths.empty());
  EXPECT_EQ(depths.back(), 0);
  // The last entry is left out because only there may the depth return to 0; an earlier 0 would
  // mean that a brace from the text had closed the document.
  for (std::size_t i = 0; i + 1 < depths.size(); ++i) {
    ASSERT_GT(depths[i], 0) << "the document closes early at unit " << i << ": " << S(out);
  }
  EXPECT_NE(out.find(u"\\}\\}\\}"), std::u16string::npos);
  EXPECT_NE(out.find(u"\\{\\\\par\\}\\\\rtf1"), std::u16string::npos);
}

}  // namespace
}  // namespace quillet
