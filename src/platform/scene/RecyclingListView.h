#pragma once
// RecyclingListView: a vertical list over its object's rectangle (the viewport, which clips)
// that holds cells only for the visible rows plus `lookAhead` rows on each side. Cells are
// clones of a template, recycled when they scroll out. Rows are laid out top-down in the
// content object (child "Content", made on first use): each cell is stretched over the width,
// anchored at the top, and sized to its row. Touch drags scroll, with inertia after release.
//
// The scroll position is the distance (layout units) from the top; the normalized position is
// that over the scrollable distance, 0 = top, 1 = bottom.

#include "platform/scene/Component.h"
#include "platform/scene/Signal.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace tonvale::scene {

class ListViewDataSource;
class SceneObject;

class RecyclingListView : public Component {
  public:
    RecyclingListView();
    // A copy has no data source and no cells until it is given them.
    RecyclingListView(const RecyclingListView& o);
    ~RecyclingListView() override;

    ListViewDataSource* dataSource() const { return source_; }
    void setDataSource(ListViewDataSource* source) { source_ = source; }

    // A free cell made from cellTemplate: a recycled one when there is one, otherwise a new
    // clone. It is active and placed in the content; the view positions it.
    SceneObject& getCellView(const SceneObject& cellTemplate);

    // Asks the data source again for everything and shows the rows at a normalized scroll
    // position (0..1, clamped). Without a data source the list is empty.
    void reloadData(float normalizedScrollPosition = 0.0f);
    // Re-lays the visible cells (after the viewport changed size).
    void refresh();

    int numberOfCells() const { return static_cast<int>(offsets_.size()); }
    float scrollPosition() const { return scroll_; }
    void setScrollPosition(float units); // clamped to 0..scrollSize()
    float normalizedScrollPosition() const;
    void setNormalizedScrollPosition(float t);
    // Scrollable distance: content height - viewport height, >= 0.
    float scrollSize() const;
    float contentHeight() const { return contentHeight_; }

    // Space between rows and above/below them (layout units).
    float spacing = 0.0f;
    float paddingTop = 0.0f;
    float paddingBottom = 0.0f;
    // Extra rows kept on each side of the visible ones.
    int lookAhead = 1;
    // Fraction of the velocity left after one second of free scrolling (0..1).
    float decelerationRate = 0.135f;
    // Current free-scrolling speed in layout units per second (positive: towards the bottom).
    float velocity() const { return velocity_; }
    // Stops inertia.
    void stopMovement() { velocity_ = 0.0f; }
    Signal<float> onScrolled; // normalized position, on every change of the scroll position

    SceneObject& content();
    // Cells showing rows now (visible plus look-ahead) and every cell made so far.
    int activeCellCount() const { return static_cast<int>(active_.size()); }
    int createdCellCount() const { return created_; }
    // The cell showing a row, or null when that row has no cell now.
    SceneObject* cellAtDataIndex(int dataIndex) const;
    // Rows [first, last] that have cells now (first > last when none).
    int firstActiveIndex() const { return first_; }
    int lastActiveIndex() const { return last_; }

    bool handlesDrag() const override { return true; }
    void onBeginDrag(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onEndDrag(const PointerEvent& e) override;
    void tick(float dt) override;
    void onEnable() override;
    void onCloned(const CloneMap& map) override;

  private:
    struct ActiveCell {
        int dataIndex;
        SceneObject* cell;
        std::uint64_t templateId;
    };
    float viewportHeight() const;
    void layoutVisible(bool force);
    void recycle(const ActiveCell& c);
    void recycleAll();
    int rowAt(float y) const;

    ListViewDataSource* source_ = nullptr;
    SceneObject* content_ = nullptr;
    std::vector<float> offsets_; // top of each row from the content's top
    std::vector<float> sizes_;
    std::vector<ActiveCell> active_;
    std::vector<ActiveCell> scratch_;
    std::unordered_map<std::uint64_t, std::vector<SceneObject*>> free_; // by template id
    std::unordered_map<SceneObject*, std::uint64_t> templateOf_;
    float contentHeight_ = 0.0f;
    float scroll_ = 0.0f;
    float velocity_ = 0.0f;
    bool dragging_ = false;
    float dragSpeed_ = 0.0f;
    float dragAccum_ = 0.0f; // drag movement since the last tick
    float lastViewport_ = -1.0f;
    std::vector<SceneObject*> copiedCells_; // a copy's cloned cells, dropped in onCloned()
    int first_ = 0;
    int last_ = -1;
    int created_ = 0;
    int handedOut_ = 0;
    std::uint64_t pendingTemplate_ = 0;
    bool needsLayout_ = false;
};

} // namespace tonvale::scene
