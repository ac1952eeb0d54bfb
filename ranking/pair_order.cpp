#include "ranking/pair_order.hpp"

#include <algorithm>
#include <cmath>

namespace duelsort {
namespace {

// The comparisons of a sort answered, in turn, by the answers given so far. The first one past
// them is the pair to ask next; from there on every comparison comes out the same way, so that
// the sort still ends, and its order is not used.
class Replay {
 public:
  explicit Replay(std::string_view answers) : answers_(answers) {}

  // Whether item x is preferred to item y.
  bool prefers(int x, int y) {
    const ItemPair pair{std::min(x, y), std::max(x, y)};
    if (used_ == answers_.size()) {
      if (!asked_) asked_ = pair;
      return false;
    }
    const bool a_chosen = answers_[used_++] == kAnswerA;
    return a_chosen == (x == pair.a);
  }

  const std::optional<ItemPair>& asked() const { return asked_; }
  std::size_t used() const { return used_; }

 private:
  std::string_view answers_;
  std::size_t used_ = 0;
  std::optional<ItemPair> asked_;
};

// Puts `item` into chain[0, bound), which runs from the least preferred item up, by halving.
// A range of up to 2^k - 1 items takes at most k comparisons.
void insert_below(std::vector<int>& chain, std::size_t bound, int item, Replay& replay) {
  std::size_t low = 0;
  std::size_t high = bound;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (replay.prefers(item, chain[middle])) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  chain.insert(chain.begin() + static_cast<std::ptrdiff_t>(low), item);
}

// Ford and Johnson's merge insertion of the items (numbers 1 to `item_count`), least preferred
// first. The items are paired in their order and each pair's winner goes on to a sort of the
// winners; then the losers, each known to stand below its winner, are put into that chain in
// groups that end at the Jacobsthal numbers 3, 5, 11, 21, 43, ..., the last of a group first, so
// that every insertion in the k-th group searches at most 2^k - 1 items.
std::vector<int> merge_insertion(const std::vector<int>& items, int item_count, Replay& replay) {
  if (items.size() < 2) return items;
  const std::size_t pairs = items.size() / 2;
  std::vector<int> winners;
  std::vector<int> loser_of(static_cast<std::size_t>(item_count) + 1);
  for (std::size_t i = 0; i < pairs; ++i) {
    const int x = items[2 * i];
    const int y = items[2 * i + 1];
    const bool x_wins = replay.prefers(x, y);
    winners.push_back(x_wins ? x : y);
    loser_of[static_cast<std::size_t>(winners.back())] = x_wins ? y : x;
  }
  const std::vector<int> ranked = merge_insertion(winners, item_count, replay);
  std::vector<int> chain{loser_of[static_cast<std::size_t>(ranked[0])]};
  chain.insert(chain.end(), ranked.begin(), ranked.end());
  // The losers to insert are numbered 2 to `pending` after the winners they lost to; an odd
  // item out is the last, below no winner in particular.
  const std::size_t pending = pairs + items.size() % 2;
  std::size_t previous = 1;
  for (std::size_t done = 1, end = 3; done < pending;) {
    const std::size_t last = std::min(end, pending);
    for (std::size_t k = last; k > done; --k) {
      if (k > pairs) {
        insert_below(chain, chain.size(), items.back(), replay);
        continue;
      }
      const int winner = ranked[k - 1];
      const auto bound =
          static_cast<std::size_t>(std::find(chain.begin(), chain.end(), winner) - chain.begin());
      insert_below(chain, bound, loser_of[static_cast<std::size_t>(winner)], replay);
    }
    done = last;
    const std::size_t next = end + 2 * previous;
    previous = end;
    end = next;
  }
  return chain;
}

// The fewest order's ranking after `replay`'s answers, least preferred first.
std::vector<int> ranked_fewest(int item_count, Replay& replay) {
  std::vector<int> items;
  for (int k = 1; k <= item_count; ++k) items.push_back(k);
  return merge_insertion(items, item_count, replay);
}

long pair_count(int item_count) {
  return static_cast<long>(item_count) * (item_count - 1) / 2;
}

}  // namespace

std::optional<ItemPair> next_pair(PairOrder order, int item_count, std::string_view answers) {
  if (order == PairOrder::fewest) {
    Replay replay(answers);
    ranked_fewest(item_count, replay);
    return replay.asked();
  }
  const auto asked = static_cast<long>(answers.size());
  if (asked >= pair_count(item_count)) return std::nullopt;
  // Item a is choice A from pair pairs_before(a) on, where the pairs (a', b) of every a' < a
  // have gone: the root of that quadratic, then a step either way for the rounding.
  const long n = item_count;
  const auto pairs_before = [n](long a) { return (a - 1) * (2 * n - a) / 2; };
  const double root = std::sqrt(static_cast<double>((2 * n - 1) * (2 * n - 1) - 8 * asked));
  long a = 1 + static_cast<long>((static_cast<double>(2 * n - 1) - root) / 2);
  while (a > 1 && pairs_before(a) > asked) --a;
  while (pairs_before(a + 1) <= asked) ++a;
  return ItemPair{static_cast<int>(a), static_cast<int>(a + 1 + asked - pairs_before(a))};
}

std::size_t answers_taken(PairOrder order, int item_count, std::string_view answers) {
  if (order == PairOrder::fewest) {
    Replay replay(answers);
    ranked_fewest(item_count, replay);
    return replay.used();
  }
  return std::min(answers.size(), static_cast<std::size_t>(pair_count(item_count)));
}

long most_answers(PairOrder order, int item_count) {
  if (order == PairOrder::full) return pair_count(item_count);
  long total = 0;
  for (long k = 1; k <= item_count; ++k) {
    // ceil(log2(3k/4)): the smallest e >= 0 with 2^(e+2) >= 3k.
    long e = 0;
    while ((4L << e) < 3 * k) ++e;
    total += e;
  }
  return total;
}

std::vector<int> tallies_from(PairOrder order, int item_count, std::string_view answers) {
  std::vector<int> tallies(static_cast<std::size_t>(std::max(item_count, 0)) + 1, 0);
  if (order == PairOrder::fewest) {
    Replay replay(answers);
    const std::vector<int> ranked = ranked_fewest(item_count, replay);
    for (std::size_t below = 0; below < ranked.size(); ++below) {
      tallies[static_cast<std::size_t>(ranked[below])] = static_cast<int>(below);
    }
    return tallies;
  }
  std::size_t next = 0;
  for (int a = 1; a < item_count; ++a) {
    for (int b = a + 1; b <= item_count && next < answers.size(); ++b) {
      ++tallies[static_cast<std::size_t>(answers[next++] == kAnswerA ? a : b)];
    }
  }
  return tallies;
}

}  // namespace duelsort
