#pragma once
// DropdownList: the open list of a Dropdown (internal). It lives on the "Dropdown List" root,
// feeds the list view of its "Items" child and tells the drop-down when it goes away.

#include "platform/scene/Component.h"
#include "platform/scene/ListViewDataSource.h"

namespace tonvale::scene {

class Dropdown;

class DropdownList : public Component, public ListViewDataSource {
  public:
    DropdownList(Dropdown* owner, SceneObject* itemTemplate)
        : owner_(owner), template_(itemTemplate) {}
    DropdownList(const DropdownList&) = delete;
    ~DropdownList() override;

    int GetNumberOfCells(RecyclingListView& scroller) override;
    float GetCellViewSize(RecyclingListView& scroller, int dataIndex) override;
    SceneObject* GetCellView(RecyclingListView& scroller, int dataIndex, int cellIndex) override;

    std::unique_ptr<Component> clone() const override;
    void detach() { owner_ = nullptr; }

  private:
    Dropdown* owner_;
    SceneObject* template_;
};

} // namespace tonvale::scene
