/*
 * Supplies the list view with one cell per option, reading the drop-down live on each call. After
 * detach() it reports no cells and leaves the drop-down untouched.
 */
#include "platform/scene/DropdownList.h"

#include "platform/scene/Button.h"
#include "platform/scene/Dropdown.h"
#include "platform/scene/Image.h"
#include "platform/scene/RecyclingListView.h"
#include "platform/scene/SceneError.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Text.h"

namespace tonvale::scene {

DropdownList::~DropdownList() {
    // Covers a root destroyed by something other than hide(): the drop-down then counts as closed
    // and can open again.
    if (owner_)
        owner_->list_ = nullptr;
}

std::unique_ptr<Component> DropdownList::clone() const {
    throw SceneError("an open drop-down list cannot be cloned");
}

int DropdownList::GetNumberOfCells(RecyclingListView&) {
    return owner_ ? static_cast<int>(owner_->options().size()) : 0;
}

float DropdownList::GetCellViewSize(RecyclingListView&, int) {
    return owner_ ? owner_->itemHeight : 0.0f;
}

SceneObject* DropdownList::GetCellView(RecyclingListView& scroller, int dataIndex, int) {
    if (!owner_)
        return nullptr;
    SceneObject& cell = scroller.getCellView(*template_);
    cell.setName("Item " + std::to_string(dataIndex));
    bool chosen = dataIndex == owner_->value();
    cell.requireComponent<Image>().setColor(chosen ? owner_->selectedItemColor : owner_->itemColor);
    // Relies on the template built by Dropdown::show(), whose first child is the label.
    cell.child(0).requireComponent<Text>().setText(owner_->options()[dataIndex]);
    Button& b = cell.requireComponent<Button>();
    // A cell that served another entry before would otherwise choose that one as well.
    b.onClick.clear();
    Dropdown* owner = owner_;
    b.onClick.connect([owner, dataIndex] { owner->choose(dataIndex); });
    return &cell;
}

} // namespace tonvale::scene
