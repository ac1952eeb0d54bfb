// The answers each pair order needs, for a seeded random user and for one who answers by a
// hidden order, next to n(n-1)/2 and ceil(log2(n!)).
//
//   pair_count_bench                      the table for n = 10, 50, 100, 200
//   pair_count_bench ORDER N USER SEED    the answers of one run, for a key file: ORDER is full
//                                         or fewest, USER random or hidden
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ranking/pair_order.hpp"

namespace {

using duelsort::ItemPair;
using duelsort::PairOrder;

enum class User { random, hidden };

// Every answer one run needs, the user answering each pair as the order asks it.
std::string run(PairOrder order, int n, User user, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<int> place(static_cast<std::size_t>(n) + 1);  // 0 for the top
  std::iota(place.begin(), place.end(), 0);
  std::shuffle(place.begin() + 1, place.end(), random);
  std::string answers;
  while (const auto pair = duelsort::next_pair(order, n, answers)) {
    const bool a = user == User::random ? random() % 2 == 0
                                        : place[static_cast<std::size_t>(pair->a)] <
                                              place[static_cast<std::size_t>(pair->b)];
    answers += a ? duelsort::kAnswerA : duelsort::kAnswerB;
  }
  return answers;
}

long log2_factorial(int n) {
  return std::lround(std::ceil(std::lgamma(n + 1.0) / std::log(2.0)));
}

void print_table() {
  constexpr unsigned kSeed = 2024;
  std::printf("%5s %9s %14s %12s %14s %14s %14s %14s\n", "n", "n(n-1)/2", "ceil(log2 n!)",
              "fewest <=", "full random", "full hidden", "fewest random", "fewest hidden");
  for (const int n : {10, 50, 100, 200}) {
    std::printf("%5d %9ld %14ld %12ld %14zu %14zu %14zu %14zu\n", n,
                static_cast<long>(n) * (n - 1) / 2, log2_factorial(n),
                duelsort::most_answers(PairOrder::fewest, n),
                run(PairOrder::full, n, User::random, kSeed).size(),
                run(PairOrder::full, n, User::hidden, kSeed).size(),
                run(PairOrder::fewest, n, User::random, kSeed).size(),
                run(PairOrder::fewest, n, User::hidden, kSeed).size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    print_table();
    return 0;
  }
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s [full|fewest N random|hidden SEED]\n", argv[0]);
    return 2;
  }
  const PairOrder order =
      std::string_view(argv[1]) == "fewest" ? PairOrder::fewest : PairOrder::full;
  const User user = std::string_view(argv[3]) == "hidden" ? User::hidden : User::random;
  const std::string answers = run(order, std::atoi(argv[2]), user,
                                  static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)));
  std::fwrite(answers.data(), 1, answers.size(), stdout);
  return 0;
}
