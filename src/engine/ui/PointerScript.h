#pragma once
// Timed pointer and axis input read from a text, one event a line, for headless runs:
//
//   # comment               (blank lines and text after '#' are ignored)
//   0.50 down 540 960       press at pixel (540, 960), bottom-left origin
//   0.55 move 540 900       move the pointer (a drag while pressed)
//   0.60 up 540 900         release
//   1.00 scroll 540 960 -1  wheel delta at a point
//   1.20 axis Horizontal 0.5  set an input axis ("Horizontal", "Vertical") to a value in [-1, 1]
//
// Times are seconds from the start of the replay and must not decrease. A malformed line is
// reported with its number and the whole text is refused. An axis keeps its value until the next
// axis line for it (a stick held, then released with "axis Horizontal 0"); the player hands axis
// lines to `setAxis` at their time, and `horde run` sets the engine's input axes with them (an
// unknown axis name changes nothing there).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace horde::engine {

class EventSystem;

struct PointerScriptEvent {
    enum class Kind { Down, Move, Up, Scroll, Axis };
    double time = 0;
    Kind kind = Kind::Move;
    Vector2 position{};
    float value = 0;   // scroll delta or axis value
    std::string axis;  // Axis only
};

struct PointerScriptParse {
    std::vector<PointerScriptEvent> events;
    std::string error;  // empty on success: "line 3: ..."
};

PointerScriptParse ParsePointerScript(std::string_view text);

// One event as a line of the text above (with its newline), numbers written so that parsing the
// line gives back the same time and values to the bit: a recording replays exactly.
std::string FormatPointerScriptLine(const PointerScriptEvent& e);

// Plays parsed events into an event system as time advances.
class PointerScriptPlayer {
public:
    explicit PointerScriptPlayer(std::vector<PointerScriptEvent> events) : events_(std::move(events)) {}
    // Sends every event due at or before `time`; axis events go to `setAxis` when set.
    void AdvanceTo(double time, EventSystem& events);
    bool Done() const { return next_ >= events_.size(); }
    std::function<void(std::string_view, float)> setAxis;
    // Told of each event as it is played (a recorder).
    std::function<void(const PointerScriptEvent&)> onPlayed;

private:
    std::vector<PointerScriptEvent> events_;
    size_t next_ = 0;
};

}  // namespace horde::engine
