/* terminfo as older curses declare it (ncurses 5.7, which macOS ships): names and entries are
   `char *`, not `const char *`, and there is no tiparm. For a compile check only. */
#ifndef DUELSORT_OLD_TERM_H
#define DUELSORT_OLD_TERM_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct term TERMINAL;
extern TERMINAL *cur_term;

int setupterm(char *term, int fd, int *status);
TERMINAL *set_curterm(TERMINAL *term);
int del_curterm(TERMINAL *term);
char *tigetstr(char *name);
int tigetnum(char *name);
int tigetflag(char *name);
char *tparm(char *string, long, long, long, long, long, long, long, long, long);

#ifdef __cplusplus
}
#endif

/* The capability macros of the real header, which code must survive being read after it. */
#define columns 80
#define lines 24
#define bell "\007"

#endif
