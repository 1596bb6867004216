/*
 * Exercises StringList through its calls and compares the items it then holds, its rules and its
 * sorted flag with expected values. Many tests loop over a table of cases, building a list for a
 * case, running one operation and naming the case in a failed check. The sorted flag runs through
 * the whole suite, because find picks its search by it and several operations clear it even when
 * the items stay as they were. The storage tests create a StorageRecorder before their lists, so
 * that it sees the lists' block requests and can refuse them from a chosen request on.
 */
#include "util/string_list.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/storage_recorder.h"
#include "support/string_lists.h"
#include "util/truth.h"

namespace skarmo::util {
namespace {

using testing::itemsOf;
using testing::listOf;

// The list comes back with its sorted flag set as long as items is not empty; sorting an empty
// list leaves the flag at kFalse.
StringList sortedListOf(std::initializer_list<std::string> items) {
    StringList list = listOf(items);
    list.sort();
    return list;
}

TEST(StringListTest, ANewListIsEmptyUnsortedCaseBlindAndAscending) {
    const StringList list;
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.isSorted(), kFalse);
    EXPECT_EQ(list.isCaseSensitive(), kFalse);
    EXPECT_EQ(list.isAscending(), kTrue);
    EXPECT_EQ(list.getVersion(), "0.1.1");
    // An index outside the list reads as the empty text, so getItem alone cannot tell a missing
    // item from an empty one; getCount can.
    EXPECT_EQ(list.getItem(0), "");
    EXPECT_EQ(list.getItem(-1), "");
}

TEST(StringListTest, OnlyMinusOneStoresTrue) {
    for (const int value : {-1, 0, 1, 2, -2, INT_MIN, INT_MAX}) {
        StringList list;
        list.setCaseSensitive(value);
        list.setAscending(value);
        // The setters test for exactly -1 rather than for non-zero, so 1 is stored as kFalse just
        // like 0.
        const int expected = value == -1 ? kTrue : kFalse;
        EXPECT_EQ(list.isCaseSensitive(), expected) << value;
        EXPECT_EQ(list.isAscending(), expected) << value;
    }
}

TEST(StringListTest, AddingTheEmptyTextAddsAnEmptyItem) {
    StringList list = listOf({"a"});
    // add answers with the index of the new item, here 1 behind the single "a", while append
    // answers with kTrue or kFalse.
    EXPECT_EQ(list.add(""), 1);
    EXPECT_EQ(list.getCount(), 2);
    EXPECT_EQ(list.getItem(1), "");
    EXPECT_EQ(list.add("b"), 2);
    EXPECT_EQ(list.append("c"), kTrue);
    EXPECT_EQ(itemsOf(list), (std::vector<std::string>{"a", "", "b", "c"}));
}

TEST(StringListTest, ItemsEndAtTheirFirstNulByte) {
    StringList list;
    // The length is passed because a std::string built from the bare literal would already stop at
    // the NUL, and the list would never see the bytes behind it.
    list.add(std::string("ab\0cd", 5));
    list.add(std::string("\0cd", 3));
    list.add("x");
    list.setItem(2, std::string("y\0z", 3));
    EXPECT_EQ(itemsOf(list), (std::vector<std::string>{"ab", "", "y"}));
}

TEST(StringListTest, SetItemReplacesInRangeAndIgnoresTheRest) {
    StringList list = listOf({"a", "b"});
    list.setItem(0, "longer text");
    list.setItem(1, "");
    // Index 2 equals the count. Unlike insert, setItem does not append there; it leaves the list
    // alone.
    list.setItem(2, "out");
    list.setItem(-1, "out");
    EXPECT_EQ(itemsOf(list), (std::vector<std::string>{"longer text", ""}));

    StringList empty;
    empty.setItem(0, "x");
    EXPECT_EQ(empty.getCount(), 0);
}

// One insert of "x": the starting items, the index, the expected return value and the whole list
// afterwards.
struct InsertCase {
    const char* name;
    std::vector<std::string> before;
    int index;
    int result;
    std::vector<std::string> after;
};

// An empty list refuses index 0 although that equals its count, while a list of two items accepts
// index 2 and appends. Code that fills a list from nothing therefore has to start with add or
// append.
TEST(StringListTest, InsertFillsOnlyANonEmptyListWithinItsRange) {
    const std::vector<InsertCase> cases = {
        {"EmptyListAtZero", {}, 0, kFalse, {}},
        {"EmptyListBelowZero", {}, -1, kFalse, {}},
        {"AtTheFront", {"a", "b"}, 0, kTrue, {"x", "a", "b"}},
        {"InTheMiddle", {"a", "b"}, 1, kTrue, {"a", "x", "b"}},
        {"AtCountAppends", {"a", "b"}, 2, kTrue, {"a", "b", "x"}},
        {"AboveCount", {"a", "b"}, 3, kFalse, {"a", "b"}},
        {"BelowZero", {"a", "b"}, -1, kFalse, {"a", "b"}},
    };
    for (const InsertCase& c : cases) {
        StringList list;
        for (const std::string& item : c.before) {
            // The starting items go in through add, since insert would refuse the first one.
            list.add(item);
        }
        EXPECT_EQ(list.insert(c.index, "x"), c.result) << c.name;
        EXPECT_EQ(itemsOf(list), c.after) << c.name;
    }
}

struct MoveCase {
    int from;
    int to;
    int result;
    std::vector<std::string> after;
};

// The target index counts positions before the item is taken out. Moving 0 to 2 in a, b, c, d puts
// "a" before "c", so it ends at index 1. A target equal to the count, 4, means the end. Moving 1
// to 2 returns kTrue though "b" already stands before "c", whereas 1 to 1 is refused.
TEST(StringListTest, MovePutsTheItemBeforeTheOneThatStoodAtTheTarget) {
    const std::vector<MoveCase> cases = {
        {3, 1, kTrue, {"a", "d", "b", "c"}},   {0, 2, kTrue, {"b", "a", "c", "d"}},
        {0, 4, kTrue, {"b", "c", "d", "a"}},   {1, 1, kFalse, {"a", "b", "c", "d"}},
        {1, 2, kTrue, {"a", "b", "c", "d"}},   {3, 0, kTrue, {"d", "a", "b", "c"}},
        {-1, 2, kFalse, {"a", "b", "c", "d"}}, {4, 2, kFalse, {"a", "b", "c", "d"}},
        {1, 5, kFalse, {"a", "b", "c", "d"}},  {1, -1, kFalse, {"a", "b", "c", "d"}},
    };
    for (const MoveCase& c : cases) {
        StringList list = listOf({"a", "b", "c", "d"});
        EXPECT_EQ(list.move(c.from, c.to), c.result) << c.from << " to " << c.to;
        EXPECT_EQ(itemsOf(list), c.after) << c.from << " to " << c.to;
    }
}

TEST(StringListTest, RemoveKeepsASortedListSortedUntilItIsEmpty) {
    StringList list = sortedListOf({"c", "a", "b"});
    EXPECT_EQ(list.remove(3), kFalse);
    EXPECT_EQ(list.remove(-1), kFalse);
    EXPECT_EQ(list.remove(1), kTrue);
    EXPECT_EQ(itemsOf(list), (std::vector<std::string>{"a", "c"}));
    // Taking an item out cannot disturb the order of the others, so the flag stays set and find
    // may go on halving.
    EXPECT_EQ(list.isSorted(), kTrue);
    EXPECT_EQ(list.remove(1), kTrue);
    EXPECT_EQ(list.isSorted(), kTrue);
    EXPECT_EQ(list.remove(0), kTrue);
    EXPECT_EQ(list.getCount(), 0);
    // Removing the last item clears the flag, in line with the rule that an empty list does not
    // count as sorted.
    EXPECT_EQ(list.isSorted(), kFalse);
    EXPECT_EQ(list.remove(0), kFalse);
}

TEST(StringListTest, SwapExchangesOnlyTwoDifferentItemsInRange) {
    StringList list = sortedListOf({"a", "b", "c"});
    list.swap(0, 0);
    // Swapping an item with itself moves nothing but still clears the sorted flag.
    EXPECT_EQ(list.isSorted(), kFalse);
    EXPECT_EQ(itemsOf(list), (std::vector<std::string>{"a", "b", "c"}));
    list.swap(0, 2);
    EXPECT_EQ(itemsOf(list), (std::vector<std::string>{"c", "b", "a"}));
    list.swap(0, 3);
    list.swap(-1, 1);
    EXPECT_EQ(itemsOf(list), (std::vector<std::string>{"c", "b", "a"}));
}

// One lookup. make builds the list afresh so that a case can choose its own rules and order; index
// is the position find must write, -1 when the key is missing.
struct FindCase {
    const char* name;
    std::function<StringList()> make;
    std::string key;
    int result;
    int index;
};

// The case rule is set before sorting because changing it afterwards would clear the sorted flag,
// and the cases meant for a sorted list would then be searched as unsorted ones.
StringList caseSensitiveListOf(std::initializer_list<std::string> items, bool sort) {
    StringList list;
    list.setCaseSensitive(kTrue);
    for (const std::string& item : items) {
        list.add(item);
    }
    if (sort) {
        list.sort();
    }
    return list;
}

StringList descendingSortedListOf(std::initializer_list<std::string> items) {
    StringList list = listOf(items);
    // The direction has to be set before the sort, which follows it; a later change would leave
    // the items ascending and the flag cleared.
    list.setAscending(kFalse);
    list.sort();
    return list;
}

// Only a sorted ascending list can be halved; a descending or unsorted list is searched from index
// 0 upwards, so the lowest matching index wins. With equal items the two ways may answer
// differently, which is why the cases pin the exact index.
TEST(StringListTest, FindHalvesOnlyASortedAscendingList) {
    const std::vector<FindCase> cases = {
        {"EmptyList", [] { return StringList(); }, "a", kFalse, -1},
        {"CaseBlindFindsUpperCase",
         [] {
             return listOf({"x", "ABC"});
         },
         "abc", kTrue, 1},
        {"CaseSensitiveMissesUpperCase",
         [] {
             return caseSensitiveListOf({"x", "ABC"}, false);
         },
         "abc", kFalse, -1},
        {"CaseSensitiveFindsExact",
         [] {
             // Upper case letters have smaller byte values, so the sorted order is "ABC", "abc"
             // and the exact match stands at index 1.
             return caseSensitiveListOf({"abc", "ABC"}, true);
         },
         "abc", kTrue, 1},
        {"SortedAscendingEveryItem",
         [] {
             return sortedListOf({"d", "b", "a", "c", "e"});
         },
         "e", kTrue, 4},
        {"SortedAscendingFirstItem",
         [] {
             return sortedListOf({"d", "b", "a", "c", "e"});
         },
         "a", kTrue, 0},
        {"SortedAscendingMissing",
         [] {
             return sortedListOf({"d", "b", "a", "c", "e"});
         },
         "bb", kFalse, -1},
        {"SortedGreatestFirstInIndexOrder",
         [] {
             // The items stand as "c", "b", "a". Halving by ascending rules would turn the wrong
             // way here, so the scan has to find "a" at index 2.
             return descendingSortedListOf({"a", "c", "b"});
         },
         "a", kTrue, 2},
        {"SortedGreatestFirstFirstItem",
         [] {
             return descendingSortedListOf({"a", "c", "b"});
         },
         "c", kTrue, 0},
        {"UnsortedLowestIndexWins",
         [] {
             // The list is case-blind, so the key "B" already matches the "b" at index 0 and the
             // exact "B" at index 2 is not reached.
             return listOf({"b", "a", "B", "a"});
         },
         "B", kTrue, 0},
        {"UnsortedPastAnEmptyItem",
         [] {
             return listOf({"", "a"});
         },
         "a", kTrue, 1},
        {"EmptyKeyFindsEmptyItem",
         [] {
             return listOf({"a", ""});
         },
         "", kTrue, 1},
        // Four equal items: the rounded probe of 0 and 3 is 2, a truncated one would be 1.
        {"RoundedProbeAmongEqualItems",
         [] {
             return sortedListOf({"a", "A", "a", "A"});
         },
         "a", kTrue, 2},
        {"RoundedProbeOfThreeAndFour",
         [] {
             // Sorted, this is a, b, c, d, d. The first probe of 0 and 4 is 2, where "c" is too
             // small; the next, of 3 and 4, is 3.5 rounded up to 4. Truncating would give the
             // other "d" at 3.
             return sortedListOf({"d", "a", "c", "b", "d"});
         },
         "d", kTrue, 4},
    };
    for (const FindCase& c : cases) {
        const StringList list = c.make();
        // 99 is neither a valid position here nor -1, so a find that failed to write its result on
        // a miss would show up.
        int index = 99;
        EXPECT_EQ(list.find(c.key, index), c.result) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
}

TEST(StringListTest, ChangingTheCaseRuleOrTheDirectionUnsortsTheList) {
    StringList list = sortedListOf({"b", "a"});
    // Both calls set the value the list already has, so nothing about the order changes and the
    // flag must survive.
    list.setCaseSensitive(0);
    list.setAscending(-1);
    EXPECT_EQ(list.isSorted(), kTrue);
    list.setCaseSensitive(-1);
    EXPECT_EQ(list.isSorted(), kFalse);

    list.sort();
    list.setAscending(0);
    EXPECT_EQ(list.isSorted(), kFalse);
    int index = 0;
    // Changing the direction does not reorder anything: the items still stand as "a", "b", and
    // find reaches "b" at index 1 by scanning the now unsorted list.
    EXPECT_EQ(list.find("b", index), kTrue);
    EXPECT_EQ(index, 1);
}

// The list on which equals is called decides about letter case, so the answer can change when the
// two lists trade places: "a" equals "A" from the case-blind side but not from the case-sensitive
// one.
TEST(StringListTest, EqualsUsesThisListsCaseRuleAlone) {
    EXPECT_EQ(StringList().equals(StringList()), kTrue);
    StringList lower = listOf({"a"});
    StringList upper = listOf({"A"});
    upper.setCaseSensitive(kTrue);
    EXPECT_EQ(lower.equals(upper), kTrue);
    EXPECT_EQ(upper.equals(lower), kFalse);
    EXPECT_EQ(lower.equals(listOf({"a", "a"})), kFalse);
    EXPECT_EQ(lower.equals(listOf({"b"})), kFalse);
    // The direction and the sorted flag take no part in the comparison; only the items count.
    StringList sortedDescending = descendingSortedListOf({"a"});
    EXPECT_EQ(lower.equals(sortedDescending), kTrue);
}

// copyTo appends instead of replacing, yet the target takes over the case rule and direction of
// the source. Its sorted flag goes, because the added items need not fit the order.
TEST(StringListTest, CopyToAddsBehindTheTargetsItemsWithTheSourceRules) {
    StringList source = listOf({"a", "b"});
    source.setCaseSensitive(kTrue);
    source.setAscending(kFalse);
    StringList target = sortedListOf({"z"});
    source.copyTo(target);
    EXPECT_EQ(itemsOf(target), (std::vector<std::string>{"z", "a", "b"}));
    EXPECT_EQ(target.isCaseSensitive(), kTrue);
    EXPECT_EQ(target.isAscending(), kFalse);
    EXPECT_EQ(target.isSorted(), kFalse);
    EXPECT_EQ(target.getVersion(), "0.1.1");

    // With source and target the same list, the number of items to copy has to be settled before
    // the first one is added; a loop up to the growing count would not end.
    source.copyTo(source);
    EXPECT_EQ(itemsOf(source), (std::vector<std::string>{"a", "b", "a", "b"}));
}

TEST(StringListTest, CopyToOfAnEmptyListKeepsTheTargetSortedOnlyUnderTheSameRules) {
    StringList sameRules;
    StringList target = sortedListOf({"a"});
    // Nothing is added and no rule changes, so the target's order still holds.
    sameRules.copyTo(target);
    EXPECT_EQ(target.isSorted(), kTrue);

    StringList otherRules;
    otherRules.setCaseSensitive(kTrue);
    // No item arrives, but the target becomes case-sensitive, and an order made under the
    // case-blind rule can no longer be relied on.
    otherRules.copyTo(target);
    EXPECT_EQ(target.isSorted(), kFalse);
    EXPECT_EQ(itemsOf(target), (std::vector<std::string>{"a"}));
}

struct SplitCase {
    const char* name;
    std::string delimiter;
    std::string text;
    std::vector<std::string> items;
};

// A delimiter ends a field, so "a,b," gives two items and no empty third, while text left behind
// the last delimiter becomes an item too. Matches do not overlap: in "aaab" the first "aa" ends an
// empty field, and the search goes on at "ab". The delimiter is matched byte for byte even though
// the list is case-blind.
TEST(StringListTest, SplitCutsAtEachDelimiterAndKeepsARestWithoutOne) {
    const std::vector<SplitCase> cases = {
        {"TrailingDelimiter", ",", "a,b,", {"a", "b"}},
        {"EmptyFields", ",", ",a,,b,", {"", "a", "", "b"}},
        {"OnlyTheDelimiter", ",", ",", {""}},
        {"RestWithoutDelimiter", ",", "a,b", {"a", "b"}},
        {"NoDelimiterAtAll", ",", "abc", {"abc"}},
        {"LongDelimiter", "::", "a::b:c::", {"a", "b:c"}},
        {"DelimiterFoundByteForByte", "X", "axbX", {"axb"}},
        {"OverlappingDelimiter", "aa", "aaab", {"", "ab"}},
        {"NulInAFieldEndsTheItem", ",", std::string("a\0b,c,", 6), {"a", "c"}},
    };
    for (const SplitCase& c : cases) {
        // The old item shows that split replaces the contents, and sorting first makes the loss of
        // the flag visible.
        StringList list = listOf({"old"});
        list.sort();
        list.split(c.delimiter, c.text);
        EXPECT_EQ(itemsOf(list), c.items) << c.name;
        EXPECT_EQ(list.isSorted(), kFalse) << c.name;
    }
}

// An empty text does not empty the list: split returns without touching items or flag, just as for
// an empty delimiter.
TEST(StringListTest, SplitOfAnEmptyDelimiterOrTextKeepsTheList) {
    StringList list = sortedListOf({"a", "b"});
    list.split("", "a,b,");
    list.split(",", "");
    EXPECT_EQ(itemsOf(list), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(list.isSorted(), kTrue);
}

TEST(StringListTest, JoinEndsEveryItemWithTheDelimiterAndSplitGivesThemBack) {
    const StringList list = listOf({"a", "", "b"});
    EXPECT_EQ(list.join(","), "a,,b,");
    // An empty delimiter gives an empty text, not the items run together as "ab".
    EXPECT_EQ(list.join(""), "");
    EXPECT_EQ(StringList().join(","), "");
    StringList back;
    // The round trip works because no item contains "<>"; an item that did would come back in
    // pieces.
    back.split("<>", list.join("<>"));
    EXPECT_EQ(itemsOf(back), itemsOf(list));
}

TEST(StringListTest, SortFollowsTheCaseRuleAndTheDirection) {
    StringList blind = listOf({"b", "A", "a"});
    blind.sort();
    const std::vector<std::string> blindItems = itemsOf(blind);
    EXPECT_EQ(blindItems[2], "b");
    // "A" and "a" are equal without regard to case, and the sort does not promise which of two
    // equal items comes first.
    EXPECT_TRUE((blindItems == std::vector<std::string>{"A", "a", "b"}) ||
                (blindItems == std::vector<std::string>{"a", "A", "b"}));

    StringList exact = listOf({"b", "A", "a"});
    exact.setCaseSensitive(kTrue);
    exact.sort();
    EXPECT_EQ(itemsOf(exact), (std::vector<std::string>{"A", "a", "b"}));

    exact.setAscending(kFalse);
    exact.sort();
    EXPECT_EQ(itemsOf(exact), (std::vector<std::string>{"b", "a", "A"}));
    EXPECT_EQ(exact.isSorted(), kTrue);
}

TEST(StringListTest, SortComparesUnsignedBytesAndPutsAPrefixFirst) {
    // As a signed char, \xE9 would be negative and sort before the letters; as an unsigned byte it
    // is 233 and belongs behind "z".
    StringList list = listOf({"\xE9", "ab", "a", "", "z"});
    list.setCaseSensitive(kTrue);
    list.sort();
    EXPECT_EQ(itemsOf(list), (std::vector<std::string>{"", "a", "ab", "z", "\xE9"}));
}

// Texts that differ only beyond their first sixteen bytes, at the sixteenth, or in letter case
// there, and bytes above 127 there: the first bytes order most pairs, and must order them as
// the whole texts do.
TEST(StringListTest, SortOrdersTextsThatAgreeOnTheirFirstBytesByTheRest) {
    // Fifteen equal bytes put the next appended character exactly at the sixteenth place. same +
    // "b" + "x" and same + "b" + "w" then agree on sixteen bytes and differ at the seventeenth.
    const std::string same(15, 'm');
    const std::vector<std::string> texts = {
        same + "b" + "x", same + "b", same + "a" + "zzz", same + "B" + "y",     same, same + "\xE9",
        same + "c",       "",         same + "b" + "w",   std::string(20, 'M'), "mm",
    };
    struct Case {
        bool caseSensitive;
        bool ascending;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(std::to_string(c.caseSensitive) + " " + std::to_string(c.ascending));
        StringList list;
        for (const std::string& text : texts) {
            list.add(text);
        }
        list.setCaseSensitive(c.caseSensitive ? kTrue : kFalse);
        list.setAscending(c.ascending ? kTrue : kFalse);
        list.sort();
        // Works out the order independently of StringList: letters are folded to upper case when
        // case does not count, and the bytes are compared as unsigned values, with a prefix before
        // the longer text.
        const auto key = [&c](const std::string& text) {
            std::string folded = text;
            for (char& byte : folded) {
                if (!c.caseSensitive && byte >= 'a' && byte <= 'z') {
                    byte = static_cast<char>(byte - ('a' - 'A'));
                }
            }
            std::vector<unsigned char> bytes(folded.begin(), folded.end());
            return bytes;
        };
        std::vector<std::string> expected = texts;
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const std::string& a, const std::string& b) {
                             // Descending order swaps the operands instead of negating the
                             // ascending result. Negation would call two equal keys less than each
                             // other, which std::stable_sort does not allow.
                             return c.ascending ? key(a) < key(b) : key(b) < key(a);
                         });
        const std::vector<std::string> sorted = itemsOf(list);
        // Stops the test when the counts differ, since the loop below would otherwise read past
        // the end of expected.
        ASSERT_EQ(sorted.size(), expected.size());
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            // Case-blind equals may stand in either order: only their keys must match.
            EXPECT_EQ(key(sorted[i]), key(expected[i])) << i;
        }
    }
}

