/* poll as systems with a 32-bit nfds_t declare it (macOS, where it is unsigned int), in place of
   the C library's own: a count passed as size_t then narrows. For a compile check only. */
#ifndef DUELSORT_OLD_POLL_H
#define DUELSORT_OLD_POLL_H
#define _SYS_POLL_H 1 /* the C library's own declarations stay out */

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned int nfds_t;
struct pollfd {
  int fd;
  short events;
  short revents;
};
#define POLLIN 0x0001
#define POLLPRI 0x0002
#define POLLOUT 0x0004
#define POLLERR 0x0008
#define POLLHUP 0x0010
#define POLLNVAL 0x0020

int poll(struct pollfd *fds, nfds_t count, int timeout);

#ifdef __cplusplus
}
#endif

#endif
