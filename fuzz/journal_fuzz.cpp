// The journal reader on arbitrary file contents: whatever it takes for a journal is exactly the
// header line it would write (with what the line tells people), followed by nothing but A and B.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/answer_journal.hpp"
#include "services/item_capacity.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto contents = duelsort::parse_journal(bytes);
  if (!contents) return 0;
  const std::string again =
      duelsort::journal_header(contents->header, contents->about) + contents->answers;
  if (again != bytes) std::abort();
  if (contents->answers.find_first_not_of("AB") != std::string::npos) std::abort();
  if (contents->header.item_count < 0 || contents->header.item_count > duelsort::kItemCapacity)
    std::abort();
  return 0;
}
