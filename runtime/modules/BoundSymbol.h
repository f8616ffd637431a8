#pragma once

namespace rt {

// Implemented by behaviour classes and code entries that need their symbol's content: the
// builder calls symbolBuilt() once the instance has its frame 1 children, frame actions and
// fields (for a module root, the root fields too).
class BoundSymbol {
public:
    virtual ~BoundSymbol() = default;
    virtual void symbolBuilt() = 0;
};

}  // namespace rt
