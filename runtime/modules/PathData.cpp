/*
 * Turns path-data text into a flat list of move, line, quadratic and cubic segments in absolute
 * coordinates, then replays or measures that list. Scanner hands out command letters and numbers,
 * and parse() resolves relative coordinates, shorthand curves and closing lines as it goes, so
 * draw() and bounds() need no pen position or earlier segment. Each parse() replaces what the last
 * one stored.
 */
#include "runtime/modules/PathData.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "runtime/display/Graphics.h"

namespace rt {

namespace {

// Reads the numbers of path data one at a time.
class Scanner {
public:
    explicit Scanner(std::string_view s) : s_(s) {}

    // Blanks and commas count alike and in any number, so "10,20" and "10 , 20" read the same.
    void skipSeparators() {
        while (pos_ < s_.size() && (std::isspace(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == ',')) ++pos_;
    }
    bool atEnd() {
        skipSeparators();
        return pos_ >= s_.size();
    }
    // True when a number (not a command letter) comes next.
    bool numberAhead() {
        if (atEnd()) return false;
        char c = s_[pos_];
        return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
    }
    // Does no bounds check: call it only after atEnd() has returned false, which also leaves pos_
    // on a non-separator.
    char command() { return s_[pos_++]; }
    bool number(double& out) {
        if (!numberAhead()) return false;
        const char* begin = s_.data() + pos_;
        // std::from_chars takes a minus sign but no plus. It stops at the first character that
        // cannot continue the number, so "10-5" gives 10 and then -5.
        if (*begin == '+') ++begin;
        auto [end, ec] = std::from_chars(begin, s_.data() + s_.size(), out);
        // Overflow such as 1e999 comes back as an error code, but "-inf" parses and needs the
        // finite test. On failure pos_ stays at the rejected number, where the message points.
        if (ec != std::errc() || !std::isfinite(out)) return false;
        pos_ = static_cast<size_t>(end - s_.data());
        return true;
    }
    size_t position() const { return pos_; }

private:
    std::string_view s_;
    size_t pos_ = 0;
};

// Zero is a real count (Z), so an unknown letter gives -1. No count may exceed the six slots of
// the array in parse().
int argumentCount(char upper) {
    switch (upper) {
        case 'M':
        case 'L':
        case 'T': return 2;
        case 'H':
        case 'V': return 1;
        case 'C': return 6;
        case 'S':
        case 'Q': return 4;
        case 'Z': return 0;
        default: return -1;
    }
}

}  // namespace

bool PathData::parse(std::string_view d, std::string& error) {
    segments_.clear();
    Scanner in(d);
    Point pen, start, lastControl;
    char previous = 0;  // the upper-case command of the last segment
    char command = 0;
    while (!in.atEnd()) {
        // With a number next, the last command repeats: "L 1 2 3 4" makes two lines.
        if (!in.numberAhead()) {
            command = in.command();
        } else if (command == 0) {
            error = "path data must start with a command";
            return false;
        }
        const bool relative = std::islower(static_cast<unsigned char>(command));
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        const int count = argumentCount(upper);
        if (count < 0) {
            error = std::string("unsupported path command '") + command + "'" +
                    (upper == 'A' ? " (arcs are not understood; use curves)" : "");
            return false;
        }
        double a[6];
        for (int i = 0; i < count; ++i) {
            if (!in.number(a[i])) {
                error = std::string("command '") + command + "' needs " + std::to_string(count) + " numbers (at " +
                        std::to_string(in.position()) + ")";
                return false;
            }
        }
        // All points of a relative segment are measured from the pen where the segment begins, not
        // from one another.
        const Point base = relative ? pen : Point{0, 0};
        auto at = [&](int i) { return Point{base.x + a[i], base.y + a[i + 1]}; };
        // Mirrors the last control point through the pen, if the previous command was a curve of
        // the same family. After "M0 0 C0 10 20 10 30 0" the control (20,10) and pen (30,0) give
        // (40,-10) for S. Otherwise the control point is the pen itself.
        auto reflected = [&](char after1, char after2) {
            return previous == after1 || previous == after2
                       ? Point{2 * pen.x - lastControl.x, 2 * pen.y - lastControl.y}
                       : pen;
        };
        Segment s{Op::Line, {}};
        switch (upper) {
            case 'M':
                s = {Op::Move, {at(0)}};
                start = at(0);
                break;
            case 'L': s.p[0] = at(0); break;
            case 'H': s.p[0] = {base.x + a[0], pen.y}; break;
            case 'V': s.p[0] = {pen.x, (relative ? pen.y : 0) + a[0]}; break;
            case 'C': s = {Op::Cubic, {at(0), at(2), at(4)}}; break;
            case 'S': s = {Op::Cubic, {reflected('C', 'S'), at(0), at(2)}}; break;
            case 'Q': s = {Op::Quad, {at(0), at(2)}}; break;
            case 'T': s = {Op::Quad, {reflected('Q', 'T'), at(0)}}; break;
            case 'Z': s.p[0] = start; break;
        }
        segments_.push_back(s);
        // The end point sits last in p, with the second control of a cubic or the sole control of
        // a quad just before it.
        const int last = s.op == Op::Cubic ? 2 : s.op == Op::Quad ? 1 : 0;
        pen = s.p[last];
        lastControl = last > 0 ? s.p[last - 1] : pen;
        previous = upper;
        // Numbers after a moveto are lineto arguments.
        if (upper == 'M') command = relative ? 'l' : 'L';
        // Z consumes no numbers, so without this check the loop would repeat Z on the same number
        // forever.
        if (upper == 'Z' && in.numberAhead()) {
            error = "numbers after 'Z'";
            return false;
        }
    }
    return true;
}

void PathData::draw(Graphics& g) const {
    for (const Segment& s : segments_) {
        switch (s.op) {
            case Op::Move: g.moveTo(s.p[0].x, s.p[0].y); break;
            case Op::Line: g.lineTo(s.p[0].x, s.p[0].y); break;
            case Op::Quad: g.curveTo(s.p[0].x, s.p[0].y, s.p[1].x, s.p[1].y); break;
            case Op::Cubic: g.cubicCurveTo(s.p[0].x, s.p[0].y, s.p[1].x, s.p[1].y, s.p[2].x, s.p[2].y); break;
        }
    }
}

Rectangle PathData::bounds() const {
    // Without this return an empty outline would yield infinite extents.
    if (segments_.empty()) return {};
    double left = std::numeric_limits<double>::infinity(), top = left, right = -left, bottom = -left;
    for (const Segment& s : segments_) {
        // Only the slots that the op uses may count; the unused ones would pull the box towards
        // their default values.
        const int points = s.op == Op::Cubic ? 3 : s.op == Op::Quad ? 2 : 1;
        for (int i = 0; i < points; ++i) {
            left = std::min(left, s.p[i].x);
            right = std::max(right, s.p[i].x);
            top = std::min(top, s.p[i].y);
            bottom = std::max(bottom, s.p[i].y);
        }
    }
    return {left, top, right - left, bottom - top};
}

}  // namespace rt
