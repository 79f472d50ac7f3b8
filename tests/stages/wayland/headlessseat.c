/*
 * A weston module that gives the headless backend a seat (keyboard and
 * pointer), driven by text commands on a FIFO, so that the tests can type
 * and click into Wayland clients and into X clients under Xwayland. The
 * headless backend has no input devices at all (weston 10 to 16): without a
 * seat, weston never activates a window, no key or button reaches any
 * client, and Xwayland 22.1 crashes when an X client moves the pointer
 * (xdotool mousemove).
 *
 *   weston --backend=headless-backend.so --modules=/path/headlessseat.so
 *   (the FIFO's path comes from the environment variable WESTON_SEAT_FIFO,
 *   which weston must inherit; the module creates the FIFO.)
 *
 * Commands, one a line (keycodes are Linux evdev codes: KEY_C = 46,
 * KEY_LEFTALT = 56, KEY_TAB = 15, KEY_ENTER = 28; BTN_LEFT = 272):
 *   key CODE...          press and release each key in turn
 *   keydown CODE / keyup CODE
 *   move X Y             pointer to global output coordinates X, Y
 *   button CODE          press and release a pointer button
 *   close TITLE          ask each toplevel titled TITLE to close, as a
 *                        close box does (xdg_toplevel.close, or
 *                        WM_DELETE_WINDOW for Xwayland windows)
 *   windows FILE         writes one line per toplevel into FILE:
 *                        title x y width height activated pid
 *                        offset-x offset-y surface-width surface-height
 *                        content-width content-height
 *                        (x, y: the window geometry's top-left corner on
 *                        the output; width, height: the window geometry;
 *                        offset: the window geometry's corner in the
 *                        surface; these and the surface's size in the
 *                        compositor's logical pixels; the content's size in
 *                        the pixels of the client's buffer, twice the
 *                        surface's for a client that draws at an output
 *                        scale of 2)
 *   shot TITLE FILE      the whole content of the toplevel titled TITLE,
 *                        in the pixels of its buffer, as a PPM image in
 *                        FILE (nothing when there is no such toplevel)
 *   pointer FILE         writes into FILE the title of the toplevel that
 *                        has the pointer (an empty line when none has it:
 *                        the desktop, or the shell's curtain while it
 *                        fades the desktop in after weston's start)
 *
 * Every command is answered in the order given, and "windows" writes its
 * file only once weston's event loop runs, after every module has loaded:
 * its answer is the sign that clients are served.
 *
 * Built from Debian's libweston-N-dev alone (tests/support/westonsession.sh
 * loads it). The input entry points below are exported by libweston but
 * declared in a header that Debian does not install, so their prototypes
 * are repeated here, as each version has them. The API differs in three
 * places: libweston-desktop is a library of its own up to weston 11 and a
 * part of libweston from 12 on; from 12 on, positions are weston_coord
 * structures instead of pairs of numbers; from 16 on, the input entry
 * points take one event structure each.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <libweston/libweston.h>
#include <libweston/version.h>

#if WESTON_VERSION_MAJOR < 12
#include <libweston-desktop/libweston-desktop.h>
#else
#include <libweston/desktop.h>
#endif

/* Weston's frontend calls this; the frontend's header (weston.h) is not
 * installed with every version, and this is all the module needs of it. */
WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[]);

void weston_seat_init(struct weston_seat *seat, struct weston_compositor *ec,
		      const char *seat_name);
void weston_seat_release(struct weston_seat *seat);
int weston_seat_init_pointer(struct weston_seat *seat);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);
void notify_pointer_frame(struct weston_seat *seat);
#if WESTON_VERSION_MAJOR < 12
void notify_motion_absolute(struct weston_seat *seat, const struct timespec *time,
			    double x, double y);
#elif WESTON_VERSION_MAJOR < 16
void notify_motion_absolute(struct weston_seat *seat, const struct timespec *time,
			    struct weston_coord_global pos);
#else
void notify_motion(const struct weston_pointer_motion_event *event);
#endif
#if WESTON_VERSION_MAJOR < 16
void notify_button(struct weston_seat *seat, const struct timespec *time,
		   int32_t button, enum wl_pointer_button_state state);
