#pragma once
// WavFileList: what RecordList and ExportList share. A list of the WAV files in one folder of
// the private data folder, newest first, shown by the recycling list view on the same object
// with one ButtonRecord cell per file. The list is read from the folder once, the first time
// its object becomes active; after that it changes only through addNewRecord and deleteRecord.
// Main thread only.

#include "platform/scene/Behaviour.h"
#include "platform/scene/ListViewDataSource.h"

#include <optional>
#include <string>
#include <vector>

namespace tonvale::scene {
class RecyclingListView;
class SceneObject;
} // namespace tonvale::scene

class WavFileList : public tonvale::scene::Behaviour, public tonvale::scene::ListViewDataSource {
  public:
    // The ButtonRecord template the cells are made from (set in the scene).
    tonvale::scene::SceneObject* buttonRecordTemplate = nullptr;
    // The list view on the same object (taken when the list is built).
    tonvale::scene::RecyclingListView* Scroller = nullptr;
    // File names with ".wav", no folder, in display order; none until the list is built.
    std::optional<std::vector<std::string>> ListRecord;

    // The list's folder, absolute: the private data folder + "/Records" or "/Music/Tonvale".
    std::string folder() const;
    // True for a name that stays inside the folder it is joined to: not empty, no '/', not
    // "." or "..". Names come from the folder listing, but a path is built from them.
    static bool isPlainFileName(const std::string& name);

    // Puts recordName first and scrolls to the top; nothing before the list is built (it will
    // find the file in its folder then).
    void addNewRecord(const std::string& recordName);
    // Removes the first row equal to recordName and stays at the scroll position.
    void deleteRecord(const std::string& recordName);

    void start() override;

    int GetNumberOfCells(tonvale::scene::RecyclingListView& scroller) override;
    float GetCellViewSize(tonvale::scene::RecyclingListView& scroller, int dataIndex) override;
    tonvale::scene::SceneObject* GetCellView(tonvale::scene::RecyclingListView& scroller,
                                             int dataIndex, int cellIndex) override;

  protected:
    WavFileList(std::string subfolder, int cellType)
        : subfolder_(std::move(subfolder)), cellType_(cellType) {}
    WavFileList(const WavFileList&) = default;

  private:
    void build();

    std::string subfolder_; // "/Records", "/Music/Tonvale"
    int cellType_;
};
