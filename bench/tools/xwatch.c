/* Watches a program's window on the X display from outside, as a person's eyes would:
 *
 *   xwatch first-pixel PID X Y RRGGBB TOLERANCE TIMEOUT_S
 *       waits for PID's top-level window and for the pixel at (X, Y) of its content to come
 *       within TOLERANCE (per channel) of RRGGBB; prints the wall-clock time it was seen, in ms
 *       since the epoch. Exit 1 on timeout.
 *   xwatch frames PID SECONDS
 *       counts the frames drawn into PID's window over SECONDS: one per burst of damage, bursts
 *       being drawing that follows earlier drawing by less than 4 ms.
 *   xwatch geometry PID TIMEOUT_S
 *       prints the root-relative X Y WIDTH HEIGHT of PID's window content once it is mapped.
 *   xwatch pixel PID X Y
 *       prints the R G B of the pixel at (X, Y) of PID's window content.
 *
 * The window is the largest mapped one whose _NET_WM_PID is PID (GTK also maps no 10x10 leader,
 * but keeps one unmapped). Nothing here changes what the program draws or how. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now_ms(clockid_t clock) {
  struct timespec ts;
  clock_gettime(clock, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static long window_pid(Display* dpy, Window w) {
  static Atom pid_atom = None;
  if (pid_atom == None) pid_atom = XInternAtom(dpy, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  long pid = -1;
  if (XGetWindowProperty(dpy, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data && count == 1 && format == 32)
    pid = (long)*(unsigned long*)data;
  if (data) XFree(data);
  return pid;
}

/* Depth-first search for the largest viewable window owned by pid. */
static void search(Display* dpy, Window w, long pid, Window* best, long* best_area) {
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(dpy, w, &attrs)) return;
  if (attrs.map_state == IsViewable && window_pid(dpy, w) == pid) {
    long area = (long)attrs.width * attrs.height;
    if (area > *best_area) {
      *best = w;
      *best_area = area;
    }
  }
  Window root, parent, *children = NULL;
  unsigned int n = 0;
  if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return;
  for (unsigned int i = 0; i < n; i++) search(dpy, children[i], pid, best, best_area);
  if (children) XFree(children);
}

static int ignore_errors(Display* dpy, XErrorEvent* e) {
  (void)dpy;
  (void)e;
  return 0;
}

static Window wait_for_window(Display* dpy, long pid, double deadline) {
  for (;;) {
    Window best = None;
    long area = 0;
    search(dpy, DefaultRootWindow(dpy), pid, &best, &area);
    if (best != None && area > 100 * 100) return best;
    if (now_ms(CLOCK_MONOTONIC) > deadline) return None;
    struct timespec pause = {0, 2 * 1000 * 1000};
    nanosleep(&pause, NULL);
  }
}

static int pixel_matches(Display* dpy, Window w, int x, int y, unsigned long rgb, int tolerance) {
  XImage* image = XGetImage(dpy, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  int r = (int)((p >> 16) & 0xff), g = (int)((p >> 8) & 0xff), b = (int)(p & 0xff);
  int er = (int)((rgb >> 16) & 0xff), eg = (int)((rgb >> 8) & 0xff), eb = (int)(rgb & 0xff);
  return abs(r - er) <= tolerance && abs(g - eg) <= tolerance && abs(b - eb) <= tolerance;
}

/* Waits up to timeout_ms for the next DamageNotify on the display; 1 if one came. */
static int wait_damage(Display* dpy, int damage_event, double timeout_ms) {
  while (XPending(dpy)) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type == damage_event + XDamageNotify) return 1;
  }
  struct pollfd pfd = {ConnectionNumber(dpy), POLLIN, 0};
  if (poll(&pfd, 1, timeout_ms < 0 ? 0 : (int)timeout_ms) <= 0) return 0;
  while (XPending(dpy)) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type == damage_event + XDamageNotify) return 1;
  }
  return 0;
}

static int usage(void) {
  fprintf(stderr,
          "usage: xwatch first-pixel PID X Y RRGGBB TOLERANCE TIMEOUT_S | frames PID SECONDS | geometry PID "
          "TIMEOUT_S | pixel PID X Y\n");
  return 2;
}

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "xwatch: cannot open display\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors); /* windows come and go while the tree is walked */
  const long pid = strtol(argv[2], NULL, 10);
  int damage_event, damage_error;
  if (!XDamageQueryExtension(dpy, &damage_event, &damage_error)) {
    fprintf(stderr, "xwatch: the X server has no DAMAGE extension\n");
    return 2;
  }

  if (strcmp(argv[1], "first-pixel") == 0 && argc == 8) {
    const int x = atoi(argv[3]), y = atoi(argv[4]);
    const unsigned long rgb = strtoul(argv[5], NULL, 16);
    const int tolerance = atoi(argv[6]);
    const double deadline = now_ms(CLOCK_MONOTONIC) + atof(argv[7]) * 1e3;
    Window w = wait_for_window(dpy, pid, deadline);
    if (w == None) return 1;
    Damage damage = XDamageCreate(dpy, w, XDamageReportNonEmpty);
    for (;;) {
      if (pixel_matches(dpy, w, x, y, rgb, tolerance)) {
        printf("%.1f\n", now_ms(CLOCK_REALTIME));
        return 0;
      }
      if (now_ms(CLOCK_MONOTONIC) > deadline) return 1;
      /* Damage wakes the check at once; the poll interval only backs it up. */
      if (wait_damage(dpy, damage_event, 10)) XDamageSubtract(dpy, damage, None, None);
    }
  }

  if (strcmp(argv[1], "frames") == 0 && argc == 4) {
    Window w = wait_for_window(dpy, pid, now_ms(CLOCK_MONOTONIC) + 10e3);
    if (w == None) return 1;
    Damage damage = XDamageCreate(dpy, w, XDamageReportNonEmpty);
    XDamageSubtract(dpy, damage, None, None);
    XSync(dpy, False);
    const double end = now_ms(CLOCK_MONOTONIC) + atof(argv[3]) * 1e3;
    long frames = 0;
    while (now_ms(CLOCK_MONOTONIC) < end) {
      if (!wait_damage(dpy, damage_event, end - now_ms(CLOCK_MONOTONIC))) continue;
      frames++;
      /* The rest of the same frame's drawing follows within a few ms. */
      do {
        XDamageSubtract(dpy, damage, None, None);
        XSync(dpy, False);
      } while (wait_damage(dpy, damage_event, 4));
    }
    printf("%ld\n", frames);
    return 0;
  }

  if (strcmp(argv[1], "pixel") == 0 && argc == 5) {
    Window w = wait_for_window(dpy, pid, now_ms(CLOCK_MONOTONIC) + 10e3);
    if (w == None) return 1;
    XImage* image = XGetImage(dpy, w, atoi(argv[3]), atoi(argv[4]), 1, 1, AllPlanes, ZPixmap);
    if (!image) return 1;
    unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    printf("%lu %lu %lu\n", (p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
    return 0;
  }

  if (strcmp(argv[1], "geometry") == 0 && argc == 4) {
    Window w = wait_for_window(dpy, pid, now_ms(CLOCK_MONOTONIC) + atof(argv[3]) * 1e3);
    if (w == None) return 1;
    XWindowAttributes attrs;
    XGetWindowAttributes(dpy, w, &attrs);
    int rx, ry;
    Window child;
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &rx, &ry, &child);
    printf("%d %d %d %d\n", rx, ry, attrs.width, attrs.height);
    return 0;
  }
  return usage();
}
