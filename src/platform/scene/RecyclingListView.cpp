/*
 * Shows a long column of rows through a small set of reused cells. reloadData() measures the rows
 * and builds their offsets; later drags, inertia and position setters go through
 * setScrollPosition() to layoutVisible(), which finds the rows in range, recycles cells that left
 * it and asks the source for the missing ones. The source can draw on getCellView(), which tries
 * the pool before cloning. A new source needs a reloadData() call, since setting it measures
 * nothing.
 */
#include "platform/scene/RecyclingListView.h"

#include "platform/scene/CloneMap.h"
#include "platform/scene/ListViewDataSource.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace tonvale::scene {

namespace {
// Below this speed (layout units per second) inertia stops.
constexpr float STOP_SPEED = 1.0f;
} // namespace

RecyclingListView::RecyclingListView() {
    setWantsTick(true);
}

RecyclingListView::RecyclingListView(const RecyclingListView& o)
    : Component(o), spacing(o.spacing), paddingTop(o.paddingTop), paddingBottom(o.paddingBottom),
      lookAhead(o.lookAhead), decelerationRate(o.decelerationRate), content_(o.content_) {
    // The original's cells are copied with the subtree; the copy drops them in onCloned().
    for (auto& c : o.active_)
        copiedCells_.push_back(c.cell);
    for (auto& [id, list] : o.free_) {
        copiedCells_.insert(copiedCells_.end(), list.begin(), list.end());
    }
}

RecyclingListView::~RecyclingListView() = default;

void RecyclingListView::onCloned(const CloneMap& map) {
    onScrolled.remap(map);
    content_ = map.map(content_);
    for (SceneObject* original : copiedCells_) {
        // Only cells that were really cloned have a counterpart to destroy.
        if (map.contains(original))
            map.map(original)->destroy();
    }
    copiedCells_.clear();
}

SceneObject& RecyclingListView::content() {
    if (!content_) {
        content_ = gameObject().findChild("Content");
        if (!content_)
            content_ = &gameObject().addChild("Content");
        // Hung from the viewport's top edge with y pointing up, so a scroll of 50 lifts the
        // content by 50 and uncovers lower rows.
        RectTransform& rt = content_->rectTransform();
        rt.anchorMin = {0, 1};
        rt.anchorMax = {1, 1};
        rt.pivot = {0.5f, 1};
        rt.sizeDelta = {0, contentHeight_};
        rt.anchoredPosition = {0, scroll_};
    }
    return *content_;
}

void RecyclingListView::onEnable() {
    gameObject().setClipsChildren(true);
    content();
}

SceneObject& RecyclingListView::getCellView(const SceneObject& cellTemplate) {
    // Pools are kept by template id, so cells of different templates never mix. Nothing here
    // resets a recycled cell; the source has to overwrite the previous row's data.
    std::uint64_t key = cellTemplate.id();
    auto it = free_.find(key);
    if (it != free_.end() && !it->second.empty()) {
        SceneObject* cell = it->second.back();
        it->second.pop_back();
        cell->setActive(true);
        return *cell;
    }
    SceneObject& cell = cellTemplate.clone(&content());
    cell.setActive(true); // templates are usually kept hidden
    templateOf_[&cell] = key;
    ++created_;
    return cell;
}

float RecyclingListView::viewportHeight() const {
    return gameObject().rect().height;
}

float RecyclingListView::scrollSize() const {
    return std::max(0.0f, contentHeight_ - viewportHeight());
}

float RecyclingListView::normalizedScrollPosition() const {
    float s = scrollSize();
    return s > 0 ? scroll_ / s : 0.0f;
}

void RecyclingListView::setNormalizedScrollPosition(float t) {
    setScrollPosition(std::clamp(t, 0.0f, 1.0f) * scrollSize());
}

void RecyclingListView::setScrollPosition(float units) {
    units = std::clamp(units, 0.0f, scrollSize());
    // At an end the clamped value equals scroll_, so nothing is laid out or emitted; tick() takes
    // the unmoved position as its cue to stop.
    if (units == scroll_)
        return;
    scroll_ = units;
    // Laid out before the signal, so handlers find the cells of the new position.
    layoutVisible(false);
    onScrolled.emit(normalizedScrollPosition());
}

void RecyclingListView::reloadData(float normalizedScrollPosition) {
    recycleAll();
    int n = source_ ? std::max(0, source_->GetNumberOfCells(*this)) : 0;
    offsets_.resize(n);
    sizes_.resize(n);
    float y = paddingTop;
    for (int i = 0; i < n; ++i) {
        float size = std::max(0.0f, source_->GetCellViewSize(*this, i));
        offsets_[i] = y;
        sizes_[i] = size;
        // Spacing goes between rows only: with paddings of 10, spacing 5 and heights 40 and 60,
        // the tops are 10 and 55 and the content is 125 high.
        y += size + (i + 1 < n ? spacing : 0.0f);
    }
    contentHeight_ = y + paddingBottom;
    content().rectTransform().sizeDelta = {0, contentHeight_};
    handedOut_ = 0;
    velocity_ = 0.0f;
    // scrollSize() reads contentHeight_, so this must follow its update.
    scroll_ = std::clamp(normalizedScrollPosition, 0.0f, 1.0f) * scrollSize();
    first_ = 0;
    last_ = -1;
    layoutVisible(true);
}

void RecyclingListView::refresh() {
    layoutVisible(true);
}

