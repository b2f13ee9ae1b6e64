/*
 * Keeps the value inside the option range, or 0 with no options, and builds a fresh list each time
 * it opens. show() makes a new scene root with a blocker and a list view fed by a DropdownList,
 * which points back here. A chosen entry returns through choose(). A non-null list_ marks the open
 * state, and both hide() and the destructor cut the back pointer before asking for the root's
 * destruction.
 */
#include "platform/scene/Dropdown.h"

#include "platform/scene/Button.h"
#include "platform/scene/Camera.h"
#include "platform/scene/CloneMap.h"
#include "platform/scene/DropdownList.h"
#include "platform/scene/Image.h"
#include "platform/scene/RecyclingListView.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Text.h"

#include <algorithm>

namespace tonvale::scene {

namespace {
// Draws over every root the content makes.
constexpr int LIST_SORT_ORDER = 1 << 20;
// Covers any screen in layout units.
constexpr float BLOCKER_SIZE = 1.0e6f;
} // namespace

// list_ is left null, so a copy of an open drop-down starts closed and never shares the original's
// list.
Dropdown::Dropdown(const Dropdown& o)
    : Selectable(o), itemHeight(o.itemHeight), maxVisibleItems(o.maxVisibleItems),
      listColor(o.listColor), itemColor(o.itemColor), selectedItemColor(o.selectedItemColor),
      itemTextColor(o.itemTextColor), fontSize(o.fontSize), options_(o.options_), value_(o.value_),
      caption_(o.caption_) {
    onValueChanged = o.onValueChanged;
}

Dropdown::~Dropdown() {
    if (list_) {
        // Detaching comes first, because the list's destructor would otherwise write to list_ of a
        // drop-down that is already gone.
        if (auto* l = list_->getComponent<DropdownList>())
            l->detach();
        if (!scene().tearingDown())
            list_->destroy();
    }
}

void Dropdown::setOptions(std::vector<std::string> options) {
    options_ = std::move(options);
    // With value 5, shrinking to 3 options gives 2. The empty case is split off because clamp
    // needs an upper bound no lower than 0.
    value_ = options_.empty() ? 0 : std::clamp(value_, 0, static_cast<int>(options_.size()) - 1);
    refreshCaption();
}

void Dropdown::addOptions(const std::vector<std::string>& more) {
    options_.insert(options_.end(), more.begin(), more.end());
    // The index stays valid when appending, but a caption that was blank for lack of options must
    // now show option 0.
    refreshCaption();
}

void Dropdown::clearOptions() {
    options_.clear();
    value_ = 0;
    refreshCaption();
}

void Dropdown::setValue(int v) {
    int c = options_.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options_.size()) - 1);
    // The clamped value is compared, so asking for 9 when the last of 3 options is already chosen
    // emits nothing.
    if (c == value_)
        return;
    // Value and caption are updated before the signal, so handlers read the new state.
    value_ = c;
    refreshCaption();
    onValueChanged.emit(value_);
}

void Dropdown::setValueWithoutNotify(int v) {
    value_ = options_.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options_.size()) - 1);
    refreshCaption();
}

void Dropdown::setCaptionText(SceneObject* o) {
    caption_ = o;
    refreshCaption();
}

void Dropdown::refreshCaption() {
    if (!caption_)
        return;
    if (auto* t = caption_->getComponent<Text>()) {
        // With no options the value 0 fails this test and the caption is blanked.
        t->setText(value_ < static_cast<int>(options_.size()) ? options_[value_] : std::string());
    }
}

void Dropdown::choose(int index) {
    // Closing first means that onValueChanged handlers find the list closed and may open it again.
    hide();
    setValue(index);
}