TEST(StringListTest, SortOfAnEmptyListLeavesItUnsorted) {
    StringList list;
    list.sort();
    EXPECT_EQ(list.isSorted(), kFalse);
}

TEST(StringListTest, CopiesOwnTheirItemsAndSelfAssignmentChangesNothing) {
    StringList source = listOf({"a", "", "b"});
    source.setCaseSensitive(kTrue);
    source.sort();
    StringList assigned = listOf({"old", "items"});
    assigned = source;
    const StringList constructed(source);
    // Changing and then clearing the source shows that neither copy shares text or slots with it.
    source.setItem(0, "changed");
    source.clear();
    for (const StringList* copy : {static_cast<const StringList*>(&assigned), &constructed}) {
        EXPECT_EQ(itemsOf(*copy), (std::vector<std::string>{"", "a", "b"}));
        EXPECT_EQ(copy->isSorted(), kTrue);
        EXPECT_EQ(copy->isCaseSensitive(), kTrue);
        EXPECT_EQ(copy->isAscending(), kTrue);
        EXPECT_EQ(copy->getVersion(), "0.1.1");
    }

    StringList& same = assigned;
    // The reference names the list itself, so this is a self-assignment; an operator that released
    // its own items before copying would lose them here.
    assigned = same;
    EXPECT_EQ(itemsOf(assigned), (std::vector<std::string>{"", "a", "b"}));
    EXPECT_EQ(assigned.isSorted(), kTrue);
}

