// The two pair orders as pure functions of the list's size and the answers so far: which pairs
// they ask, how many answers the fewest order needs against its bound, and that the ranking it
// gives is the one the answers describe.
#include "ranking/pair_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace duelsort {
namespace {

// A user: the answer to a pair.
using User = std::function<char(const ItemPair&)>;

// Answers every pair the order asks, one at a time, as the pair loop does.
std::string answer_all(PairOrder order, int n, const User& user) {
  std::string answers;
  while (const std::optional<ItemPair> pair = next_pair(order, n, answers)) {
    EXPECT_LT(pair->a, pair->b);
    EXPECT_GE(pair->a, 1);
    EXPECT_LE(pair->b, n);
    answers += user(*pair);
    if (static_cast<long>(answers.size()) > most_answers(order, n)) break;
  }
  return answers;
}

// A user who answers by a hidden order: rank[k] is item k's place, 0 at the top.
User by_hidden_order(const std::vector<int>& rank) {
  return [rank](const ItemPair& pair) {
    return rank[static_cast<std::size_t>(pair.a)] < rank[static_cast<std::size_t>(pair.b)]
               ? kAnswerA
               : kAnswerB;
  };
}

// The tallies a hidden order must give in the fewest order: the items ranked below each.
std::vector<int> tallies_of(const std::vector<int>& rank) {
  std::vector<int> tallies(rank.size(), 0);
  const int n = static_cast<int>(rank.size()) - 1;
  for (std::size_t k = 1; k < rank.size(); ++k) tallies[k] = n - 1 - rank[k];
  return tallies;
}

std::vector<int> shuffled_rank(int n, unsigned seed) {
  std::vector<int> rank(static_cast<std::size_t>(n) + 1, 0);
  std::iota(rank.begin() + 1, rank.end(), 0);
  std::mt19937 random(seed);
  std::shuffle(rank.begin() + 1, rank.end(), random);
  return rank;
}

TEST(FullOrder, EveryPairOnceInListOrderThenTheWinsAreTheTallies) {
  const std::vector<ItemPair> expected{{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
  std::vector<ItemPair> asked;
  const std::string answers = answer_all(PairOrder::full, 4, [&asked](const ItemPair& pair) {
    asked.push_back(pair);
    return asked.size() % 3 == 0 ? kAnswerA : kAnswerB;
  });
  EXPECT_EQ(asked, expected);
  EXPECT_EQ(answers, "BBABBA");
  EXPECT_EQ(tallies_from(PairOrder::full, 4, answers), (std::vector<int>{0, 1, 1, 3, 1}));
  EXPECT_EQ(answers_taken(PairOrder::full, 4, answers + "AB"), 6u);
  for (const int n : {0, 1}) EXPECT_FALSE(next_pair(PairOrder::full, n, ""));
  EXPECT_EQ(most_answers(PairOrder::full, 200), 19900);
  // Every pair of the longest lists in the same order, each once.
  for (const int n : {2, 3, 7, 199, 200}) {
    const std::string many(static_cast<std::size_t>(n * (n - 1) / 2), kAnswerB);
    std::size_t k = 0;
    for (int a = 1; a < n; ++a) {
      for (int b = a + 1; b <= n; ++b, ++k) {
        ASSERT_EQ(next_pair(PairOrder::full, n, std::string_view(many).substr(0, k)),
                  (ItemPair{a, b}))
            << n << " items, answer " << k;
      }
    }
    EXPECT_FALSE(next_pair(PairOrder::full, n, many)) << n;
  }
}

TEST(FewestOrder, TheBoundIsTheSumOfCeilLog2OfThreeKOverFour) {
  const std::pair<int, long> rows[] = {{0, 0},  {1, 0},   {2, 1},   {3, 3},    {4, 5},     {5, 7},
                                       {6, 10}, {10, 22}, {12, 30}, {50, 219}, {200, 1264}};
  for (const auto& [n, bound] : rows) {
    EXPECT_EQ(most_answers(PairOrder::fewest, n), bound) << n;
    long sum = 0;
    for (int k = 1; k <= n; ++k) sum += std::max(0L, std::lround(std::ceil(std::log2(0.75 * k))));
    EXPECT_EQ(sum, bound) << n;
  }
}

// Every consistent user is some hidden order: over all of them the worst case is the bound.
TEST(FewestOrder, EveryHiddenOrderOfUpToSevenItemsComesOutExactlyWithinTheBound) {
  for (int n = 1; n <= 7; ++n) {
    std::vector<int> rank(static_cast<std::size_t>(n) + 1, 0);
    std::iota(rank.begin() + 1, rank.end(), 0);
    long worst = 0;
    do {
      const std::string answers = answer_all(PairOrder::fewest, n, by_hidden_order(rank));
      worst = std::max(worst, static_cast<long>(answers.size()));
      ASSERT_EQ(tallies_from(PairOrder::fewest, n, answers), tallies_of(rank)) << n;
    } while (std::next_permutation(rank.begin() + 1, rank.end()));
    EXPECT_EQ(worst, most_answers(PairOrder::fewest, n)) << n << " items";
  }
}

// Consistent or not, the answers never exceed the bound and always give a whole ranking: each
// tally from 0 to n-1 once.
TEST(FewestOrder, AnyUserGetsAWholeRankingWithinTheBound) {
  struct Row {
    const char* user;
    std::function<User(int n, unsigned seed)> make;
  };
  const Row users[] = {
      {
          "a hidden order",
          [](int n, unsigned seed) { return by_hidden_order(shuffled_rank(n, seed)); },
      },
      {"the list order",
       [](int, unsigned) { return User([](const ItemPair&) { return kAnswerA; }); }},
      {"the list reversed",
       [](int, unsigned) { return User([](const ItemPair&) { return kAnswerB; }); }},
      {"coin tosses",
       [](int, unsigned seed) {
         auto random = std::make_shared<std::mt19937>(seed);
         return User([random](const ItemPair&) { return (*random)() % 2 ? kAnswerA : kAnswerB; });
       }},
      {"the odd item always",
       [](int, unsigned) {
         return User([](const ItemPair& pair) { return pair.a % 2 ? kAnswerA : kAnswerB; });
       }},
  };
  for (const int n : {1, 2, 3, 10, 50, 200}) {
    for (const Row& row : users) {
      for (unsigned seed = 1; seed <= (n == 200 ? 1u : 4u); ++seed) {
        const User user = row.make(n, seed);
        const std::string answers = answer_all(PairOrder::fewest, n, user);
        ASSERT_LE(static_cast<long>(answers.size()), most_answers(PairOrder::fewest, n))
            << row.user << ", " << n << " items";
        EXPECT_FALSE(next_pair(PairOrder::fewest, n, answers)) << "complete";
        std::vector<int> tallies = tallies_from(PairOrder::fewest, n, answers);
        EXPECT_EQ(tallies[0], 0);
        std::sort(tallies.begin() + 1, tallies.end());
        std::vector<int> each(static_cast<std::size_t>(n) + 1, 0);
        std::iota(each.begin() + 1, each.end(), 0);
        ASSERT_EQ(tallies, each) << row.user << ", " << n << " items";
      }
    }
  }
}

TEST(FewestOrder, HiddenOrdersOfFiftyAndTwoHundredComeOutExactly) {
  for (const int n : {50, 200}) {
    for (unsigned seed = 11; seed <= 13; ++seed) {
      const std::vector<int> rank = shuffled_rank(n, seed);
      const std::string answers = answer_all(PairOrder::fewest, n, by_hidden_order(rank));
      EXPECT_LE(static_cast<long>(answers.size()), most_answers(PairOrder::fewest, n));
      EXPECT_EQ(tallies_from(PairOrder::fewest, n, answers), tallies_of(rank)) << n;
    }
  }
}

// What the journal's replay relies on: the answers after a complete ranking are not taken, and
// the pair after a prefix is the one the whole run asked there.
TEST(FewestOrder, APrefixOfTheAnswersAsksThePairTheRunAskedThere) {
  const std::vector<int> rank = shuffled_rank(12, 5);
  std::vector<ItemPair> asked;
  const User user = by_hidden_order(rank);
  const std::string answers = answer_all(PairOrder::fewest, 12, [&](const ItemPair& pair) {
    asked.push_back(pair);
    return user(pair);
  });
  for (std::size_t k = 0; k < answers.size(); ++k) {
    EXPECT_EQ(next_pair(PairOrder::fewest, 12, answers.substr(0, k)), asked[k]) << k;
    EXPECT_EQ(answers_taken(PairOrder::fewest, 12, answers.substr(0, k)), k);
  }
  EXPECT_EQ(answers_taken(PairOrder::fewest, 12, answers + "ABAB"), answers.size());
}

}  // namespace
}  // namespace duelsort
