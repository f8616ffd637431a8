#pragma once

#include <optional>
#include <string>

namespace shell {

// The geometry of the screen's rows, apart from any display object: the shorthand of a row's padding
// and where a row docks in what is left of the screen. UI applies it to its row clips.
class RowLayout {
public:
    RowLayout() = delete;

    // A row's placement record: the edge it docks to, whether it takes space, whether it shows.
    struct Placement {
        std::string pos;  // "top", "left", "bottom", "right" or "full"
        bool floating = false;
        bool visible = false;
        std::string padding;
    };
    // What is left of the stage, in stage coordinates.
    struct Area {
        double top = 0, bottom = 0, left = 0, right = 0;
    };
    struct Padding {
        double top = 0, right = 0, bottom = 0, left = 0;
    };
    // Where a row goes, and the frame size it gets along its edge.
    struct Docked {
        double x = 0, y = 0;
        std::optional<double> frameWidth, frameHeight;
    };

    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
    };
    // The book's frame in what the rows leave: 10 px inside it, its corner rounded.
    static Rect book(const Area& area);

    // 1 to 4 numbers split at every single space, as in CSS (top right bottom left); an empty part
    // (two spaces) and a part that is no finite number count as 0; any other count of parts gives 0
    // all round.
    static Padding parsePadding(const std::string& text);
    // Docks a visible row with a frame of `frameWidth` x `frameHeight` into `area` on a stage of
    // `stageWidth` x `stageHeight`; a row that does not float takes its strip out of `area`.
    static Docked dock(const Placement& placement, double frameWidth, double frameHeight, Area& area,
                       double stageWidth, double stageHeight);
};

}  // namespace shell