// clear drops the items and the sorted flag but leaves the case rule and direction, so a list can
// be refilled without setting them again.
TEST(StringListTest, ClearKeepsTheRules) {
    StringList list = listOf({"a"});
    list.setCaseSensitive(kTrue);
    list.setAscending(kFalse);
    list.sort();
    list.clear();
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.isSorted(), kFalse);
    EXPECT_EQ(list.isCaseSensitive(), kTrue);
    EXPECT_EQ(list.isAscending(), kFalse);
}

struct SortedFlagCase {
    const char* name;
    std::function<void(StringList&)> operation;
    int sortedAfter;
};

// Each operation runs on a fresh sorted list of "a" and "b". A refused insert, move or remove
// keeps the flag, but setItem and swap clear it even for an index out of range, and setItem also
// when it writes the text already there. Loading with an empty name clears it as well, while
// saving with one does not.
TEST(StringListTest, TheSortedFlagFollowsEveryOperation) {
    const std::vector<SortedFlagCase> cases = {
        {"Sort", [](StringList& l) { l.sort(); }, kTrue},
        {"Append", [](StringList& l) { l.append("x"); }, kFalse},
        {"Add", [](StringList& l) { l.add("x"); }, kFalse},
        {"Insert", [](StringList& l) { l.insert(0, "x"); }, kFalse},
        {"InsertRefused", [](StringList& l) { l.insert(9, "x"); }, kTrue},
        {"Move", [](StringList& l) { l.move(0, 2); }, kFalse},
        {"MoveRefused", [](StringList& l) { l.move(1, 1); }, kTrue},
        {"SplitActing", [](StringList& l) { l.split(",", "c,a,"); }, kFalse},
        {"SplitNotActing", [](StringList& l) { l.split(",", ""); }, kTrue},
        {"SetItem", [](StringList& l) { l.setItem(0, "a"); }, kFalse},
        {"SetItemOutOfRange", [](StringList& l) { l.setItem(7, "a"); }, kFalse},
        {"Swap", [](StringList& l) { l.swap(0, 1); }, kFalse},
        {"SwapOutOfRange", [](StringList& l) { l.swap(0, 7); }, kFalse},
        {"RemoveLeavingItems", [](StringList& l) { l.remove(0); }, kTrue},
        {"RemoveRefused", [](StringList& l) { l.remove(5); }, kTrue},
        {"Clear", [](StringList& l) { l.clear(); }, kFalse},
        {"GetItem", [](StringList& l) { l.getItem(0); }, kTrue},
        {"Find",
         [](StringList& l) {
             int i = 0;
             l.find("b", i);
         },
         kTrue},
        {"Equals", [](StringList& l) { l.equals(StringList()); }, kTrue},
        {"Join", [](StringList& l) { l.join(","); }, kTrue},
        {"SaveWithoutName", [](StringList& l) { l.save(""); }, kTrue},
        {"CopyToAnotherList",
         [](StringList& l) {
             StringList t;
             l.copyTo(t);
         },
         kTrue},
        {"CopyToItself", [](StringList& l) { l.copyTo(l); }, kFalse},
        {"LoadWithoutName", [](StringList& l) { l.load(""); }, kFalse},
        {"SettersKeepingTheirValues",
         [](StringList& l) {
             l.setCaseSensitive(0);
             l.setAscending(-1);
         },
         kTrue},
    };
    for (const SortedFlagCase& c : cases) {
        StringList list = sortedListOf({"b", "a"});
        c.operation(list);
        EXPECT_EQ(list.isSorted(), c.sortedAfter) << c.name;
    }
}

