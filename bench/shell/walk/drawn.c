// Times a step in a real window to the moment it is drawn: sends keys (or a click) through XTest,
// then notes every drawing the X server reports (Damage on the root window, which takes in every
// window on it) until nothing more is drawn for the quiet time, and prints the time from the first
// key to the last drawing. The program need not be told anything: what the server received is
// what the user sees.
//   drawn [-q QUIET_MS] [-t TIMEOUT_MS] [-v] [-c X,Y] [-b Y] [KEY...]
// -c clicks at X,Y of the screen before the keys; -b leaves out drawings wholly below screen line Y
// (a status bar's clock ticks every second); -v lists every drawing (ms after the key and the
// rectangle, marked "-" when left out). The output's last line: "drawn MS EVENTS KEY_REALTIME
// KEY_MONOTONIC": the last drawing in milliseconds after the first key, how many drawings, the
// key's wall-clock time (seconds since the epoch) to match against the server's statement log, and
// its monotonic time (seconds) to match against a trace (perf record -k CLOCK_MONOTONIC).
// Build (libxdamage-dev, libxtst-dev): cc -O2 -o drawn drawn.c -lX11 -lXdamage -lXfixes -lXtst

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double NowMs(clockid_t Clock) {
  struct timespec t;
  clock_gettime(Clock, &t);
  return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
  int quiet = 1500, timeout = 20000, verbose = 0, cx = -1, cy = -1, below = -1, first = 1;
  for (; first < argc && argv[first][0] == '-'; first++) {
    if (!strcmp(argv[first], "-q") && first + 1 < argc) quiet = atoi(argv[++first]);
    else if (!strcmp(argv[first], "-t") && first + 1 < argc) timeout = atoi(argv[++first]);
    else if (!strcmp(argv[first], "-v")) verbose = 1;
    else if (!strcmp(argv[first], "-b") && first + 1 < argc) below = atoi(argv[++first]);
    else if (!strcmp(argv[first], "-c") && first + 1 < argc) {
      if (sscanf(argv[++first], "%d,%d", &cx, &cy) != 2) { fprintf(stderr, "drawn: -c X,Y\n"); return 2; }
    } else { fprintf(stderr, "drawn: unknown option %s\n", argv[first]); return 2; }
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) { fprintf(stderr, "drawn: no display\n"); return 2; }
  int ev_base, err_base, t_ev, t_err, maj, min;
  if (!XDamageQueryExtension(d, &ev_base, &err_base) || !XTestQueryExtension(d, &t_ev, &t_err, &maj, &min)) {
    fprintf(stderr, "drawn: no Damage or XTest extension\n");
    return 2;
  }
  XDamageCreate(d, DefaultRootWindow(d), XDamageReportRawRectangles);
  XSync(d, False);
  // Whatever was pending before the key is not the step's.
  while (XPending(d)) { XEvent e; XNextEvent(d, &e); }

  double key = NowMs(CLOCK_MONOTONIC), keyWall = NowMs(CLOCK_REALTIME) / 1000.0;
  if (cx >= 0) {
    XTestFakeMotionEvent(d, -1, cx, cy, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
  }
  for (int i = first; i < argc; i++) {
    KeySym sym = XStringToKeysym(argv[i]);
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (!code) { fprintf(stderr, "drawn: unknown key %s\n", argv[i]); return 2; }
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
  }
  XFlush(d);

  double last = -1;
  int events = 0;
  struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
  for (;;) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      double t = NowMs(CLOCK_MONOTONIC) - key;
      if (e.type == ev_base + XDamageNotify) {
        XDamageNotifyEvent* de = (XDamageNotifyEvent*)&e;
        int out = below >= 0 && de->area.y >= below;
        if (!out) {
          events++;
          last = t;
        }
        if (verbose)
          printf("  %8.1f ms %c %dx%d+%d+%d\n", t, out ? '-' : ' ', de->area.width, de->area.height, de->area.x,
                 de->area.y);
      }
    }
    double now = NowMs(CLOCK_MONOTONIC) - key;
    double wait = (last < 0 ? timeout : (last + quiet < timeout ? last + quiet : timeout)) - now;
    if (wait <= 0) break;
    poll(&p, 1, (int)wait + 1);
  }
  printf("drawn %.1f %d %.6f %.6f\n", last, events, keyWall, key / 1000.0);
  XCloseDisplay(d);
  return last < 0 ? 1 : 0;
}
