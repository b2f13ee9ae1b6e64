#pragma once
// ListViewDataSource: what a RecyclingListView asks its data source, in this order.

namespace tonvale::scene {

class RecyclingListView;
class SceneObject;

class ListViewDataSource {
  public:
    virtual ~ListViewDataSource() = default;
    // Number of rows (>= 0).
    virtual int GetNumberOfCells(RecyclingListView& scroller) = 0;
    // Height of row dataIndex in layout units (> 0).
    virtual float GetCellViewSize(RecyclingListView& scroller, int dataIndex) = 0;
    // The cell object showing row dataIndex: normally scroller.getCellView(template) filled
    // with the row's data. cellIndex counts the cells handed out since the last reload.
    virtual SceneObject* GetCellView(RecyclingListView& scroller, int dataIndex, int cellIndex) = 0;
};

} // namespace tonvale::scene
