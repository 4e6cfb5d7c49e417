/*
 * Turns text lines into timed input events, writes events back as lines, and replays them into an
 * event system. Parsing takes one line at a time: cut the comment, split into words, check the
 * time, then check the arguments for that kind of event. The player depends on the non-decreasing
 * times that parsing enforces, since it stops at the first event that is not yet due.
 */
#include "engine/ui/PointerScript.h"

#include <charconv>
#include <cmath>

#include "engine/ui/EventSystem.h"

namespace horde::engine {

namespace {
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// The whole word must be a finite number: "12px" leaves text unread, and "inf" or "nan" converts
// but fails the isfinite test. A leading '+' is refused too, because from_chars does not accept
// one.
bool Number(std::string_view w, double& out) {
    auto r = std::from_chars(w.data(), w.data() + w.size(), out);
    return r.ec == std::errc() && r.ptr == w.data() + w.size() && std::isfinite(out);
}
}  // namespace

PointerScriptParse ParsePointerScript(std::string_view text) {
    PointerScriptParse result;
    int lineNo = 0;
    double last = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // Without a newline the line above took all the remaining text, so the rest becomes empty
        // and the loop ends after this line.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNo;
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        auto w = Words(line);
        if (w.empty()) continue;
        auto fail = [&](const char* why) {
            // Events from earlier good lines are dropped as well, so a caller gets either the full
            // script or an error, never a partial replay.
            result.events.clear();
            result.error = "line " + std::to_string(lineNo) + ": " + why;
            return result;
        };
        PointerScriptEvent e;
        if (w.size() < 2 || !Number(w[0], e.time) || e.time < 0) return fail("expected a time and an event");
        // Equal times pass and keep their order in the text; 0.50 followed by 0.40 is refused.
        if (e.time < last) return fail("time goes backwards");
        last = e.time;
        std::string_view kind = w[1];
        double a = 0, b = 0, c = 0;
        if (kind == "down" || kind == "move" || kind == "up") {
            if (w.size() != 4 || !Number(w[2], a) || !Number(w[3], b)) return fail("expected x and y");
            e.kind = kind == "down" ? PointerScriptEvent::Kind::Down
                                    : kind == "move" ? PointerScriptEvent::Kind::Move : PointerScriptEvent::Kind::Up;
        } else if (kind == "scroll") {
            if (w.size() != 5 || !Number(w[2], a) || !Number(w[3], b) || !Number(w[4], c))
                return fail("expected x, y and a delta");
            e.kind = PointerScriptEvent::Kind::Scroll;
        } else if (kind == "axis") {
            if (w.size() != 4 || !Number(w[3], c)) return fail("expected an axis name and a value");
            e.kind = PointerScriptEvent::Kind::Axis;
            e.axis = std::string(w[2]);
        } else {
            return fail("unknown event");
        }
        // a, b and c start at zero for each line, so an axis event gets position (0, 0) and a
        // down, move or up event gets value 0.
        e.position = {static_cast<float>(a), static_cast<float>(b)};
        e.value = static_cast<float>(c);
        result.events.push_back(std::move(e));
    }
    return result;
}

namespace {
// Shortest text that reads back as the same double; a float widened to double first is exact too.
void AppendNumber(std::string& out, double v) {
    // The shortest exact form of a double needs at most 24 characters, so the conversion cannot
    // run out of room and its error code is not checked.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}
}  // namespace

std::string FormatPointerScriptLine(const PointerScriptEvent& e) {
    std::string line;
    AppendNumber(line, e.time);
    auto point = [&] {
        line += ' ';
        AppendNumber(line, e.position.x);
        line += ' ';
        AppendNumber(line, e.position.y);
    };
    switch (e.kind) {
        case PointerScriptEvent::Kind::Down: line += " down"; point(); break;
        case PointerScriptEvent::Kind::Move: line += " move"; point(); break;
        case PointerScriptEvent::Kind::Up: line += " up"; point(); break;
        case PointerScriptEvent::Kind::Scroll:
            line += " scroll";
            point();
            line += ' ';
            AppendNumber(line, e.value);
            break;
        case PointerScriptEvent::Kind::Axis:
            line += " axis ";
            line += e.axis;
            line += ' ';
            AppendNumber(line, e.value);
            break;
    }
    line += '\n';
    return line;
}

void PointerScriptPlayer::AdvanceTo(double time, EventSystem& es) {
    // The bound is inclusive, and one large step plays all overdue events in order. next_ moves on
    // before the event is dispatched, so a handler that calls back into AdvanceTo does not play
    // the same event twice.
    while (next_ < events_.size() && events_[next_].time <= time) {
        const PointerScriptEvent& e = events_[next_++];
        if (onPlayed) onPlayed(e);
        switch (e.kind) {
            case PointerScriptEvent::Kind::Down: es.PointerDown(e.position); break;
            case PointerScriptEvent::Kind::Move: es.PointerMove(e.position); break;
            case PointerScriptEvent::Kind::Up: es.PointerUp(e.position); break;
            case PointerScriptEvent::Kind::Scroll: es.Scroll(e.position, {0, e.value}); break;
            case PointerScriptEvent::Kind::Axis:
                if (setAxis) setAxis(e.axis, e.value);
                break;
        }
    }
}

}  // namespace horde::engine
