// Small X11 helper for the end-to-end test: holds and probes key grabs as
// "another program", finds windows by title, asks a window to close and takes
// screenshots.
#include <QImage>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Set once in main, for the screen named by the display, and used by every helper below.
xcb_connection_t* g_connection = nullptr;
xcb_window_t g_root = 0;

// XCB replies are allocated with malloc and released with free. A failed request yields a null
// reply, which gives an empty pointer.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T* raw) {
    return Reply<T>(raw, &std::free);
}

// Ends the process with 2. Being noreturn lets keysym and modifiers fall off their end after
// calling it.
[[noreturn]] void usage() {
    std::fputs("usage: xtool hold|probe KEY MODS | wait-window TITLE MS [PID] | wait-gone TITLE MS\n"
               "       | close WINDOW | shot WINDOW FILE\n",
               stderr);
    std::exit(2);
}

// Interns the name, creating the atom if it does not exist yet; each call is one round trip. On
// failure it gives XCB_ATOM_NONE.
xcb_atom_t atom(const char* name) {
    auto r = reply(xcb_intern_atom_reply(g_connection,
                                         xcb_intern_atom(g_connection, 0, std::strlen(name), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Only these three key names are known; any other ends in usage().
std::uint32_t keysym(const std::string& name) {
    if (name == "F8")
        return 0xffc5;
    if (name == "F9")
        return 0xffc6;
    if (name == "F11")
        return 0xffc8;
    usage();
}

// Splits at '+', so "control+shift" gives CONTROL|SHIFT. An empty part, whether from an empty
// spec, "+shift" or a trailing '+', is not a known name and ends in usage(). The loop stops once
// start passes the end, at size + 1.
std::uint16_t modifiers(const std::string& spec) {
    std::uint16_t mask = 0;
    std::size_t start = 0;
    while (start <= spec.size()) {
        const std::size_t end = std::min(spec.find('+', start), spec.size());
        const std::string part = spec.substr(start, end - start);
        if (part == "shift")
            mask |= XCB_MOD_MASK_SHIFT;
        else if (part == "lock")
            mask |= XCB_MOD_MASK_LOCK;
        else if (part == "control")
            mask |= XCB_MOD_MASK_CONTROL;
        else if (part == "mod1")
            mask |= XCB_MOD_MASK_1;
        else if (part == "mod2")
            mask |= XCB_MOD_MASK_2;
        else
            usage();
        start = end + 1;
    }
    return mask;
}

// True when every keycode of the key could be grabbed with these modifiers.
bool grab(const std::string& key, const std::string& mods) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(g_connection);
    // A key can sit on several keycodes; the list ends at XCB_NO_SYMBOL and is null when the key
    // has none.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym(key));
    bool ok = codes != nullptr;
    for (xcb_keycode_t* code = codes; ok && *code != XCB_NO_SYMBOL; ++code) {
        // A checked request reports a failure at once, for example when another client already
        // holds the same key and modifiers. The first failure stops the loop. Grabs that did
        // succeed last as long as this connection.
        xcb_generic_error_t* error = xcb_request_check(
            g_connection, xcb_grab_key_checked(g_connection, 0, g_root, modifiers(mods), *code,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            ok = false;
            std::free(error);
        }
    }
    std::free(codes);
    xcb_key_symbols_free(symbols);
    return ok;
}

std::string windowTitle(xcb_window_t window) {
    // Reads at most 1024 32-bit units as UTF8_STRING. A window without _NET_WM_NAME gives an empty
    // value and so an empty title.
    auto r = reply(xcb_get_property_reply(
        g_connection,
        xcb_get_property(g_connection, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 1024),
        nullptr));
    if (!r)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       xcb_get_property_value_length(r.get()));
}

std::optional<std::uint32_t> windowPid(xcb_window_t window) {
    auto r = reply(xcb_get_property_reply(
        g_connection, xcb_get_property(g_connection, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    // value_length counts bytes, so one 32-bit CARDINAL must be exactly 4.
    if (!r || xcb_get_property_value_length(r.get()) != 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
}

// Without a window manager the top-level windows are the root's children.
std::optional<xcb_window_t> findViewable(const std::string& title, std::optional<std::uint32_t> pid) {
    // Children come in stacking order from bottom to top, so the lowest matching window is
    // returned.
    auto tree = reply(xcb_query_tree_reply(g_connection, xcb_query_tree(g_connection, g_root), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        auto attributes = reply(xcb_get_window_attributes_reply(
            g_connection, xcb_get_window_attributes(g_connection, children[i]), nullptr));
        // Unmapped windows, and windows whose parent is unmapped, are skipped.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        if (windowTitle(children[i]) != title)
            continue;
        // Compares the two optionals, so a window without a PID never matches when a PID is given.
        if (pid && windowPid(children[i]) != pid)
            continue;
        return children[i];
    }
    return std::nullopt;
}

// The condition is tried before the clock, so it is tried once even with 0 ms. After that it is
// tried every 20 ms until the deadline, with no final try. For example, 100 ms allows about six
// tries.
template <typename Condition> bool pollFor(int milliseconds, Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Sends WM_DELETE_WINDOW in a WM_PROTOCOLS client message, as a window manager does. With an empty
// event mask the event goes to the client that created the window.
void askToClose(xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(g_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // A round trip, so the server has sent it on before this client goes away.
    std::free(xcb_get_input_focus_reply(g_connection, xcb_get_input_focus(g_connection), nullptr));
}

// Takes the whole window in ZPixmap form at 32 bits per pixel. Less data than width × height × 4
// bytes gives a null image.
QImage capture(xcb_window_t window) {
    auto geometry =
        reply(xcb_get_geometry_reply(g_connection, xcb_get_geometry(g_connection, window), nullptr));
    if (!geometry)
        return {};
    auto image = reply(xcb_get_image_reply(g_connection,
                                           xcb_get_image(g_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0,
                                                         0, geometry->width, geometry->height, ~0u),
                                           nullptr));
    if (!image || xcb_get_image_data_length(image.get()) < geometry->width * geometry->height * 4)
        return {};
    // The QImage only wraps the reply's buffer, which is freed when the reply goes out of scope,
    // so it is copied.
    return QImage(xcb_get_image_data(image.get()), geometry->width, geometry->height, geometry->width * 4,
                  QImage::Format_RGB32)
        .copy();
}

// A null image, or one of a single colour (such as a window not painted yet), counts as empty.
bool hasContent(const QImage& image) {
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// Waits until the window has painted: two grabs in a row agree and show more than one colour.
bool shot(xcb_window_t window, const char* file) {
    QImage previous;
    QImage current;
    // previous starts null, so at least two grabs are needed, then grabbing repeats until two
    // match, within 3 s.
    const bool settled = pollFor(3000, [&] {
        previous = current;
        current = capture(window);
        return hasContent(current) && current == previous;
    });
    return settled && current.save(QString::fromLocal8Bit(file), "PNG");
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3)
        usage();
    int screenNumber = 0;
    // Connects to the display named in the environment; screenNumber comes from that name.
    g_connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(g_connection)) {
        std::fputs("xtool: cannot connect to the display\n", stderr);
        return 2;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(g_connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    g_root = it.data->root;

    const std::string command = argv[1];
    if (command == "hold" && argc == 4) {
        // If any keycode cannot be grabbed it prints "taken" and exits 1.
        if (!grab(argv[2], argv[3])) {
            std::puts("taken");
            return 1;
        }
        std::puts("held");
        // The output may be a pipe, so it is flushed before waiting forever. The grab is held
        // until the process is killed.
        std::fflush(stdout);
        for (;;)
            pause();
    }
    if (command == "probe" && argc == 4) {
        // Ending the process drops the grab at once, so probing leaves the key free.
        const bool free = grab(argv[2], argv[3]);
        std::puts(free ? "free" : "taken");
        return free ? 0 : 1;
    }
    if (command == "wait-window" && (argc == 4 || argc == 5)) {
        std::optional<std::uint32_t> pid;
        if (argc == 5)
            pid = std::strtoul(argv[4], nullptr, 10);
        std::optional<xcb_window_t> found;
        // The lambda keeps the window it found, so it can be printed after the wait.
        if (!pollFor(std::atoi(argv[3]), [&] { return (found = findViewable(argv[2], pid)).has_value(); }))
            return 1;
        // Prints the id in decimal. close and shot parse with base 0, so they take decimal or
        // 0x-hex ids.
        std::printf("%u\n", *found);
        return 0;
    }
    if (command == "wait-gone" && argc == 4)
        return pollFor(std::atoi(argv[3]), [&] { return !findViewable(argv[2], std::nullopt); }) ? 0 : 1;
    if (command == "close" && argc == 3) {
        askToClose(std::strtoul(argv[2], nullptr, 0));
        return 0;
    }
    if (command == "shot" && argc == 4)
        return shot(std::strtoul(argv[2], nullptr, 0), argv[3]) ? 0 : 1;
    usage();
}