void notify_key(struct weston_seat *seat, const struct timespec *time, uint32_t key,
		enum wl_keyboard_key_state state,
		enum weston_key_state_update update_state);
#else
void notify_button(const struct weston_pointer_button_event *event);
void notify_key(const struct weston_key_event *event);
#endif

struct headless_seat {
	struct weston_compositor *compositor;
	struct weston_seat seat;
	struct wl_event_source *source;
	struct wl_listener destroy_listener;
	char *path;
	int fd;
	char buffer[4096];
	size_t used;
};

static void
key(struct headless_seat *hs, uint32_t code, enum wl_keyboard_key_state state)
{
	struct timespec now;

	weston_compositor_get_time(&now);
#if WESTON_VERSION_MAJOR < 16
	notify_key(&hs->seat, &now, code, state, STATE_UPDATE_AUTOMATIC);
#else
	struct weston_key_event event;

	weston_key_event_init(&event, &now, &hs->seat, code, state, STATE_UPDATE_AUTOMATIC);
	notify_key(&event);
#endif
}

static void
button(struct headless_seat *hs, int32_t code, enum wl_pointer_button_state state)
{
	struct timespec now;

	weston_compositor_get_time(&now);
#if WESTON_VERSION_MAJOR < 16
	notify_button(&hs->seat, &now, code, state);
#else
	struct weston_pointer_button_event event;

	weston_pointer_button_event_init(&event, &now, &hs->seat, code, state);
	notify_button(&event);
#endif
	notify_pointer_frame(&hs->seat);
}

static void
move(struct headless_seat *hs, double x, double y)
{
	struct timespec now;

	weston_compositor_get_time(&now);
#if WESTON_VERSION_MAJOR < 12
	notify_motion_absolute(&hs->seat, &now, x, y);
#else
	struct weston_coord_global pos = { .c = { .x = x, .y = y } };
#if WESTON_VERSION_MAJOR < 16
	notify_motion_absolute(&hs->seat, &now, pos);
#else
	struct weston_pointer_motion_event event;

	weston_pointer_motion_event_init(&event, &now, &hs->seat, WESTON_POINTER_MOTION_ABS, &pos,
					 NULL, NULL);
	notify_motion(&event);
#endif
#endif
	notify_pointer_frame(&hs->seat);
}

/* The view's place on the output: the top-left corner of its surface. */
static void
view_position(struct weston_view *view, int *x, int *y)
{
#if WESTON_VERSION_MAJOR < 12
	*x = (int) view->geometry.x;
	*y = (int) view->geometry.y;
#else
	/* A toplevel's view has no parent: its offset is global. */
	*x = (int) view->geometry.pos_offset.x;
	*y = (int) view->geometry.pos_offset.y;
#endif
}

/* Calls fn for each shown desktop surface (toplevels and their dialogs). */
static void
each_toplevel(struct headless_seat *hs,
	      void (*fn)(struct weston_view *, struct weston_desktop_surface *, void *),
	      void *data)
{
	struct weston_view *view;

	wl_list_for_each(view, &hs->compositor->view_list, link) {
		struct weston_desktop_surface *desktop;

		if (!weston_surface_is_desktop_surface(view->surface))
			continue;
		desktop = weston_surface_get_desktop_surface(view->surface);
		fn(view, desktop, data);
	}
}

static void
close_matching(struct weston_view *view, struct weston_desktop_surface *desktop, void *data)
{
	const char *title = weston_desktop_surface_get_title(desktop);

	(void) view;
	if (title && strcmp(title, data) == 0)
		weston_desktop_surface_close(desktop);
}

