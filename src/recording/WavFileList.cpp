/*
 * Reads a folder's WAV names into ListRecord, sorts them and serves them to the list view as its
 * data source. Adding or deleting a record changes only this list of names and reloads the view;
 * the files themselves are not touched here. Until build has run, ListRecord is unset and the
 * edits do nothing.
 */
#include "recording/WavFileList.h"

#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/scene/RecyclingListView.h"
#include "platform/scene/SceneObject.h"
#include "recording/ButtonRecord.h"

#include <algorithm>
#include <locale>

std::string WavFileList::folder() const {
    return tonvale::platform().dataDir + subfolder_;
}

bool WavFileList::isPlainFileName(const std::string& name) {
    // A NUL is refused too, because it would end the path early once passed on as a C string.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

void WavFileList::start() {
    build();
}

void WavFileList::build() {
    ListRecord.emplace();
    // A missing folder lists nothing, which leaves the list empty.
    std::vector<std::string> names = tonvale::files::listFiles(folder(), "*.wav");
    // Newest first: every name starts with its "yyMMdd-HHmmss-fff" save time.
    const auto& collate = std::use_facet<std::collate<char>>(std::locale());
    // Descending order: a name starting "250102" comes before one starting "250101". Equal names
    // compare false both ways, as std::sort requires.
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return collate.compare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size()) > 0;
    });
    *ListRecord = std::move(names);
    Scroller = gameObject().getComponent<tonvale::scene::RecyclingListView>();
    if (Scroller) {
        Scroller->setDataSource(this);
        Scroller->reloadData(0.0f);
    }
}

void WavFileList::addNewRecord(const std::string& recordName) {
    if (!ListRecord)
        return;
    // No re-sort: the front is the right place only for a name newer than those listed. Duplicates
    // are not checked.
    ListRecord->insert(ListRecord->begin(), recordName);
    if (Scroller)
        Scroller->reloadData(0.0f);
}

void WavFileList::deleteRecord(const std::string& recordName) {
    if (!ListRecord)
        return;
    auto it = std::find(ListRecord->begin(), ListRecord->end(), recordName);
    if (it != ListRecord->end())
        ListRecord->erase(it);
    // Runs even when the name was not found, keeping the current scroll position instead of
    // jumping to the top.
    if (Scroller)
        Scroller->reloadData(Scroller->normalizedScrollPosition());
}

int WavFileList::GetNumberOfCells(tonvale::scene::RecyclingListView&) {
    return ListRecord ? int(ListRecord->size()) : 0;
}

float WavFileList::GetCellViewSize(tonvale::scene::RecyclingListView&, int) {
    return buttonRecordTemplate ? buttonRecordTemplate->size().y : 64.0f;
}

// dataIndex is not range-checked, so it must stay below GetNumberOfCells. The view supplies the
// cell and init fills it with the name at that index; a cell without a ButtonRecord is returned
// unfilled.
tonvale::scene::SceneObject* WavFileList::GetCellView(tonvale::scene::RecyclingListView& scroller,
                                                      int dataIndex, int) {
    if (!buttonRecordTemplate || !ListRecord)
        return nullptr;
    tonvale::scene::SceneObject& cell = scroller.getCellView(*buttonRecordTemplate);
    if (auto* row = cell.getComponent<ButtonRecord>())
        row->init((*ListRecord)[std::size_t(dataIndex)], cellType_);
    return &cell;
}