using testing::StorageRecorder;
using testing::StorageRequest;
// Sizes in a request count bytes for kText, including the closing NUL, and item slots for kSlots.
constexpr BlockKind kText = BlockKind::Text;
constexpr BlockKind kSlots = BlockKind::Slots;

// "abc" asks for 4 bytes and then a slot array of 1. An empty item needs a slot but no text block,
// so the second add asks only for 2 slots. Adding or removing an item asks for a new slot array of
// the exact count, while move, swap and sort ask for nothing.
TEST(StringListStorageTest, EveryBlockIsExactlyAsLargeAsTheDataModelSays) {
    StorageRecorder recorder;
    {
        StringList list;
        list.add("abc");
        list.add("");
        list.insert(1, "de");
        list.setItem(0, "wxyz");
        list.setItem(1, "");
        list.remove(2);
        list.move(0, 2);
        list.swap(0, 1);
        list.sort();
        EXPECT_EQ(recorder.requests(), (std::vector<StorageRequest>{{kText, 4},
                                                                    {kSlots, 1},
                                                                    {kSlots, 2},
                                                                    {kText, 3},
                                                                    {kSlots, 3},
                                                                    {kText, 5},
                                                                    {kSlots, 2}}));
        EXPECT_EQ(recorder.heldSlotArrays(), 1U);
        // What remains is "wxyz" and one empty item: two slots and a single text block of 4
        // characters plus the NUL.
        EXPECT_EQ(recorder.heldSlots(), 2U);
        EXPECT_EQ(recorder.heldTextBlocks(), 1U);
        EXPECT_EQ(recorder.heldTextBytes(), 5U);

        // Clears the list of requests so that the copy's own can be compared alone; the counts of
        // held blocks carry on.
        recorder.forget();
        const StringList copy(list);
        EXPECT_EQ(recorder.requests(), (std::vector<StorageRequest>{{kSlots, 2}, {kText, 5}}));
        list.remove(0);
        list.remove(0);
        // The emptied list has given up its slot array, so the one still held belongs to copy.
        EXPECT_EQ(recorder.heldSlotArrays(), 1U);
    }
    EXPECT_EQ(recorder.heldSlotArrays(), 0U);
    EXPECT_EQ(recorder.heldTextBlocks(), 0U);
}

