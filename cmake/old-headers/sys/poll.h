/* The same as <poll.h> here. */
#include <poll.h>
