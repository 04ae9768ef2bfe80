/*
 * Answers questions about the X display over one xcb connection, which the constructor opens and
 * the destructor closes. Each query sends a request and waits for its reply, and Taken hands that
 * reply to a unique_ptr that frees it. The root window of the chosen screen and the _NET_WM_NAME
 * atom are looked up once, up front. While the root is 0, every public query answers empty, false
 * or 0. Window queries are built on Children, Caption and Property.
 */
#include "tests/host/DisplayLook.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace vqtest {

namespace display_look {

// xcb allocates its replies with malloc, so they are released with std::free rather than delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
std::unique_ptr<T, FreeReply> Taken(T* reply) {
    return std::unique_ptr<T, FreeReply>(reply);
}

// Longest property read, in 32-bit units: more than any caption or window list of the tests.
constexpr std::uint32_t kPropertyUnits = 1 << 16;

} // namespace display_look

using display_look::kPropertyUnits;
using display_look::Taken;

DisplayLook::DisplayLook() {
    int screen = 0;
    m_connection = xcb_connect(nullptr, &screen);
    // On a failed connection m_root stays 0, and the destructor still disconnects the object
    // xcb_connect returned.
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // The setup lists the roots in screen order; for DISPLAY ":0.1", screen is 1 and the loop
    // steps once. The rem check guards a screen past the end of the list.
    for (int i = 0; roots.rem && i < screen; ++i)
        xcb_screen_next(&roots);
    if (roots.rem)
        m_root = roots.data->root;
    m_captionAtom = Atom("_NET_WM_NAME");
}

DisplayLook::~DisplayLook() {
    xcb_disconnect(m_connection);
}

bool DisplayLook::RootRedirected() const {
    if (!m_root)
        return false;
    const auto attributes = Taken(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, m_root), nullptr));
    // Only one client at a time may select SUBSTRUCTURE_REDIRECT on a window, so a set bit means
    // some client redirects. A failed reply counts as not redirected.
    return attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
}

bool DisplayLook::RootHasProperty(const char* name) const {
    const std::uint32_t atom = Atom(name);
    return m_root && atom != XCB_ATOM_NONE && !Property(m_root, atom).empty();
}

unsigned long DisplayLook::ShownWindowNamed(const std::string& caption) const {
    if (!m_root)
        return 0;
    // Searches breadth first: level holds one depth of the tree and below gathers the next. An
    // empty caption matches the first viewable window.
    for (std::vector<std::uint32_t> level = Children(m_root); !level.empty();) {
        std::vector<std::uint32_t> below;
        for (const std::uint32_t window : level) {
            const auto attributes = Taken(xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                Caption(window).compare(0, caption.size(), caption) == 0)
                return window;
            const std::vector<std::uint32_t> children = Children(window);
            below.insert(below.end(), children.begin(), children.end());
        }
        level.swap(below);
    }
    return 0;
}

std::vector<std::string> DisplayLook::ManagedCaptions() const {
    std::vector<std::string> captions;
    const std::uint32_t list = Atom("_NET_CLIENT_LIST_STACKING");
    if (!m_root || list == XCB_ATOM_NONE)
        return captions;
    const std::string windows = Property(m_root, list);
    // The property holds 32-bit window ids in the client's byte order; memcpy avoids an unaligned
    // read, and a trailing partial id is skipped.
    for (std::size_t at = 0; at + 4 <= windows.size(); at += 4) {
        std::uint32_t window = 0;
        std::memcpy(&window, windows.data() + at, 4);
        captions.push_back(Caption(window));
    }
    return captions;
}

std::vector<std::vector<unsigned long>> DisplayLook::StackedTopDown() const {
    std::vector<std::vector<unsigned long>> stacked;
    if (!m_root)
        return stacked;
    const std::vector<std::uint32_t> children = Children(m_root); // from the bottom up
    // The reply lists children from the bottom up, so the reverse walk puts the topmost first.
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        stacked.emplace_back();
        AddInside(*child, stacked.back());
    }
    return stacked;
}

unsigned long DisplayLook::PointerMovedInto(unsigned long window, int x, int y) const {
    if (!m_root || !window)
        return 0;
    // With no source window, the pointer moves to (x, y) from the window's origin; the coordinates
    // are cut to 16 bits. The later query_pointer round trip runs after the warp, because the
    // server handles requests in order.
    xcb_warp_pointer(m_connection, XCB_NONE, static_cast<std::uint32_t>(window), 0, 0, 0, 0,
                     static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    const auto pointer =
        Taken(xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr));
    return pointer ? pointer->child : 0;
}

std::uint32_t DisplayLook::Atom(const char* name) const {
    const auto reply = Taken(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : static_cast<std::uint32_t>(XCB_ATOM_NONE);
}

std::string DisplayLook::Property(std::uint32_t window, std::uint32_t property) const {
    const auto reply = Taken(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, kPropertyUnits),
        nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return std::string();
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

std::string DisplayLook::Caption(std::uint32_t window) const {
    std::string caption;
    if (m_captionAtom != XCB_ATOM_NONE)
        caption = Property(window, m_captionAtom);
    // An empty or absent _NET_WM_NAME falls back to WM_NAME.
    return caption.empty() ? Property(window, XCB_ATOM_WM_NAME) : caption;
}

std::vector<std::uint32_t> DisplayLook::Children(std::uint32_t window) const {
    const auto tree =
        Taken(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return std::vector<std::uint32_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

void DisplayLook::AddInside(std::uint32_t window, std::vector<unsigned long>& windows) const {
    // Pre-order: each window comes before its children, and siblings go from the bottom up.
    windows.push_back(window);
    for (const std::uint32_t child : Children(window))
        AddInside(child, windows);
}

} // namespace vqtest