static void
describe(struct weston_view *view, struct weston_desktop_surface *desktop, void *data)
{
	const char *title = weston_desktop_surface_get_title(desktop);
	struct weston_geometry geometry = weston_desktop_surface_get_geometry(desktop);
	int x, y, content_width = 0, content_height = 0;

	view_position(view, &x, &y);
	weston_surface_get_content_size(view->surface, &content_width, &content_height);
	fprintf(data, "%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n",
		title ? title : "", x + geometry.x, y + geometry.y, geometry.width, geometry.height,
		weston_desktop_surface_get_activated(desktop) ? 1 : 0,
		(int) weston_desktop_surface_get_pid(desktop), geometry.x, geometry.y,
		view->surface->width,
		view->surface->height, content_width, content_height);
}

struct shot {
	const char *title;
	const char *path;
	int written;
};

/* The buffer as the client drew it, before weston scales it to the output:
 * the pixels that the client drew at the output's scale. */
static void
shoot_matching(struct weston_view *view, struct weston_desktop_surface *desktop, void *data)
{
	struct shot *shot = data;
	const char *title = weston_desktop_surface_get_title(desktop);
	int width = 0, height = 0, i;
	unsigned char *pixels;
	size_t size;
	FILE *out;

	if (shot->written || !title || strcmp(title, shot->title) != 0)
		return;
	weston_surface_get_content_size(view->surface, &width, &height);
	if (width <= 0 || height <= 0)
		return;
	size = (size_t) width * height * 4;
	pixels = malloc(size);
	if (!pixels)
		return;
	if (weston_surface_copy_content(view->surface, pixels, size, 0, 0, width, height) < 0) {
		weston_log("headless-seat: cannot copy the content of '%s'\n", title);
		free(pixels);
		return;
	}
	out = fopen(shot->path, "wb");
	if (out) {
		/* Red, green, blue and alpha a byte each; PPM takes the first three. */
		fprintf(out, "P6\n%d %d\n255\n", width, height);
		for (i = 0; i < width * height; i++)
			fwrite(pixels + 4 * i, 1, 3, out);
		fclose(out);
		shot->written = 1;
	}
	free(pixels);
}

static void
write_windows(struct headless_seat *hs, const char *path)
{
	char temporary[4200];
	FILE *out;

	snprintf(temporary, sizeof temporary, "%s.part", path);
	out = fopen(temporary, "w");
	if (!out)
		return;
	each_toplevel(hs, describe, out);
	fclose(out);
	rename(temporary, path);
}

static void
write_shot(struct headless_seat *hs, char *argument)
{
	char temporary[4200];
	struct shot shot = { .path = temporary };
	char *path = strrchr(argument, ' ');

	if (!path)
		return;
	*path++ = '\0';
	shot.title = argument;
	snprintf(temporary, sizeof temporary, "%s.part", path);
	each_toplevel(hs, shoot_matching, &shot);
	if (shot.written)
		rename(temporary, path);
}

/* The toplevel that a click goes to now: the pointer's focus, as the last
 * motion set it. */
static void
write_pointer(struct headless_seat *hs, const char *path)
{
	char temporary[4200];
	struct weston_pointer *pointer = weston_seat_get_pointer(&hs->seat);
	struct weston_surface *surface = NULL;
	const char *title = NULL;
	FILE *out;

	if (pointer && pointer->focus && pointer->focus->surface)
		surface = weston_surface_get_main_surface(pointer->focus->surface);
	if (surface && weston_surface_is_desktop_surface(surface))
		title = weston_desktop_surface_get_title(weston_surface_get_desktop_surface(surface));
	snprintf(temporary, sizeof temporary, "%s.part", path);
	out = fopen(temporary, "w");
	if (!out)
		return;
	fprintf(out, "%s\n", title ? title : "");
	fclose(out);
	rename(temporary, path);
}