TEST(StringListStorageTest, ARefusedAppendChangesNothing) {
    StorageRecorder recorder;
    StringList list = sortedListOf({"a", "b"});
    // An append asks for the text block first and the slot array second. Refusing from 0 stops the
    // text; refusing from 1 grants the text and stops the slots, so that text block has to be
    // given back for the held count to stay at 2.
    for (const std::size_t refused : {0U, 1U}) {
        recorder.forget();
        recorder.refuseFrom(refused);
        EXPECT_EQ(list.append("c"), kFalse) << refused;
        EXPECT_EQ(list.add("c"), -1) << refused;
        EXPECT_EQ(list.insert(0, "c"), kFalse) << refused;
        EXPECT_EQ(itemsOf(list), (std::vector<std::string>{"a", "b"})) << refused;
        EXPECT_EQ(list.isSorted(), kTrue) << refused;
        EXPECT_EQ(recorder.heldSlots(), 2U) << refused;
        EXPECT_EQ(recorder.heldTextBlocks(), 2U) << refused;
    }
    recorder.refuseNone();
    EXPECT_EQ(list.add(""), 2);
}

TEST(StringListStorageTest, ARefusedReplacementOrRemovalKeepsTheItem) {
    StorageRecorder recorder;
    StringList list = listOf({"a", "b", "c"});
    // Requests are numbered from 0, so the number recorded so far is that of the next one, and
    // everything from here on is refused.
    recorder.refuseFrom(recorder.requests().size());
    list.setItem(1, "longer");
    // Removal needs a smaller slot array and can therefore fail for lack of storage, in which case
    // the item stays.
    EXPECT_EQ(list.remove(1), kFalse);
    EXPECT_EQ(itemsOf(list), (std::vector<std::string>{"a", "b", "c"}));
    // move and sort rearrange the slots in place, so they succeed while storage is refused: the
    // move gives b, c, a and the sort restores a, b, c.
    EXPECT_EQ(list.move(0, 3), kTrue);
    list.sort();
    EXPECT_EQ(itemsOf(list), (std::vector<std::string>{"a", "b", "c"}));
    // Setting the empty text needs no new block and releases the old one, leaving three slots but
    // two text blocks.
    list.setItem(0, "");
    EXPECT_EQ(itemsOf(list), (std::vector<std::string>{"", "b", "c"}));
    EXPECT_EQ(recorder.heldSlots(), 3U);
    EXPECT_EQ(recorder.heldTextBlocks(), 2U);
}