void Dropdown::show() {
    if (list_ || !isActiveAndEnabled())
        return;
    Scene& s = scene();
    SceneObject& root = s.createRoot("Dropdown List", LIST_SORT_ORDER);
    root.rectTransform().sizeDelta = {BLOCKER_SIZE, BLOCKER_SIZE};

    SceneObject& blocker = root.addChild("Blocker");
    blocker.rectTransform().stretch();
    blocker.addComponent<TouchArea>();
    blocker.addComponent<Button>().onClick.connect([this] { hide(); });

    // The list hangs below the drop-down, as wide as it is (world units, no rotation).
    auto corners = gameObject().worldCorners();
    // Corners run clockwise from the lower left, so 3 is the lower right and 0 the lower left.
    float width = corners[3].x - corners[0].x;
    // At the default 60 units per entry, 3 options give a height of 180, and 20 options are capped
    // at 8 rows, or 480. No options still leave one row, and the inner max keeps the clamp bounds
    // in order.
    int shown = std::clamp(static_cast<int>(options_.size()), 1, std::max(1, maxVisibleItems));
    float height = shown * itemHeight;
    SceneObject& items = root.addChild("Items");
    RectTransform& rt = items.rectTransform();
    // A top-left pivot placed on the drop-down's lower-left corner makes the list grow downwards.
    rt.pivot = {0, 1};
    rt.anchoredPosition = corners[0];
    rt.sizeDelta = {width, height};
    // Near the bottom of the screen the list opens upwards instead, if there is more room.
    if (Camera* cam = s.mainCamera()) {
        Rect view = cam->viewRect();
        float below = corners[0].y - view.yMin();
        float above = view.yMax() - corners[1].y;
        // For a height of 480, 200 below and 700 above opens upwards; 200 below and 150 above
        // stays down, since flipping would show even less.
        if (below < height && above > below) {
            rt.pivot = {0, 0};
            rt.anchoredPosition = corners[1];
        }
    }
    items.addComponent<Image>(std::string(), listColor);

    SceneObject& tmpl = items.addChild("Item Template");
    // The template is only a pattern for the cells, so it stays inactive and is not shown as an
    // entry.
    tmpl.setActive(false);
    tmpl.addComponent<Image>(std::string(), itemColor);
    tmpl.addComponent<Button>();
    SceneObject& label = tmpl.addChild("Text");
    label.rectTransform().stretch();
    label.rectTransform().sizeDelta = {-20, 0};
    Text& text = label.addComponent<Text>(std::string(), fontSize, TextAlignment::MiddleLeft);
    text.setColor(itemTextColor);
    text.setRaycastTarget(false);

    auto& source = root.addComponent<DropdownList>(this, &tmpl);
    auto& view = items.addComponent<RecyclingListView>();
    view.setDataSource(&source);
    list_ = &root;
    // Open scrolled so the chosen entry is in view.
    float scroll = options_.size() > 1 ? float(value_) / float(options_.size() - 1) : 0.0f;
    view.reloadData(scroll);
}

void Dropdown::hide() {
    if (!list_)
        return;
    // Clearing list_ and detaching separate the two sides before destruction, so whenever the old
    // list is freed it cannot reset list_ after a newer one has opened.
    SceneObject* root = std::exchange(list_, nullptr);
    if (auto* l = root->getComponent<DropdownList>())
        l->detach();
    root->destroy();
}

void Dropdown::onPointerUp(const PointerEvent& e, bool over) {
    bool click = isPressed() && over && interactable();
    Selectable::onPointerUp(e, over);
    if (!click)
        return;
    if (list_) {
        hide();
    } else {
        show();
    }
}

void Dropdown::onDisable() {
    Selectable::onDisable();
    // The list is a separate root that deactivating this object does not reach, so it must be
    // closed here.
    hide();
}

void Dropdown::onCloned(const CloneMap& map) {
    Selectable::onCloned(map);
    onValueChanged.remap(map);
    // The copy constructor left the caption pointing at the original's; a caption outside the
    // cloned subtree stays shared.
    caption_ = map.map(caption_.get());
}

} // namespace tonvale::scene
