/*
 * Checks the dictionary table and the fillers that load it. A hand-built list of names pins the
 * order in which the fillers run, and a second table filled in plain module order must equal the
 * shared loaded one. Other tests use a small table of their own for storing and resizing, then
 * scan the loaded table for rows outside the permitted ranges, empty or multi-line find texts, and
 * wrong row counts. A table has to be sized before anything is stored in it.
 */
#include "app/core/dictionary_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/fillers.h"
#include "tests/support/test_support.h"

namespace quillet {
namespace {

// Builds the names module by module, leaving out the four late ones, then appends those at the
// end. The counts add up to 2 + 79 = 81 names, 77 of them before the late four.
std::vector<std::string> ExpectedCallOrder() {
  const std::vector<std::pair<int, int>> modules = {{2, 10}, {3, 10}, {4, 9}, {5, 8},
                                                    {6, 3},  {7, 20}, {8, 19}};
  const std::vector<std::string> late = {"Dic2Part5", "Dic7Part18", "Dic8Part5", "Dic8Part16"};
  std::vector<std::string> order = {"Dic1Part2", "Dic1Part3"};
  for (const auto& [module, count] : modules) {
    for (int part = 1; part <= count; ++part) {
      std::string name = "Dic" + std::to_string(module) + "Part" + std::to_string(part);
      if (std::find(late.begin(), late.end(), name) == late.end()) order.push_back(name);
    }
  }
  order.insert(order.end(), late.begin(), late.end());
  return order;
}

TEST(LoadDictionary, CallsTheEightyOneFillersInTheirFixedOrder) {
  std::vector<std::string> actual;
  for (const FillerProcedure& filler : FillerCallOrder()) actual.emplace_back(filler.name);
  EXPECT_EQ(actual, ExpectedCallOrder());
  // Fatal on a mismatch, so the index 76 below is never read from a shorter list.
  ASSERT_EQ(actual.size(), 81u);
  EXPECT_EQ(actual[76], "Dic8Part19");  // call 77, the last of the run
}

TEST(LoadDictionary, LateCallsGiveTheSameTableAsCallsInPlace) {
  DictionaryTable inPlace;
  inPlace.Size();
  std::vector<FillerProcedure> sorted(FillerCallOrder().begin(), FillerCallOrder().end());
  // Put the four late procedures back into their module order.
  auto key = [](const FillerProcedure& f) {
    // Compares numbers, not text: "Dic2Part10" gives (2, 10) and sorts after (2, 9), where a plain
    // string comparison would put it before "Dic2Part2".
    const std::string name(f.name);
    const auto part = name.find("Part");
    return std::pair(std::stoi(name.substr(3, part - 3)), std::stoi(name.substr(part + 4)));
  };
  std::sort(sorted.begin(), sorted.end(), [&](auto& a, auto& b) { return key(a) < key(b); });
  for (const FillerProcedure& filler : sorted) filler.fill(inPlace);

  const DictionaryTable& loaded = testing::Table();
  EXPECT_EQ(inPlace.DicFrom, loaded.DicFrom);
  EXPECT_EQ(inPlace.DicTo, loaded.DicTo);
}

TEST(DictionaryTable, SizingStoresAndTheLaterStoreWins) {
  DictionaryTable table;
  table.Size();
  ASSERT_EQ(table.DicFrom.size(), 170001u);
  ASSERT_EQ(table.DicTo.size(), 170001u);
  EXPECT_FALSE(table.IsSet(5));
  table.Store(5, u"a", u"b");
  table.Store(5, u"c", u"d");
  EXPECT_EQ(table.DicFrom[5], u"c");
  EXPECT_EQ(table.DicTo[5], u"d");
  table.Store(6, u"x", u"first ");
  table.AppendReplace(6, u"second");
  EXPECT_EQ(table.DicTo[6], u"first second");
  // Valid positions run from 0 to 170000, so 170001 is the first one past the end.
  table.Store(170001, u"out", u"of range");  // stores nothing
  table.Store(-1, u"out", u"of range");
  EXPECT_EQ(table.DicFrom.size(), 170001u);
  // Sizing again also clears the rows stored before, so position 5 reads as unset.
  table.Size();
  EXPECT_FALSE(table.IsSet(5));
}

// Both ends of each range are inclusive; positions in the gaps, such as 352 to 799, must stay
// unset.
bool InPassRange(int i) {
  return (i >= 1 && i <= 351) || (i >= 800 && i <= 1073) || (i >= 10002 && i <= 62750) ||
         (i >= 70000 && i <= 93353) || (i >= 101201 && i <= 167264);
}

TEST(LoadDictionary, NothingIsStoredOutsideThePassRangesAndNoSetRowHasAnEmptyFind) {
  const DictionaryTable& table = testing::Table();
  for (int i = 0; i <= DictionaryTable::kLastPosition; ++i) {
    if (!InPassRange(i)) {
      EXPECT_FALSE(table.IsSet(i)) << "position " << i;
    } else if (table.IsSet(i)) {
      EXPECT_FALSE(table.DicFrom[i].empty()) << "position " << i;
    }
  }
}

TEST(LoadDictionary, NoFindTextHoldsALineBreak) {
  // Line breaks pass every pass unchanged: no row can match across them.
  const DictionaryTable& table = testing::Table();
  for (int i = 0; i <= DictionaryTable::kLastPosition; ++i) {
    EXPECT_EQ(table.DicFrom[i].find_first_of(u"\r\n"), std::u16string::npos) << "position " << i;
  }
}

TEST(LoadDictionary, SymbolAndFirstBracketSectionsHoldTheirRows) {
  const DictionaryTable& table = testing::Table();
  EXPECT_EQ(testing::CountSetRows(1, 351), 351);
  // 800 to 1073 spans 274 positions, and the four unset ones listed next leave 270.
  EXPECT_EQ(testing::CountSetRows(800, 1073), 270);
  for (int empty : {861, 924, 986, 1051}) EXPECT_FALSE(table.IsSet(empty)) << empty;
  EXPECT_EQ(testing::CountSetRows(10002, 13000), 2999);
  EXPECT_FALSE(table.IsSet(10001));
  EXPECT_FALSE(table.IsSet(0));
}

}  // namespace
}  // namespace quillet
