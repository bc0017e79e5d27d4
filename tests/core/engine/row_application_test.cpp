#include "app/core/engine/row_application.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace quillet {
namespace {

using testing::S;
using testing::U;

struct Case {
  const char* text;
  const char* find;
  const char* replace;
  const char* expected;
};

TEST(RowApplication, FollowsTheLiteralRules) {
  const Case cases[] = {
      {"", "a", "b", ""},                          // empty text stays empty
      {"abc", "", "x", "abc"},                     // empty find leaves the text
      {"a b c", " ", "", "abc"},                   // empty replace deletes
      {"XXX", "XX", "Y", "YX"},                    // leftmost, no overlap
      {"XX", "X", "|X|", "|X||X|"},                // inserted text is not rescanned
      {"aXa", "a", "aa", "aaXaa"},                 // replacement holding the find
      {"Begin begin BEGIN", "begin", "!", "Begin ! BEGIN"},  // case-exact
      {"ａa", "a", "b", "ａb"},                    // full-width is another unit
      {"é", "e", "x", "é"},                        // precomposed accent is its own unit
      {"|柰|柰", "|柰|", "<>", "<>柰"},
      {"abcabc", "abc", "abc", "abcabc"},          // replace equal to find
      {"aaaa", "aa", "a", "aa"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(S(ApplyRow(U(c.text), U(c.find), U(c.replace))), c.expected)
        << c.text << " / " << c.find << " -> " << c.replace;
  }
}

TEST(RowApplication, InPlaceReportsChange) {
  std::u16string text = u"abc";
  EXPECT_FALSE(ApplyRowInPlace(text, u"x", u"y"));
  EXPECT_TRUE(ApplyRowInPlace(text, u"b", u"bb"));
  EXPECT_EQ(text, u"abbc");
}

}  // namespace
}  // namespace quillet