static void
run_command(struct headless_seat *hs, char *line)
{
	char *argument = strchr(line, ' ');
	char *word, *rest;

	if (argument)
		*argument++ = '\0';
	else
		argument = line + strlen(line);

	if (strcmp(line, "key") == 0) {
		for (word = strtok_r(argument, " ", &rest); word; word = strtok_r(NULL, " ", &rest)) {
			key(hs, strtoul(word, NULL, 10), WL_KEYBOARD_KEY_STATE_PRESSED);
			key(hs, strtoul(word, NULL, 10), WL_KEYBOARD_KEY_STATE_RELEASED);
		}
	} else if (strcmp(line, "keydown") == 0) {
		key(hs, strtoul(argument, NULL, 10), WL_KEYBOARD_KEY_STATE_PRESSED);
	} else if (strcmp(line, "keyup") == 0) {
		key(hs, strtoul(argument, NULL, 10), WL_KEYBOARD_KEY_STATE_RELEASED);
	} else if (strcmp(line, "move") == 0) {
		double x = 0, y = 0;

		if (sscanf(argument, "%lf %lf", &x, &y) == 2)
			move(hs, x, y);
	} else if (strcmp(line, "button") == 0) {
		button(hs, strtol(argument, NULL, 10), WL_POINTER_BUTTON_STATE_PRESSED);
		button(hs, strtol(argument, NULL, 10), WL_POINTER_BUTTON_STATE_RELEASED);
	} else if (strcmp(line, "close") == 0) {
		each_toplevel(hs, close_matching, argument);
	} else if (strcmp(line, "windows") == 0) {
		write_windows(hs, argument);
	} else if (strcmp(line, "shot") == 0) {
		write_shot(hs, argument);
	} else if (strcmp(line, "pointer") == 0) {
		write_pointer(hs, argument);
	} else if (line[0]) {
		weston_log("headless-seat: unknown command '%s'\n", line);
	}
}

static int
on_readable(int fd, uint32_t mask, void *data)
{
	struct headless_seat *hs = data;
	ssize_t got;
	char *end;

	(void) mask;
	got = read(fd, hs->buffer + hs->used, sizeof hs->buffer - 1 - hs->used);
	if (got <= 0)
		return 0;
	hs->used += got;
	hs->buffer[hs->used] = '\0';
	while ((end = memchr(hs->buffer, '\n', hs->used))) {
		*end = '\0';
		run_command(hs, hs->buffer);
		hs->used -= end + 1 - hs->buffer;
		memmove(hs->buffer, end + 1, hs->used);
	}
	if (hs->used == sizeof hs->buffer - 1)
		hs->used = 0; /* a line too long: dropped */
	return 0;
}

static void
on_destroy(struct wl_listener *listener, void *data)
{
	struct headless_seat *hs = wl_container_of(listener, hs, destroy_listener);

	(void) data;
	wl_list_remove(&hs->destroy_listener.link);
	wl_event_source_remove(hs->source);
	close(hs->fd);
	unlink(hs->path);
	free(hs->path);
	weston_seat_release(&hs->seat);
	free(hs);
}

WL_EXPORT int
wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[])
{
	const char *path = getenv("WESTON_SEAT_FIFO");
	struct headless_seat *hs;

	(void) argc;
	(void) argv;
	if (!path || !*path) {
		weston_log("headless-seat: WESTON_SEAT_FIFO is not set\n");
		return -1;
	}
	if (mkfifo(path, 0600) < 0 && errno != EEXIST) {
		weston_log("headless-seat: cannot make %s: %s\n", path, strerror(errno));
		return -1;
	}
	hs = calloc(1, sizeof *hs);
	if (!hs)
		return -1;
	hs->compositor = compositor;
	hs->path = strdup(path);
	/* Read-write, so that the FIFO never reads end-of-file when a writer
	 * closes it. */
	hs->fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
	if (hs->fd < 0) {
		weston_log("headless-seat: cannot open %s: %s\n", path, strerror(errno));
		free(hs->path);
		free(hs);
		return -1;
	}
	weston_seat_init(&hs->seat, compositor, "default");
	weston_seat_init_pointer(&hs->seat);
	if (weston_seat_init_keyboard(&hs->seat, NULL) < 0)
		weston_log("headless-seat: no keyboard\n");
	hs->source = wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display),
					  hs->fd, WL_EVENT_READABLE, on_readable, hs);
	hs->destroy_listener.notify = on_destroy;
	wl_signal_add(&compositor->destroy_signal, &hs->destroy_listener);
	weston_log("headless-seat: seat \"default\" with keyboard and pointer, commands on %s\n",
		   path);
	return 0;
}
