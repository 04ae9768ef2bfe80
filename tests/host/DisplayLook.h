// DisplayLook: what the X display named by DISPLAY shows, asked over a connection of its own: the
// windows as the server stacks them, their captions, the window manager's presence and the pointer.
// A question costs a few round trips to the server instead of a program started for it, which a
// busy machine makes wait for seconds each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace vqtest {

class DisplayLook {
public:
    DisplayLook();
    ~DisplayLook();
    DisplayLook(const DisplayLook&) = delete;
    DisplayLook& operator=(const DisplayLook&) = delete;

    // Whether a window manager takes the requests of the root window's children.
    bool RootRedirected() const;
    // Whether the root window has the property `name`.
    bool RootHasProperty(const char* name) const;
    // The first window shown (viewable) whose caption begins with `caption`, looked for from the
    // root down, each level from the bottom of its stacking; 0: none.
    unsigned long ShownWindowNamed(const std::string& caption) const;
    // The captions of the windows the window manager stacks, from the bottom to the top.
    std::vector<std::string> ManagedCaptions() const;
    // For each child of the root window from the top down, it and every window inside it.
    std::vector<std::vector<unsigned long>> StackedTopDown() const;
    // Moves the pointer to (x, y) of `window` and gives the child of the root window it is over then
    // (0: none).
    unsigned long PointerMovedInto(unsigned long window, int x, int y) const;

private:
    std::uint32_t Atom(const char* name) const;
    // The property's bytes (empty when the window lacks it).
    std::string Property(std::uint32_t window, std::uint32_t property) const;
    std::string Caption(std::uint32_t window) const;
    std::vector<std::uint32_t> Children(std::uint32_t window) const;
    void AddInside(std::uint32_t window, std::vector<unsigned long>& windows) const;

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0; // 0: no display
    std::uint32_t m_captionAtom = 0; // _NET_WM_NAME; 0 where the server has none
};

} // namespace vqtest
