// The floor for a session's terminal output: the frames a run of the program wrote, read from a
// file, written to standard output again one write(2) each, with nothing else done. What this
// process costs is what those bytes cost the kernel and a program that did no work to find them.
//
// The file holds each frame as a 4-byte little-endian length, then its bytes
// (bench/session_bench.py floor records one).
// Usage: frame_floor_bench FRAMES
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

bool read_all(int fd, std::vector<unsigned char>& data) {
  unsigned char chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.insert(data.end(), chunk, chunk + n);
  }
}

bool write_all(int fd, const unsigned char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: frame_floor_bench FRAMES\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  std::vector<unsigned char> data;
  if (fd < 0 || !read_all(fd, data)) {
    std::perror(argv[1]);
    return 1;
  }
  close(fd);
  size_t at = 0;
  while (at + 4 <= data.size()) {
    size_t size = 0;
    for (int i = 3; i >= 0; --i) size = size << 8 | data[at + static_cast<size_t>(i)];
    at += 4;
    if (size > data.size() - at) {
      std::fprintf(stderr, "frame_floor_bench: %s: a frame runs past the end\n", argv[1]);
      return 1;
    }
    if (!write_all(1, data.data() + at, size)) return 1;
    at += size;
  }
  return 0;
}
