/*
 * Swaps a bar and a bitmap of it at the same display-list index, with a non-null snapshot_ as the
 * frozen mark.
 */
#include "shell/utils/FrozenBar.h"

#include "library/Func.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/DisplayObjectContainer.h"

namespace shell {

void FrozenBar::freeze() {
    auto parent = bar_ ? bar_->parent() : nullptr;
    if (frozen() || !parent) return;
    try {
        snapshot_ = lib::Func::getBitmap(*bar_);
    } catch (const lib::SnapshotError&) {
        return;  // an empty bar stays as it is
    }
    snapshot_->setMatrix(bar_->matrix());
    // The snapshot goes in before the bar comes out, because the bar's index can be read only
    // while the parent holds it.
    parent->addChildAt(snapshot_, parent->getChildIndex(*bar_));
    parent->removeChild(bar_);
}

void FrozenBar::thaw() {
    if (!frozen()) return;
    if (auto parent = snapshot_->parent()) {
        parent->addChildAt(bar_, parent->getChildIndex(*snapshot_));
        parent->removeChild(snapshot_);
    }
    lib::Func::disposeIfExists(snapshot_);
    snapshot_.reset();
}

}  // namespace shell