TEST(StringListStorageTest, ARefusedCopyLeavesTheTargetAsItWas) {
    StorageRecorder recorder;
    const StringList source = listOf({"a", "b"});
    StringList target = listOf({"z"});
    // Copying two items takes three requests, one slot array and two texts, so 0 to 2 makes the
    // assignment fail at each of them in turn. The target must keep "z" even when part of the copy
    // was already built.
    for (std::size_t refused = 0; refused < 3; ++refused) {
        recorder.forget();
        recorder.refuseFrom(refused);
        target = source;
        EXPECT_EQ(itemsOf(target), (std::vector<std::string>{"z"})) << refused;
        const StringList constructed(source);
        EXPECT_EQ(constructed.getCount(), 0) << refused;
    }
    recorder.refuseNone();
    // Three slots are the source's two and the target's one, and 6 bytes are three one-letter
    // texts with their NULs, so the failed copies have left nothing behind.
    EXPECT_EQ(recorder.heldSlots(), 3U);
    EXPECT_EQ(recorder.heldTextBytes(), 6U);
}

TEST(StringListStorageTest, ARefusedSplitKeepsTheItemsBeforeIt) {
    StorageRecorder recorder;
    StringList list;
    // Item "a" takes requests 0 and 1 and the text of "b" takes 2; the slot array for "b" is
    // number 3 and is refused. split adds its items one after another and does not undo those
    // already stored.
    recorder.refuseFrom(3);
    list.split(",", "a,b,c,");
    EXPECT_EQ(itemsOf(list), (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace skarmo::util

namespace skarmo::util {
namespace {

// The view is what getItem copies: the text up to its NUL, the empty text for an empty item
// and for an index on either side of the list.
TEST(StringListItemTextTest, GivesWhatGetItemGivesWithoutACopy) {
    StringList list;
    list.add("first");
    list.add("");
    list.add(std::string("cut\0off", 7));
    // The indexes cover both sides of the list: -1 before it and 3, the count, just behind it.
    for (const int index : {-1, 0, 1, 2, 3}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(list.itemText(index), list.getItem(index));
    }
    // Checks the text itself, since the loop would also pass if both calls were wrong in the same
    // way.
    EXPECT_EQ(list.itemText(2), "cut");
}

}  // namespace
}  // namespace skarmo::util