// With tops 0, 45 and 90, y = 50 gives row 1; a y inside the top padding gives row 0. Needs at
// least one row, or the clamp's upper bound would be -1.
int RecyclingListView::rowAt(float y) const {
    // last row whose top is at or above y
    auto it = std::upper_bound(offsets_.begin(), offsets_.end(), y);
    int row = static_cast<int>(it - offsets_.begin()) - 1;
    return std::clamp(row, 0, numberOfCells() - 1);
}

void RecyclingListView::recycle(const ActiveCell& c) {
    c.cell->setActive(false);
    // Id 0 marks a cell that did not come from getCellView(): it is hidden but not pooled.
    if (c.templateId != 0)
        free_[c.templateId].push_back(c.cell);
}

void RecyclingListView::recycleAll() {
    for (auto& c : active_)
        recycle(c);
    active_.clear();
    first_ = 0;
    last_ = -1;
}

void RecyclingListView::layoutVisible(bool force) {
    SceneObject& box = content();
    box.rectTransform().anchoredPosition = {0, scroll_};
    // Remembered so that tick() can notice a resized viewport.
    lastViewport_ = viewportHeight();
    int n = numberOfCells();
    if (n == 0 || !source_) {
        recycleAll();
        return;
    }
    // With rows 50 high, a viewport of 120, scroll 100 and lookAhead 1, rows 2 to 4 are visible
    // and 1 to 5 get cells.
    int first = std::max(0, rowAt(scroll_) - lookAhead);
    int last = std::min(n - 1, rowAt(scroll_ + lastViewport_) + lookAhead);
    if (!force && first == first_ && last == last_)
        return;

    // Keep the cells still in range, recycle the others, then fill the gaps.
    scratch_.clear();
    for (auto& c : active_) {
        // A forced pass keeps no cell, so the source is asked again for each row in range.
        if (!force && c.dataIndex >= first && c.dataIndex <= last) {
            scratch_.push_back(c);
        } else {
            recycle(c);
        }
    }
    std::swap(active_, scratch_);
    scratch_.clear();
    for (int row = first; row <= last; ++row) {
        // active_ is not in row order, because rows that enter at the top are appended too; hence
        // the search.
        bool has = std::any_of(active_.begin(), active_.end(),
                               [row](const ActiveCell& c) { return c.dataIndex == row; });
        if (has)
            continue;
        // Runs after the recycling above, so cells just freed can serve the new rows.
        SceneObject* cell = source_->GetCellView(*this, row, handedOut_++);
        // A null cell leaves its row blank; it is asked for again at the next layout that gets
        // past the range check.
        if (!cell)
            continue;
        if (cell->parent() != &box)
            cell->setParent(&box, false);
        RectTransform& rt = cell->rectTransform();
        rt.anchorMin = {0, 1};
        rt.anchorMax = {1, 1};
        rt.pivot = {0.5f, 1};
        rt.sizeDelta = {0, sizes_[row]};
        rt.anchoredPosition = {0, -offsets_[row]};
        // Cells the source made itself have no entry and get id 0.
        auto t = templateOf_.find(cell);
        active_.push_back({row, cell, t == templateOf_.end() ? 0 : t->second});
    }
    first_ = first;
    last_ = last;
}

SceneObject* RecyclingListView::cellAtDataIndex(int dataIndex) const {
    for (auto& c : active_) {
        if (c.dataIndex == dataIndex)
            return c.cell;
    }
    return nullptr;
}

void RecyclingListView::onBeginDrag(const PointerEvent&) {
    dragging_ = true;
    velocity_ = 0.0f;
    dragSpeed_ = 0.0f;
    dragAccum_ = 0.0f;
}

void RecyclingListView::onDrag(const PointerEvent& e) {
    // A finger moving up pulls the rows up: the scroll position grows.
    float dy = gameObject().worldToLocal().applyVector(e.delta).y;
    // Several events may arrive between ticks, so movement is summed and tick() turns it into a
    // speed.
    dragAccum_ += dy;
    setScrollPosition(scroll_ + dy);
}

void RecyclingListView::onEndDrag(const PointerEvent&) {
    dragging_ = false;
    velocity_ = dragSpeed_;
}

void RecyclingListView::tick(float dt) {
    // Comes before the dt check, so a resize is handled even while time stands still.
    if (viewportHeight() != lastViewport_ && numberOfCells() > 0)
        layoutVisible(true);
    if (dt <= 0)
        return;
    if (dragging_) {
        // Smoothed finger speed, so one jittery event does not fling the list.
        float speedNow = dragAccum_ / dt;
        // Moves part of the way to the new speed: with dt 0.02 the share is 0.2, so 0 towards 500
        // gives 100. From dt 0.1 upwards the new speed is taken whole.
        dragSpeed_ += (speedNow - dragSpeed_) * std::min(1.0f, dt * 10.0f);
        // A finger held still then adds zero speed each tick, so the fling fades before release.
        dragAccum_ = 0.0f;
        return;
    }
    if (velocity_ == 0.0f)
        return;
    // Raising the rate to dt makes the decay independent of frame rate: two ticks of 0.5 s slow
    // the list as much as one of 1 s.
    velocity_ *= std::pow(decelerationRate, dt);
    if (std::fabs(velocity_) < STOP_SPEED) {
        velocity_ = 0.0f;
        return;
    }
    float before = scroll_;
    setScrollPosition(scroll_ + velocity_ * dt);
    if (scroll_ == before)
        velocity_ = 0.0f; // ran into an end
}

} // namespace tonvale::scene
